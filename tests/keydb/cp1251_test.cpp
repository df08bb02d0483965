// The Windows-1251 code page of the type names in a data file.

#include "keydb/cp1251.h"

#include <gtest/gtest.h>

#include <string>

namespace kesta {
namespace {

TEST(Cp1251Test, CyrillicLettersTakeOneByteEach) {
  // Each Cyrillic letter becomes a single byte, so four letters give four bytes.
  EXPECT_EQ(Utf8ToCp1251("АЯая"), "\xC0\xDF\xE0\xFF");
  EXPECT_EQ(Utf8ToCp1251("ТЕВ 50_51_52"), "\xD2\xC5\xC2 50_51_52");
  EXPECT_EQ(Utf8ToCp1251("Ёё№"), "\xA8\xB8\xB9");
}

TEST(Cp1251Test, EveryAssignedByteSurvivesTheRoundTrip) {
  // Byte 0 and 0x98 are left out. 0x98 reads as the replacement character (next test), which has
  // no byte of its own to encode back to.
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << "byte " << b;
  }
}

TEST(Cp1251Test, UnassignedByteReadsAsReplacementCharacter) {
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
}

TEST(Cp1251Test, CharacterOutsideTheCodePageBecomesQuestionMark) {
  // The whole three-byte sequence becomes one '?', not one per byte.
  EXPECT_EQ(Utf8ToCp1251("a\xE4\xB8\xAD"
                         "b"),
            "a?b");                        // a CJK character
  EXPECT_EQ(Utf8ToCp1251("x\xD0"), "x?");  // cut-off sequence
}

TEST(Cp1251Test, AsciiPassesUnchanged) {
  // ASCII bytes are the same in both encodings, so both directions leave them unchanged.
  EXPECT_EQ(Cp1251ToUtf8("S20"), "S20");
  EXPECT_EQ(Utf8ToCp1251("KESTA-G10"), "KESTA-G10");
}

}  // namespace
}  // namespace kesta
