// Type 6 (FIM-72M) on a 24C64: 200 apartments of twelve keys in four blocks, system keys, lock
// time, volume and concierge apartment; an image of 8194 bytes whose last two never reach a chip.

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
using test::ScriptedAnswer;

TEST(Type6StoreTest, ImageIs8194BytesEndingInTwoFF) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72M);
  // Slot 2399 is the last of the fourth key block, at 6154 + 3 * 599 = 7951, stored as three bytes
  // low first with no CRC.
  db.KeyTable[2399] = 0xFF010203;
  const Image image = StoreType6Image(db);
  ASSERT_EQ(image.size(), 8194u);
  EXPECT_EQ(BytesAt(image, 6154 + 3 * 599, 3), (std::vector<std::uint8_t>{0x03, 0x02, 0x01}));
  // Everything after that block, 7954..8193, is FF, including the two extra bytes.
  EXPECT_TRUE(AllFF(image, 7954, 8194));
  // Unlike type 5, the switch byte 0x1F sits between the common code's bytes: 83 at offset 4 is
  // the low byte and 65 at offset 6 the high byte.
  const std::vector<std::uint8_t> header = {0x94, 0x73, 0x94, 0x73, 0x83, 0x1F, 0x65};
  EXPECT_EQ(BytesAt(image, 0, 7), header);
  EXPECT_EQ(image[7], Crc8(header));
  // Storing also writes the header CRC back into db.HeaderCrc.
  EXPECT_EQ(db.HeaderCrc, image[7]);
}

TEST(Type6StoreTest, FieldsLandAtTheirOffsets) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72M);
  db.KeyTable[599] = 0xFF0A0B0C;
  db.KeyTable[600] = 0xFF101112;
  db.KeyTable[1199] = 0xFF445566;  // apartment 99, key 12
  db.KeyTable[1200] = 0xFF778899;  // apartment 100, key 1
  db.KeyTable[1800] = 0xFF202122;
  db.CodeTable[0] = 0x0102;
  db.CodeTable[100] = 0x1000;
  db.CodeTable[199] = 0x0199;
  db.SpecialKeys[0] = 0xFFD1D2D3;
  db.SpecialKeys[4] = 0xFFE1E2E3;
  db.SpecialKeys[5] = 0xFF999999;  // not part of this layout
  db.LockOpenTime = 15;
  db.ConciergeApartment = 0x00030201;
  db.VolumeLevel = 9;
  const Image image = StoreType6Image(db);
  ASSERT_EQ(image.size(), 8194u);
  // Block one holds slots 0..599 at 8 + 3 * slot and ends at 1808.
  EXPECT_EQ(BytesAt(image, 8 + 3 * 599, 3), (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A}));
  // After block one come the lock time at 1808, the concierge apartment at 1809..1811 low byte
  // first, FF at 1812 and the volume at 1813.
  EXPECT_EQ(image[1808], 15);
  EXPECT_EQ(BytesAt(image, 1809, 3), (std::vector<std::uint8_t>{0x01, 0x02, 0x03}));
  EXPECT_EQ(image[1812], 0xFF);
  EXPECT_EQ(image[1813], 9);
  EXPECT_TRUE(AllFF(image, 1814, 1824));
  // System keys 0..4 sit at 1824 + 3 * i; SpecialKeys[5] is not written, so 1839..1847 stay FF.
  EXPECT_EQ(BytesAt(image, 1824, 3), (std::vector<std::uint8_t>{0xD3, 0xD2, 0xD1}));
  EXPECT_EQ(BytesAt(image, 1836, 3), (std::vector<std::uint8_t>{0xE3, 0xE2, 0xE1}));
  EXPECT_TRUE(AllFF(image, 1839, 1848));
  // Codes 0..99 sit at 1848 + 2 * i with zero digits written as A, so 0x0102 becomes A2 A1; they
  // end at 2048.
  EXPECT_EQ(BytesAt(image, 1848, 2), (std::vector<std::uint8_t>{0xA2, 0xA1}));
  EXPECT_TRUE(AllFF(image, 2048, 2056));
  // Block two holds slots 600..1199 at 2056 + 3 * (slot - 600), so slot 1199 lands at 3853.
  EXPECT_EQ(BytesAt(image, 2056, 3), (std::vector<std::uint8_t>{0x12, 0x11, 0x10}));
  EXPECT_EQ(BytesAt(image, 3853, 3), (std::vector<std::uint8_t>{0x66, 0x55, 0x44}));
  EXPECT_TRUE(AllFF(image, 3856, 4104));
  // Block three holds slots 1200..1799 from 4104 up to 5904.
  EXPECT_EQ(BytesAt(image, 4104, 3), (std::vector<std::uint8_t>{0x99, 0x88, 0x77}));
  EXPECT_TRUE(AllFF(image, 5904, 5946));
  // Codes 100..199 sit at 5946 + 2 * (i - 100), and 0x1000 becomes AA 1A.
  EXPECT_EQ(BytesAt(image, 5946, 2), (std::vector<std::uint8_t>{0xAA, 0x1A}));
  // The record is at 5946 + 2 * 99 = 6144, and 0x0199 becomes 99 A1.
  EXPECT_EQ(BytesAt(image, 6144, 2), (std::vector<std::uint8_t>{0x99, 0xA1})) << "apartment 199's code";
  EXPECT_TRUE(AllFF(image, 6146, 6154));
  // Block four holds slots 1800..2399 from 6154.
  EXPECT_EQ(BytesAt(image, 6154, 3), (std::vector<std::uint8_t>{0x22, 0x21, 0x20}));
}

