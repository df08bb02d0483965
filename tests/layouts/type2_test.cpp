// Type 2 (TEV-50) on a 24C16: a key list, guard keys and a master key under a header CRC that
// takes the master key's bytes in reverse order.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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

TEST(Type2StoreTest, NewGivesA2042ByteImageWhoseHeaderPassesTheCheck) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Tev50);
  // 8 header bytes, 670 keys and seven guard keys end at 0x7F7, and three more 0xFF bytes bring
  // the image to 2042 bytes.
  const Image image = StoreType2Image(db);
  ASSERT_EQ(image.size(), 2042u);
  // The reset header holds the default service password, the empty master key FF FF FF at bytes
  // 2..4, and 0x01 and 0x00 in bytes 5 and 6.
  EXPECT_EQ(BytesAt(image, 0, 7), (std::vector<std::uint8_t>{0x94, 0x73, 0xFF, 0xFF, 0xFF, 0x01, 0x00}));
  EXPECT_EQ(image[7], Crc8(std::vector<std::uint8_t>{0x94, 0x73, 0xFF, 0xFF, 0xFF, 0x01, 0x00}));
  EXPECT_EQ(db.HeaderCrc, image[7]);
  EXPECT_TRUE(AllFF(image, 8, 2042));

  KeyDatabase loaded;
  // Round trip: the stored CRC must satisfy the loader without a question.
  EXPECT_EQ(LoadType2Image(loaded, image, NeverAsked()), LoadResult::Accepted);
}

TEST(Type2StoreTest, FieldsLandAtTheirOffsets) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Tev50);
  // 0x2040 stores as 4A 2A, each zero digit written as 0xA.
  db.ServicePassword = 0x2040;
  // The master key is stored low byte first at bytes 2..4, giving 11 22 33.
  db.MasterKey = 0xFF332211;
  db.KeyTable[0] = 0xFF010203;
  db.KeyTable[669] = 0xFFC1C2C3;  // key 670
  db.KeyTable[670] = 0xFF999999;  // beyond the list
  db.SpecialKeys[0] = 0xFFD1D2D3;
  db.SpecialKeys[6] = 0xFFE1E2E3;
  const Image image = StoreType2Image(db);
  ASSERT_EQ(image.size(), 2042u);
  EXPECT_EQ(BytesAt(image, 0, 7), (std::vector<std::uint8_t>{0x4A, 0x2A, 0x11, 0x22, 0x33, 0x01, 0x00}));
  // The CRC takes the master key as b2 b1 b0.
  EXPECT_EQ(image[7], Crc8(std::vector<std::uint8_t>{0x4A, 0x2A, 0x33, 0x22, 0x11, 0x01, 0x00}));
  EXPECT_EQ(BytesAt(image, 0x008, 3), (std::vector<std::uint8_t>{0x03, 0x02, 0x01}));
  // Key slot s sits at 0x008 + 3*s, so slot 669 is at 0x7DF. Guard key i follows at 0x7E2 + 3*i,
  // so guard key 6 is at 0x7F4.
  EXPECT_EQ(BytesAt(image, 0x7DF, 3), (std::vector<std::uint8_t>{0xC3, 0xC2, 0xC1}));
  EXPECT_EQ(BytesAt(image, 0x7E2, 3), (std::vector<std::uint8_t>{0xD3, 0xD2, 0xD1}));
  EXPECT_EQ(BytesAt(image, 0x7F4, 3), (std::vector<std::uint8_t>{0xE3, 0xE2, 0xE1}));
  // The three bytes after the last guard key are 0xFF padding.
  EXPECT_TRUE(AllFF(image, 0x7F7, 0x7FA));
}

// Builds a 2048-byte chip with service password 0x1234 and master key bytes b2..b4 at offsets
// 2..4. The CRC is taken either over those bytes reversed, as the loader expects, or in address
// order.
Image HeaderImage(std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, bool reversedCrc) {
  Image image = test::Blank(2048);
  const std::vector<std::uint8_t> header = {0x34, 0x12, b2, b3, b4, 0x01, 0x00};
  std::copy(header.begin(), header.end(), image.begin());
  image[7] = reversedCrc ? Crc8(std::vector<std::uint8_t>{0x34, 0x12, b4, b3, b2, 0x01, 0x00}) : Crc8(header);
  return image;
}

