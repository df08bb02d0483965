#include "sim/paced_sender.h"

namespace kesta::sim {

void PacedSender::Push(const std::vector<OutputByte>& bytes, Clock::time_point now) {
  // A line that has been idle starts its schedule now, not in the past.
  if (queue_.empty() && lineFree_ < now) lineFree_ = now;
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
}

std::optional<PacedSender::Clock::time_point> PacedSender::NextDue() const {
  if (queue_.empty()) return std::nullopt;
  return lineFree_ + queue_.front().gapBefore + perByte_;
}

std::vector<std::uint8_t> PacedSender::TakeDue(Clock::time_point now) {
  std::vector<std::uint8_t> due;
  while (!queue_.empty()) {
    // A byte has arrived once its last stop bit has left the line.
    const Clock::time_point arrived = lineFree_ + queue_.front().gapBefore + perByte_;
    if (arrived > now) break;
    due.push_back(queue_.front().value);
    queue_.pop_front();
    lineFree_ = arrived;
  }
  return due;
}

void PacedSender::Clear() {
  queue_.clear();
}

}  // namespace kesta::sim
