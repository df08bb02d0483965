/*
 * Applies the editing rules of the key and code tables, driven by one rules row per table. GridKey
 * sends each key event to the code-cell or key-cell rules of the cursor cell. A key those rules do
 * not consume is typed into the cell on key-down, or moves the cursor through Navigate, which runs
 * the same selection rules as a click. An open entry is marked in EditorState.EntryInProgress
 * under the table's name; Esc or leaving its cell shows the stored value again. Code commits write
 * CodeTable, key commits go through PlaceKey as a read key does, and the small special-key tables
 * follow a simpler variant.
 */
#include "edit/grid_editor.h"

#include "capture/place_key.h"
#include "edit/keys.h"
#include "keydb/encodings.h"
#include "layouts/type_table.h"

namespace kesta {
namespace {

// Fields in order: geometry, advanceLimit, rebuildAfterTypedKey, cursorStaysAfterRebuild,
// captureTarget, type3CaptureTarget, keepsCodeCellAfterCommit. An advanceLimit of 0 never moves
// the cursor on after a code commit; with 100, a commit in row 98 moves to row 99 and one in row
// 99 stays.
constexpr GridRules kRules[] = {
    {&kSGrid1, 100, false, false, std::nullopt, false, false},     // types 0 and 1
    {&kSGrid2, 0, false, false, std::uint8_t{0}, false, false},    // type 2, the key list
    {&kSGrid5, 0, true, true, std::uint8_t{0}, true, false},       // type 3
    {&kSGrid4, 200, true, false, std::nullopt, false, false},      // type 4
    {&kSGrid6, 201, true, false, std::nullopt, false, true},       // type 5, DS1996
    {&kStringGrid2, 101, true, false, std::nullopt, false, true},  // type 5, DS1995
    {&kSGrid9, 200, false, false, std::uint8_t{1}, false, false},  // type 6
};

GridModel& GridOf(const EditContext& context, const GridRules& rules) {
  return context.form.*rules.geometry->grid;
}

bool& EntryOf(const EditContext& context, const GridRules& rules) {
  return context.state.EntryInProgress[std::string(rules.geometry->name)];
}

// The text of the current cell (the table has rows whenever a key reaches the rules).
std::string& CurrentText(const EditContext& context, const GridRules& rules) {
  GridModel& grid = GridOf(context, rules);
  return grid.MutableCell(grid.cursorColumn, grid.cursorRow);
}

std::uint16_t& CodeOfRow(const EditContext& context, int row) {
  // Row 0 is the table's header, so row r holds CodeTable[r - 1].
  return context.db.CodeTable[static_cast<std::size_t>(row - 1)];
}

// Shows the stored code of a code cell again.
void ShowCode(const EditContext& context, const GridRules& rules, int row) {
  GridOf(context, rules).SetCell(rules.geometry->codeColumn, row, CodeText(CodeOfRow(context, row)));
}

// Shows what the record holds for a cell: its code, its key, or nothing in a row without apartment.
void ShowStored(const EditContext& context, const GridRules& rules, Cell cell) {
  const GridGeometry& geometry = *rules.geometry;
  GridModel& grid = GridOf(context, rules);
  if (cell.row < 1 || cell.row >= grid.RowCount() || cell.column < 1 || cell.column >= grid.ColumnCount()) return;
  if (geometry.codeColumn != 0 && cell.column == geometry.codeColumn) {
    if (cell.row <= geometry.codeRows)
      ShowCode(context, rules, cell.row);
    else
      grid.SetCell(cell.column, cell.row, "");
  } else if (const auto slot = SlotOfCell(geometry, cell)) {
    grid.SetCell(cell.column, cell.row, KeyText(context.db.KeyTable[static_cast<std::size_t>(*slot)]));
  }
}

// An entry in progress is dropped: its cell (the current one) shows the stored value again.
void DropEntry(const EditContext& context, const GridRules& rules) {
  bool& entry = EntryOf(context, rules);
  if (!entry) return;
  entry = false;
  const GridModel& grid = GridOf(context, rules);
  // The cursor cell is the entry's cell, because GridSelectCell drops an entry before the cursor
  // leaves it.
  ShowStored(context, rules, {grid.cursorColumn, grid.cursorRow});
  context.state.status = kEntryDropped;
}

void CommitRequest(const EditContext& context, const GridRules& rules) {
  if (!context.state.lastSelected) return;
  // This commit only shows the stored code of the last selected row again: text typed there but
  // not committed by Enter or the fourth digit is discarded, and no code is written.
  ShowCode(context, rules, context.state.lastSelected->row);
  EntryOf(context, rules) = false;
  if (!rules.keepsCodeCellAfterCommit) context.state.lastSelected.reset();
}

// Moves the cursor as the table itself does for a navigation key, then runs the selection rules.
void Navigate(const EditContext& context, const GridRules& rules, int key) {
  GridModel& grid = GridOf(context, rules);
  Cell cell{grid.cursorColumn, grid.cursorRow};
  const int lastColumn = grid.ColumnCount() - 1;
  const int lastRow = grid.RowCount() - 1;
  switch (key) {
    case vk::Left:
      // Moves stop at row 1 and column 1, so row 0 and column 0 are never reached, and at the last
      // row and column; Home and End move along the row only.
      cell.column = std::max(1, cell.column - 1);
      break;
    case vk::Right:
      cell.column = std::min(lastColumn, cell.column + 1);
      break;
    case vk::Up:
      cell.row = std::max(1, cell.row - 1);
      break;
    case vk::Down:
      cell.row = std::min(lastRow, cell.row + 1);
      break;
    case vk::Home:
      cell.column = 1;
      break;
    case vk::End:
      cell.column = lastColumn;
      break;
    default:
      return;
  }
  if (cell == Cell{grid.cursorColumn, grid.cursorRow}) return;
  // The selection runs while the cursor still names the old cell, so an entry there is dropped
  // before the cursor moves.
  GridSelectCell(context, rules, cell);
  grid.cursorColumn = cell.column;
  grid.cursorRow = cell.row;
}

// A typed key goes where a read key would go; some pages are then shown afresh. The cell typed in
// shows what is stored there afterwards: the key, or what it held when the key went to the first
// free slot or was refused.
void CommitTypedKey(const EditContext& context, const GridRules& rules, const std::string& text) {
  GridModel& grid = GridOf(context, rules);
  const Cell typedInto{grid.cursorColumn, grid.cursorRow};
  // Only the first six characters count. A text that does not parse places nothing and sets the
  // unfinished message.
  const auto key = ParseKeyText(text.substr(0, 6));
  if (key)
    PlaceKey(context, *key);
  else
    context.state.status = kKeyUnfinished;
  ShowStored(context, rules, typedInto);
  if (!rules.rebuildAfterTypedKey) return;
  // The cursor as PlaceKey left it is saved before the page show; only a table with
  // cursorStaysAfterRebuild puts it back.
  const Cell placedCursor{grid.cursorColumn, grid.cursorRow};
  InfoOf(LayoutOf(context.type, context.s20OnDs1995)).show(context.db, context.type, context.form);
  if (rules.cursorStaysAfterRebuild) {
    grid.cursorColumn = placedCursor.column;
    grid.cursorRow = placedCursor.row;
  }
}

bool CodeCellKey(const EditContext& context, const GridRules& rules, int key, int row) {
  bool& entry = EntryOf(context, rules);
  std::string& text = CurrentText(context, rules);
  auto commit = [&] {
    entry = false;
    // Fewer than four characters never parse as a code, so Enter after three digits shows the
    // stored code again.
    const auto code = text.size() >= 4 ? ParseCodeText(text) : std::nullopt;
    if (!code) {
      ShowCode(context, rules, row);
      context.state.status = kCodeUnfinished;
      return true;
    }
    CodeOfRow(context, row) = *code;
    GridModel& grid = GridOf(context, rules);
    grid.SetCell(rules.geometry->codeColumn, row, CodeText(*code));
    // The next row is selected through the selection rules before the cursor row changes. The
    // counter grows on every commit, even over a code the row already held.
    if (row + 1 < rules.advanceLimit) {
      const Cell next{grid.cursorColumn, row + 1};
      GridSelectCell(context, rules, next);
      grid.cursorRow = next.row;
    }
    ++context.db.CodeCounter;
    return true;
  };
  if (key == vk::Enter && entry) return commit();
  if (key == vk::Delete || key == vk::Clear) {
    CodeOfRow(context, row) = kEmptyCode;
    ShowCode(context, rules, row);
    if (context.db.CodeCounter > 0) --context.db.CodeCounter;
    entry = false;
    return true;
  }
  if (vk::IsDigit(key)) {
    // The first digit of an entry clears the cell, so typing replaces the shown code instead of
    // appending to it.
    if (!entry) {
      text.clear();
      entry = true;
    }
    // Digits return false so that the table types them on key-down, and once four are in the cell
    // the next event commits. Typing 1, 2, 3, 4 shows 1234 on the fourth key-down, and the commit
    // follows on that key's key-up.
    if (text.size() > 3) return commit();
    return false;
  }
  // Esc, arrows and every other key: the cell shows its code again, an entry is dropped.
  DropEntry(context, rules);
  ShowCode(context, rules, row);
  return true;
}

bool KeyCellKey(const EditContext& context, const GridRules& rules, int key, int slot) {
  bool& entry = EntryOf(context, rules);
  std::string& text = CurrentText(context, rules);
  auto& stored = context.db.KeyTable[static_cast<std::size_t>(slot)];
  auto commit = [&] {
    // The typed text is copied because text refers to the cell that ShowStored and a page show
    // overwrite.
    const std::string typed = text;
    entry = false;
    if (typed.size() < 6) {
      text = KeyText(stored);
      context.state.status = kKeyUnfinished;
      return true;
    }
    CommitTypedKey(context, rules, typed);
    return true;
  };
  if (key == vk::Enter && entry) return commit();
  if (vk::IsHexDigit(key)) {
    if (!entry) {
      text.clear();
      entry = true;
    }
    if (text.size() > 5) return commit();
    return false;
  }
  if (key == vk::Delete) {
    // Deleting an empty slot changes nothing, so the counter is lowered only for a slot that held
    // a key.
    if (stored != kEmptySlot) {
      text = "FF FF FF";
      stored = kEmptySlot;
      --context.db.KeyCounter;  // no floor: an empty counter wraps
    }
    return true;
  }
  if (vk::IsNavigation(key)) return false;
  // Esc and every other key: the cell shows its key again, an entry is dropped.
  DropEntry(context, rules);
  text = KeyText(stored);
  return true;
}

}  // namespace

const GridRules* GridRulesOf(std::string_view grid) {
  for (const GridRules& rules : kRules)
    if (rules.geometry->name == grid) return &rules;
  return nullptr;
}

bool GridKey(const EditContext& context, const GridRules& rules, int key, KeyPhase phase) {
  // Modifiers are consumed before the data-modified mark is set; every other key sets it, even in
  // an empty table.
  if (vk::IsModifier(key)) return true;
  context.dataModified = true;
  GridModel& grid = GridOf(context, rules);
  if (grid.RowCount() == 0) return true;
  const GridGeometry& geometry = *rules.geometry;
  const Cell cell{grid.cursorColumn, grid.cursorRow};
  bool consumed = true;
  // Code-column cells up to codeRows take the code rules and key-slot cells the key rules; any
  // other cell consumes the key and does nothing.
  if (geometry.codeColumn != 0 && cell.column == geometry.codeColumn) {
    if (cell.row <= geometry.codeRows) {
      consumed = CodeCellKey(context, rules, key, cell.row);
    } else {
      // The code column of a row without an apartment stays empty and the key goes to the table.
      grid.SetCell(cell.column, cell.row, "");
      consumed = false;
    }
  } else if (const auto slot = SlotOfCell(geometry, cell)) {
    consumed = KeyCellKey(context, rules, key, *slot);
  }
  if (consumed) return true;
  // An unconsumed key acts only on its way down. A character is appended to the cell unless the
  // cell is the code cell of a row without an apartment; any other key navigates.
  if (phase == KeyPhase::Down) {
    if (const char typed = vk::CharOf(key);
        typed != 0 && grid.RowCount() > 0 &&
        !(geometry.codeColumn != 0 && cell.column == geometry.codeColumn && cell.row > geometry.codeRows)) {
      grid.SetCell(cell.column, cell.row, grid.Cell(cell.column, cell.row) + typed);
    } else {
      Navigate(context, rules, key);
    }
  }
  return false;
}

void GridEnter(const EditContext& context, const GridRules& rules) {
  // Makes the next selection after the focus arrives a plain record of the cell, not a departure
  // from a code cell.
  context.state.justEntered = true;
  if (!rules.captureTarget) return;
  if (rules.type3CaptureTarget)
    context.state.Type3CaptureTarget = *rules.captureTarget;
  else
    context.state.CaptureTarget = *rules.captureTarget;
}

void GridExit(const EditContext& context, const GridRules& rules) {
  DropEntry(context, rules);
  const GridModel& grid = GridOf(context, rules);
  // Leaving the table from a code cell shows the last selected row's stored code again and forgets
  // the selection, even for tables that keep it after a commit.
  if (rules.geometry->codeColumn != 0 && grid.cursorColumn == rules.geometry->codeColumn) {
    CommitRequest(context, rules);
    context.state.lastSelected.reset();
  }
}

void GridSelectCell(const EditContext& context, const GridRules& rules, Cell cell) {
  EditorState& state = context.state;
  // Leaving the cell of an entry drops it.
  if (const GridModel& grid = GridOf(context, rules); !(cell == Cell{grid.cursorColumn, grid.cursorRow}))
    DropEntry(context, rules);
  if (state.justEntered) {
    state.justEntered = false;
    state.lastSelected = cell;
    return;
  }
  // Only a move off a remembered code cell to a different cell triggers the commit request; moves
  // between key cells just update lastSelected.
  if (state.lastSelected && rules.geometry->codeColumn != 0 &&
      state.lastSelected->column == rules.geometry->codeColumn && !(cell == *state.lastSelected))
    CommitRequest(context, rules);
  state.lastSelected = cell;
}

// The entry of a special-key table is dropped: its row shows the stored key again.
void DropSpecialEntry(const EditContext& context, const SpecialKeyGrid& geometry) {
  bool& entry = context.state.EntryInProgress[std::string(geometry.name)];
  if (!entry) return;
  entry = false;
  GridModel& grid = context.form.*geometry.grid;
  const int row = grid.cursorRow;
  if (grid.RowCount() > 0 && row >= 1 && row <= geometry.rows)
    grid.SetCell(1, row, KeyText(context.db.SpecialKeys[static_cast<std::size_t>(row - 1)]));
  context.state.status = kEntryDropped;
}

bool SpecialKeyGridKey(const EditContext& context, const SpecialKeyGrid& geometry, int key, KeyPhase phase) {
  if (vk::IsModifier(key)) return true;
  context.dataModified = true;
  GridModel& grid = context.form.*geometry.grid;
  if (grid.RowCount() == 0) return true;
  const int row = grid.cursorRow;
  if (row < 1 || row > geometry.rows) return true;
  bool& entry = context.state.EntryInProgress[std::string(geometry.name)];
  auto& stored = context.db.SpecialKeys[static_cast<std::size_t>(row - 1)];
  // A copy of the cell taken before this event, so the digit of this key-down is not yet in it.
  std::string text = grid.Cell(1, row);
  auto commit = [&] {
    entry = false;
    if (text.size() < 6) {
      grid.SetCell(1, row, KeyText(stored));
      context.state.status = kKeyUnfinished;
      return true;
    }
    // A text that does not parse places nothing and sets no message. All rows are then shown again
    // from the record, wherever PlaceKey put the key.
    if (const auto typed = ParseKeyText(text.substr(0, 6))) PlaceKey(context, *typed);
    for (int r = 1; r <= geometry.rows; ++r)
      grid.SetCell(1, r, KeyText(context.db.SpecialKeys[static_cast<std::size_t>(r - 1)]));
    return true;
  };
  if (key == vk::Enter && entry) return commit();
  if (vk::IsHexDigit(key)) {
    if (!entry) {
      grid.SetCell(1, row, "");
      text.clear();
      entry = true;
    }
    if (text.size() > 5) return commit();
    // This table writes the digit itself on key-down; with six digits in the cell, the sixth key's
    // key-up sees six in the copy and commits.
    if (phase == KeyPhase::Down) grid.SetCell(1, row, text + vk::CharOf(key));
    return false;
  }
  if (key == vk::Delete) {
    if (stored != kEmptySlot) {
      grid.SetCell(1, row, "FF FF FF");
      stored = kEmptySlot;
    }
    return true;
  }
  // Vertical moves, Home and End drop the entry and stay within rows 1..rows, with Home going to
  // row 1 and End to the last key row. Left, Right and other keys fall through, show the stored
  // key and are consumed.
  if (key == vk::Up || key == vk::Down || key == vk::Home || key == vk::End) {
    if (phase == KeyPhase::Down) {
      DropSpecialEntry(context, geometry);
      if (key == vk::Up || key == vk::Home) grid.cursorRow = key == vk::Home ? 1 : std::max(1, row - 1);
      if (key == vk::Down || key == vk::End)
        grid.cursorRow = key == vk::End ? geometry.rows : std::min(geometry.rows, row + 1);
    }
    return false;
  }
  DropSpecialEntry(context, geometry);
  grid.SetCell(1, row, KeyText(stored));
  return true;
}

void SpecialKeyGridExit(const EditContext& context, const SpecialKeyGrid& geometry) {
  DropSpecialEntry(context, geometry);
}

void SpecialKeyGridEnter(const EditContext& context, const SpecialKeyGrid& geometry) {
  // The table is told apart by its row count: one with as many rows as kSGrid3 sets target 3, and
  // any other sets 2.
  context.state.CaptureTarget = geometry.rows == kSGrid3.rows ? 3 : 2;
}

}  // namespace kesta
