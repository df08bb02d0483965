// The chip commands on the adapter's answers: every read, write and copy of every chip with any
// selected type, against answers the input chooses block by block, and the data that a read
// hands to the layouts shown, printed and stored afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "chips/chip_engine.h"
#include "fuzz_adapter.h"
#include "fuzz_document.h"

using namespace kesta;

namespace {

// The chip image files go to a folder of their own, in memory where there is one.
std::filesystem::path ImageFolder() {
  std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                   : std::filesystem::temp_directory_path();
  std::string pattern = (base / "kesta-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

struct Adapter : fuzz::FuzzAdapter {
  std::filesystem::path folder = ImageFolder();
  ~Adapter() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

constexpr ChipKind kChips[] = {ChipKind::Chip24C16, ChipKind::Chip24C32, ChipKind::Chip24C64, ChipKind::DS1995,
                               ChipKind::DS1996};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Adapter adapter;
  fuzz::FuzzInput in(data, size);
  adapter.port.Reset(&in);
  fuzz::FuzzUi ui(in);
  CaptureState capture;
  capture.ToolButton5Down = in.Choice(8) == 0;
  ChipContext context{adapter.port, adapter.exchange, adapter.clock, ui, "fuzz", adapter.folder, &capture,
                      in.Bool()};

  const std::size_t command = in.Choice(3);
  const ChipKind chip = kChips[in.Choice(std::size(kChips))];
  Document doc;
  doc.selection.type = kAllIntercomTypes[in.Choice(kAllIntercomTypes.size())];
  if (in.Bool()) NewDocument(doc);

  ChipOutcome outcome;
  switch (command) {
    case 0:
      outcome = ReadChip(context, chip, doc);
      if (outcome.result == ChipResult::Done) fuzz::ShowPrintStore(doc, in.Bool());
      break;
    case 1:
      outcome = WriteChip(context, chip, doc);
      break;
    default:
      outcome = CopyChip(context, chip);
      break;
  }
  if (adapter.port.IsOpen()) std::abort();  // every command closes its port
  return 0;
}
