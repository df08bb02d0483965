// Type 4 (FIM-86) on a 24C64: 200 apartments, a plain-BCD concierge number and an unshown area
// of digit bytes; the header CRC is written but never checked.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "keydb/crc8.h"
#include "keydb/encodings.h"
#include "keydb/key_database.h"
#include "layout_test_support.h"
#include "layouts/layouts.h"
#include "layouts/page_model.h"

namespace kesta {
namespace {

using test::AllFF;
using test::BytesAt;
using test::NeverAsked;

TEST(Type4StoreTest, NewGivesA4896ByteImageOfFFAfterTheHeader) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim86);
  // 4896 bytes, less than the 8192 the chip-size test below uses.
  const Image image = StoreType4Image(db);
  ASSERT_EQ(image.size(), 4896u);
  // The only difference from the type 0 default header is the switch byte, 0x10.
  const std::vector<std::uint8_t> header = {0x94, 0x73, 0x94, 0x73, 0x83, 0x10, 0x65};
  EXPECT_EQ(BytesAt(image, 0, 7), header);
  EXPECT_EQ(image[7], Crc8(header));
  EXPECT_EQ(db.HeaderCrc, image[7]);
  EXPECT_TRUE(AllFF(image, 8, 4896));
}

TEST(Type4StoreTest, FieldsLandAtTheirOffsets) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim86);
  // The concierge number lives in ServicePassword and is stored as plain BCD, with no 0xA in place
  // of zero digits.
  db.ServicePassword = 0x0012;
  db.KeyTable[599] = 0xFF0A0B0C;
  db.KeyTable[600] = 0xFF112233;
  db.KeyTable[1199] = 0xFF445566;
  db.KeyTable[1200] = 0xFF999999;  // beyond the layout
  db.CodeTable[99] = 0x0990;
  db.CodeTable[100] = 0x1000;
  db.CodeTable[199] = 0x0199;
  db.Type4Area[0] = 0x00;
  db.Type4Area[799] = 0x37;
  const Image image = StoreType4Image(db);
  ASSERT_EQ(image.size(), 4896u);
  EXPECT_EQ(BytesAt(image, 0, 2), (std::vector<std::uint8_t>{0x12, 0x00})) << "the concierge number is stored as is";
  // Slots 0..599 sit at 8 + 3*s as in type 0/1, ending at 1808; the 40 bytes up to 1848 are 0xFF.
  EXPECT_EQ(BytesAt(image, 8 + 3 * 599, 3), (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A}));
  EXPECT_TRUE(AllFF(image, 1808, 1848));
  // Codes 0..99 follow at 1848 + 2*a with zero digits as 0xA, so 0x0990 becomes 9A A9; the table
  // ends at 2048.
  EXPECT_EQ(BytesAt(image, 1848 + 2 * 99, 2), (std::vector<std::uint8_t>{0x9A, 0xA9}));
  EXPECT_TRUE(AllFF(image, 2048, 2056));
  // The second half repeats the first at offset 2048. Eight 0xFF bytes come first, then slots
  // 600..1199 from 2056, so slot 1199 is at 2056 + 3*599 = 3853.
  EXPECT_EQ(BytesAt(image, 2056, 3), (std::vector<std::uint8_t>{0x33, 0x22, 0x11}));
  EXPECT_EQ(BytesAt(image, 3853, 3), (std::vector<std::uint8_t>{0x66, 0x55, 0x44}));
  EXPECT_TRUE(AllFF(image, 3856, 3896));
  // Codes 100..199 start at 3896, where 0x1000 becomes AA 1A. Code 199 at 3896 + 2*99 = 4094 is
  // 0x0199, written 99 A1.
  EXPECT_EQ(BytesAt(image, 3896, 2), (std::vector<std::uint8_t>{0xAA, 0x1A}));
  EXPECT_EQ(BytesAt(image, 4094, 2), (std::vector<std::uint8_t>{0x99, 0xA1}));
  // Type4Area's 800 bytes fill 4096..4895. Its 0x00 byte is written as 0xAA, while 0x37 is written
  // unchanged.
  EXPECT_EQ(image[4096], 0xAA);
  EXPECT_EQ(image[4895], 0x37);
}

// Two raw concierge bytes, the word the loader should read from them, and MaskEdit6's display.
struct ConciergeCase {
  std::uint8_t byte0, byte1;
  std::uint16_t loaded;
  const char* shown;  // MaskEdit6's display
};

