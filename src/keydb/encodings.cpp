/*
 * Converts between chip digit bytes, code words, key slots and their text forms. A digit byte is
 * BCD with the digit 0 stored as nibble 0xA, and a code word is two such bytes, low byte first.
 * Text output is fixed-width uppercase hex, and the parsers read only the leading characters they
 * need.
 */
#include "keydb/encodings.h"

#include <cstdio>

namespace kesta {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

DigitByte DecodeDigitByte(std::uint8_t b) {
  int high = b >> 4;
  int low = b & 0x0F;
  // If either nibble is above 0xA the byte is invalid, so the empty marker 0xFF decodes as
  // invalid; 0xA5 decodes to 0x05.
  if (high > 0xA || low > 0xA) return {};
  if (high == 0xA) high = 0;
  if (low == 0xA) low = 0;
  return {true, static_cast<std::uint8_t>((high << 4) | low)};
}

std::uint8_t EncodeDigitByte(std::uint8_t v) {
  // 0xFF is kept as the empty marker instead of going through the nibble rule; 0x05 becomes 0xA5
  // and 0x00 becomes 0xAA.
  if (v == 0xFF) return v;
  int high = v >> 4;
  int low = v & 0x0F;
  if (high == 0) high = 0xA;
  if (low == 0) low = 0xA;
  return static_cast<std::uint8_t>((high << 4) | low);
}

LoadedCodeWord LoadCodeWord(std::uint8_t first, std::uint8_t second) {
  const DigitByte low = DecodeDigitByte(first);
  // If the second byte is invalid, both raw bytes still count for the CRC but word stays
  // kEmptyCode; the bytes 34 A2 give 0x0234.
  if (!low.valid) return {};
  LoadedCodeWord result;
  result.crcBytes = {first, second};
  const DigitByte high = DecodeDigitByte(second);
  if (high.valid) result.word = static_cast<std::uint16_t>((high.value << 8) | low.value);
  return result;
}

std::array<std::uint8_t, 2> StoreCodeWord(std::uint16_t word) {
  return {EncodeDigitByte(static_cast<std::uint8_t>(word & 0xFF)),
          EncodeDigitByte(static_cast<std::uint8_t>(word >> 8))};
}

std::string KeyText(std::uint32_t slot) {
  const KeyBytes key = KeyOfSlot(slot);
  // Nine bytes hold the eight characters and the NUL; slot 0xFF123456 prints "12 34 56".
  char text[9];
  std::snprintf(text, sizeof text, "%02X %02X %02X", key.b2, key.b1, key.b0);
  return text;
}

std::string CodeText(std::uint16_t word) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(word));
  return text;
}

std::string TwoDigitText(std::uint8_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
  return text;
}

std::optional<std::uint16_t> ParseCodeText(std::string_view text) {
  if (text.size() < 4) return std::nullopt;
  unsigned word = 0;
  for (int i = 0; i < 4; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    // Each decimal digit fills one nibble, so "1234" gives the word 0x1234, not 1234 in binary.
    word = (word << 4) | static_cast<unsigned>(text[i] - '0');
  }
  return static_cast<std::uint16_t>(word);
}

std::optional<KeyBytes> ParseKeyText(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  std::uint32_t value = 0;
  int digits = 0;
  // Reading stops after six digits or at the first non-hex character, so "A1B2C3D4" gives A1B2C3
  // and "12 34" gives only 0x12.
  for (; pos < text.size() && digits < 6; ++pos, ++digits) {
    const int v = HexValue(text[pos]);
    if (v < 0) break;
    value = (value << 4) | static_cast<std::uint32_t>(v);
  }
  if (digits == 0) return std::nullopt;
  return KeyOfSlot(value);
}

std::optional<std::uint8_t> ParseTwoDigits(std::string_view text) {
  if (text.size() < 2 || !IsDigit(text[0]) || !IsDigit(text[1])) return std::nullopt;
  return static_cast<std::uint8_t>(((text[0] - '0') << 4) | (text[1] - '0'));
}

}  // namespace kesta
