// Type 5 (S20) on a DS1996 or, reduced, a DS1995: every code and key carries its own CRC byte.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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

// The seven-byte header of the 8192-byte DS1996 image starts here. It follows 200 three-byte code
// records at 0..599 and eight FF bytes at 600..607, and its CRC byte comes after it at 615.
constexpr std::size_t kHeader1996 = 608;
// Key records start after the header, its CRC and eight FF bytes at 616..623. The 1800 four-byte
// records end at 7824, and the image stays FF from there up to 8192.
constexpr std::size_t kKeys1996 = 624;

// A freshly reset S20 database stores every code record as FF FF followed by that pair's CRC B4,
// every key record as three FF followed by CRC 66, and FF in every gap between the areas.
TEST(Type5StoreTest, NewGivesEmptyRecordsAndTheDefaultHeader) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  const Image image = StoreType5Image(db);
  ASSERT_EQ(image.size(), 8192u);
  for (std::size_t i = 0; i < 200; ++i)
    ASSERT_EQ(BytesAt(image, 3 * i, 3), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xB4})) << "code record " << i;
  EXPECT_TRUE(AllFF(image, 600, 608));
  // The service and system passwords 0x7394 are written low byte first as 94 73, then comes the
  // switch byte 0x1F at 612, then the common code 0x6583 as 83 65.
  const std::vector<std::uint8_t> header = {0x94, 0x73, 0x94, 0x73, 0x1F, 0x83, 0x65};
  EXPECT_EQ(BytesAt(image, kHeader1996, 7), header) << "the switches come before the common code";
  EXPECT_EQ(image[615], Crc8(header));
  EXPECT_TRUE(AllFF(image, 616, 624));
  for (std::size_t i = 0; i < 1800; ++i)
    ASSERT_EQ(BytesAt(image, kKeys1996 + 4 * i, 4), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x66}))
        << "key record " << i;
  EXPECT_TRUE(AllFF(image, 7824, 8192));
}

TEST(Type5StoreTest, RecordsCarryTheCrcOfTheirBytesAsStored) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  // 0x1020 goes out as 2A 1A: each byte is written low byte first, with every zero digit written
  // as A, so 0x20 becomes 2A and 0x10 becomes 1A. The CRC covers these stored bytes, not the
  // value.
  db.CodeTable[0] = 0x1020;
  db.CodeTable[199] = 0x0003;
  // A key keeps only its low three bytes, low first: 0xFF030201 becomes 01 02 03 plus a CRC, and
  // the top FF byte is not stored.
  db.KeyTable[0] = 0xFF030201;
  db.KeyTable[1799] = 0xFFC3C2C1;
  db.KeyTable[1800] = 0xFF777777;  // beyond the DS1996 form
  db.ConfigFlags = 0xA5;
  const Image image = StoreType5Image(db);
  ASSERT_EQ(image.size(), 8192u);
  EXPECT_EQ(BytesAt(image, 0, 3), (std::vector<std::uint8_t>{0x2A, 0x1A, Crc8(std::vector<std::uint8_t>{0x2A, 0x1A})}));
  // Record 199 sits at 3 * 199 = 597, and 0x0003 becomes A3 AA because both zero digits of the
  // high byte and the zero of the low byte turn into A.
  EXPECT_EQ(BytesAt(image, 597, 3),
            (std::vector<std::uint8_t>{0xA3, 0xAA, Crc8(std::vector<std::uint8_t>{0xA3, 0xAA})}));
  // The switch byte is at header offset 4 (608 + 4).
  EXPECT_EQ(image[612], 0xA5);
  EXPECT_EQ(BytesAt(image, kKeys1996, 4),
            (std::vector<std::uint8_t>{0x01, 0x02, 0x03, Crc8(std::vector<std::uint8_t>{0x01, 0x02, 0x03})}));
  EXPECT_EQ(BytesAt(image, kKeys1996 + 4 * 1799, 4),
            (std::vector<std::uint8_t>{0xC1, 0xC2, 0xC3, Crc8(std::vector<std::uint8_t>{0xC1, 0xC2, 0xC3})}));
  // Slot 1800 has no record in this form, so nothing past 7824 is written.
  EXPECT_TRUE(AllFF(image, 7824, 8192));
}

