// Digit bytes, code words, key slots and their text forms.

#include "keydb/encodings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

namespace kesta {
namespace {

// ---------------------------------------------------------------------------------------------
// Digit bytes of a chip image

struct DecodeCase {
  std::uint8_t image;
  bool valid;
  std::uint8_t value;  // only when valid
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << "image byte 0x" << std::hex << int{c.image};
}

class DecodeDigitByteTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeDigitByteTest, ReadsTheChipForm) {
  const DecodeCase c = GetParam();
  // DecodeDigitByte reads each nibble as a decimal digit, with 0xA also read as 0; the test
  // compares value only for valid bytes.
  const DigitByte d = DecodeDigitByte(c.image);
  EXPECT_EQ(d.valid, c.valid);
  if (c.valid) {
    EXPECT_EQ(d.value, c.value);
  }
}

// For example, 0x9A reads as 0x90 because its low nibble 0xA is a stored 0. 0x5B and 0xAF fail
// because 0xB and 0xF are neither a digit nor 0xA. 0x00 shows that a plain 0 nibble reads as well.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeDigitByteTest,
                         ::testing::Values(DecodeCase{0xAA, true, 0x00},  // both zeros in chip form
                                           DecodeCase{0x00, true, 0x00},  // plain zeros read as well
                                           DecodeCase{0xA0, true, 0x00}, DecodeCase{0x9A, true, 0x90},
                                           DecodeCase{0xA9, true, 0x09}, DecodeCase{0x12, true, 0x12},
                                           DecodeCase{0x99, true, 0x99}, DecodeCase{0x5B, false, 0},
                                           DecodeCase{0xB5, false, 0}, DecodeCase{0xAF, false, 0},
                                           DecodeCase{0xFF, false, 0}, DecodeCase{0xC0, false, 0}));

// Each nibble has 11 accepted forms, 0 to 9 and 0xA, so 11 × 11 = 121 of the 256 bytes decode.
TEST(DecodeDigitByteTest, ExactlyElevenTimesElevenBytesAreValid) {
  int valid = 0;
  for (int b = 0; b < 256; ++b) valid += DecodeDigitByte(static_cast<std::uint8_t>(b)).valid ? 1 : 0;
  EXPECT_EQ(valid, 121);
}

struct EncodeCase {
  std::uint8_t value;
  std::uint8_t image;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << "value 0x" << std::hex << int{c.value};
}

class EncodeDigitByteTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeDigitByteTest, WritesTheChipForm) {
  EXPECT_EQ(EncodeDigitByte(GetParam().value), GetParam().image);
}

// Encoding turns every 0 digit into 0xA: 0x10 becomes 0x1A and 0x00 becomes 0xAA, while 0xFF
// passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, EncodeDigitByteTest,
                         ::testing::Values(EncodeCase{0x00, 0xAA}, EncodeCase{0x90, 0x9A}, EncodeCase{0x09, 0xA9},
                                           EncodeCase{0xFF, 0xFF}, EncodeCase{0x12, 0x12}, EncodeCase{0x99, 0x99},
                                           EncodeCase{0x10, 0x1A}, EncodeCase{0x01, 0xA1}));

// Decoding and then encoding turns each 0 nibble into 0xA and keeps the others. For example, image
// 0x0A reads as 0x00 and is stored as 0xAA.
TEST(DigitByteTest, StoringALoadedByteGivesItBackWithZeroNibblesAsA) {
  for (int b = 0; b < 256; ++b) {
    const auto image = static_cast<std::uint8_t>(b);
    const DigitByte d = DecodeDigitByte(image);
    if (!d.valid) continue;
    int high = b >> 4;
    int low = b & 0x0F;
    if (high == 0) high = 0xA;
    if (low == 0) low = 0xA;
    EXPECT_EQ(EncodeDigitByte(d.value), (high << 4) | low) << "image byte " << b;
  }
}

