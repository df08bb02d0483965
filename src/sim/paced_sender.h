#pragma once
// The answer bytes of the pseudo-terminal simulator, released no faster than the real line
// carries them: one byte per character time (12 bit times at 19200 baud, 625 µs) on an absolute
// schedule, so rounding in the waits never adds up to drift. A byte's own pause (a fault's cut in
// the middle of an answer) is kept even without pacing.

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

  void Push(const std::vector<OutputByte>& bytes, Clock::time_point now);
  bool Empty() const { return queue_.empty(); }
  std::size_t Pending() const { return queue_.size(); }
  // When the next byte is due (when its last bit has left the line); nothing when the queue is
  // empty.
  std::optional<Clock::time_point> NextDue() const;
  // The bytes due at `now`, in order; they leave the queue.
  std::vector<std::uint8_t> TakeDue(Clock::time_point now);
  void Clear();

 private:
  std::chrono::microseconds perByte_;
  std::deque<OutputByte> queue_;
  Clock::time_point lineFree_{};  // when the line can carry the next byte
};

}  // namespace kesta::sim
