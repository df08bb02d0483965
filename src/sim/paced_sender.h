#pragma once
// The answer bytes of the pseudo-terminal simulator, released no faster than the real line
// carries them (one byte per character time, 12 bit times at 19200 baud, 625 µs) on an absolute
// schedule, so rounding in the waits never adds up to drift. An answer leaves in one piece, when
// its last byte has left the line: the real line carries its bytes back to back, and bytes handed
// to the pseudo-terminal one at a time reach the reader whenever the system's terminal worker
// runs, which on a busy machine can put a gap between them that the line never has. A pause of
// the answer's own (a fault's cut in the middle) splits it into pieces, and is kept even without
// pacing.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "sim/adapter_fault.h"

namespace kesta::sim {

class PacedSender {
 public:
  using Clock = std::chrono::steady_clock;

  // `perByte` 0: no pacing.
  explicit PacedSender(std::chrono::microseconds perByte) : perByte_(perByte) {}

  // One answer of the adapter, ready to leave at `now`.
  void Push(const std::vector<OutputByte>& bytes, Clock::time_point now);
  bool Empty() const { return pieces_.empty(); }
  // The bytes still queued.
  std::size_t Pending() const;
  // When the next piece is due (when its last bit has left the line); nothing when the queue is
  // empty.
  std::optional<Clock::time_point> NextDue() const;
  // The bytes of the pieces due at `now`, in order; they leave the queue.
  std::vector<std::uint8_t> TakeDue(Clock::time_point now);
  void Clear();

 private:
  // Bytes the line carries back to back, after `gapBefore` of silence.
  struct Piece {
    std::vector<std::uint8_t> bytes;
    std::chrono::microseconds gapBefore{0};
  };
  Clock::time_point DueOf(const Piece& piece) const;

  std::chrono::microseconds perByte_;
  std::deque<Piece> pieces_;
  Clock::time_point lineFree_{};  // when the line can carry the next byte
};

}  // namespace kesta::sim