// All 100 two-digit BCD values must store with no 0 nibble and decode back to themselves.
TEST(DigitByteTest, EveryTwoDigitValueSurvivesStoreAndLoad) {
  for (int high = 0; high <= 9; ++high)
    for (int low = 0; low <= 9; ++low) {
      const auto v = static_cast<std::uint8_t>((high << 4) | low);
      const std::uint8_t image = EncodeDigitByte(v);
      EXPECT_NE(image >> 4, 0) << "a stored digit 0 is the nibble 0xA";
      EXPECT_NE(image & 0x0F, 0);
      const DigitByte back = DecodeDigitByte(image);
      ASSERT_TRUE(back.valid);
      EXPECT_EQ(back.value, v);
    }
}

// ---------------------------------------------------------------------------------------------
// Code words

struct LoadWordCase {
  std::uint8_t first;
  std::uint8_t second;
  std::uint16_t word;
  std::array<std::uint8_t, 2> crcBytes;
};

void PrintTo(const LoadWordCase& c, std::ostream* os) {
  *os << "bytes 0x" << std::hex << int{c.first} << " 0x" << int{c.second};
}

class LoadCodeWordTest : public ::testing::TestWithParam<LoadWordCase> {};

// crcBytes are the two bytes a checksum over the record takes for this word, and these are not
// always the stored pair.
TEST_P(LoadCodeWordTest, GivesTheWordAndTheBytesThatCountInTheCrc) {
  const LoadWordCase c = GetParam();
  const LoadedCodeWord w = LoadCodeWord(c.first, c.second);
  EXPECT_EQ(w.word, c.word);
  EXPECT_EQ(w.crcBytes, c.crcBytes);
}

// The first byte holds the low digit pair: 0xA3 and 0x1A read as 03 and 10, giving 0x1003. An
// invalid first byte makes the word 0xFFFF and counts as FF FF in the CRC. A valid first byte with
// an invalid second byte also gives 0xFFFF, but then the stored bytes count.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCodeWordTest,
    ::testing::Values(LoadWordCase{0x34, 0x12, 0x1234, {0x34, 0x12}},
                      LoadWordCase{0xAA, 0xAA, 0x0000, {0xAA, 0xAA}},  // zeros in chip form
                      LoadWordCase{0x0A, 0xA0, 0x0000, {0x0A, 0xA0}},  // mixed zero forms
                      LoadWordCase{0x94, 0x73, 0x7394, {0x94, 0x73}}, LoadWordCase{0xA3, 0x1A, 0x1003, {0xA3, 0x1A}},
                      LoadWordCase{0x5B, 0x12, 0xFFFF, {0xFF, 0xFF}},  // invalid first byte: FF FF count
                      LoadWordCase{0xFF, 0x00, 0xFFFF, {0xFF, 0xFF}},
                      LoadWordCase{0x34, 0xFF, 0xFFFF, {0x34, 0xFF}},  // invalid second byte counts as stored
                      LoadWordCase{0x34, 0xB1, 0xFFFF, {0x34, 0xB1}}, LoadWordCase{0xFF, 0xFF, 0xFFFF, {0xFF, 0xFF}}));

struct StoreWordCase {
  std::uint16_t word;
  std::array<std::uint8_t, 2> image;
};

void PrintTo(const StoreWordCase& c, std::ostream* os) {
  *os << "word 0x" << std::hex << c.word;
}

class StoreCodeWordTest : public ::testing::TestWithParam<StoreWordCase> {};

TEST_P(StoreCodeWordTest, WritesLowByteFirstInChipForm) {
  EXPECT_EQ(StoreCodeWord(GetParam().word), GetParam().image);
}

// The low digit pair is stored first: 0x0509 stores 09 as 0xA9 and then 05 as 0xA5.
INSTANTIATE_TEST_SUITE_P(Cases, StoreCodeWordTest,
                         ::testing::Values(StoreWordCase{0x1234, {0x34, 0x12}}, StoreWordCase{0x1000, {0xAA, 0x1A}},
                                           StoreWordCase{0x0000, {0xAA, 0xAA}}, StoreWordCase{0x0509, {0xA9, 0xA5}},
                                           StoreWordCase{0x7394, {0x94, 0x73}}, StoreWordCase{0xFFFF, {0xFF, 0xFF}}));