void PrintTo(const ConciergeCase& c, std::ostream* os) {
  *os << "bytes 0x" << std::hex << int{c.byte0} << " 0x" << int{c.byte1};
}

class Type4ConciergeTest : public ::testing::TestWithParam<ConciergeCase> {};

TEST_P(Type4ConciergeTest, PlainBcdBytesLoadAndShow) {
  const ConciergeCase& c = GetParam();
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim86);
  Image image = StoreType4Image(db);
  image[0] = c.byte0;
  image[1] = c.byte1;
  ASSERT_EQ(LoadType4Image(db, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.ServicePassword, c.loaded);
  FormModel form;
  ShowType4Page(db, IntercomType::Fim86, form);
  EXPECT_EQ(form.MaskEdit6.positions, 2);
  EXPECT_EQ(form.MaskEdit6.DisplayText(), c.shown);
}

// Only a low byte of two plain digits with a zero high byte loads. 0x1A, 0xA1 or a 0xFF high byte
// all give the empty word, shown as FF.
INSTANTIATE_TEST_SUITE_P(Cases, Type4ConciergeTest,
                         ::testing::Values(ConciergeCase{0x12, 0x00, 0x0012, "12"},
                                           ConciergeCase{0x00, 0x00, 0x0000, "00"},
                                           ConciergeCase{0x99, 0x00, 0x0099, "99"},
                                           ConciergeCase{0x1A, 0x00, 0xFFFF, "FF"},  // 0xA is no digit here
                                           ConciergeCase{0x12, 0xFF, 0xFFFF, "FF"},
                                           ConciergeCase{0xA1, 0x00, 0xFFFF, "FF"},
                                           ConciergeCase{0xFF, 0xFF, 0xFFFF, "FF"}));

TEST(Type4LoadTest, PasswordZeroDigitReadsTheSameInEitherFormAndIsStoredAsA) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim86);
  Image image = StoreType4Image(db);
  // The same value in plain form and with zero digits as 0xA. Both load as 0x3005 and store back
  // in the 0xA form.
  for (const std::vector<std::uint8_t>& form :
       {std::vector<std::uint8_t>{0x05, 0x30}, std::vector<std::uint8_t>{0xA5, 0x3A}}) {
    image[2] = form[0];
    image[3] = form[1];
    KeyDatabase loaded;
    ASSERT_EQ(LoadType4Image(loaded, image, NeverAsked()), LoadResult::Accepted);
    EXPECT_EQ(loaded.SystemPassword, 0x3005);
    EXPECT_EQ(BytesAt(StoreType4Image(loaded), 2, 2), (std::vector<std::uint8_t>{0xA5, 0x3A}));
  }
}

