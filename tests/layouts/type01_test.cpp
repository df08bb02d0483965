// Types 0 and 1 (FIM-72 family, FIM-71) on a 24C16: image bytes, header CRC rules and the page.

#include <gtest/gtest.h>

#include <array>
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

// A 2048-byte image with the seven header bytes and a CRC byte, the rest 0xFF.
Image WithHeader(std::array<std::uint8_t, 7> header, std::uint8_t crc) {
  // Sized like a full type 0/1 image (2048 bytes). Byte 7 is set after the copy, so a case can
  // give a CRC byte that disagrees with the seven header bytes on purpose.
  Image image = test::Blank(2048);
  std::copy(header.begin(), header.end(), image.begin());
  image[7] = crc;
  return image;
}

// ---------------------------------------------------------------------------------------------
// Store

TEST(Type01StoreTest, NewForTypeZeroGivesTheDefaultHeaderAndFFEverywhereElse) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  // Storing fills the header from the record and also writes the CRC back into db, which is why
  // HeaderCrc is compared with image[7] below.
  const Image image = StoreType01Image(db);
  ASSERT_EQ(image.size(), 2048u);
  // In address order, the header holds: service password, system password, common code low byte,
  // switch byte, common code high byte. The reset switch byte is 0x1F.
  const std::vector<std::uint8_t> header = {0x94, 0x73, 0x94, 0x73, 0x83, 0x1F, 0x65};
  EXPECT_EQ(BytesAt(image, 0, 7), header);
  EXPECT_EQ(image[7], Crc8(header));
  EXPECT_EQ(db.HeaderCrc, image[7]) << "the CRC stays in HeaderCrc";
  // Empty key slots and empty code words both store as 0xFF bytes, so a reset record leaves the
  // whole table area at 0xFF.
  EXPECT_TRUE(AllFF(image, 0x008, 0x800));
}

TEST(Type01StoreTest, FieldsLandAtTheirOffsets) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  db.ServicePassword = 0x1203;
  db.SystemPassword = 0x0450;
  db.CommonCode = 0x9000;
  db.ConfigFlags = 0xC5;
  db.KeyTable[0] = 0xFF010203;
  // Key slots run six to an apartment, numbered from 0. Slot 6*42+3 = 255 therefore lands at 0x008
  // + 3*255.
  db.KeyTable[6 * 42 + 3] = 0xFFA1B2C3;  // apartment 42, key 4
  db.KeyTable[599] = 0xFF123456;
  // Type 0/1 holds 100 apartments of six keys (slots 0..599) and codes 0..99. Slots 600 and 1800
  // and code 100 check that nothing beyond those is written.
  db.KeyTable[600] = 0xFF777777;   // not part of this layout
  db.KeyTable[1800] = 0xFF888888;  // nor this
  db.CodeTable[0] = 0x0001;
  db.CodeTable[42] = 0x4242;
  db.CodeTable[99] = 0x1203;
  db.CodeTable[100] = 0x5555;  // not part of this layout
  const Image image = StoreType01Image(db);
  ASSERT_EQ(image.size(), 2048u);

  // Each zero BCD digit is written as nibble 0xA and words go low byte first. So 0x1203 becomes A3
  // 12 and 0x0450 becomes 5A A4. 0x9000 splits into low byte 0xAA at byte 4 and high byte 0x9A at
  // byte 6, around the switch byte 0xC5 at byte 5.
  EXPECT_EQ(BytesAt(image, 0, 7), (std::vector<std::uint8_t>{0xA3, 0x12, 0x5A, 0xA4, 0xAA, 0xC5, 0x9A}));
  // A key keeps only its low three bytes, written lowest first; its top 0xFF byte is not stored.
  EXPECT_EQ(BytesAt(image, 0x008, 3), (std::vector<std::uint8_t>{0x03, 0x02, 0x01}));
  EXPECT_EQ(BytesAt(image, 0x008 + 3 * (6 * 42 + 3), 3), (std::vector<std::uint8_t>{0xC3, 0xB2, 0xA1}));
  // Slot 599 ends the key area: 0x008 + 3*599 = 0x70D, so its last byte is at 0x70F.
  EXPECT_EQ(BytesAt(image, 0x70D, 3), (std::vector<std::uint8_t>{0x56, 0x34, 0x12}));
  // The 40 bytes from 0x710 to 0x737, between keys and codes, stay 0xFF; slot 600's value must not
  // spill into them.
  EXPECT_TRUE(AllFF(image, 0x710, 0x738));
  // Code words start at 0x738, two bytes each, low byte first, with zero digits as 0xA, so 0x0001
  // becomes A1 AA.
  EXPECT_EQ(BytesAt(image, 0x738, 2), (std::vector<std::uint8_t>{0xA1, 0xAA}));
  EXPECT_EQ(BytesAt(image, 0x738 + 2 * 42, 2), (std::vector<std::uint8_t>{0x42, 0x42}));
  // 0x738 + 2*99 = 0x7FE, so the code table runs to the last byte of the 2048-byte image.
  EXPECT_EQ(BytesAt(image, 0x7FE, 2), (std::vector<std::uint8_t>{0xA3, 0x12})) << "apartment 99 is the last word";
}