TEST(Type6LoadTest, ChipImageWithoutTheLastTwoBytesLoadsTheSame) {
  std::mt19937 rng(61);
  KeyDatabase source = test::RandomValidData(rng);
  const Image image = StoreType6Image(source);
  // Only the first 8192 bytes, the part a chip holds.
  const Image chip(image.begin(), image.begin() + 8192);
  // Both loads start from the same random database, so fields the load leaves alone compare equal
  // too.
  const KeyDatabase previous = test::RandomRecord(rng);
  KeyDatabase fromImage = previous;
  KeyDatabase fromChip = previous;
  ASSERT_EQ(LoadType6Image(fromImage, image, NeverAsked()), LoadResult::Accepted);
  ASSERT_EQ(LoadType6Image(fromChip, chip, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(fromChip, fromImage);
}

TEST(Type6LoadTest, ConciergeTakesThreeBytesAndAZeroFourth) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72M);
  db.ConciergeApartment = -1;
  const Image image = StoreType6Image(db);
  // Storing -1 puts four FF bytes from 1809.
  EXPECT_EQ(BytesAt(image, 1809, 4), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  KeyDatabase loaded;
  ASSERT_EQ(LoadType6Image(loaded, image, NeverAsked()), LoadResult::Accepted);
  // Loading reads only three bytes and zero-fills the top byte, so -1 comes back as 0x00FFFFFF.
  EXPECT_EQ(loaded.ConciergeApartment, 0x00FFFFFF);
}

// Holds the seven header bytes at 0..6, the bytes the CRC at 7 is computed over, and the expected
// loaded password and common code values.
struct HeaderCase {
  std::string name;
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> crcInput;
  std::uint16_t service, system, common;
};

// Names each parameter in test output.
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.name;
}