TEST(CodeWordTest, EveryFourDigitWordSurvivesStoreAndLoad) {
  for (int n = 0; n <= 9999; ++n) {
    // Packs each decimal digit of n into one nibble, so n = 907 gives 0x0907.
    const auto word =
        static_cast<std::uint16_t>(((n / 1000) << 12) | (((n / 100) % 10) << 8) | (((n / 10) % 10) << 4) | (n % 10));
    const auto image = StoreCodeWord(word);
    ASSERT_EQ(LoadCodeWord(image[0], image[1]).word, word) << "code " << n;
  }
}

// ---------------------------------------------------------------------------------------------
// Key slots

TEST(KeySlotTest, SlotHoldsTheCodeBytesAndFFOnTop) {
  // A slot is the three key bytes taken little-endian with 0xFF as its top byte: {0x56, 0x34,
  // 0x12} gives 0xFF123456, and three FF key bytes give the empty slot.
  EXPECT_EQ(SlotOfKey({0x56, 0x34, 0x12}), 0xFF123456u);
  EXPECT_EQ(KeyOfSlot(0xFF123456u), (KeyBytes{0x56, 0x34, 0x12}));
  EXPECT_EQ(SlotOfKey({0xFF, 0xFF, 0xFF}), kEmptySlot);
}

TEST(KeySlotTest, WritingKeyBytesKeepsTheFourthByte) {
  // Unlike SlotOfKey, WithKeyBytes replaces only the low three bytes, so a 0x7F top byte stays.
  EXPECT_EQ(WithKeyBytes(0x00000000u, {0x01, 0x02, 0x03}), 0x00030201u);
  EXPECT_EQ(WithKeyBytes(0x7FABCDEFu, {0x01, 0x02, 0x03}), 0x7F030201u);
}

// ---------------------------------------------------------------------------------------------
// Text forms

TEST(TextFormTest, KeyTextShowsTheMostSignificantByteFirst) {
  // The three low bytes print from the most significant, each as two uppercase hex digits. The top
  // byte never shows, as the last check confirms with a 0x00 top byte.
  EXPECT_EQ(KeyText(0xFF123456u), "12 34 56");
  EXPECT_EQ(KeyText(0xFF0000ABu), "00 00 AB");
  EXPECT_EQ(KeyText(0xFFA0B0C0u), "A0 B0 C0");
  EXPECT_EQ(KeyText(kEmptySlot), "FF FF FF");
  EXPECT_EQ(KeyText(0x00123456u), "12 34 56") << "only the three code bytes show";
}

// Prints the word as four uppercase hex digits, so the empty code prints as FFFF rather than
// failing.
TEST(TextFormTest, CodeTextIsFourHexDigits) {
  EXPECT_EQ(CodeText(0x0123), "0123");
  EXPECT_EQ(CodeText(0x7394), "7394");
  EXPECT_EQ(CodeText(0x0000), "0000");
  EXPECT_EQ(CodeText(kEmptyCode), "FFFF");
}

TEST(TextFormTest, TwoDigitTextIsTwoHexDigits) {
  EXPECT_EQ(TwoDigitText(0x07), "07");
  EXPECT_EQ(TwoDigitText(0x99), "99");
  EXPECT_EQ(TwoDigitText(0xFF), "FF");
}

