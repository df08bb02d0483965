#pragma once
// PlaceKey: a key read by one of the adapter's readers, or typed into a key cell, goes into the
// table of the selected type unless the same code is already there.

#include "edit/editor_state.h"
#include "keydb/encodings.h"

namespace kesta {

enum class Placement {
  Duplicate,    // already in the table: nothing changes
  NotAKeyCell,  // the cursor is not on a key cell (or no target takes keys)
  AtCursor,     // stored in the current cell
  FirstFree,    // the current cell was taken: stored in the first empty one
  TableFull,    // no empty cell
  SingleField,  // the master key, a guard key or a system key
};

// Every outcome is also put into words for the status bar (context.state.status), whether or not
// a sound plays: "Ключ 0A 0B 0C записан: кв. 12, ключ 3", "... уже записан: кв. 5, ключ 1".
Placement PlaceKey(const EditContext& context, KeyBytes key);

inline constexpr const char* kNotAtKeyCell = "не записан: курсор не на ячейке ключа";
inline constexpr const char* kTableFull = "не записан: свободных мест нет";
inline constexpr const char* kCursorCellTaken = " (место под курсором занято)";

// Type 6: from the current cell on, the first cell showing "FF FF FF"; the cursor moves there.
// Nothing when the table has none (or the cursor is below its last row).
std::optional<Cell> FindFreeKeyCell(GridModel& grid);

}  // namespace kesta
