/*
 * Converts reader keys between their six-digit text form and the four-byte wire frame. Parsing
 * packs pairs of hex digits into bytes, with the first pair becoming b2, and the frame appends
 * Sum8 of b0 b1 b2.
 */
#include "sim/reader_key.h"

#include <cstdio>

namespace kesta::sim {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<ReaderKey> ParseReaderKey(std::string_view text) {
  std::array<int, 6> digits{};
  std::size_t count = 0;
  for (char c : text) {
    if (c == ' ') continue;
    const int digit = HexDigit(c);
    // A seventh digit is refused here, before it is stored, so the six-slot array never overflows.
    if (digit < 0 || count == digits.size()) return std::nullopt;
    digits[count++] = digit;
  }
  if (count != digits.size()) return std::nullopt;
  // Digits 0-1 make b2 and digits 4-5 make b0: "0A0B0C" gives byte(4) = 0x0C as b0, byte(2) = 0x0B
  // as b1 and byte(0) = 0x0A as b2.
  auto byte = [&](std::size_t first) { return static_cast<std::uint8_t>(digits[first] * 16 + digits[first + 1]); };
  return ReaderKey{byte(4), byte(2), byte(0)};
}

std::string ReaderKeyText(ReaderKey key) {
  char text[7];
  std::snprintf(text, sizeof text, "%02X%02X%02X", key.b2, key.b1, key.b0);
  return text;
}

std::array<std::uint8_t, kReaderFrameSize> ReaderFrame(ReaderKey key) {
  const std::array<std::uint8_t, 3> bytes{key.b0, key.b1, key.b2};
  return {key.b0, key.b1, key.b2, Sum8(bytes)};
}

}  // namespace kesta::sim
