/*
 * Exercises the code cells, key cells and special-key grids of each intercom type through
 * EditFixture clicks, typed text and key presses. The tests check how a grid cell maps to a
 * CodeTable, KeyTable or SpecialKeys slot, and check the cell text, cursor movement, the counters
 * and the sounds. Cells are addressed as column then row, both counted from 1, while table slots
 * count from 0. Where a test writes the database directly, it then calls ShowSelectedPage so the
 * grid shows the values it wrote.
 */
#include <gtest/gtest.h>

#include "edit/edit_fixture.h"
#include "keydb/encodings.h"

namespace kesta {
namespace {

using testing::EditFixture;

// Code cells sit in column 1, and four digits commit the code and move the cursor one row down. At
// the end the cursor stays, and the row where it stops differs by type. On Fim72 it stops at row
// 99: 98 goes to 99, while 99 and 100 stay. On Fim86 it stops at 199, and on S20 at 200.
TEST(CodeCells, FourDigitsCommitAndTheCursorMovesDownUntilItsLastRow) {
  struct Case {
    IntercomType type;
    const char* grid;
    int row;
    int cursorAfter;
  };
  const Case cases[] = {
      {IntercomType::Fim72, "SGrid1", 5, 6},      {IntercomType::Fim72, "SGrid1", 98, 99},
      {IntercomType::Fim72, "SGrid1", 99, 99},    {IntercomType::Fim72, "SGrid1", 100, 100},
      {IntercomType::Fim86, "SGrid4", 198, 199},  {IntercomType::Fim86, "SGrid4", 199, 199},
      {IntercomType::S20, "SGrid6", 199, 200},    {IntercomType::S20, "SGrid6", 200, 200},
      {IntercomType::Fim72M, "SGrid9", 198, 199}, {IntercomType::Fim72M, "SGrid9", 200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.grid) + " row " + std::to_string(c.row));
    EditFixture f(c.type);
    f.Click(c.grid, 1, c.row);
    f.Type(c.grid, "1204");
    // Rows count from 1 and the table from 0, hence the minus one. "1204" is stored as 0x1204.
    EXPECT_EQ(f.doc.db.CodeTable[static_cast<std::size_t>(c.row - 1)], 0x1204);
    EXPECT_EQ(f.Grid(c.grid).Cell(1, c.row), "1204");
    EXPECT_EQ(f.Cursor(c.grid), (Cell{1, c.cursorAfter}));
    // One code entered into a fresh fixture gives a CodeCounter of 1.
    EXPECT_EQ(f.doc.db.CodeCounter, 1);
    EXPECT_TRUE(f.modified);
  }
}

// Three digits live only as cell text. Clicking another cell reverts the cell to the stored
// 0x5555, and so does Enter after two digits.
TEST(CodeCells, AnUnfinishedEntryIsDroppedWhenTheCellIsLeft) {
  EditFixture f(IntercomType::Fim72);
  f.doc.db.CodeTable[2] = 0x5555;
  // Redrawn so that cell (1, 3) shows the 0x5555 written straight into CodeTable[2].
  ShowSelectedPage(f.doc);
  f.Click("SGrid1", 1, 3);
  f.Type("SGrid1", "123");
  EXPECT_EQ(f.Grid("SGrid1").Cell(1, 3), "123");
  f.Click("SGrid1", 4, 7);
  EXPECT_EQ(f.Grid("SGrid1").Cell(1, 3), "5555");
  EXPECT_EQ(f.doc.db.CodeTable[2], 0x5555);
  // Enter with fewer than four digits shows the stored code again.
  f.Click("SGrid1", 1, 3);
  f.Type("SGrid1", "12");
  f.Press("SGrid1", vk::Enter);
  EXPECT_EQ(f.Grid("SGrid1").Cell(1, 3), "5555");
}

// Delete on an empty code leaves CodeCounter at 0. On a filled code it writes kEmptyCode, shown as
// "FFFF", and takes the counter back from 1 to 0. Arrows, Escape and letters neither move the
// cursor nor alter the cell.
TEST(CodeCells, DeleteEmptiesAndOtherKeysKeepTheCursor) {
  EditFixture f(IntercomType::Fim72);
  f.Click("SGrid1", 1, 2);
  f.Press("SGrid1", vk::Delete);
  EXPECT_EQ(f.Grid("SGrid1").Cell(1, 2), "FFFF");
  EXPECT_EQ(f.doc.db.CodeCounter, 0) << "never below 0";
  f.Type("SGrid1", "1111");
  // The four digits moved the cursor to row 3, so the click brings it back to row 2 before the
  // second Delete.
  f.Click("SGrid1", 1, 2);
  f.Press("SGrid1", vk::Delete);
  EXPECT_EQ(f.doc.db.CodeTable[1], kEmptyCode);
  EXPECT_EQ(f.doc.db.CodeCounter, 0);
  for (int key : {vk::Right, vk::Left, vk::Down, vk::Escape, vk::LetterA}) {
    f.Press("SGrid1", key);
    EXPECT_EQ(f.Cursor("SGrid1"), (Cell{1, 2})) << key;
    EXPECT_EQ(f.Grid("SGrid1").Cell(1, 2), "FFFF");
  }
}

// On S20, row 201 has no apartment code: typed digits are not shown there, and Down still steps to
// row 202.
TEST(CodeCells, RowsWithoutAnApartmentStayEmptyAndLetTheCursorThrough) {
  EditFixture f(IntercomType::S20);
  f.Click("SGrid6", 1, 201);
  f.Type("SGrid6", "12");
  EXPECT_EQ(f.Grid("SGrid6").Cell(1, 201), "");
  f.Press("SGrid6", vk::Down);
  EXPECT_EQ(f.Cursor("SGrid6"), (Cell{1, 202}));
}

// Key slots run six to a row in columns 2..7, so slot = (row - 1) × 6 + (column - 2). Cell (7,
// 100) below is therefore 99 × 6 + 5 = 599.
TEST(KeyCells, SixHexDigitsPlaceTheKeyAndMoveOn) {
  EditFixture f(IntercomType::Fim72);
  f.Click("SGrid1", 2, 5);  // apartment 4, key 1: slot 24
  f.Type("SGrid1", "0a0b0c");
  // The three key bytes fill the low 24 bits and the top byte stays 0xFF. Serialize writes each
  // slot lowest byte first, so byte 24 × 4 is 0x0C.
  EXPECT_EQ(f.doc.db.KeyTable[24], 0xFF0A0B0Cu);
  const RecordBytes bytes = Serialize(f.doc.db);
  EXPECT_EQ(bytes[24 * 4 + 0], 0x0C);
  EXPECT_EQ(bytes[24 * 4 + 1], 0x0B);
  EXPECT_EQ(bytes[24 * 4 + 2], 0x0A);
  EXPECT_EQ(bytes[24 * 4 + 3], 0xFF);
  EXPECT_EQ(f.Grid("SGrid1").Cell(2, 5), "0A 0B 0C");
  EXPECT_EQ(f.Cursor("SGrid1"), (Cell{3, 5}));
  EXPECT_EQ(f.doc.db.KeyCounter, 1);
  EXPECT_EQ(f.sounds.played, std::vector<Sound>{Sound::Ok});

  // The same key anywhere in the table changes nothing.
  f.Click("SGrid1", 7, 100);
  f.Type("SGrid1", "0A0B0C");
  // The duplicate is refused: slot 599 keeps kEmptySlot and the Error sound plays.
  EXPECT_EQ(f.doc.db.KeyTable[599], kEmptySlot);
  EXPECT_EQ(f.sounds.played.back(), Sound::Error);
}

// All of this runs on Fim72 row 1, where cell (3, 1) is slot 1. Delete on the still-empty cell
// keeps KeyCounter at 0. Delete after typing a key empties slot 1 and brings the counter back to
// 0. Cell (4, 1) was never filled, so Delete there changes nothing.
TEST(KeyCells, DeleteLettersAndNavigation) {
  EditFixture f(IntercomType::Fim72);
  f.Click("SGrid1", 3, 1);
  f.Press("SGrid1", vk::Delete);
  EXPECT_EQ(f.doc.db.KeyCounter, 0) << "an empty cell changes nothing";
  f.Type("SGrid1", "123456");
  f.Click("SGrid1", 3, 1);
  f.Press("SGrid1", vk::Delete);
  EXPECT_EQ(f.doc.db.KeyTable[1], kEmptySlot);
  EXPECT_EQ(f.Grid("SGrid1").Cell(3, 1), "FF FF FF");
  EXPECT_EQ(f.doc.db.KeyCounter, 0);
  f.Click("SGrid1", 4, 1);
  f.Press("SGrid1", vk::Delete);
  EXPECT_EQ(f.doc.db.KeyCounter, 0) << "empty: no change";

  // A letter G..Z shows the stored key again.
  f.Click("SGrid1", 2, 2);
  // A non-hex letter is not taken; the cell is redrawn from its stored value instead.
  f.Press("SGrid1", 'G');
  EXPECT_EQ(f.Grid("SGrid1").Cell(2, 2), "FF FF FF");
  // Reset so that the check below sees only the Right press.
  f.modified = false;
  f.Press("SGrid1", vk::Right);
  EXPECT_EQ(f.Cursor("SGrid1"), (Cell{3, 2}));
  EXPECT_TRUE(f.modified) << "every key event of a table marks the data modified";
}

// On type 4, storing a key redraws the page and moves focus to MaskEdit6. A duplicate stores
// nothing but does the same redraw and focus move, which is why focus is set back to SGrid4 first.
// Cell (3, 2) is 1 × 6 + 1 = slot 7.
TEST(KeyCells, TypeFourRebuildsThePageAndFocusesTheConcierge) {
  EditFixture f(IntercomType::Fim86);
  f.Click("SGrid4", 2, 1);
  f.Type("SGrid4", "0A0B0C");
  EXPECT_EQ(f.doc.db.KeyTable[0], 0xFF0A0B0Cu);
  EXPECT_EQ(f.Grid("SGrid4").Cell(2, 1), "0A 0B 0C");
  EXPECT_EQ(f.doc.form.focus, "MaskEdit6");
  // Already present: nothing stored, the page is shown again all the same.
  f.doc.form.focus = "SGrid4";
  f.Click("SGrid4", 3, 2);
  f.Type("SGrid4", "0A0B0C");
  EXPECT_EQ(f.doc.db.KeyTable[7], kEmptySlot);
  EXPECT_EQ(f.doc.form.focus, "MaskEdit6");
}

// S20 rows from 201 on hold keys only. Cell (2, 201) is slot 200 × 6 = 1200, and cell (7, 300) is
// 299 × 6 + 5 = 1799.
TEST(KeyCells, TypeFiveKeyOnlyRowsAndTheDs1995Page) {
  EditFixture f(IntercomType::S20);
  f.Click("SGrid6", 2, 201);
  f.Type("SGrid6", "112233");
  EXPECT_EQ(f.doc.db.KeyTable[1200], 0xFF112233u);
  EXPECT_EQ(f.doc.form.focus, "MaskEdit8");
  f.Click("SGrid6", 7, 300);
  f.Type("SGrid6", "445566");
  f.Click("SGrid6", 7, 300);
  f.Press("SGrid6", vk::Delete);
  EXPECT_EQ(f.doc.db.KeyTable[1799], kEmptySlot);
  EXPECT_EQ(f.Grid("SGrid6").Cell(7, 300), "FF FF FF");

  // With true as the second argument the fixture edits StringGrid2. There (2, 101) maps to 100 × 4
  // + 0, and storing a key moves focus to MaskEdit11.
  EditFixture ds(IntercomType::S20, true);
  ds.Click("StringGrid2", 2, 101);  // four keys a row: slot 400
  ds.Type("StringGrid2", "778899");
  EXPECT_EQ(ds.doc.db.KeyTable[400], 0xFF778899u);
  EXPECT_EQ(ds.Grid("StringGrid2").Cell(2, 101), "77 88 99");
  EXPECT_EQ(ds.doc.form.focus, "MaskEdit11");
}

// Fim72M's grid has two six-column halves. In rows 1..100, columns 2..7 hold slots 0..599 and
// columns 8..13 hold 600..1199. In rows 101..200 the same halves hold 1200..1799 and 1800..2399.
// So (8, 101) is 1800, (13, 100) is 1199, and (8, 2) is 600 + 6 = 606.
TEST(KeyCells, TypeSixSplitMapping) {
  EditFixture f(IntercomType::Fim72M);
  GridEnter(f.Context(), *GridRulesOf("SGrid9"));
  f.Click("SGrid9", 2, 101);
  f.Type("SGrid9", "010203");
  EXPECT_EQ(f.doc.db.KeyTable[1200], 0xFF010203u);
  EXPECT_EQ(f.Cursor("SGrid9"), (Cell{3, 101}));
  f.doc.db.KeyTable[1800] = 0xFF999999;
  f.doc.db.KeyTable[1199] = 0xFF888888;
  // Redrawn so that the two keys written straight into the table show in their cells before
  // Delete.
  ShowSelectedPage(f.doc);
  f.Click("SGrid9", 8, 101);
  f.Press("SGrid9", vk::Delete);
  EXPECT_EQ(f.doc.db.KeyTable[1800], kEmptySlot);
  f.Click("SGrid9", 13, 100);
  f.Press("SGrid9", vk::Delete);
  EXPECT_EQ(f.doc.db.KeyTable[1199], kEmptySlot);
  f.Click("SGrid9", 8, 2);
  // 'Z' is not hex, so cell (8, 2) is redrawn from slot 606.
  f.Press("SGrid9", 'Z');
  EXPECT_EQ(f.Grid("SGrid9").Cell(8, 2), KeyText(f.doc.db.KeyTable[606]));
}

// The special-key grids keep the cursor in column 1 and wrap around. On Tev50, the sixth digit's
// key-up at row 7 stores SpecialKeys[6] and sends the cursor back to row 1 with a Beep. On Fim72M,
// row 5 of SGrid10 is SpecialKeys[4].
TEST(SpecialKeyTables, GuardAndSystemKeysWrapToTheFirstRow) {
  EditFixture two(IntercomType::Tev50);
  SpecialKeyGridEnter(two.Context(), kSGrid3);
  EXPECT_EQ(two.state.CaptureTarget, 3);
  GridModel& guards = two.doc.form.SGrid3;
  guards.cursorRow = 7;
  // Each digit is sent as both a key-down and a key-up, and the stored value is checked only after
  // all six are in.
  for (char c : std::string("ABCDEF")) {
    SpecialKeyGridKey(two.Context(), kSGrid3, c, KeyPhase::Down);
    SpecialKeyGridKey(two.Context(), kSGrid3, c, KeyPhase::Up);
  }
  EXPECT_EQ(two.doc.db.SpecialKeys[6], 0xFFABCDEFu);
  EXPECT_EQ(guards.Cell(1, 7), "AB CD EF");
  EXPECT_EQ(guards.cursorRow, 1);
  EXPECT_EQ(two.sounds.played.back(), Sound::Beep);
  SpecialKeyGridKey(two.Context(), kSGrid3, vk::Right, KeyPhase::Down);
  EXPECT_EQ(guards.cursorRow, 1);
  EXPECT_EQ(guards.cursorColumn, 1) << "Left and Right do not move the cursor";

  EditFixture six(IntercomType::Fim72M);
  SpecialKeyGridEnter(six.Context(), kSGrid10);
  EXPECT_EQ(six.state.CaptureTarget, 2);
  GridModel& system = six.doc.form.SGrid10;
  system.cursorRow = 5;
  for (char c : std::string("010101")) {
    SpecialKeyGridKey(six.Context(), kSGrid10, c, KeyPhase::Down);
    SpecialKeyGridKey(six.Context(), kSGrid10, c, KeyPhase::Up);
  }
  EXPECT_EQ(six.doc.db.SpecialKeys[4], 0xFF010101u);
  EXPECT_EQ(system.cursorRow, 1);
  system.cursorRow = 5;
  const auto counter = six.doc.db.KeyCounter;
  // Delete empties SpecialKeys[4] without changing KeyCounter.
  SpecialKeyGridKey(six.Context(), kSGrid10, vk::Delete, KeyPhase::Down);
  EXPECT_EQ(six.doc.db.SpecialKeys[4], kEmptySlot);
  EXPECT_EQ(six.doc.db.KeyCounter, counter);
  // The emptied cell shows "FF FF FF" only once the page has been redrawn.
  ShowSelectedPage(six.doc);
  EXPECT_EQ(system.Cell(1, 5), "FF FF FF");
}

}  // namespace
}  // namespace kesta
