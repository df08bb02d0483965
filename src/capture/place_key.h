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

Placement PlaceKey(const EditContext& context, KeyBytes key);

// Type 6: from the current cell on, the first cell showing "FF FF FF"; the cursor moves there.
// Nothing when the table has none (or the cursor is below its last row).
std::optional<Cell> FindFreeKeyCell(GridModel& grid);

}  // namespace kesta