TEST(Type5LoadTest, KeyRecordWithAWrongCrcLoadsEmptyAndIsStoredBackEmpty) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  db.KeyTable[10] = 0xFF123456;
  db.KeyTable[11] = 0xFF654321;
  Image image = StoreType5Image(db);
  // Flipping one bit of record 10's CRC byte, at 624 + 40 + 3 = 667, makes only that record fail
  // its check; record 11 next to it still loads.
  image[kKeys1996 + 4 * 10 + 3] ^= 0x01;
  KeyDatabase loaded;
  // A CRC failure in a single key record does not raise the question that a bad header raises, so
  // NeverAsked holds.
  ASSERT_EQ(LoadType5Image(loaded, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(loaded.KeyTable[10], kEmptySlot);
  EXPECT_EQ(loaded.KeyTable[11], 0xFF654321u);
  // The emptied slot is written back as a normal empty record with a valid CRC, so the round trip
  // does not copy the bad byte.
  EXPECT_EQ(BytesAt(StoreType5Image(loaded), kKeys1996 + 4 * 10, 4),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x66}));
}

TEST(Type5LoadTest, CodeRecordWithAWrongCrcOrAnInvalidDigitLoadsEmpty) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  Image image = StoreType5Image(db);
  // Overwrites code record n at offset 3 * n with two data bytes and a CRC byte.
  auto put = [&image](std::size_t record, std::uint8_t lo, std::uint8_t hi, std::uint8_t crc) {
    image[3 * record] = lo;
    image[3 * record + 1] = hi;
    image[3 * record + 2] = crc;
  };
  put(0, 0x34, 0x12, Crc8(std::vector<std::uint8_t>{0x34, 0x12}));
  // Same data as record 0 but with bit 6 of the CRC flipped, so only the check fails.
  put(1, 0x34, 0x12, static_cast<std::uint8_t>(Crc8(std::vector<std::uint8_t>{0x34, 0x12}) ^ 0x40));
  put(2, 0x3B, 0x12, Crc8(std::vector<std::uint8_t>{0x3B, 0x12}));  // invalid low byte
  put(3, 0x34, 0xC2, Crc8(std::vector<std::uint8_t>{0x34, 0xC2}));  // invalid high byte
  put(4, 0x3B, 0x12, 0xB4);                                         // invalid digits count as FF FF, whose CRC this is
  // All four bad records load as empty codes without a question; only record 0, with valid digits
  // and a matching CRC, yields a value, 0x1234 from 34 12.
  ASSERT_EQ(LoadType5Image(db, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.CodeTable[0], 0x1234);
  EXPECT_EQ(db.CodeTable[1], kEmptyCode);
  EXPECT_EQ(db.CodeTable[2], kEmptyCode);
  EXPECT_EQ(db.CodeTable[3], kEmptyCode);
  EXPECT_EQ(db.CodeTable[4], kEmptyCode);
}

TEST(Type5LoadTest, ZeroDigitInEitherFormLoadsTheSameAndIsStoredAsA) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  Image image = StoreType5Image(db);
  // The plain form writes the zero digits as 0, the chip form A5 3A writes them as A, and each
  // record gets the CRC of its own bytes.
  const std::array<std::uint8_t, 2> plain{0x05, 0x30};
  const std::array<std::uint8_t, 2> chip{0xA5, 0x3A};
  image[0] = plain[0];
  image[1] = plain[1];
  image[2] = Crc8(plain);
  image[3] = chip[0];
  image[4] = chip[1];
  image[5] = Crc8(chip);
  ASSERT_EQ(LoadType5Image(db, image, NeverAsked()), LoadResult::Accepted);
  // Both records read as 0x3005 because 0 and A both stand for digit 0 on load.
  EXPECT_EQ(db.CodeTable[0], 0x3005);
  EXPECT_EQ(db.CodeTable[1], 0x3005);
  const Image stored = StoreType5Image(db);
  // On store both come back in the A form with the CRC of A5 3A, so a plain-form record is
  // rewritten.
  const std::vector<std::uint8_t> record = {0xA5, 0x3A, Crc8(chip)};
  EXPECT_EQ(BytesAt(stored, 0, 3), record);
  EXPECT_EQ(BytesAt(stored, 3, 3), record);
}