// Needs four decimal digits at the start and packs them as BCD. Hex letters and blanks are
// rejected, and characters after the fourth are ignored.
TEST(ParseTextTest, CodeTextGivesPackedDigits) {
  EXPECT_EQ(ParseCodeText("1234"), std::optional<std::uint16_t>(0x1234));
  EXPECT_EQ(ParseCodeText("0007"), std::optional<std::uint16_t>(0x0007));
  EXPECT_EQ(ParseCodeText("9090"), std::optional<std::uint16_t>(0x9090));
  EXPECT_EQ(ParseCodeText("12345"), std::optional<std::uint16_t>(0x1234)) << "the first four characters count";
  EXPECT_EQ(ParseCodeText("123"), std::nullopt);
  EXPECT_EQ(ParseCodeText("12 4"), std::nullopt);
  EXPECT_EQ(ParseCodeText("12A4"), std::nullopt);
  EXPECT_EQ(ParseCodeText(""), std::nullopt);
}

TEST(ParseTextTest, CodeTextAndParseAreInverseForEveryCode) {
  // Steps by 7 to sample the range. %04d keeps leading zeros, so 7 gives "0007", which parses to
  // 0x0007 and prints back as "0007".
  for (int n = 0; n <= 9999; n += 7) {
    char text[5];
    std::snprintf(text, sizeof text, "%04d", n);
    const auto word = ParseCodeText(text);
    ASSERT_TRUE(word.has_value()) << text;
    EXPECT_EQ(CodeText(*word), text);
  }
}

// Reads up to six hex digits of either case after any leading blanks, stopping at the first
// non-hex character, and stores the number low byte first. Text with no digit at all gives
// nullopt.
TEST(ParseTextTest, KeyTextIsOneHexNumberOfSixDigits) {
  EXPECT_EQ(ParseKeyText("123456"), std::optional<KeyBytes>(KeyBytes{0x56, 0x34, 0x12}));
  EXPECT_EQ(ParseKeyText("abcdef"), std::optional<KeyBytes>(KeyBytes{0xEF, 0xCD, 0xAB}));
  EXPECT_EQ(ParseKeyText("00A0B0"), std::optional<KeyBytes>(KeyBytes{0xB0, 0xA0, 0x00}));
  EXPECT_EQ(ParseKeyText("  12"), std::optional<KeyBytes>(KeyBytes{0x12, 0x00, 0x00})) << "leading blanks skipped";
  EXPECT_EQ(ParseKeyText("1234567"), std::optional<KeyBytes>(KeyBytes{0x56, 0x34, 0x12})) << "at most six digits";
  EXPECT_EQ(ParseKeyText("12G456"), std::optional<KeyBytes>(KeyBytes{0x12, 0x00, 0x00})) << "the scan stops at G";
  EXPECT_EQ(ParseKeyText(""), std::nullopt);
  EXPECT_EQ(ParseKeyText("xyz"), std::nullopt);
}

TEST(ParseTextTest, ShownKeyTextReadsBackAsTheSameKey) {
  for (std::uint32_t v : {0x000000u, 0x123456u, 0xABCDEFu, 0x00FF01u, 0xFFFFFEu}) {
    // KeyText of 0xFFFFFE is "FF FF FE". Without blanks it parses to {0xFE, 0xFF, 0xFF}, the same
    // as KeyOfSlot of v with a top byte of 0.
    std::string text = KeyText(0xFF000000u | v);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    EXPECT_EQ(ParseKeyText(text), std::optional<KeyBytes>(KeyOfSlot(v))) << text;
  }
}

// Two decimal digits at the start make one BCD byte, and later text is ignored. A blank or a hex
// letter in either of the two places fails.
TEST(ParseTextTest, TwoDigitsGiveOneBcdByte) {
  EXPECT_EQ(ParseTwoDigits("12"), std::optional<std::uint8_t>(0x12));
  EXPECT_EQ(ParseTwoDigits("07"), std::optional<std::uint8_t>(0x07));
  EXPECT_EQ(ParseTwoDigits("99x"), std::optional<std::uint8_t>(0x99));
  EXPECT_EQ(ParseTwoDigits("1"), std::nullopt);
  EXPECT_EQ(ParseTwoDigits("1 "), std::nullopt);
  EXPECT_EQ(ParseTwoDigits("A1"), std::nullopt);
}

}  // namespace
}  // namespace kesta