// ---------------------------------------------------------------------------------------------
// Load

TEST(Type01LoadTest, BlankChipAsksAndThenReadsEveryFieldAsEmpty) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  // Set to a non-FF value first, so the check below shows the loader overwrites the switch byte
  // rather than leaving it.
  db.ConfigFlags = 0x00;
  ScriptedAnswer answer{true};
  // The blank chip's CRC byte 0xFF does not match the CRC of its seven 0xFF header bytes, so the
  // loader asks once. Answering true accepts the image anyway.
  ASSERT_EQ(LoadType01Image(db, test::Blank(2048), answer.Question()), LoadResult::Accepted);
  EXPECT_EQ(answer.asked, 1);
  EXPECT_EQ(db.HeaderCrc, 0x14) << "the CRC of seven 0xFF bytes";
  EXPECT_EQ(db.ServicePassword, kEmptyCode);
  EXPECT_EQ(db.SystemPassword, kEmptyCode);
  EXPECT_EQ(db.CommonCode, kEmptyCode);
  EXPECT_EQ(db.ConfigFlags, 0xFF);
  // All slots up to 1799 and codes up to 199 come out empty, including those past the type 0/1
  // layout, which the loader empties rather than reads.
  for (std::size_t s = 0; s < 1800; ++s) ASSERT_EQ(db.KeyTable[s], kEmptySlot) << "slot " << s;
  for (std::size_t a = 0; a < 200; ++a) ASSERT_EQ(db.CodeTable[a], kEmptyCode) << "code " << a;
}

TEST(Type01LoadTest, LoaderEmptiesKeys600To1799AndCodes100To199AndKeepsKeysFrom1800) {
  // A fixed seed keeps the random record the same on every run.
  std::mt19937 rng(5);
  KeyDatabase source = test::RandomValidData(rng);
  const Image image = StoreType01Image(source);
  KeyDatabase db;
  // Each slot gets its own marker 0xFF000000 | s, so a slot that is kept, emptied or overwritten
  // can be told apart afterwards.
  for (std::size_t s = 0; s < kKeySlotCount; ++s) db.KeyTable[s] = 0xFF000000u | static_cast<std::uint32_t>(s);
  // Codes are prefilled with their own index in BCD for the same reason.
  for (std::size_t a = 0; a < kCodeWordCount; ++a) db.CodeTable[a] = test::Bcd(static_cast<int>(a));
  ASSERT_EQ(LoadType01Image(db, image, NeverAsked()), LoadResult::Accepted);
  for (std::size_t s = 0; s < 600; ++s) ASSERT_EQ(db.KeyTable[s], source.KeyTable[s]) << "slot " << s;
  // Slots 600..1799, which the layout does not hold, are emptied.
  for (std::size_t s = 600; s < 1800; ++s) ASSERT_EQ(db.KeyTable[s], kEmptySlot) << "slot " << s;
  // Slots from 1800 on are left alone by the type 0/1 loader, so their markers survive.
  for (std::size_t s = 1800; s < 2400; ++s) ASSERT_EQ(db.KeyTable[s], 0xFF000000u | s) << "slot " << s;
  for (std::size_t a = 0; a < 100; ++a) ASSERT_EQ(db.CodeTable[a], source.CodeTable[a]) << "code " << a;
  for (std::size_t a = 100; a < 200; ++a) ASSERT_EQ(db.CodeTable[a], kEmptyCode) << "code " << a;
}