TEST(Type5LoadTest, ErasedChipWithOkLoadsEmptyRecordsAndTheHeaderDefaults) {
  std::mt19937 rng(51);
  // Starting from a random database shows which fields the load overwrites; any field not reset in
  // expected below must keep its random value.
  KeyDatabase db = test::RandomRecord(rng);
  KeyDatabase expected = db;
  // The erased image raises one question; answering true stands for OK, and asked counts the
  // calls.
  ScriptedAnswer answer{true};
  ASSERT_EQ(LoadType5Image(db, test::Blank(8192), answer.Question()), LoadResult::Accepted);
  EXPECT_EQ(answer.asked, 1);
  // Only slots 0..1799 have records in this form, so higher slots keep what the database held.
  for (std::size_t s = 0; s < 1800; ++s) expected.KeyTable[s] = kEmptySlot;
  expected.CodeTable.fill(kEmptyCode);
  // On OK the header fields take these defaults; the switches become 0x7F, not the 0x1F that
  // ResetToDefaults gives in the first test's header.
  expected.ServicePassword = 0x7394;
  expected.SystemPassword = 0x7394;
  expected.CommonCode = 0x6583;
  expected.ConfigFlags = 0x7F;
  expected.HeaderCrc = Crc8(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF});  // the last key record's check
  EXPECT_EQ(db, expected);
}

TEST(Type5LoadTest, OkOnABadHeaderKeepsTheCodesAndKeysOfTheImage) {
  std::mt19937 rng(52);
  KeyDatabase source = test::RandomValidData(rng);
  Image image = StoreType5Image(source);
  // Flipping bit 4 of the header CRC at 615 breaks only the header; every code and key record
  // keeps its own valid CRC.
  image[615] ^= 0x10;
  KeyDatabase db = test::RandomRecord(rng);
  ScriptedAnswer answer{true};
  // The bad header raises the question once, and with OK only the header fields go to their
  // defaults while codes and keys come from the image.
  ASSERT_EQ(LoadType5Image(db, image, answer.Question()), LoadResult::Accepted);
  EXPECT_EQ(answer.asked, 1);
  EXPECT_EQ(db.CodeTable, source.CodeTable);
  for (std::size_t s = 0; s < 1800; ++s) ASSERT_EQ(db.KeyTable[s], source.KeyTable[s]) << "slot " << s;
  EXPECT_EQ(db.ServicePassword, 0x7394);
  EXPECT_EQ(db.SystemPassword, 0x7394);
  EXPECT_EQ(db.CommonCode, 0x6583);
  EXPECT_EQ(db.ConfigFlags, 0x7F);
}

TEST(Type5LoadTest, HeaderCrcTakesWordsAsTheCodeWordRuleLetsThemCount) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  Image image = StoreType5Image(db);
  // The service password's low byte 0xE1 holds the digit E and the common code's high byte 0xC5
  // holds C; both are digits no code word allows, like B and C in the code-record test.
  const std::vector<std::uint8_t> header = {0xE1, 0x73, 0x94, 0x73, 0x1F, 0x83, 0xC5};
  std::copy(header.begin(), header.end(), image.begin() + kHeader1996);
  // The CRC counts the invalid service password as FF FF but takes the common code's bytes as
  // stored; with this CRC the header checks, so no question is asked.
  image[615] = Crc8(std::vector<std::uint8_t>{0xFF, 0xFF, 0x94, 0x73, 0x1F, 0x83, 0xC5});
  KeyDatabase loaded;
  ASSERT_EQ(LoadType5Image(loaded, image, NeverAsked()), LoadResult::Accepted);
  // Invalid words load as kEmptyCode, while the valid system password and the switch byte load as
  // stored.
  EXPECT_EQ(loaded.ServicePassword, kEmptyCode);
  EXPECT_EQ(loaded.SystemPassword, 0x7394);
  EXPECT_EQ(loaded.CommonCode, kEmptyCode);
  EXPECT_EQ(loaded.ConfigFlags, 0x1F);
}

// ---------------------------------------------------------------------------------------------
// DS1995 form