TEST(Type4LoadTest, WrongHeaderCrcLoadsWithoutAQuestion) {
  std::mt19937 rng(41);
  KeyDatabase source = test::RandomValidData(rng);
  Image image = StoreType4Image(source);
  KeyDatabase good = test::RandomRecord(rng);
  KeyDatabase bad = good;
  ASSERT_EQ(LoadType4Image(good, image, NeverAsked()), LoadResult::Accepted);
  // Flipping every bit of the CRC byte ensures a mismatch, yet the type 4 loader neither asks nor
  // reads anything differently.
  image[7] = static_cast<std::uint8_t>(image[7] ^ 0xFF);
  ASSERT_EQ(LoadType4Image(bad, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(bad, good);
}

TEST(Type4LoadTest, LoadEmptiesKeysFrom1200EvenAfterAFullerType) {
  std::mt19937 rng(42);
  KeyDatabase db = test::RandomValidData(rng);
  // A type 6 round trip leaves slot 2399 filled, which the type 4 load must then empty.
  ASSERT_EQ(LoadType6Image(db, StoreType6Image(db), NeverAsked()), LoadResult::Accepted);
  ASSERT_NE(db.KeyTable[2399], kEmptySlot);
  KeyDatabase source;
  ResetToDefaults(source, IntercomType::Fim86);
  source.KeyTable[1199] = 0xFF010101;
  ASSERT_EQ(LoadType4Image(db, StoreType4Image(source), NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.KeyTable[1199], 0xFF010101u);
  // Every slot from 1200 up to kKeySlotCount must be empty.
  for (std::size_t s = 1200; s < kKeySlotCount; ++s) ASSERT_EQ(db.KeyTable[s], kEmptySlot) << "slot " << s;
}

TEST(Type4LoadTest, InvalidAreaByteBecomesFF) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim86);
  Image image = StoreType4Image(db);
  // 0x5B and 0xB0 each hold a non-digit nibble and load as 0xFF; 0x0A and 0x00 both load as 0x00.
  image[4096] = 0x5B;
  image[4097] = 0x0A;
  image[4098] = 0x00;
  image[4099] = 0xB0;
  ASSERT_EQ(LoadType4Image(db, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.Type4Area[0], 0xFF);
  EXPECT_EQ(db.Type4Area[1], 0x00);
  EXPECT_EQ(db.Type4Area[2], 0x00);
  EXPECT_EQ(db.Type4Area[3], 0xFF);
}

TEST(Type4LoadTest, ChipBytesAfterTheLayoutAreNotRead) {
  std::mt19937 rng(43);
  KeyDatabase source = test::RandomValidData(rng);
  const Image image = StoreType4Image(source);
  Image chip = image;
  chip.resize(8192);
  // Random bytes past the layout's 4896 must not change the loaded record.
  for (std::size_t i = 4896; i < 8192; ++i) chip[i] = test::RandomByte(rng);
  KeyDatabase fromImage;
  KeyDatabase fromChip;
  LoadType4Image(fromImage, image, NeverAsked());
  LoadType4Image(fromChip, chip, NeverAsked());
  EXPECT_EQ(fromChip, fromImage);
}

// ---------------------------------------------------------------------------------------------
// Show

TEST(Type4ShowTest, SwitchFollowsBitFourAndStaysInvisible) {
  struct Case {
    std::uint8_t flags;
    bool checked;
    const char* caption;
    bool clicked;  // the form starts with the box checked
  };
  // 0xEF clears only bit 4, so the switch follows that bit alone.
  const Case cases[] = {
      {0x00, false, "Запрет спецключа DS1991", true},
      {0x10, true, "Разрешение спецключа DS1991", false},
      {0xEF, false, "Запрет спецключа DS1991", true},
  };
  for (const Case& c : cases) {
    KeyDatabase db;
    ResetToDefaults(db, IntercomType::Fim86);
    db.ConfigFlags = c.flags;
    const KeyDatabase before = db;
    FormModel form;
    const ShowOutcome outcome = ShowType4Page(db, IntercomType::Fim86, form);
    EXPECT_EQ(form.CB12.checked, c.checked);
    EXPECT_EQ(form.CB12.caption, c.caption);
    // CB12 stays hidden whatever its state.
    EXPECT_FALSE(form.CB12.visible);
    // Because the form starts checked, a click is reported only when the bit is clear.
    EXPECT_EQ(outcome.switchClicked, c.clicked);
    // Showing leaves the record untouched.
    EXPECT_EQ(db, before);
  }
}

TEST(Type4ShowTest, FieldsTableAndFocus) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim86);
  db.ServicePassword = 0x0012;
  db.SystemPassword = 0x0450;
  db.CommonCode = kEmptyCode;
  db.CodeTable[199] = 0x1999;
  db.KeyTable[1194] = 0xFF001194;
  db.KeyTable[1199] = 0xFF001199;
  FormModel form;
  ShowType4Page(db, IntercomType::Fim86, form);
  // MaskEdit6 shows the concierge in two positions, MaskEdit5 the system password, and MaskEdit4
  // the common code, which is empty here.
  EXPECT_EQ(form.MaskEdit6.text, "12");
  EXPECT_EQ(form.MaskEdit5.text, "0450");
  EXPECT_EQ(form.MaskEdit4.text, "    ");
  EXPECT_EQ(form.MaskEdit4.DisplayText(), "FFFF");
  const GridModel& g = form.SGrid4;
  // One header row plus 200 apartments, each with a code and six keys. Row 200 is apartment 199,
  // whose keys are slots 6*199 = 1194 to 1199.
  ASSERT_EQ(g.RowCount(), 201);
  ASSERT_EQ(g.ColumnCount(), 8);
  EXPECT_EQ(g.Cell(0, 200), "199");
  EXPECT_EQ(g.Cell(1, 200), "1999");
  EXPECT_EQ(g.Cell(2, 200), "00 11 94");
  EXPECT_EQ(g.Cell(7, 200), "00 11 99");
  // The type 4 page puts focus on the concierge field.
  EXPECT_EQ(form.focus, "MaskEdit6");
}

}  // namespace
}  // namespace kesta
