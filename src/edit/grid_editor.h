#pragma once
// The editing rules of the key tables, on the page model: typing codes and keys, Delete,
// cursor moves and where they stop, the commit when a code cell is left. One set of rules,
// parameterised per table.

#include <optional>
#include <string_view>

#include "edit/editor_state.h"
#include "layouts/grid_geometry.h"

namespace kesta {

enum class KeyPhase { Down, Up };

// The status bar's word on an entry that was not stored.
inline constexpr const char* kEntryDropped = "Ввод отменён: в ячейке то, что было записано";
inline constexpr const char* kCodeUnfinished = "Код не записан: нужно четыре цифры";
inline constexpr const char* kKeyUnfinished = "Ключ не записан: нужно шесть шестнадцатеричных цифр";

struct GridRules {
  const GridGeometry* geometry;
  // After a code is committed in row r the cursor moves to row r + 1 only if r + 1 < advanceLimit.
  int advanceLimit;
  // Types 3, 4 and 5 show the whole page again after a typed key; types 4 and 5 let the shown table
  // put the cursor back to its first row, type 3 keeps it on the slot after the key.
  bool rebuildAfterTypedKey;
  bool cursorStaysAfterRebuild;
  // The capture target the table sets when it receives the focus (or none).
  std::optional<std::uint8_t> captureTarget;
  bool type3CaptureTarget;  // the target is Type3CaptureTarget rather than CaptureTarget
  // After leaving a code cell the cell selected last stays remembered (the type 5 tables).
  bool keepsCodeCellAfterCommit;
};

// The rules of a table by its control name, or null.
const GridRules* GridRulesOf(std::string_view grid);

// One key event of a table. The key is consumed when the function returns true; otherwise a
// character key types into the current cell on its way down and a navigation key moves the cursor.
bool GridKey(const EditContext& context, const GridRules& rules, int key, KeyPhase phase);
// The table receives the focus / loses it / a cell is selected (by mouse, keyboard or program).
void GridEnter(const EditContext& context, const GridRules& rules);
void GridExit(const EditContext& context, const GridRules& rules);
void GridSelectCell(const EditContext& context, const GridRules& rules, Cell cell);

// The small tables of guard keys (type 2) and system keys (type 6).
bool SpecialKeyGridKey(const EditContext& context, const SpecialKeyGrid& grid, int key, KeyPhase phase);
void SpecialKeyGridEnter(const EditContext& context, const SpecialKeyGrid& grid);
// Leaving a special-key table drops an unfinished entry.
void SpecialKeyGridExit(const EditContext& context, const SpecialKeyGrid& grid);

}  // namespace kesta