TEST(Type5Ds1995LoadTest, ReadsOnlyItsRecordsAndLeavesLaterSlotsAndCodesAlone) {
  std::mt19937 rng(53);
  KeyDatabase earlier = test::RandomValidData(rng);
  // Loading the DS1996 image first gives every slot and code known data before the DS1995 load
  // overlays part of it.
  KeyDatabase db = earlier;
  ASSERT_EQ(LoadType5Image(db, StoreType5Image(earlier), NeverAsked()), LoadResult::Accepted);
  const KeyDatabase afterDs1996 = db;

  KeyDatabase small = test::RandomValidData(rng);
  // Ds1995ImageOf builds the 2048-byte DS1995 image of a database, which holds 100 codes, the
  // header and 425 key slots.
  ASSERT_EQ(LoadType5Ds1995Image(db, test::Ds1995ImageOf(small), NeverAsked()), LoadResult::Accepted);
  for (std::size_t s = 0; s < 425; ++s) ASSERT_EQ(db.KeyTable[s], small.KeyTable[s]) << "slot " << s;
  for (std::size_t s = 425; s < kKeySlotCount; ++s) ASSERT_EQ(db.KeyTable[s], afterDs1996.KeyTable[s]) << "slot " << s;
  for (std::size_t a = 0; a < 100; ++a) ASSERT_EQ(db.CodeTable[a], small.CodeTable[a]) << "code " << a;
  for (std::size_t a = 100; a < 200; ++a) ASSERT_EQ(db.CodeTable[a], afterDs1996.CodeTable[a]) << "code " << a;
  EXPECT_EQ(db.ServicePassword, small.ServicePassword);
  EXPECT_EQ(db.ConfigFlags, small.ConfigFlags);

  // Storing in the DS1996 form writes the earlier keys into records 425..1799.
  const Image image = StoreType5Image(db);
  for (std::size_t s = 425; s < 1800; ++s) {
    // KeyOfSlot splits a slot into b0..b2 from low to high, the order in which the record holds
    // them before its CRC.
    const KeyBytes key = KeyOfSlot(afterDs1996.KeyTable[s]);
    ASSERT_EQ(BytesAt(image, kKeys1996 + 4 * s, 3), (std::vector<std::uint8_t>{key.b0, key.b1, key.b2}))
        << "slot " << s;
  }
}

TEST(Type5Ds1995LoadTest, UnreadGapsDoNotMatter) {
  std::mt19937 rng(54);
  KeyDatabase small = test::RandomValidData(rng);
  KeyDatabase withFF;
  KeyDatabase withJunk;
  // The second argument fills the bytes the DS1995 load does not read; an FF fill and a 0x5C fill
  // must give equal databases.
  ASSERT_EQ(LoadType5Ds1995Image(withFF, test::Ds1995ImageOf(small, 0xFF), NeverAsked()), LoadResult::Accepted);
  ASSERT_EQ(LoadType5Ds1995Image(withJunk, test::Ds1995ImageOf(small, 0x5C), NeverAsked()), LoadResult::Accepted);
  // Both targets start default-constructed, so the equality also covers fields outside the DS1995
  // form.
  EXPECT_EQ(withJunk, withFF);
}

