#pragma once
// The adapter's side of a request frame: the command byte (ninth bit 1), for a write command the
// data bytes and their 8-bit sum (ninth bit 0), and a trailing 0x00 (ninth bit 1). The parser
// takes the bytes one by one and hands back a frame once its trailing zero has passed every
// check, or the reason why a frame was thrown away.
//
// The ninth bit is checked wherever the transport knows it; a pseudo-terminal carries none, and
// its frames are then told apart by the command table alone. After a rejection the parser skips
// bytes up to the next byte that can end or start a frame: with ninth bits, the next byte with
// ninth bit 1 (0x00 ends the skipped frame, anything else starts a new one); without them, the
// next 0x00. A line that goes quiet in the middle of a frame (`LineIdle`) ends it with a
// rejection as well.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "link/adapter_protocol.h"

namespace kesta::sim {

enum class FrameError {
  CommandNinthBit,  // a frame began with a byte whose ninth bit is 0
  UnknownCommand,   // the command byte is in no row of the command table
  StrayByte,        // a 0x00 where a command byte was due
  DataNinthBit,     // a data or sum byte with ninth bit 1
  ShortFrame,       // the trailing zero came before the data block was complete
  Checksum,         // the sum byte does not match the data bytes
  TrailerNinthBit,  // the trailing zero came with ninth bit 0
  MissingTrailer,   // another byte came where the trailing zero was due, or none came
  Incomplete,       // the line went quiet in the middle of the data block
};

std::string_view FrameErrorText(FrameError error);

struct Frame {
  std::uint8_t command = 0;
  std::vector<std::uint8_t> data;  // without the sum byte
};

struct FrameRejection {
  FrameError error = FrameError::StrayByte;
  std::uint8_t command = 0;  // the command byte of the frame, or the offending byte at its start
  std::uint8_t byte = 0;     // the byte that failed the check (0 for Incomplete)
};

class FrameParser {
 public:
  using Result = std::variant<std::monostate, Frame, FrameRejection>;

  // One byte from the host; `ninthBit` is empty when the transport does not carry it.
  Result Feed(std::uint8_t byte, std::optional<bool> ninthBit);
  // The line has been quiet long enough that a frame cannot still be under way.
  Result LineIdle();
  // Forgets a frame under way without a rejection (the port was closed).
  void Reset();
  // True between a command byte and the end of its frame.
  bool InFrame() const;

 private:
  enum class State { Idle, Data, Sum, Trailer, Skip };

  Result Start(std::uint8_t byte, std::optional<bool> ninthBit);
  Result Reject(FrameError error, std::uint8_t byte, State next);
  Result DataByte(std::uint8_t byte, std::optional<bool> ninthBit);
  Result TrailerByte(std::uint8_t byte, std::optional<bool> ninthBit);

  State state_ = State::Idle;
  const AdapterCommandInfo* command_ = nullptr;
  std::uint8_t commandByte_ = 0;
  std::vector<std::uint8_t> data_;
};

}  // namespace kesta::sim
