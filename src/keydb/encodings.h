#pragma once
// How keys, code words and two-digit numbers are held in memory, in a chip image and as text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesta {

// A key slot is the 32-bit little-endian value 0xFF000000 | V of a 24-bit key code V.
inline constexpr std::uint32_t kEmptySlot = 0xFFFFFFFF;
// A code word is four packed-BCD digits; 0xFFFF means no code.
inline constexpr std::uint16_t kEmptyCode = 0xFFFF;

struct KeyBytes {
  std::uint8_t b0 = 0xFF;  // least significant
  std::uint8_t b1 = 0xFF;
  std::uint8_t b2 = 0xFF;
  bool operator==(const KeyBytes&) const = default;
};

constexpr std::uint32_t SlotOfKey(KeyBytes key) {
  return 0xFF000000u | (std::uint32_t{key.b2} << 16) | (std::uint32_t{key.b1} << 8) | key.b0;
}
constexpr KeyBytes KeyOfSlot(std::uint32_t slot) {
  return {static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(slot >> 8), static_cast<std::uint8_t>(slot >> 16)};
}
// Replaces b0..b2 of a slot and keeps its fourth byte (the master key is written this way).
constexpr std::uint32_t WithKeyBytes(std::uint32_t slot, KeyBytes key) {
  return (slot & 0xFF000000u) | (SlotOfKey(key) & 0x00FFFFFFu);
}

// Chip form of digits: BCD nibbles with the digit 0 written as 0xA; 0xFF is empty.
struct DigitByte {
  bool valid = false;
  std::uint8_t value = 0xFF;
};
// Valid when both nibbles are at most 0xA; a nibble 0xA reads as 0.
DigitByte DecodeDigitByte(std::uint8_t b);
// A nibble 0 is written as 0xA; 0xFF stays 0xFF.
std::uint8_t EncodeDigitByte(std::uint8_t v);

// Two decimal digits as nibbles 0..9, without the chip form's 0xA for the digit 0.
constexpr bool IsPlainBcd(std::uint8_t b) {
  return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

// A two-byte digit field read from an image (low byte first).
struct LoadedCodeWord {
  std::uint16_t word = kEmptyCode;
  // The two bytes as they count in a header CRC: both 0xFF when the first byte is not valid.
  std::array<std::uint8_t, 2> crcBytes{0xFF, 0xFF};
};
LoadedCodeWord LoadCodeWord(std::uint8_t first, std::uint8_t second);
// The two image bytes of a code word: encoded low byte, then encoded high byte.
std::array<std::uint8_t, 2> StoreCodeWord(std::uint16_t word);

// "%02X %02X %02X" of b2 b1 b0.
std::string KeyText(std::uint32_t slot);
// "%04X".
std::string CodeText(std::uint16_t word);
// "%02X" of one byte.
std::string TwoDigitText(std::uint8_t value);

// The code word of a text whose first four characters are decimal digits.
std::optional<std::uint16_t> ParseCodeText(std::string_view text);
// The key of a text read as one hexadecimal number of at most six digits (leading blanks skipped).
std::optional<KeyBytes> ParseKeyText(std::string_view text);
// The byte of a text whose first two characters are decimal digits.
std::optional<std::uint8_t> ParseTwoDigits(std::string_view text);

}  // namespace kesta