TEST(Type5Ds1995LoadTest, HeaderSitsAt308AndKeysAt324) {
  KeyDatabase small;
  ResetToDefaults(small, IntercomType::S20);
  small.ServicePassword = 0x1111;
  small.ConfigFlags = 0x42;
  small.KeyTable[0] = 0xFF0A0B0C;
  small.KeyTable[424] = 0xFF0D0E0F;
  // The DS1995 image holds 100 three-byte code records at 0..299, the header at 308 with its
  // switch byte at 312 (offset 4, as at 612 in DS1996), and 425 key records from 324.
  const Image image = test::Ds1995ImageOf(small);
  ASSERT_EQ(image.size(), 2048u);
  ASSERT_EQ(BytesAt(image, 308, 2), (std::vector<std::uint8_t>{0x11, 0x11}));
  ASSERT_EQ(image[312], 0x42);
  ASSERT_EQ(BytesAt(image, 324, 3), (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A}));
  // Slot 424 sits at 324 + 4 * 424 = 2020, the last key record, which ends at 2024.
  ASSERT_EQ(BytesAt(image, 2020, 3), (std::vector<std::uint8_t>{0x0F, 0x0E, 0x0D}));
  KeyDatabase db;
  ASSERT_EQ(LoadType5Ds1995Image(db, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(db.ServicePassword, 0x1111);
  EXPECT_EQ(db.ConfigFlags, 0x42);
  EXPECT_EQ(db.KeyTable[0], 0xFF0A0B0Cu);
  EXPECT_EQ(db.KeyTable[424], 0xFF0D0E0Fu);
}

// ---------------------------------------------------------------------------------------------
// Show

struct S20SwitchRow {
  // The switch box on the DS1996 page.
  SwitchModel FormModel::*ds1996;
  // The switch box on the DS1995 page for the same bit.
  SwitchModel FormModel::*ds1995;
  // The ConfigFlags bit the box shows.
  std::uint8_t mask;
  // Caption when the bit is set; clear is the caption when it is not.
  const char* set;
  const char* clear;
};

// The five S20 switches, on bits 7, 5, 3, 1 and 0, checked on both pages.
const S20SwitchRow kS20Switches[] = {
    {&FormModel::CheckBox9, &FormModel::CheckBox1, 0x80, "Поквартирная организация списка",
     "Сплошная организация списка"},
    {&FormModel::CheckBox11, &FormModel::CheckBox2, 0x20,
     "Запрет звуковой сигнализации в УКП квартир при использовании DS1990A",
     "Разрешена звуковая сигнализация в УКП квартир при использовании DS1990A"},
    {&FormModel::CheckBox13, &FormModel::CheckBox3, 0x08, "Разрешение индивидуальных кодов доступа для всех квартир",
     "Запрет индивидуальных кодов доступа для всех квартир"},
    {&FormModel::CheckBox15, &FormModel::CheckBox4, 0x02, "Разрешение общего кода доступа",
     "Запрет общего кода доступа"},
    {&FormModel::CheckBox16, &FormModel::CheckBox5, 0x01, "Приоритет устройства - А", "Приоритет устройства - В"},
};

TEST(Type5ShowTest, SwitchesAndCaptionsFollowBits7531And0) {
  // 0xAB sets all five bits, 0x54 and 0x00 none, and 0x7F all but bit 7, so each box is seen both
  // checked and clear.
  for (std::uint8_t flags : {std::uint8_t{0x00}, std::uint8_t{0xAB}, std::uint8_t{0x54}, std::uint8_t{0x7F}}) {
    KeyDatabase db;
    ResetToDefaults(db, IntercomType::S20);
    db.ConfigFlags = flags;
    const KeyDatabase before = db;
    FormModel form;
    ShowType5Page(db, IntercomType::S20, form);
    for (const S20SwitchRow& row : kS20Switches) {
      SCOPED_TRACE(std::string(row.set) + " flags " + std::to_string(flags));
      const bool set = (flags & row.mask) != 0;
      EXPECT_EQ((form.*row.ds1996).checked, set);
      EXPECT_EQ((form.*row.ds1996).caption, set ? row.set : row.clear);
    }
    // With 0x7F bit 7 is clear, so the sound box is disabled while still showing its own bit 5.
    EXPECT_EQ(form.CheckBox11.enabled, (flags & 0x80) != 0) << "the sound switch follows the list switch";
    // Showing only reads the database.
    EXPECT_EQ(db, before);
  }
}

TEST(Type5ShowTest, TableRowsAfterTheApartmentsHoldKeysOnly) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  db.CodeTable[199] = 0x0199;
  db.KeyTable[1199] = 0xFF001199;
  db.KeyTable[1200] = 0xFF001200;
  db.KeyTable[1205] = 0xFF001205;
  db.KeyTable[1794] = 0xFF001794;
  db.KeyTable[1799] = 0xFF001799;
  FormModel form;
  ShowType5Page(db, IntercomType::S20, form);
  const GridModel& g = form.SGrid6;
  // There are 301 rows: a header, apartments 0..199 with keys 6a..6a+5 in columns 2..7, then 100
  // rows holding keys 1200..1799.
  ASSERT_EQ(g.RowCount(), 301);
  ASSERT_EQ(g.ColumnCount(), 8);
  EXPECT_EQ(g.Cell(0, 200), "199");
  // The code shows as four hex digits, and the key 0xFF001199 as its low three bytes, high byte
  // first.
  EXPECT_EQ(g.Cell(1, 200), "0199");
  EXPECT_EQ(g.Cell(7, 200), "00 11 99");
  for (int r = 201; r <= 300; ++r) {
    ASSERT_EQ(g.Cell(0, r), "") << "row " << r;
    ASSERT_EQ(g.Cell(1, r), "") << "row " << r;
  }
  // Row r in 201..300 starts at slot 1200 + 6 * (r - 201), so row 300 holds 1794 in column 2 and
  // 1799 in column 7.
  EXPECT_EQ(g.Cell(2, 201), "00 12 00");
  EXPECT_EQ(g.Cell(7, 201), "00 12 05");
  EXPECT_EQ(g.Cell(2, 300), "00 17 94");
  EXPECT_EQ(g.Cell(7, 300), "00 17 99");
}

