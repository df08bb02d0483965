// The virtual adapter's frame parser on any byte stream, with or without ninth bits and with the
// line going quiet anywhere: every frame it hands back is one the command table allows.

#include <cstdlib>

#include "fuzz_input.h"
#include "sim/frame_parser.h"

using namespace kesta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const bool withNinthBits = in.Bool();
  sim::FrameParser parser;
  while (!in.Empty()) {
    const std::uint8_t control = in.Byte();
    sim::FrameParser::Result result;
    if (control == 0xFF) {
      result = parser.LineIdle();
    } else if (control == 0xFE) {
      parser.Reset();
      continue;
    } else {
      const std::optional<bool> ninthBit = withNinthBits ? std::optional<bool>((control & 1) != 0) : std::nullopt;
      result = parser.Feed(in.Byte(), ninthBit);
    }
    if (const auto* frame = std::get_if<sim::Frame>(&result)) {
      const AdapterCommandInfo* info = FindAdapterCommand(frame->command);
      if (!info) std::abort();
      if (frame->data.size() != info->dataBytes) std::abort();
    } else if (const auto* rejection = std::get_if<sim::FrameRejection>(&result)) {
      if (sim::FrameErrorText(rejection->error).empty()) std::abort();
    }
    if (parser.InFrame() && control == 0xFF) std::abort();  // a quiet line ends every frame
  }
  return 0;
}