TEST(Type2LoadTest, CrcInAddressOrderFailsUnlessTheMasterKeysOuterBytesAreEqual) {
  struct Case {
    std::uint8_t b2, b3, b4;
    bool reversedCrc;
    bool asks;
  };
  // When b2 equals b4, both orders give the same seven bytes, so even an address-order CRC passes.
  // 5A 00 5A checks a reversed CRC with equal outer bytes.
  const Case cases[] = {
      {0x11, 0x22, 0x33, true, false},
      {0x11, 0x22, 0x33, false, true},
      {0x11, 0x22, 0x11, false, false},
      {0x5A, 0x00, 0x5A, true, false},
  };
  for (const Case& c : cases) {
    ScriptedAnswer answer{true};
    KeyDatabase db;
    ASSERT_EQ(LoadType2Image(db, HeaderImage(c.b2, c.b3, c.b4, c.reversedCrc), answer.Question()),
              LoadResult::Accepted);
    EXPECT_EQ(answer.asked, c.asks ? 1 : 0) << int{c.b2} << " " << int{c.b4} << " reversed " << c.reversedCrc;
    // The loaded master key's low three bytes are b2 lowest through b4 highest.
    EXPECT_EQ(db.MasterKey & 0x00FFFFFFu, static_cast<std::uint32_t>(c.b2 | (c.b3 << 8) | (c.b4 << 16)));
    EXPECT_EQ(db.ServicePassword, 0x1234);
  }
}

TEST(Type2LoadTest, InvalidFirstPasswordByteCountsAsFFFFInTheCrc) {
  Image image = test::Blank(2048);
  const std::vector<std::uint8_t> header = {0xE4, 0x12, 0x01, 0x02, 0x03, 0x01, 0x00};
  std::copy(header.begin(), header.end(), image.begin());
  // 0xE4 makes the first password byte invalid, so the loader takes both password bytes as 0xFF in
  // its CRC; the master key bytes are still reversed.
  image[7] = Crc8(std::vector<std::uint8_t>{0xFF, 0xFF, 0x03, 0x02, 0x01, 0x01, 0x00});
  KeyDatabase db;
  ASSERT_EQ(LoadType2Image(db, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.ServicePassword, kEmptyCode);
}

TEST(Type2LoadTest, BytesFiveAndSixCountOnlyInTheCrc) {
  Image image = test::Blank(2048);
  const std::vector<std::uint8_t> header = {0x34, 0x12, 0x01, 0x02, 0x03, 0x77, 0x88};
  std::copy(header.begin(), header.end(), image.begin());
  image[7] = Crc8(std::vector<std::uint8_t>{0x34, 0x12, 0x03, 0x02, 0x01, 0x77, 0x88});
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Tev50);
  // A copy of the reset record: the load may change only the service password, master key and
  // HeaderCrc, so 0x77 and 0x88 reach no field.
  KeyDatabase expected = db;
  ASSERT_EQ(LoadType2Image(db, image, NeverAsked()), LoadResult::Accepted);
  expected.ServicePassword = 0x1234;
  // The top byte stays 0xFF from the reset record; only the low three bytes come from the chip.
  expected.MasterKey = 0xFF030201;
  expected.HeaderCrc = image[7];
  EXPECT_EQ(db, expected);
}