TEST(Type5ShowTest, PasswordFieldsAndFocus) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  db.SystemPassword = kEmptyCode;
  FormModel form;
  ShowType5Page(db, IntercomType::S20, form);
  // MaskEdit8, 9 and 10 hold the service password, system password and common code.
  EXPECT_EQ(form.MaskEdit8.text, "7394");
  // An empty code has text of four spaces, while the edit's DisplayText reads FFFF.
  EXPECT_EQ(form.MaskEdit9.DisplayText(), "FFFF");
  EXPECT_EQ(form.MaskEdit9.text, "    ");
  EXPECT_EQ(form.MaskEdit10.text, "6583");
  EXPECT_EQ(form.focus, "MaskEdit8");
}

TEST(Type5Ds1995ShowTest, TableHasFourKeysARowAndSevenRowsWithoutCodes) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  db.CodeTable[99] = 0x0099;
  db.CodeTable[100] = 0x0100;  // no code cell shows it
  db.KeyTable[396] = 0xFF000396;
  db.KeyTable[400] = 0xFF000400;
  db.KeyTable[424] = 0xFF000424;
  db.KeyTable[427] = 0xFF000427;
  FormModel form;
  ShowType5Ds1995Page(db, IntercomType::S20, form);
  const GridModel& g = form.StringGrid2;
  // There are 108 rows: a header, 100 apartments with slots 4a..4a+3, then seven rows of four more
  // keys, slots 400..427.
  ASSERT_EQ(g.RowCount(), 108);
  ASSERT_EQ(g.ColumnCount(), 6);
  const std::vector<std::string> headers = {"№ кв.", "инд. код", "ключ 1", "ключ 2", "ключ 3", "ключ 4"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(g.Cell(c, 0), headers[static_cast<std::size_t>(c)]);
  EXPECT_EQ(g.Cell(0, 100), "99");
  EXPECT_EQ(g.Cell(1, 100), "0099");
  // Row 100 is apartment 99, whose first key is slot 4 * 99 = 396.
  EXPECT_EQ(g.Cell(2, 100), "00 03 96");
  // Unlike the DS1996 page, the extra rows keep counting (row r shows r - 1) but leave the code
  // cell blank.
  for (int r = 101; r <= 107; ++r) {
    EXPECT_EQ(g.Cell(0, r), std::to_string(r - 1));
    EXPECT_EQ(g.Cell(1, r), "") << "row " << r;
  }
  EXPECT_EQ(g.Cell(2, 101), "00 04 00");
  // Row 107 starts at slot 400 + 4 * 6 = 424, the last slot the DS1995 form stores; columns 3..5
  // show slots 425..427.
  EXPECT_EQ(g.Cell(2, 107), "00 04 24");
  EXPECT_EQ(g.Cell(5, 107), "00 04 27") << "slots past the DS1995 form show what the record holds";
  EXPECT_EQ(form.focus, "MaskEdit11");
  EXPECT_EQ(form.MaskEdit11.text, "7394");
  EXPECT_EQ(form.MaskEdit13.text, "6583");
}

// The DS1995 page's switches are the same five bits: a state changed by the show runs the box's
// click handling, so the caption always tells the state the box shows.
TEST(Type5Ds1995ShowTest, SwitchesTakeTheirStatesAndTheCaptionsFollow) {
  // With only 0x00 and 0xFF, each switch is seen in both states, and bit 7 is clear only for 0x00.
  for (const std::uint8_t flags : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    KeyDatabase db;
    ResetToDefaults(db, IntercomType::S20);
    db.ConfigFlags = flags;
    FormModel form;
    ShowType5Ds1995Page(db, IntercomType::S20, form);
    for (const S20SwitchRow& row : kS20Switches) {
      const bool set = (flags & row.mask) != 0;
      EXPECT_EQ((form.*row.ds1995).checked, set) << row.set;
      EXPECT_EQ((form.*row.ds1995).caption, set ? row.set : row.clear);
    }
    EXPECT_EQ(form.CheckBox2.enabled, flags != 0) << "the sound switch follows the list organisation";
  }
}

}  // namespace
}  // namespace kesta
