#pragma once
// What the block runs of one chip command moved, kept when the caller asks for it: the history
// records the image read or sent and where a transfer stopped.

#include <cstdint>
#include <vector>

namespace kesta {

struct TransferRun {
  enum class Direction { Read, Write };
  enum class End { Accepted, Silent, Bad, Cancelled };
  Direction direction = Direction::Read;
  End end = End::Accepted;
  int stoppedAtBlock = -1;          // the block that failed or was not started; -1 when accepted
  std::vector<std::uint8_t> bytes;  // a read: the accepted blocks' data; a write: the image as sent
};

struct TransferLog {
  std::vector<TransferRun> runs;
};

}  // namespace kesta
