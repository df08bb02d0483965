#pragma once
// Takes a fuzzer's input apart: choices a byte at a time, then blocks of bytes. Past the end
// every choice is 0 and every block empty, so any input is a valid run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kesta::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  bool Empty() const { return at_ >= bytes_.size(); }
  std::size_t Remaining() const { return bytes_.size() - at_; }

  std::uint8_t Byte() { return Empty() ? 0 : bytes_[at_++]; }
  bool Bool() { return (Byte() & 1) != 0; }
  // A choice among `count` (> 0) alternatives.
  std::size_t Choice(std::size_t count) { return Byte() % count; }

  std::span<const std::uint8_t> Take(std::size_t count) {
    const std::size_t n = std::min(count, Remaining());
    const auto block = bytes_.subspan(at_, n);
    at_ += n;
    return block;
  }
  std::span<const std::uint8_t> Rest() { return Take(Remaining()); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace kesta::fuzz