class Type6HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(Type6HeaderTest, CrcTakesPasswordsByTheCodeWordRuleAndTheCommonCodeAsStored) {
  const HeaderCase& c = GetParam();
  // A blank image with this header and a matching CRC at 7, so the header checks and NeverAsked
  // holds.
  Image image = test::Blank(8192);
  std::copy(c.header.begin(), c.header.end(), image.begin());
  image[7] = Crc8(c.crcInput);
  KeyDatabase db;
  ASSERT_EQ(LoadType6Image(db, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.ServicePassword, c.service);
  EXPECT_EQ(db.SystemPassword, c.system);
  EXPECT_EQ(db.CommonCode, c.common);
  // The switch byte at offset 5 loads as stored.
  EXPECT_EQ(db.ConfigFlags, c.header[5]);
  EXPECT_EQ(db.HeaderCrc, image[7]);
}

// A password with an invalid digit counts as FF FF in the CRC and loads empty. A common code with
// an invalid digit loads empty, but the CRC still takes its stored bytes. In AllValid, A9 at 4 and
// 1A at 6 give 0x1009.
INSTANTIATE_TEST_SUITE_P(Cases, Type6HeaderTest,
                         ::testing::Values(HeaderCase{"AllValid",
                                                      {0x34, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      {0x34, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      0x1234,
                                                      0x5678,
                                                      0x1009},
                                           HeaderCase{"ServiceFirstByteInvalid",
                                                      {0xB4, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      {0xFF, 0xFF, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      0xFFFF,
                                                      0x5678,
                                                      0x1009},
                                           HeaderCase{"SystemFirstByteInvalid",
                                                      {0x34, 0x12, 0x7F, 0x56, 0xA9, 0x3C, 0x1A},
                                                      {0x34, 0x12, 0xFF, 0xFF, 0xA9, 0x3C, 0x1A},
                                                      0x1234,
                                                      0xFFFF,
                                                      0x1009},
                                           HeaderCase{"CommonLowInvalidStillCountsAsStored",
                                                      {0x34, 0x12, 0x78, 0x56, 0x5B, 0x3C, 0x1A},
                                                      {0x34, 0x12, 0x78, 0x56, 0x5B, 0x3C, 0x1A},
                                                      0x1234,
                                                      0x5678,
                                                      0xFFFF},
                                           HeaderCase{"CommonHighInvalid",
                                                      {0x34, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0xEE},
                                                      {0x34, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0xEE},
                                                      0x1234,
                                                      0x5678,
                                                      0xFFFF}),
                         [](const auto& p) { return p.param.name; });

TEST(Type6LoadTest, BlankChipAsksAndWithOkReadsEverythingEmpty) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72M);
  // Non-empty fills make every field the load empties visibly change.
  db.KeyTable.fill(0xFF123456);
  db.CodeTable.fill(0x1234);
  ScriptedAnswer answer{true};
  // A blank 8192-byte image raises the question once, answered OK.
  ASSERT_EQ(LoadType6Image(db, test::Blank(8192), answer.Question()), LoadResult::Accepted);
  EXPECT_EQ(answer.asked, 1);
  EXPECT_EQ(db.HeaderCrc, 0x14);
  // Unlike type 5, OK on a blank chip leaves all three header words empty instead of setting
  // 0x7394 and 0x6583.
  EXPECT_EQ(db.ServicePassword, kEmptyCode);
  EXPECT_EQ(db.SystemPassword, kEmptyCode);
  EXPECT_EQ(db.CommonCode, kEmptyCode);
  for (std::uint32_t slot : db.KeyTable) ASSERT_EQ(slot, kEmptySlot);
  for (std::uint16_t word : db.CodeTable) ASSERT_EQ(word, kEmptyCode);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(db.SpecialKeys[i], kEmptySlot);

  FormModel form;
  // Clearing all five boxes first shows that the show itself checks them.
  form.CB70.checked = form.CB72.checked = form.CB74.checked = form.CB77.checked = form.CB79.checked = false;
  ShowType6Page(db, IntercomType::Fim72M, form);
  for (const SwitchModel* box : {&form.CB70, &form.CB72, &form.CB74, &form.CB77, &form.CB79}) EXPECT_TRUE(box->checked);
  // Apartment 0's empty first key shows FF FF FF, and its empty code FFFF.
  EXPECT_EQ(form.SGrid9.Cell(2, 1), "FF FF FF");
  EXPECT_EQ(form.SGrid9.Cell(1, 1), "FFFF");
  EXPECT_EQ(form.MaskEdit14.DisplayText(), "FFFF");
}

// ---------------------------------------------------------------------------------------------
// Show

TEST(Type6ShowTest, TwelveKeysOfAnApartmentComeFromFourBlocks) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72M);
  db.KeyTable[0] = 0xFF000000;     // apartment 0, key 1
  db.KeyTable[600] = 0xFF000600;   // apartment 0, key 7
  db.KeyTable[1199] = 0xFF001199;  // apartment 99, key 12
  db.KeyTable[594] = 0xFF000594;   // apartment 99, key 1
  db.KeyTable[1200] = 0xFF001200;  // apartment 100, key 1
  db.KeyTable[1800] = 0xFF001800;  // apartment 100, key 7
  db.KeyTable[2399] = 0xFF002399;  // apartment 199, key 12
  db.CodeTable[100] = 0x0100;
  FormModel form;
  ShowType6Page(db, IntercomType::Fim72M, form);
  const GridModel& g = form.SGrid9;
  // There are 201 rows (a header plus apartments 0..199) and 14 columns: number, code and twelve
  // keys, with key k in column k + 1.
  ASSERT_EQ(g.RowCount(), 201);
  ASSERT_EQ(g.ColumnCount(), 14);
  // Keys 1..6 of apartment a < 100 are slots 6a..6a+5 and keys 7..12 are 600 + 6a onward;
  // apartments 100..199 use 1200 + 6(a - 100) and 1800 + 6(a - 100).
  EXPECT_EQ(g.Cell(2, 1), "00 00 00");
  EXPECT_EQ(g.Cell(8, 1), "00 06 00");
  EXPECT_EQ(g.Cell(2, 100), "00 05 94");
  // Key 12 of apartment 99 is slot 600 + 594 + 5 = 1199.
  EXPECT_EQ(g.Cell(13, 100), "00 11 99");
  EXPECT_EQ(g.Cell(0, 101), "100");
  EXPECT_EQ(g.Cell(1, 101), "0100");
  EXPECT_EQ(g.Cell(2, 101), "00 12 00");
  EXPECT_EQ(g.Cell(8, 101), "00 18 00");
  EXPECT_EQ(g.Cell(13, 200), "00 23 99");
}

TEST(Type6ShowTest, SystemKeysTable) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72M);
  db.SpecialKeys[0] = 0xFF0000A1;
  db.SpecialKeys[4] = 0xFF0000A5;
  db.SpecialKeys[5] = 0xFF0000A6;  // not a system key
  FormModel form;
  ShowType6Page(db, IntercomType::Fim72M, form);
  const GridModel& g = form.SGrid10;
  // A header row plus rows 1..5 for SpecialKeys[0..4]; SpecialKeys[5] has no row.
  ASSERT_EQ(g.RowCount(), 6);
  ASSERT_EQ(g.ColumnCount(), 2);
  EXPECT_EQ(g.Cell(0, 0), "");
  EXPECT_EQ(g.Cell(1, 0), "ключ");
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(g.Cell(0, r), std::to_string(r));
  EXPECT_EQ(g.Cell(1, 1), "00 00 A1");
  // SpecialKeys[2], left as reset, shows FF FF FF.
  EXPECT_EQ(g.Cell(1, 3), "FF FF FF");
  EXPECT_EQ(g.Cell(1, 5), "00 00 A5");
}

