/*
 * Tests PlaceKey, which puts a three-byte key into the cell under the cursor, into the first free
 * slot or into a single field, and reports which through its Placement result. Each test sets up
 * an EditFixture and either places the cursor with a click or sets the capture target in state
 * directly. It then checks the slot written, the cell text, the cursor after placement,
 * KeyCounter, the modified flag and the sounds played.
 */
#include "capture/place_key.h"

#include <gtest/gtest.h>

#include "edit/edit_fixture.h"

namespace kesta {
namespace {

using testing::EditFixture;

// KeyBytes hold the lowest byte first, and SlotOfKey puts 0xFF on top, which gives 0xFF112233.
constexpr KeyBytes kKey{0x33, 0x22, 0x11};  // shown "11 22 33"

// Fills slots first .. first + count - 1 with the distinct values 0xFF000000 | s, none of which
// equals kKey, and then redraws the grid.
void FillSlots(EditFixture& f, int first, int count) {
  for (int s = first; s < first + count; ++s)
    f.doc.db.KeyTable[static_cast<std::size_t>(s)] = 0xFF000000u | static_cast<std::uint32_t>(s);
  ShowSelectedPage(f.doc);
}

// Slot 0 under the cursor is taken, so the key goes to the first empty slot, 7. On Fim86's six-key
// rows that is cell (3, 2) = 1 × 6 + 1. The cursor then moves one column on, and a Beep plays.
TEST(PlaceKey, FirstFreePlacementWhenTheCurrentCellIsTaken) {
  EditFixture f(IntercomType::Fim86);
  FillSlots(f, 0, 7);  // slots 0..6 taken, 7 empty
  f.Click("SGrid4", 2, 1);
  EXPECT_EQ(PlaceKey(f.Context(), kKey), Placement::FirstFree);
  EXPECT_EQ(f.doc.db.KeyTable[7], SlotOfKey(kKey));
  EXPECT_EQ(f.Grid("SGrid4").Cell(3, 2), "11 22 33");
  EXPECT_EQ(f.Cursor("SGrid4"), (Cell{4, 2}));
  EXPECT_EQ(f.sounds.played, std::vector<Sound>{Sound::Beep});
}

TEST(PlaceKey, DirectPlacementWrapsAfterTheLastSlot) {
  struct Case {
    IntercomType type;
    const char* grid;
    Cell last;
    Cell after;
  };
  // Each case places the key in the type's last key cell. The cursor wraps to the first key cell,
  // which is column 2 row 1, or column 1 on Fim84's SGrid5. On Tev50 it stays where it is.
  const Case cases[] = {
      {IntercomType::Fim72, "SGrid1", {7, 100}, {2, 1}},   {IntercomType::Fim84, "SGrid5", {30, 16}, {1, 1}},
      {IntercomType::Fim86, "SGrid4", {7, 200}, {2, 1}},   {IntercomType::S20, "SGrid6", {7, 300}, {2, 1}},
      {IntercomType::Tev50, "SGrid2", {5, 134}, {5, 134}},  // the list's last key: the cursor stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    EditFixture f(c.type);
    f.Click(c.grid, c.last.column, c.last.row);
    EXPECT_EQ(PlaceKey(f.Context(), kKey), Placement::AtCursor);
    EXPECT_EQ(f.Cursor(c.grid), c.after);
    EXPECT_EQ(f.doc.db.KeyCounter, 1);
  }
}

// A copy of kKey in the last Fim86 slot, 1199, is enough to refuse it. Nothing is written, the
// data is not marked modified, and Error plays.
TEST(PlaceKey, DuplicatesAnywhereInTheRangeAreRefused) {
  EditFixture f(IntercomType::Fim86);
  f.doc.db.KeyTable[1199] = SlotOfKey(kKey);
  ShowSelectedPage(f.doc);
  f.Click("SGrid4", 2, 1);
  f.modified = false;
  EXPECT_EQ(PlaceKey(f.Context(), kKey), Placement::Duplicate);
  EXPECT_EQ(f.doc.db.KeyTable[0], kEmptySlot);
  EXPECT_FALSE(f.modified);
  EXPECT_EQ(f.sounds.played, std::vector<Sound>{Sound::Error});

  // An empty slot is FF FF FF: that code counts as present whenever one slot is empty.
  EXPECT_EQ(PlaceKey(f.Context(), {0xFF, 0xFF, 0xFF}), Placement::Duplicate);

  // Type 2 also looks through the guard keys.
  EditFixture two(IntercomType::Tev50);
  two.doc.db.SpecialKeys[3] = SlotOfKey(kKey);
  EXPECT_EQ(PlaceKey(two.Context(), kKey), Placement::Duplicate);
}

// With the cursor on a code column neither type places the key, yet Fim86 still marks the data
// modified.
TEST(PlaceKey, OutsideTheKeyColumns) {
  EditFixture zero(IntercomType::Fim72);
  zero.Click("SGrid1", 1, 3);
  zero.modified = false;
  EXPECT_EQ(PlaceKey(zero.Context(), kKey), Placement::NotAKeyCell);
  EXPECT_FALSE(zero.modified) << "types 0 and 1 change nothing at all";

  EditFixture four(IntercomType::Fim86);
  four.Click("SGrid4", 1, 3);
  four.modified = false;
  EXPECT_EQ(PlaceKey(four.Context(), kKey), Placement::NotAKeyCell);
  EXPECT_TRUE(four.modified);
}

// With 598 slots filled, the key lands in slot 598, which is cell (6, 100) = 99 × 6 + 4.
TEST(PlaceKey, TypesZeroAndTwoStopTheCursorNearTheEndAfterAFirstFreePlacement) {
  EditFixture f(IntercomType::Fim72);
  FillSlots(f, 0, 598);  // 598 and 599 free
  f.Click("SGrid1", 2, 1);
  EXPECT_EQ(PlaceKey(f.Context(), kKey), Placement::FirstFree);
  EXPECT_EQ(f.doc.db.KeyTable[598], SlotOfKey(kKey));
  EXPECT_EQ(f.Cursor("SGrid1"), (Cell{6, 100})) << "after slot 598 the cursor stays on it";
}

// CaptureTarget 1, with the cursor on Fim72M's last cell (13, 200), which is slot 2399, places the
// key there and wraps the cursor to (2, 1).
TEST(PlaceKey, TypeSixStepsCellByCellAndFindsTheNextFreeCell) {
  EditFixture f(IntercomType::Fim72M);
  f.state.CaptureTarget = 1;
  f.Click("SGrid9", 13, 200);
  EXPECT_EQ(PlaceKey(f.Context(), kKey), Placement::AtCursor);
  EXPECT_EQ(f.doc.db.KeyTable[2399], SlotOfKey(kKey));
  EXPECT_EQ(f.Cursor("SGrid9"), (Cell{2, 1}));

  // Taken cells up to row 1, column 5: the key goes to the first cell showing FF FF FF.
  f.doc.db.KeyTable[0] = 0xFF000001;
  f.doc.db.KeyTable[1] = 0xFF000002;
  f.doc.db.KeyTable[2] = 0xFF000003;
  ShowSelectedPage(f.doc);
  f.Click("SGrid9", 2, 1);
  // Slots 0..2 are cells (2..4, 1), so the key goes to (5, 1), slot 3, and the cursor moves to (6,
  // 1).
  EXPECT_EQ(PlaceKey(f.Context(), {1, 2, 3}), Placement::FirstFree);
  EXPECT_EQ(f.doc.db.KeyTable[3], 0xFF030201u);
  EXPECT_EQ(f.Cursor("SGrid9"), (Cell{6, 1}));

  // No target: nothing is placed.
  f.state.CaptureTarget = 0;
  EXPECT_EQ(PlaceKey(f.Context(), {9, 9, 9}), Placement::NotAKeyCell);
}

// Single-field targets: Tev50 with CaptureTarget 2 writes MasterKey and Edit2, and Fim84 with
// Type3CaptureTarget 1 fills Edit3. KeyCounter is not touched.
TEST(PlaceKey, SingleFieldTargets) {
  EditFixture two(IntercomType::Tev50);
  two.state.CaptureTarget = 2;
  EXPECT_EQ(PlaceKey(two.Context(), kKey), Placement::SingleField);
  EXPECT_EQ(two.doc.form.Edit2.text, "11 22 33");
  EXPECT_EQ(two.doc.db.MasterKey & 0x00FFFFFF, 0x112233u);
  EXPECT_EQ(two.sounds.played.back(), Sound::Beep);
  EXPECT_EQ(two.doc.db.KeyCounter, 0);

  EditFixture three(IntercomType::Fim84);
  three.state.Type3CaptureTarget = 1;
  EXPECT_EQ(PlaceKey(three.Context(), kKey), Placement::SingleField);
  EXPECT_EQ(three.doc.form.Edit3.text, "11 22 33");
}

TEST(PlaceKey, SoundsOnlyWithSoundOn) {
  EditFixture f(IntercomType::Fim72);
  f.Click("SGrid1", 2, 1);
  // A copy of the context with soundEnabled off. The first call would Beep and the second, a
  // duplicate, would play Error, yet neither may sound.
  EditContext quiet = f.Context();
  quiet.soundEnabled = false;
  PlaceKey(quiet, kKey);
  PlaceKey(quiet, kKey);
  EXPECT_TRUE(f.sounds.played.empty());
}

// Fim84's SGrid5 has 30 columns by 16 rows, or 480 slots, so 480 fills leave no room: the result
// is TableFull and no sound plays.
TEST(PlaceKey, AFullTableTakesNothing) {
  EditFixture f(IntercomType::Fim84);
  FillSlots(f, 0, 480);
  f.Click("SGrid5", 1, 1);
  EXPECT_EQ(PlaceKey(f.Context(), kKey), Placement::TableFull);
  EXPECT_TRUE(f.sounds.played.empty());
}

}  // namespace
}  // namespace kesta
