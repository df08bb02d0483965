// An entry in progress never reaches the record half-typed or mixed with a later one.

#include <gtest/gtest.h>

#include "edit/edit_fixture.h"
#include "keydb/encodings.h"

namespace kesta {
namespace {

using testing::EditFixture;

// Only the slots listed hold keys; every other slot of the type is empty.
void ExpectOnlyKeys(const KeyDatabase& db, int slots, const std::map<int, std::uint32_t>& keys) {
  // Checks every slot from 0 to slots-1, so a stray write anywhere in the type's range fails and
  // names that slot.
  for (int i = 0; i < slots; ++i) {
    const auto found = keys.find(i);
    EXPECT_EQ(db.KeyTable[static_cast<std::size_t>(i)], found == keys.end() ? kEmptySlot : found->second)
        << "slot " << i;
  }
}

TEST(Entries, WhatEndsAnEntryDropsItBeforeTheNextKey) {
  // Each way of giving up "12" in apartment 0's first key, then "345678" typed into apartment 1's
  // first key: only that key is stored, as 78 56 34.
  struct Case {
    const char* name;
    std::function<void(EditFixture&)> giveUp;
  };
  // Each case leaves "12" pending in cell (2, 1) and gives it up a different way; the cell must go
  // back to the stored empty key and the entry flag must clear.
  const Case cases[] = {
      {"Esc", [](EditFixture& f) { f.Press("SGrid1", vk::Escape); }},
      {"a letter G..Z", [](EditFixture& f) { f.Press("SGrid1", 'X'); }},
      {"leaving by a click", [](EditFixture& f) { f.Click("SGrid1", 5, 40); }},
      {"leaving by an arrow", [](EditFixture& f) { f.Press("SGrid1", vk::Down); }},
      {"the table losing the focus", [](EditFixture& f) { GridExit(f.Context(), *GridRulesOf("SGrid1")); }},
      {"Enter", [](EditFixture& f) { f.Press("SGrid1", vk::Enter); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f(IntercomType::Fim72);
    f.Click("SGrid1", 2, 1);
    f.Type("SGrid1", "12");
    c.giveUp(f);
    EXPECT_EQ(f.Grid("SGrid1").Cell(2, 1), "FF FF FF") << "the cell shows what is stored";
    EXPECT_FALSE(f.state.EntryInProgress["SGrid1"]);
    f.Click("SGrid1", 2, 2);
    f.Type("SGrid1", "345678");
    // Cell (2, 2) is slot 6: row r and column k+1 give slot 6*(r-1)+(k-1), so row 2, key 1 gives
    // 6*1+0 = 6.
    ExpectOnlyKeys(f.doc.db, 600, {{6, 0xFF345678u}});
    // Slot 6 starts at byte 24 and its lowest byte, the last pair typed, comes first.
    EXPECT_EQ(Serialize(f.doc.db)[6 * 4], 0x78);
    EXPECT_EQ(f.Grid("SGrid1").Cell(2, 2), "34 56 78");
    EXPECT_EQ(f.Grid("SGrid1").Cell(3, 2), "FF FF FF") << "nothing left pending in the next cell";
  }
}

TEST(Entries, ModifierKeysAreNoKeystrokes) {
  // Capitals typed with Shift held, Caps Lock pressed in between, Ctrl and Alt touched.
  EditFixture f(IntercomType::Fim72);
  f.Click("SGrid1", 2, 1);
  for (char c : std::string("0A0B0C")) {
    // Shift is held around each letter, and Caps Lock, Ctrl and Alt are pressed after B; none of
    // them counts as a character, so six characters still give 0A 0B 0C.
    const bool letter = c >= 'A';
    if (letter) GridKey(f.Context(), *GridRulesOf("SGrid1"), vk::Shift, KeyPhase::Down);
    f.Press("SGrid1", c);
    if (letter) GridKey(f.Context(), *GridRulesOf("SGrid1"), vk::Shift, KeyPhase::Up);
    if (c == 'B')
      for (int key : {vk::CapsLock, vk::Control, vk::Alt}) f.Press("SGrid1", key);
  }
  ExpectOnlyKeys(f.doc.db, 600, {{0, 0xFF0A0B0Cu}});

  // The same in a code cell and in a masked field.
  f.Click("SGrid1", 1, 3);
  for (char c : std::string("1234")) {
    f.Press("SGrid1", vk::Shift);
    f.Press("SGrid1", c);
  }
  EXPECT_EQ(f.doc.db.CodeTable[2], 0x1234);
  f.ClearField("MaskEdit2");
  FieldKeyDown(f.Context(), *FieldRulesOf("MaskEdit2"), vk::Delete);
  f.TypeField("MaskEdit2", "12");
  f.FieldPress("MaskEdit2", vk::Shift);
  f.TypeField("MaskEdit2", "34");
  f.FieldPress("MaskEdit2", vk::Enter);
  // A Shift press between the two pairs does not break the four-digit entry, and Enter stores it.
  EXPECT_EQ(f.doc.db.SystemPassword, 0x1234);
}

TEST(Entries, ARefusedKeyLeavesTheRecordAndShowsWhy) {
  EditFixture f(IntercomType::Fim72);
  // Slot 6*12+2 = 74 is apartment 12, key 3.
  f.doc.db.KeyTable[6 * 12 + 2] = 0xFF0A0B0C;  // apartment 12, key 3
  ShowSelectedPage(f.doc);
  const RecordBytes before = Serialize(f.doc.db);

  f.Click("SGrid1", 2, 1);
  // The same key typed into another cell is refused: the record is unchanged, the cell shows empty
  // and the status says where the key already is.
  f.Type("SGrid1", "0A0B0C");
  EXPECT_EQ(Serialize(f.doc.db), before);
  EXPECT_EQ(f.Grid("SGrid1").Cell(2, 1), "FF FF FF");
  EXPECT_EQ(f.state.status, "Ключ 0A 0B 0C уже записан: кв. 12, ключ 3");

  // Unfinished: Enter after five digits.
  f.Type("SGrid1", "0A0B0");
  f.Press("SGrid1", vk::Enter);
  EXPECT_EQ(Serialize(f.doc.db), before);
  EXPECT_EQ(f.Grid("SGrid1").Cell(2, 1), "FF FF FF");
  EXPECT_EQ(f.state.status, kKeyUnfinished);

  // A code: three digits and Enter.
  f.Click("SGrid1", 1, 5);
  // Three digits and Enter are refused; the cell shows the stored FFFF.
  f.Type("SGrid1", "123");
  f.Press("SGrid1", vk::Enter);
  EXPECT_EQ(Serialize(f.doc.db), before);
  EXPECT_EQ(f.Grid("SGrid1").Cell(1, 5), "FFFF");
  EXPECT_EQ(f.state.status, kCodeUnfinished);

  // A code entry given up with Esc, then four new digits: only those are stored.
  f.Type("SGrid1", "12");
  // Esc drops the pending "12", so the next four digits form a fresh code, stored in CodeTable[4]
  // for row 5.
  f.Press("SGrid1", vk::Escape);
  EXPECT_EQ(f.state.status, kEntryDropped);
  f.Type("SGrid1", "3456");
  EXPECT_EQ(f.doc.db.CodeTable[4], 0x3456);
}

TEST(Entries, RebuildingPagesShowTheStoredKeyAfterARefusal) {
  // Both pages rebuild after the refusal; slot 7 is reported as apartment 1, key 2, as 7 = 6*1+1
  // gives.
  for (auto [type, grid] : {std::pair{IntercomType::Fim86, "SGrid4"}, std::pair{IntercomType::S20, "SGrid6"}}) {
    EditFixture f(type);
    f.doc.db.KeyTable[7] = 0xFF0A0B0C;
    ShowSelectedPage(f.doc);
    const RecordBytes before = Serialize(f.doc.db);
    f.Click(grid, 2, 1);
    f.Type(grid, "0A0B0C");
    EXPECT_EQ(Serialize(f.doc.db), before);
    EXPECT_EQ(f.Grid(grid).Cell(2, 1), "FF FF FF");
    EXPECT_EQ(f.state.status, "Ключ 0A 0B 0C уже записан: кв. 1, ключ 2");
  }
}

TEST(Entries, SpecialKeyTablesDropAnEntryOnEscMovesAndLeaving) {
  EditFixture f(IntercomType::Fim72M);
  // Entering the table first, as focusing it would, before any key reaches it.
  SpecialKeyGridEnter(f.Context(), kSGrid10);
  GridModel& system = f.doc.form.SGrid10;
  auto type = [&](const std::string& text) {
    for (char c : text) {
      SpecialKeyGridKey(f.Context(), kSGrid10, c, KeyPhase::Down);
      SpecialKeyGridKey(f.Context(), kSGrid10, c, KeyPhase::Up);
    }
  };
  auto press = [&](int key) {
    SpecialKeyGridKey(f.Context(), kSGrid10, key, KeyPhase::Down);
    SpecialKeyGridKey(f.Context(), kSGrid10, key, KeyPhase::Up);
  };
  // Row 1 is SpecialKeys[0] and row 2 is SpecialKeys[1].
  system.cursorRow = 1;
  type("12");
  press(vk::Escape);
  EXPECT_EQ(system.Cell(1, 1), "FF FF FF");
  type("12");
  press(vk::Down);
  EXPECT_EQ(system.Cell(1, 1), "FF FF FF");
  // Down drops the pending digits and also moves the cursor to row 2.
  EXPECT_EQ(system.cursorRow, 2);
  type("12");
  SpecialKeyGridExit(f.Context(), kSGrid10);
  EXPECT_EQ(system.Cell(1, 2), "FF FF FF");
  type("345678");
  EXPECT_EQ(f.doc.db.SpecialKeys[1], 0xFF345678u);
  // Only system key 2 is stored; the others stay empty.
  for (std::size_t i : {0u, 2u, 3u, 4u}) EXPECT_EQ(f.doc.db.SpecialKeys[i], kEmptySlot) << i;
  EXPECT_EQ(f.state.status, "Ключ 34 56 78 записан: системный ключ 2");
}

TEST(Entries, MaskedFieldsDropOnEscAndSayWhyOnAnUnfinishedValue) {
  EditFixture f(IntercomType::Fim72);
  // The stored value, used to check both the field text and the record after Esc and after
  // leaving.
  const std::uint16_t stored = f.doc.db.CommonCode;
  f.ClearField("MaskEdit3");
  FieldKeyDown(f.Context(), *FieldRulesOf("MaskEdit3"), vk::Delete);
  f.TypeField("MaskEdit3", "12");
  f.FieldPress("MaskEdit3", vk::Escape);
  EXPECT_EQ(f.doc.form.MaskEdit3.text, CodeText(stored));
  EXPECT_EQ(f.doc.db.CommonCode, stored);
  f.ClearField("MaskEdit3");
  f.TypeField("MaskEdit3", "12");
  // Leaving with two of four digits restores the stored text and sets the unfinished status.
  FieldExit(f.Context(), *FieldRulesOf("MaskEdit3"));
  EXPECT_EQ(f.doc.form.MaskEdit3.text, CodeText(stored));
  EXPECT_EQ(f.state.status, kFourDigitsUnfinished);
}

TEST(Entries, EveryPlacementIsPutIntoWordsWithTheSoundOff) {
  struct Case {
    IntercomType type;
    std::function<void(EditFixture&)> prepare;
    KeyBytes key;
    const char* expected;
  };
  // Key bytes come lowest first, so {0x0C, 0x0B, 0x0A} is shown as 0A 0B 0C.
  const KeyBytes key{0x0C, 0x0B, 0x0A};
  const Case cases[] = {
      {IntercomType::Fim72, [](EditFixture& f) { f.Click("SGrid1", 4, 13); }, key, "Ключ 0A 0B 0C записан: кв. 12, ключ 3"},
      {IntercomType::Fim72,
       [](EditFixture& f) {
         // Slot 0 is taken, so the key goes to the next free place, key 2 of apartment 0, and the
         // status says the cursor's place was taken.
         f.doc.db.KeyTable[0] = 0xFF010101;
         f.Click("SGrid1", 2, 1);
       },
       key, "Ключ 0A 0B 0C записан: кв. 0, ключ 2 (место под курсором занято)"},
      {IntercomType::Fim72, [](EditFixture& f) { f.Click("SGrid1", 1, 1); }, key,
       "Ключ 0A 0B 0C не записан: курсор не на ячейке ключа"},
      {IntercomType::Fim72,
       [](EditFixture& f) {
         // All 600 slots hold distinct keys, so none is free.
         for (int i = 0; i < 600; ++i) f.doc.db.KeyTable[static_cast<std::size_t>(i)] = 0xFF000000u | i;
         f.Click("SGrid1", 2, 1);
       },
       key, "Ключ 0A 0B 0C не записан: свободных мест нет"},
      {IntercomType::Fim72, [](EditFixture& f) { f.Click("SGrid1", 2, 1); }, {0xFF, 0xFF, 0xFF},
       "Ключ FF FF FF не записан: это знак пустого места"},
      {IntercomType::Tev50, [](EditFixture& f) { f.state.CaptureTarget = 2; }, key,
       "Ключ 0A 0B 0C записан: мастер-ключ"},
      {IntercomType::Tev50,
       [](EditFixture& f) {
         // Values 2 and 3 of CaptureTarget send the key to the targets named in the expected
         // status; with 3 the cursor row picks the entry.
         f.state.CaptureTarget = 3;
         f.doc.form.SGrid3.cursorRow = 4;
       },
       key, "Ключ 0A 0B 0C записан: ключ охраны 4"},
      {IntercomType::Fim72M,
       [](EditFixture& f) {
         f.state.CaptureTarget = 1;
         f.doc.db.KeyTable[944] = 0xFF0A0B0C;  // apartment 57, key 9
       },
       key, "Ключ 0A 0B 0C уже записан: кв. 57, ключ 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EditFixture f(c.type);
    c.prepare(f);
    EditContext context = f.Context();
    // Sound is off, so nothing may be played whatever the placement's outcome.
    context.soundEnabled = false;
    PlaceKey(context, c.key);
    EXPECT_EQ(f.state.status, c.expected);
    EXPECT_TRUE(f.sounds.played.empty());
  }
}

}  // namespace
}  // namespace kesta