TEST(Type6ShowTest, SwitchesAndCaptionsAfterShow) {
  struct Row {
    SwitchModel FormModel::*box;
    std::uint8_t mask;
    const char* set;
    const char* clear;
  };
  // The FIM-72M switches use bits 1, 3, 4, 5 and 6; bits 0, 2 and 7 have no box here.
  const Row rows[] = {
      {&FormModel::CB79, 0x02, "Разрешение общего кода доступа", "запрет общего кода доступа"},
      {&FormModel::CB77, 0x08, "Разрешение индивидуальных кодов доступа (для всех квартир)",
       "запрет индивидуальных кодов доступа (для всех квартир)"},
      {&FormModel::CB74, 0x10, "Использование спецключа DS1991 - разрешено",
       "Использование спецключа DS1991 - запрещено"},
      {&FormModel::CB72, 0x20, "запрет звуковой сигнализации в УКП квартир при использовании DS1990A",
       "Разрешение звуковой сигнализации в УКП квартир при использовании DS1990A"},
      {&FormModel::CB70, 0x40, "EML замок", "ML замок"},
  };
  // 0x7E sets all five bits, 0x81 none, 0x4A bits 1, 3 and 6, and 0x34 bits 4 and 5 of them.
  for (std::uint8_t flags :
       {std::uint8_t{0x00}, std::uint8_t{0x7E}, std::uint8_t{0x81}, std::uint8_t{0x4A}, std::uint8_t{0x34}}) {
    KeyDatabase db;
    ResetToDefaults(db, IntercomType::Fim72M);
    db.ConfigFlags = flags;
    FormModel form;
    ShowType6Page(db, IntercomType::Fim72M, form);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.set) + " flags " + std::to_string(flags));
      const bool set = (flags & row.mask) != 0;
      EXPECT_EQ((form.*row.box).checked, set);
      EXPECT_EQ((form.*row.box).caption, set ? row.set : row.clear);
    }
    // Showing leaves the switch byte as it was.
    EXPECT_EQ(db.ConfigFlags, flags);
  }
}

