/*
 * Places a captured key into the database and the shown grids of the selected intercom type, and
 * writes the result on the status line. PlaceKey first refuses, with an error sound, a key already
 * held in the type's duplicate range. It then chooses by type and capture target among
 * PlaceInTable for key tables, PlaceSingle for the master key, PlaceSpecialRow for guard or system
 * keys, and PlaceType6 for type 6. The KeyTable constants carry each type's differences, so one
 * PlaceInTable serves types 0 to 5. Each path may set dataModified and move the grid cursor, and
 * returns the kind of placement.
 */
#include "capture/place_key.h"

#include "capture/find_key.h"

namespace kesta {
namespace {

// The status bar's word on a placed or refused key, sound or no sound.
void Say(const EditContext& context, KeyBytes key, const std::string& what) {
  context.state.status = "Ключ " + KeyBytesText(key) + " " + what;
}

void SayStored(const EditContext& context, KeyBytes key, const KeyPlace& place) {
  Say(context, key, "записан: " + KeyPlaceText(place));
}

void SayDuplicate(const EditContext& context, KeyBytes key) {
  // The empty-slot code can never be stored, so it gets its own message before any places are
  // looked up.
  if (SlotOfKey(key) == kEmptySlot) {
    Say(context, key, "не записан: это знак пустого места");
    return;
  }
  const auto places = FindKey(context.db, context.type, context.s20OnDs1995, key);
  // A duplicate may lie outside what FindKey searches. Type 3's duplicate range of 481 includes
  // slot 480, while FindKey stops at slot 479, so such a key gets the text without a place.
  Say(context, key, places.empty() ? "уже записан" : "уже записан: " + KeyPlaceText(places.front()));
}

// How one type's table takes keys.
struct KeyTable {
  const GridGeometry* grid;
  int slots;                    // the type's number of key slots
  int duplicateRange;           // KeyTable[0 .. duplicateRange - 1] is searched for the code
  bool duplicateInSpecialKeys;  // the guard keys count too (type 2)
  bool modifiedOnlyAtKeyCell;   // types 0 and 1 change nothing unless the cursor is on a key cell
  bool stayAfterLastSlot;       // type 2: a key placed in the last slot leaves the cursor there
  int searchRange;              // the first-free search covers slots 0 .. searchRange - 1
  int moveLimit;                // after a first-free placement at j the cursor moves on only if
                                // j + 1 < moveLimit; 0: always, wrapping to slot 0
  Sound firstFreeSound;
};

constexpr KeyTable kType01{&kSGrid1, 600, 600, false, true, false, 600, 599, Sound::Beep};
constexpr KeyTable kType2{&kSGrid2, 670, 670, true, false, true, 669, 669, Sound::Beep};
constexpr KeyTable kType3{&kSGrid5, 480, 481, false, false, false, 480, 0, Sound::Beep};
constexpr KeyTable kType4{&kSGrid4, 1200, 1200, false, false, false, 1200, 0, Sound::Beep};
constexpr KeyTable kType5{&kSGrid6, 1800, 1800, false, false, false, 1800, 0, Sound::Ok};
// The DS1995 page takes keys by its own mapping, four a row, over the 425 keys of the chip.
constexpr KeyTable kType5Ds1995{&kStringGrid2, 425, 425, false, false, false, 425, 0, Sound::Ok};

bool IsDuplicate(const EditContext& context, const KeyTable& table, std::uint32_t slot) {
  // Each value is compared in full as SlotOfKey gives it. For type 2, every SpecialKeys entry is
  // searched as well.
  for (int i = 0; i < table.duplicateRange; ++i)
    if (context.db.KeyTable[static_cast<std::size_t>(i)] == slot) return true;
  if (table.duplicateInSpecialKeys)
    for (std::uint32_t special : context.db.SpecialKeys)
      if (special == slot) return true;
  return false;
}

void CountKey(const EditContext& context, int slots) {
  // The counter stops one below the slot count: with 600 slots it climbs to 599 and stays there.
  if (context.db.KeyCounter + 1 < slots) ++context.db.KeyCounter;
}

void MoveTo(GridModel& grid, Cell cell) {
  grid.cursorColumn = cell.column;
  grid.cursorRow = cell.row;
}

// Stores the key in slot s and shows it in its cell.
void Store(const EditContext& context, const GridGeometry& geometry, int s, KeyBytes key) {
  GridModel& grid = context.form.*geometry.grid;
  context.db.KeyTable[static_cast<std::size_t>(s)] = SlotOfKey(key);
  const Cell cell = CellOfSlot(geometry, s);
  grid.SetCell(cell.column, cell.row, KeyText(SlotOfKey(key)));
}

Placement PlaceInTable(const EditContext& context, const KeyTable& table, KeyBytes key) {
  const GridGeometry& geometry = *table.grid;
  GridModel& grid = context.form.*geometry.grid;
  // Types 0 and 1 mark the data modified only once the cursor proves to be on a key cell. The
  // other types mark it even when the key is refused.
  if (!table.modifiedOnlyAtKeyCell) context.dataModified = true;
  // An empty grid has no cursor cell, so it counts as not being at a key cell.
  const auto slot = grid.RowCount() > 0 ? SlotOfCell(geometry, {grid.cursorColumn, grid.cursorRow}) : std::nullopt;
  if (!slot || *slot >= table.slots) {
    Say(context, key, kNotAtKeyCell);
    return Placement::NotAKeyCell;
  }
  context.dataModified = true;

  const int s = *slot;
  const int last = table.slots - 1;
  if (context.db.KeyTable[static_cast<std::size_t>(s)] == kEmptySlot) {
    Store(context, geometry, s, key);
    CountKey(context, table.slots);
    // The cursor goes to the next slot and wraps from the last slot to slot 0. Type 2 keeps the
    // cursor on its last slot, 669.
    if (!(table.stayAfterLastSlot && s == last)) MoveTo(grid, CellOfSlot(geometry, s == last ? 0 : s + 1));
    context.Sound(Sound::Ok);
    SayStored(context, key, TablePlace(geometry, s));
    return Placement::AtCursor;
  }
  int free = -1;
  // Otherwise the first free slot from 0 upward takes the key. Type 2 searches only slots 0 to
  // 668, so its last slot is never chosen here.
  for (int j = 0; j < table.searchRange; ++j) {
    if (context.db.KeyTable[static_cast<std::size_t>(j)] == kEmptySlot) {
      free = j;
      break;
    }
  }
  if (free < 0) {
    Say(context, key, kTableFull);
    return Placement::TableFull;
  }
  MoveTo(grid, CellOfSlot(geometry, free));
  Store(context, geometry, free, key);
  CountKey(context, table.slots);
  // With moveLimit 0 the cursor wraps as it does for a placement at the cursor. For types 0 and 1,
  // whose limit is 599, a key at slot 597 moves the cursor to 598, while a key at 598 or 599
  // leaves it on the placed cell.
  if (table.moveLimit == 0)
    MoveTo(grid, CellOfSlot(geometry, free == last ? 0 : free + 1));
  else if (free + 1 < table.moveLimit)
    MoveTo(grid, CellOfSlot(geometry, free + 1));
  context.Sound(table.firstFreeSound);
  SayStored(context, key, TablePlace(geometry, free));
  context.state.status += kCursorCellTaken;
  return Placement::FirstFree;
}

// A key into one field of its own: the master key, or a guard or system key row that moves on.
Placement PlaceSingle(const EditContext& context, std::uint32_t& field, KeyBytes key) {
  field = WithKeyBytes(field, key);
  context.dataModified = true;
  context.Sound(Sound::Beep);
  return Placement::SingleField;
}

Placement PlaceSpecialRow(const EditContext& context, const SpecialKeyGrid& geometry, KeyBytes key) {
  GridModel& grid = context.form.*geometry.grid;
  const int row = grid.cursorRow;
  if (grid.RowCount() == 0 || row < 1 || row > geometry.rows) {
    Say(context, key, kNotAtKeyCell);
    return Placement::NotAKeyCell;
  }
  std::uint32_t& slot = context.db.SpecialKeys[static_cast<std::size_t>(row - 1)];
  // Emptying the field first makes the stored value depend on the key alone, not on what the row
  // held before.
  slot = kEmptySlot;
  PlaceSingle(context, slot, key);
  grid.SetCell(1, row, KeyText(slot));
  grid.cursorColumn = 1;
  // The cursor moves to the next row, and from the last row back to row 1.
  grid.cursorRow = row == geometry.rows ? 1 : row + 1;
  KeyPlace place;
  // The kind is chosen by which table this is: kSGrid3 means guard keys, and any other table means
  // system keys.
  place.kind = &geometry == &kSGrid3 ? KeyPlaceKind::GuardKey : KeyPlaceKind::SystemKey;
  place.keyNumber = row;
  SayStored(context, key, place);
  return Placement::SingleField;
}

// Type 6: the next cell of the apartment table, row by row, back to the first after the last.
void StepType6(GridModel& grid) {
  if (grid.cursorColumn + 1 <= kSGrid9.lastKeyColumn) {
    ++grid.cursorColumn;
    return;
  }
  // Going past the last key column leads to the first key column of the next row; after the last
  // data row it comes back to row 1.
  grid.cursorColumn = kSGrid9.firstKeyColumn;
  grid.cursorRow = grid.cursorRow + 1 > kSGrid9.dataRows ? 1 : grid.cursorRow + 1;
}

Placement PlaceType6(const EditContext& context, KeyBytes key) {
  context.dataModified = true;
  GridModel& grid = context.form.SGrid9;
  // Any cell that SlotOfCell maps to a slot takes keys. No slot count is checked here.
  const auto slot = grid.RowCount() > 0 ? SlotOfCell(kSGrid9, {grid.cursorColumn, grid.cursorRow}) : std::nullopt;
  if (!slot) {
    Say(context, key, kNotAtKeyCell);
    return Placement::NotAKeyCell;
  }
  if (context.db.KeyTable[static_cast<std::size_t>(*slot)] == kEmptySlot) {
    Store(context, kSGrid9, *slot, key);
    CountKey(context, 2400);
    StepType6(grid);
    context.Sound(Sound::Ok);
    SayStored(context, key, TablePlace(kSGrid9, *slot));
    return Placement::AtCursor;
  }
  // Type 6 looks for a free cell in the shown grid's text, not in KeyTable, from the cursor to the
  // end without wrapping. The search also moves the cursor, and StepType6 then moves it past the
  // cell just stored.
  const auto cell = FindFreeKeyCell(grid);
  if (!cell) {
    Say(context, key, kTableFull);
    return Placement::TableFull;
  }
  const int free = *SlotOfCell(kSGrid9, *cell);
  Store(context, kSGrid9, free, key);
  CountKey(context, 2400);
  context.Sound(Sound::Ok);
  StepType6(grid);
  SayStored(context, key, TablePlace(kSGrid9, free));
  context.state.status += kCursorCellTaken;
  return Placement::FirstFree;
}

}  // namespace

std::optional<Cell> FindFreeKeyCell(GridModel& grid) {
  // A cursor below the last data row finds nothing.
  if (grid.cursorRow > kSGrid9.dataRows) return std::nullopt;
  int column = grid.cursorColumn;
  for (int row = grid.cursorRow; row <= kSGrid9.dataRows; ++row) {
    for (; column <= kSGrid9.lastKeyColumn; ++column) {
      // The first row starts at the cursor column, and columns before the first key column are
      // skipped. A cell counts as free by its shown text.
      if (column >= kSGrid9.firstKeyColumn && grid.Cell(column, row) == "FF FF FF") {
        grid.cursorColumn = column;
        grid.cursorRow = row;
        return Cell{column, row};
      }
    }
    // Passing the end of a row puts the table's cursor back into the first key column.
    column = kSGrid9.firstKeyColumn;
    // Because the column is reset as each row is passed, a failed search leaves the cursor in the
    // first key column of its starting row.
    grid.cursorColumn = column;
  }
  return std::nullopt;
}

Placement PlaceKey(const EditContext& context, KeyBytes key) {
  const std::uint32_t slot = SlotOfKey(key);
  // The helper already plays the error sound and writes the message, so each branch only has to
  // return Duplicate.
  auto duplicateIn = [&](const KeyTable& table) {
    if (!IsDuplicate(context, table, slot)) return false;
    context.Sound(Sound::Error);
    SayDuplicate(context, key);
    return true;
  };
  switch (context.type) {
    case IntercomType::Fim72:
    case IntercomType::Fim71:
      if (duplicateIn(kType01)) return Placement::Duplicate;
      return PlaceInTable(context, kType01, key);
    case IntercomType::Tev50:
      if (duplicateIn(kType2)) return Placement::Duplicate;
      // For type 2, target 0 is the table, 2 the master key and 3 the guard keys. Any other target
      // is refused after the data is marked modified.
      switch (context.state.CaptureTarget) {
        case 0:
          return PlaceInTable(context, kType2, key);
        case 2: {
          const Placement placed = PlaceSingle(context, context.db.MasterKey, key);
          context.form.Edit2.text = KeyText(context.db.MasterKey);
          SayStored(context, key, KeyPlace{KeyPlaceKind::MasterKey});
          return placed;
        }
        case 3:
          return PlaceSpecialRow(context, kSGrid3, key);
        default:
          context.dataModified = true;
          Say(context, key, kNotAtKeyCell);
          return Placement::NotAKeyCell;
      }
    case IntercomType::Fim84:
      if (duplicateIn(kType3)) return Placement::Duplicate;
      // Type 3 reads its own target: 0 is the table and 1 the master key.
      if (context.state.Type3CaptureTarget == 0) return PlaceInTable(context, kType3, key);
      context.dataModified = true;
      if (context.state.Type3CaptureTarget != 1) {
        Say(context, key, kNotAtKeyCell);
        return Placement::NotAKeyCell;
      }
      {
        const Placement placed = PlaceSingle(context, context.db.MasterKey, key);
        context.form.Edit3.text = KeyText(context.db.MasterKey);
        SayStored(context, key, KeyPlace{KeyPlaceKind::MasterKey});
        return placed;
      }
    case IntercomType::Fim86:
      if (duplicateIn(kType4)) return Placement::Duplicate;
      return PlaceInTable(context, kType4, key);
    case IntercomType::S20: {
      const KeyTable& table = context.s20OnDs1995 ? kType5Ds1995 : kType5;
      if (duplicateIn(table)) return Placement::Duplicate;
      return PlaceInTable(context, table, key);
    }
    case IntercomType::Fim72M: {
      // Only the 2400 table slots are searched for a duplicate. IsDuplicate uses just the range
      // and special-key fields of this local table.
      const KeyTable all{&kSGrid9, 2400, 2400, false, false, false, 2400, 0, Sound::Ok};
      if (duplicateIn(all)) return Placement::Duplicate;
      if (context.state.CaptureTarget == 1) return PlaceType6(context, key);
      if (context.state.CaptureTarget == 2) return PlaceSpecialRow(context, kSGrid10, key);
      context.dataModified = true;
      Say(context, key, kNotAtKeyCell);
      return Placement::NotAKeyCell;
    }
  }
  // This is reached only for a type outside the listed enumerators.
  return Placement::NotAKeyCell;
}

}  // namespace kesta