TEST(Type2LoadTest, MasterKeyKeepsItsFourthByteAndLaterKeysAreEmptied) {
  std::mt19937 rng(12);
  KeyDatabase source = test::RandomValidData(rng);
  const Image image = StoreType2Image(source);
  KeyDatabase db = test::RandomRecord(rng);
  // A non-FF top byte shows that the loader keeps it and replaces only the low three bytes.
  db.MasterKey = 0x12ABCDEF;
  // Kept to show that the type 2 loader leaves the code table alone.
  const auto codesBefore = db.CodeTable;
  ASSERT_EQ(LoadType2Image(db, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.MasterKey, 0x12000000u | (source.MasterKey & 0x00FFFFFFu));
  // Every slot past the 670-key list is emptied.
  for (std::size_t s = 670; s < kKeySlotCount; ++s) ASSERT_EQ(db.KeyTable[s], kEmptySlot) << "slot " << s;
  EXPECT_EQ(db.SpecialKeys, source.SpecialKeys);
  EXPECT_EQ(db.CodeTable, codesBefore) << "type 2 has no codes";
}

TEST(Type2LoadTest, LoaderReadsNothingBeyondTheLastGuardKey) {
  std::mt19937 rng(13);
  KeyDatabase source = test::RandomValidData(rng);
  const Image image = StoreType2Image(source);
  Image chip = image;
  chip.resize(2048);
  // Randomizes everything from the first byte after the guard keys to the end of the chip.
  for (std::size_t i = 0x7F7; i < 2048; ++i) chip[i] = test::RandomByte(rng);
  KeyDatabase fromImage;
  KeyDatabase fromChip;
  ASSERT_EQ(LoadType2Image(fromImage, image, NeverAsked()), LoadResult::Accepted);
  ASSERT_EQ(LoadType2Image(fromChip, chip, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(fromChip, fromImage);
}

TEST(Type2ShowTest, KeyListNumbersRowsByTheirFirstKey) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Tev50);
  db.KeyTable[0] = 0xFF000001;    // key 1
  db.KeyTable[669] = 0xFF000670;  // key 670
  db.KeyTable[7] = 0xFF000008;    // key 8: row 2, column 3
  FormModel form;
  ShowType2Page(db, IntercomType::Tev50, form);
  const GridModel& g = form.SGrid2;
  // One header row plus 134 rows of five keys holds exactly 670 keys. Each row is numbered by its
  // first key's 1-based number, 5*(r-1)+1.
  ASSERT_EQ(g.RowCount(), 135);
  ASSERT_EQ(g.ColumnCount(), 6);
  EXPECT_EQ(g.Cell(0, 0), "№");
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(g.Cell(c, 0), "ключ");
  EXPECT_EQ(g.Cell(0, 1), "1");
  EXPECT_EQ(g.Cell(0, 2), "6");
  EXPECT_EQ(g.Cell(0, 3), "11");
  EXPECT_EQ(g.Cell(0, 134), "666");
  EXPECT_EQ(g.Cell(1, 1), "00 00 01");
  // Key 8 is slot 7, in row 2 (keys 6..10) at column 3.
  EXPECT_EQ(g.Cell(3, 2), "00 00 08");
  // Key 670 is the fifth key of row 134, while key 669 is still empty.
  EXPECT_EQ(g.Cell(5, 134), "00 06 70");
  EXPECT_EQ(g.Cell(4, 134), "FF FF FF");
}

TEST(Type2ShowTest, GuardKeysMasterKeyAndFocus) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Tev50);
  db.SpecialKeys[0] = 0xFF0000A1;
  db.SpecialKeys[6] = 0xFF0000A7;
  db.MasterKey = 0x00ABCDEF;  // only the three code bytes count
  FormModel form;
  const KeyDatabase before = db;
  ShowType2Page(db, IntercomType::Tev50, form);
  const GridModel& g = form.SGrid3;
  // One header row plus seven guard keys, numbered 1..7 in column 0.
  ASSERT_EQ(g.RowCount(), 8);
  ASSERT_EQ(g.ColumnCount(), 2);
  EXPECT_EQ(g.Cell(0, 0), "");
  EXPECT_EQ(g.Cell(1, 0), "ключ");
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(g.Cell(0, r), std::to_string(r));
  EXPECT_EQ(g.Cell(1, 1), "00 00 A1");
  EXPECT_EQ(g.Cell(1, 2), "FF FF FF");
  EXPECT_EQ(g.Cell(1, 7), "00 00 A7");
  // Edit2 shows only the master key's three low bytes, highest first, and ignores its top byte
  // 0x00.
  EXPECT_EQ(form.Edit2.text, "AB CD EF");
  EXPECT_EQ(form.focus, "Edit2");
  // Showing the page leaves the record unchanged.
  EXPECT_EQ(db, before);
}

}  // namespace
}  // namespace kesta