// Stored concierge, lock time and volume, and the values the spin edits must show.
struct SpinCase {
  std::int32_t concierge;
  std::int8_t lockTime;
  std::int8_t volume;
  int shownConcierge, shownLockTime, shownVolume;
};

void PrintTo(const SpinCase& c, std::ostream* os) {
  *os << "concierge " << c.concierge << " lock " << int{c.lockTime} << " volume " << int{c.volume};
}

class Type6SpinTest : public ::testing::TestWithParam<SpinCase> {};

TEST_P(Type6SpinTest, SpinBoxesShowClampedValuesAndLeaveTheDataAlone) {
  const SpinCase& c = GetParam();
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72M);
  db.ConciergeApartment = c.concierge;
  db.LockOpenTime = c.lockTime;
  db.VolumeLevel = c.volume;
  const KeyDatabase before = db;
  FormModel form;
  ShowType6Page(db, IntercomType::Fim72M, form);
  // CSpinEdit3 shows the concierge apartment, CSpinEdit2 the lock time and CSpinEdit4 the volume.
  EXPECT_EQ(form.CSpinEdit3.value, c.shownConcierge);
  EXPECT_EQ(form.CSpinEdit2.value, c.shownLockTime);
  EXPECT_EQ(form.CSpinEdit4.value, c.shownVolume);
  EXPECT_EQ(db, before);
}

// Shown values clamp the concierge to 0..199, lock time to 1..20 and volume to 1..9: 200, 21, 10
// show as 199, 20, 9; -5, 0, 0 show as 0, 1, 1; a blank chip's 0x00FFFFFF, -1, -1 shows as 199, 1,
// 1.
INSTANTIATE_TEST_SUITE_P(Cases, Type6SpinTest,
                         ::testing::Values(SpinCase{0, 1, 7, 0, 1, 7}, SpinCase{199, 20, 9, 199, 20, 9},
                                           SpinCase{57, 10, 3, 57, 10, 3},
                                           SpinCase{0x00FFFFFF, -1, -1, 199, 1, 1},  // blank chip
                                           SpinCase{200, 21, 10, 199, 20, 9}, SpinCase{-5, 0, 0, 0, 1, 1},
                                           SpinCase{1000, 127, -128, 199, 20, 1}));

TEST(Type6ShowTest, PasswordFieldsAndFocus) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72M);
  // 0x0000 is a valid code, not an empty one.
  db.ServicePassword = 0x0000;
  db.CommonCode = kEmptyCode;
  FormModel form;
  ShowType6Page(db, IntercomType::Fim72M, form);
  // The service password shows as 0000, while the empty common code shows as spaces.
  EXPECT_EQ(form.MaskEdit14.text, "0000");
  EXPECT_EQ(form.MaskEdit15.text, "7394");
  EXPECT_EQ(form.MaskEdit16.text, "    ");
  EXPECT_EQ(form.MaskEdit16.DisplayText(), "FFFF");
  // Focus goes to the service password edit.
  EXPECT_EQ(form.focus, "MaskEdit14");
}

}  // namespace
}  // namespace kesta