// One header scenario: the seven stored bytes, the seven bytes the loader feeds to its CRC after
// substituting invalid fields, and the three words it should read.
struct HeaderCase {
  std::string name;
  std::array<std::uint8_t, 7> header;
  std::array<std::uint8_t, 7> crcInput;  // the bytes as they count in the CRC
  std::uint16_t service, system, common;
};

// Names each parameterized case in failure output by its name field.
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.name;
}

class Type01HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// A CRC written over crcInput matches what the loader computes itself. So no question is asked,
// each word reads as listed, and HeaderCrc holds that same CRC.
TEST_P(Type01HeaderTest, CrcOverTheSubstitutedBytesPassesWithoutAQuestion) {
  const HeaderCase& c = GetParam();
  KeyDatabase db;
  ASSERT_EQ(LoadType01Image(db, WithHeader(c.header, Crc8(c.crcInput)), NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.ServicePassword, c.service);
  EXPECT_EQ(db.SystemPassword, c.system);
  EXPECT_EQ(db.CommonCode, c.common);
  EXPECT_EQ(db.ConfigFlags, c.header[5]);
  EXPECT_EQ(db.HeaderCrc, Crc8(c.crcInput));
}

// A CRC over the raw stored bytes matches the loader's CRC only when no substitution took place.
// So a question is expected exactly in the cases whose header and crcInput differ.
TEST_P(Type01HeaderTest, CrcOverTheStoredBytesAsksWhenTheyDifferFromTheSubstitutedOnes) {
  const HeaderCase& c = GetParam();
  ScriptedAnswer answer{true};
  KeyDatabase db;
  LoadType01Image(db, WithHeader(c.header, Crc8(c.header)), answer.Question());
  EXPECT_EQ(answer.asked, c.header == c.crcInput ? 0 : 1);
}

// AllValid traced: 34 12 reads as 0x1234 and 78 56 as 0x5678. Common code low byte 0xA9 with high
// byte 0x1A reads as 0x1009, since 0xA is a zero digit. An invalid first byte sends both of its
// word's bytes to the CRC as 0xFF. An invalid second byte empties the word but leaves the stored
// bytes in the CRC.
INSTANTIATE_TEST_SUITE_P(Cases, Type01HeaderTest,
                         ::testing::Values(HeaderCase{"AllValid",
                                                      {0x34, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      {0x34, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      0x1234,
                                                      0x5678,
                                                      0x1009},
                                           HeaderCase{"FirstPasswordByteInvalid",
                                                      {0x5B, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      {0xFF, 0xFF, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      0xFFFF,
                                                      0x5678,
                                                      0x1009},
                                           HeaderCase{"SecondPasswordByteInvalidCountsAsStored",
                                                      {0x34, 0xC2, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      {0x34, 0xC2, 0x78, 0x56, 0xA9, 0x3C, 0x1A},
                                                      0xFFFF,
                                                      0x5678,
                                                      0x1009},
                                           HeaderCase{"SystemPasswordFirstByteInvalid",
                                                      {0x34, 0x12, 0xE0, 0x00, 0xA9, 0x3C, 0x1A},
                                                      {0x34, 0x12, 0xFF, 0xFF, 0xA9, 0x3C, 0x1A},
                                                      0x1234,
                                                      0xFFFF,
                                                      0x1009},
                                           HeaderCase{"CommonCodeLowInvalidTurnsBothItsBytesToFF",
                                                      {0x34, 0x12, 0x78, 0x56, 0xBB, 0x3C, 0x1A},
                                                      {0x34, 0x12, 0x78, 0x56, 0xFF, 0x3C, 0xFF},
                                                      0x1234,
                                                      0x5678,
                                                      0xFFFF},
                                           HeaderCase{"CommonCodeHighInvalidCountsAsStored",
                                                      {0x34, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0xD1},
                                                      {0x34, 0x12, 0x78, 0x56, 0xA9, 0x3C, 0xD1},
                                                      0x1234,
                                                      0x5678,
                                                      0xFFFF},
                                           HeaderCase{"PlainZeroDigitsRead",
                                                      {0x00, 0x10, 0x0A, 0xA0, 0x00, 0x00, 0x20},
                                                      {0x00, 0x10, 0x0A, 0xA0, 0x00, 0x00, 0x20},
                                                      0x1000,
                                                      0x0000,
                                                      0x2000}),
                         [](const auto& p) { return p.param.name; });

TEST(Type01LoadTest, CodeWithAnInvalidFirstByteIsEmptyWhateverItsSecondByte) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  // The reset record stores with a matching header CRC, and code bytes lie outside that CRC, so
  // editing them below asks nothing.
  Image image = StoreType01Image(db);
  image[0x738 + 2 * 5] = 0xB1;
  image[0x738 + 2 * 5 + 1] = 0x23;
  // Code 6 pairs the valid low byte 0x45 with a high byte that mixes a chip zero and a plain zero,
  // and reads as 0x0045.
  image[0x738 + 2 * 6] = 0x45;
  image[0x738 + 2 * 6 + 1] = 0x0A;  // plain zero and chip zero
  // Code 7 has a valid first byte but second byte 0xF1, and reads empty too.
  image[0x738 + 2 * 7] = 0x45;
  image[0x738 + 2 * 7 + 1] = 0xF1;
  ASSERT_EQ(LoadType01Image(db, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.CodeTable[5], kEmptyCode);
  EXPECT_EQ(db.CodeTable[6], 0x0045);
  EXPECT_EQ(db.CodeTable[7], kEmptyCode);
}

TEST(Type01LoadTest, SwitchByteOfTypeOneTravelsUnchanged) {
  // Covers all-clear, all-set and mixed patterns of the switch byte, which type 1 must carry
  // through load, show and store unchanged.
  for (std::uint8_t flags : {std::uint8_t{0x00}, std::uint8_t{0x90}, std::uint8_t{0xFF}, std::uint8_t{0x6B}}) {
    KeyDatabase db;
    ResetToDefaults(db, IntercomType::Fim71);
    db.ConfigFlags = flags;
    const Image image = StoreType01Image(db);
    EXPECT_EQ(image[5], flags);
    KeyDatabase loaded;
    ASSERT_EQ(LoadType01Image(loaded, image, NeverAsked()), LoadResult::Accepted);
    FormModel form;
    // Showing the type 1 page must not rewrite ConfigFlags, which the second store below proves.
    ShowType01Page(loaded, IntercomType::Fim71, form);
    EXPECT_EQ(StoreType01Image(loaded)[5], flags);
  }
}

// ---------------------------------------------------------------------------------------------
// Show

struct SwitchRow {
  // Pointer to the FormModel member for this switch, so one table drives the checks on all six
  // boxes.
  SwitchModel FormModel::*box;
  const char* name;
  // Bit of ConfigFlags that drives the switch. captionSet applies when the bit is 1, captionClear
  // when it is 0.
  std::uint8_t mask;
  const char* captionSet;
  const char* captionClear;
};

// Masks cover bits 6, 5, 3, 2, 1 and 0; bits 4 and 7 have no row. Captions are compared byte for
// byte, including the double space in CB2's clear caption.
const SwitchRow kSwitchRows[] = {
    {&FormModel::CB2, "CB2", 0x40, "время открытого состояния замка - 1сек", "время открытого состояния замка -  5сек"},
    {&FormModel::CB3, "CB3", 0x20, "запрет звуковой сигнализации в УКП квартир при использовании DS1990A",
     "Разрешение звуковой сигнализации в УКП квартир при использовании DS1990A"},
    {&FormModel::CB5, "CB5", 0x08, "Разрешение индивидуальных кодов доступа (для всех квартир)",
     "запрет индивидуальных кодов доступа (для всех квартир)"},
    {&FormModel::CB6, "CB6", 0x04, "Кол-во цифр в индивидуальном коде доступа - 3",
     "Кол-во цифр в индивидуальном коде доступа - 4"},
    {&FormModel::CB7, "CB7", 0x02, "Разрешение общего кода доступа", "запрет общего кода доступа"},
    {&FormModel::CB8, "CB8", 0x01, "Кол-во цифр в общем коде доступа - 3", "Кол-во цифр в общем коде доступа - 4"},
};

TEST(Type01ShowTest, TypeZeroSetsEachSwitchAndCaptionFromItsBit) {
  // Between them, 0x55 and 0xAA set and clear every listed bit; 0x7F sets all six.
  for (std::uint8_t flags : {std::uint8_t{0x55}, std::uint8_t{0xAA}, std::uint8_t{0x00}, std::uint8_t{0x7F}}) {
    KeyDatabase db;
    ResetToDefaults(db, IntercomType::Fim72);
    db.ConfigFlags = flags;
    FormModel form;
    ShowType01Page(db, IntercomType::Fim72, form);
    EXPECT_TRUE(form.GroupBox3Visible);
    for (const SwitchRow& row : kSwitchRows) {
      SCOPED_TRACE(std::string(row.name) + " flags " + std::to_string(flags));
      // form.*row.box selects the switch this row names.
      const SwitchModel& box = form.*row.box;
      const bool set = (flags & row.mask) != 0;
      EXPECT_TRUE(box.visible);
      EXPECT_EQ(box.checked, set);
      EXPECT_EQ(box.caption, set ? row.captionSet : row.captionClear);
    }
    EXPECT_FALSE(form.CB4.visible) << "the DS1991 switch is never shown";
    // Showing reads ConfigFlags without writing it back.
    EXPECT_EQ(db.ConfigFlags, flags);
  }
}

TEST(Type01ShowTest, TypeOneHidesTheSwitchesAndLeavesThemAlone) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim71);
  db.ConfigFlags = 0x7F;
  FormModel form;
  // Every switch starts unchecked, so the later type 0 show changes each one.
  for (const SwitchRow& row : kSwitchRows) (form.*row.box).checked = false;
  // For type 1 the group and its switches are hidden and their checked states left as they were,
  // so no click is reported.
  const ShowOutcome outcome = ShowType01Page(db, IntercomType::Fim71, form);
  EXPECT_FALSE(form.GroupBox3Visible);
  for (const SwitchRow& row : kSwitchRows) {
    EXPECT_FALSE((form.*row.box).visible) << row.name;
    EXPECT_FALSE((form.*row.box).checked) << row.name;
  }
  EXPECT_FALSE(outcome.switchClicked);

  // Showing type 0 afterwards brings them back.
  const ShowOutcome again = ShowType01Page(db, IntercomType::Fim72, form);
  // With flags 0x7F all six masks are set, so every switch flips from unchecked to checked and a
  // click is reported.
  EXPECT_TRUE(form.GroupBox3Visible);
  for (const SwitchRow& row : kSwitchRows) {
    EXPECT_TRUE((form.*row.box).visible) << row.name;
    EXPECT_TRUE((form.*row.box).checked) << row.name;
  }
  EXPECT_TRUE(again.switchClicked);
}

TEST(Type01ShowTest, SwitchClickIsReportedOnlyWhenAStateChanges) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  db.ConfigFlags = 0x00;
  FormModel form;
  for (const SwitchRow& row : kSwitchRows) (form.*row.box).checked = false;
  // Flags 0x00 match the all-unchecked form, so nothing changes.
  EXPECT_FALSE(ShowType01Page(db, IntercomType::Fim72, form).switchClicked);
  db.ConfigFlags = 0x01;
  // Bit 0 turns CB8 on, which counts as a click. The repeat finds it already checked and reports
  // none.
  EXPECT_TRUE(ShowType01Page(db, IntercomType::Fim72, form).switchClicked);
  EXPECT_FALSE(ShowType01Page(db, IntercomType::Fim72, form).switchClicked);
  db.ConfigFlags = 0x11;  // bit 4 has no visible switch
  EXPECT_FALSE(ShowType01Page(db, IntercomType::Fim72, form).switchClicked);
}

TEST(Type01ShowTest, PasswordFieldsShowTheWordsThroughTheMask) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  // 0x0123 shows all four digits, leading zero included.
  db.ServicePassword = 0x0123;
  db.SystemPassword = kEmptyCode;
  db.CommonCode = 0x6583;
  FormModel form;
  ShowType01Page(db, IntercomType::Fim72, form);
  EXPECT_EQ(form.MaskEdit1.text, "0123");
  EXPECT_EQ(form.MaskEdit2.text, "    ") << "an empty word leaves every position unfilled";
  // DisplayText renders unfilled positions as F, and Complete stays false while any position is
  // unfilled.
  EXPECT_EQ(form.MaskEdit2.DisplayText(), "FFFF");
  EXPECT_FALSE(form.MaskEdit2.Complete());
  EXPECT_EQ(form.MaskEdit3.text, "6583");
  EXPECT_EQ(form.MaskEdit3.DisplayText(), "6583");
}

TEST(Type01ShowTest, ApartmentRowsShowCodeAndSixKeys) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  db.CodeTable[0] = 0x0007;
  db.KeyTable[0] = 0xFF0A0B0C;
  db.CodeTable[99] = 0x1203;
  db.KeyTable[599] = 0xFF123456;
  db.CodeTable[100] = 0x4444;  // beyond the page
  FormModel form;
  ShowType01Page(db, IntercomType::Fim72, form);
  const GridModel& g = form.SGrid1;
  // One header row plus 100 apartment rows. The columns are apartment number, code and six keys,
  // and Cell takes the column first, then the row.
  ASSERT_EQ(g.RowCount(), 101);
  ASSERT_EQ(g.ColumnCount(), 8);
  // Apartments are numbered from 0, so row 1 is apartment 0.
  EXPECT_EQ(g.Cell(0, 1), "0");
  EXPECT_EQ(g.Cell(1, 1), "0007");
  // Keys show their three low bytes highest first, the reverse of their image order. An empty slot
  // shows FF FF FF.
  EXPECT_EQ(g.Cell(2, 1), "0A 0B 0C");
  EXPECT_EQ(g.Cell(3, 1), "FF FF FF");
  EXPECT_EQ(g.Cell(0, 100), "99");
  EXPECT_EQ(g.Cell(1, 100), "1203");
  // Column 7 holds the sixth key: slot 6*99+5 = 599.
  EXPECT_EQ(g.Cell(7, 100), "12 34 56");
  // The type 0/1 page puts focus on the service password field.
  EXPECT_EQ(form.focus, "MaskEdit1");
}

}  // namespace
}  // namespace kesta
