#include "sim/paced_sender.h"

namespace kesta::sim {

void PacedSender::Push(const std::vector<OutputByte>& bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  // A line that has been idle starts its schedule now, not in the past.
  if (pieces_.empty() && lineFree_ < now) lineFree_ = now;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 0 || bytes[i].gapBefore.count() > 0) pieces_.push_back({{}, bytes[i].gapBefore});
    pieces_.back().bytes.push_back(bytes[i].value);
  }
}

std::size_t PacedSender::Pending() const {
  std::size_t bytes = 0;
  for (const Piece& piece : pieces_) bytes += piece.bytes.size();
  return bytes;
}

PacedSender::Clock::time_point PacedSender::DueOf(const Piece& piece) const {
  return lineFree_ + piece.gapBefore + perByte_ * static_cast<long>(piece.bytes.size());
}

std::optional<PacedSender::Clock::time_point> PacedSender::NextDue() const {
  if (pieces_.empty()) return std::nullopt;
  return DueOf(pieces_.front());
}

std::vector<std::uint8_t> PacedSender::TakeDue(Clock::time_point now) {
  std::vector<std::uint8_t> due;
  while (!pieces_.empty()) {
    // A piece has arrived once the last stop bit of its last byte has left the line.
    const Clock::time_point arrived = DueOf(pieces_.front());
    if (arrived > now) break;
    due.insert(due.end(), pieces_.front().bytes.begin(), pieces_.front().bytes.end());
    pieces_.pop_front();
    lineFree_ = arrived;
  }
  return due;
}

void PacedSender::Clear() {
  pieces_.clear();
}

}  // namespace kesta::sim
