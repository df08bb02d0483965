/*
 * Tests CompareRecords and ComparisonText on key databases of several intercom types. Each test
 * starts from a type's defaults, changes a few fields of a copy, and checks which apartment rows
 * and named fields the comparison reports, how the rows are numbered, and the text made from them.
 * One test also checks that KeysOf places a key in the same row the comparison does.
 */
#include "history/record_compare.h"

#include <gtest/gtest.h>

#include "history/key_index.h"
#include "keydb/encodings.h"

namespace kesta::history {
namespace {

KeyDatabase Fresh(IntercomType type) {
  KeyDatabase db;
  // Starting from defaults means only the fields a test changes differ between before and after.
  ResetToDefaults(db, type);
  return db;
}

TEST(RecordCompareTest, SameDataCompareEqual) {
  const KeyDatabase db = Fresh(IntercomType::Fim72M);
  const RecordComparison c = CompareRecords(db, db, IntercomType::Fim72M);
  EXPECT_TRUE(c.Equal());
  EXPECT_EQ(ComparisonText(c), "Данные совпадают\n");
}

TEST(RecordCompareTest, ACodeChangedAKeyMovedAndASwitchFlipped) {
  KeyDatabase before = Fresh(IntercomType::Fim72);
  // On this page each apartment has six slots, so slot = 6 × apartment + key − 1; apartment 12,
  // key 2 is 6 × 12 + 1 = 73.
  before.KeyTable[6 * 12 + 1] = 0xFF0A0B0C;  // apartment 12, key 2
  KeyDatabase after = before;
  after.CodeTable[57] = 0x1234;
  after.KeyTable[6 * 12 + 1] = kEmptySlot;
  after.KeyTable[6 * 13 + 4] = 0xFF0A0B0C;  // moved to apartment 13, key 5
  after.ConfigFlags ^= 0x02;                 // the common code switch
  after.ServicePassword = 0x1111;

  const RecordComparison c = CompareRecords(before, after, IntercomType::Fim72);
  // There are two key rows and one code row: the moved key counts as removed from 12 and added to
  // 13, and the test expects the rows in the order 12, 13, 57.
  ASSERT_EQ(c.apartments.size(), 3u);
  EXPECT_EQ(c.apartments[0].number, "12");
  EXPECT_EQ(c.apartments[0].keysRemoved, std::vector<std::string>{"0A 0B 0C"});
  EXPECT_TRUE(c.apartments[0].keysAdded.empty());
  EXPECT_EQ(c.apartments[1].number, "13");
  EXPECT_EQ(c.apartments[1].keysAdded, std::vector<std::string>{"0A 0B 0C"});
  EXPECT_EQ(c.apartments[2].number, "57");
  // FFFF is the row's default code, shown as four hex digits like the new code 1234.
  EXPECT_EQ(c.apartments[2].codeBefore, "FFFF");
  EXPECT_EQ(c.apartments[2].codeAfter, "1234");
  // The password and the flipped flag come back as named fields, not apartment rows, with the
  // password listed first.
  ASSERT_EQ(c.fields.size(), 2u);
  EXPECT_EQ(c.fields[0].name, "Пароль сервисный");
  EXPECT_EQ(c.fields[0].before, "7394");
  EXPECT_EQ(c.fields[0].after, "1111");
  EXPECT_EQ(c.fields[1].name, "Переключатель 6");
  EXPECT_NE(c.fields[1].before.find("общего кода"), std::string::npos);
  EXPECT_NE(c.fields[1].before, c.fields[1].after);

  const std::string text = ComparisonText(c);
  EXPECT_NE(text.find("кв. 57: код FFFF -> 1234\n"), std::string::npos) << text;
  EXPECT_NE(text.find("кв. 12: удалены ключи 0A 0B 0C\n"), std::string::npos) << text;
  EXPECT_NE(text.find("кв. 13: добавлены ключи 0A 0B 0C\n"), std::string::npos) << text;
}

TEST(RecordCompareTest, EachTypeNumbersItsRowsAsItsPageDoes) {
  struct Case {
    IntercomType type;
    int slot;                // the key slot changed
    std::string number;      // the row's number on the page
    bool keyList;
  };
  // Type 6 keeps keys 7..12 of apartment 0 in slots 600..605; type 3 numbers from 1; type 2 is a
  // plain list of five keys a row.
  for (const Case& c : {Case{IntercomType::Fim72M, 601, "0", false}, Case{IntercomType::Fim72M, 1200, "100", false},
                        Case{IntercomType::Fim84, 30, "2", false}, Case{IntercomType::Tev50, 12, "11", true}}) {
    // Names each loop pass in the failure output by the type's index.
    SCOPED_TRACE(IndexOf(c.type));
    const KeyDatabase before = Fresh(c.type);
    KeyDatabase after = before;
    after.KeyTable[static_cast<std::size_t>(c.slot)] = 0xFF123456;
    const RecordComparison comparison = CompareRecords(before, after, c.type);
    ASSERT_EQ(comparison.apartments.size(), 1u);
    EXPECT_EQ(comparison.apartments[0].number, c.number);
    EXPECT_EQ(comparison.apartments[0].keyList, c.keyList);
    EXPECT_EQ(comparison.apartments[0].keysAdded, std::vector<std::string>{"12 34 56"});

    // The key index places the key where the comparison does.
    const auto keys = KeysOf(after, c.type);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].keyCode, 0x123456u);
    // A list page has no apartments, so its key is checked by position: slot 12 is key 13.
    if (c.keyList)
      EXPECT_EQ(keys[0].keyNumber, c.slot + 1);
    else
      EXPECT_EQ(keys[0].apartment, std::stoi(c.number));
  }
}

TEST(RecordCompareTest, SpecialKeysAndTheSmallFieldsOfEachPageAreCompared) {
  KeyDatabase before = Fresh(IntercomType::Tev50);
  KeyDatabase after = before;
  after.SpecialKeys[1] = 0xFF010203;
  after.MasterKey = 0xFF040506;
  RecordComparison c = CompareRecords(before, after, IntercomType::Tev50);
  // Special keys are named from 1, so SpecialKeys[1] is key 2; the master key is listed before it.
  ASSERT_EQ(c.fields.size(), 2u);
  EXPECT_EQ(c.fields[0].name, "Мастер-ключ");
  EXPECT_EQ(c.fields[0].after, "04 05 06");
  EXPECT_EQ(c.fields[1].name, "Ключ охраны 2");
  EXPECT_EQ(c.fields[1].after, "01 02 03");

  before = Fresh(IntercomType::Fim72M);
  after = before;
  after.VolumeLevel = 3;
  after.SpecialKeys[4] = 0xFF0000AA;
  c = CompareRecords(before, after, IntercomType::Fim72M);
  ASSERT_EQ(c.fields.size(), 2u);
  EXPECT_EQ(c.fields[0].name, "Системный ключ 5");
  EXPECT_EQ(c.fields[1].name, "Уровень громкости");
  // 7 is this type's default volume.
  EXPECT_EQ(c.fields[1].before, "7");
  EXPECT_EQ(c.fields[1].after, "3");
}

}  // namespace
}  // namespace kesta::history
