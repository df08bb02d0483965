#pragma once
// The geometry of every table on the pages: size, headers, numbering, key and code columns and
// the mapping of key cells to key slots. Show, report, fill and the editors all read it here.

#include <optional>
#include <string>
#include <string_view>

#include "layouts/page_model.h"

namespace kesta {

enum class RowNumbering {
  RowMinusOne,     // apartments from 0: row r shows r - 1
  Row,             // apartments from 1: row r shows r
  FirstKeyNumber,  // a key list: the number of the row's first key
};

enum class SlotMapping {
  Linear,       // keysPerRow * (r - 1) + (c - first key column)
  SplitHalves,  // twelve keys a row in four blocks of 600 slots
};

struct GridGeometry {
  GridModel FormModel::*grid;
  std::string_view name;
  int columns;
  int dataRows;  // rows below the header
  std::string_view numberHeader;
  bool numberedKeyHeaders;     // "ключ 1", "ключ 2" ... or plain "ключ"
  int codeColumn;              // 1, or 0 when the table has no code column
  int codeRows;                // rows 1..codeRows hold an apartment with its code
  bool numberRowsWithoutCode;  // rows past codeRows still show a number in column 0
  RowNumbering numbering;
  int firstKeyColumn;
  int lastKeyColumn;
  SlotMapping mapping;

  int KeysPerRow() const { return lastKeyColumn - firstKeyColumn + 1; }
  int SlotCount() const { return KeysPerRow() * dataRows; }
  bool IsKeyColumn(int column) const { return column >= firstKeyColumn && column <= lastKeyColumn; }
};

struct Cell {
  int column = 0;
  int row = 0;
  bool operator==(const Cell&) const = default;
};

// The key slot of a key cell; nothing for a cell outside the key columns and data rows.
std::optional<int> SlotOfCell(const GridGeometry& grid, Cell cell);
// The cell that shows key slot `slot` (0 <= slot < SlotCount()).
Cell CellOfSlot(const GridGeometry& grid, int slot);
// The text of column 0 in data row `row`.
std::string RowNumberText(const GridGeometry& grid, int row);

// The apartment and key-list tables.
extern const GridGeometry kSGrid1;       // types 0 and 1
extern const GridGeometry kSGrid2;       // type 2, the key list
extern const GridGeometry kSGrid5;       // type 3
extern const GridGeometry kSGrid4;       // type 4
extern const GridGeometry kSGrid6;       // type 5, DS1996
extern const GridGeometry kStringGrid2;  // type 5, DS1995
extern const GridGeometry kSGrid9;       // type 6

// The small tables of special keys: guard keys of type 2, system keys of type 6.
struct SpecialKeyGrid {
  GridModel FormModel::*grid;
  std::string_view name;
  int rows;  // SpecialKeys[0 .. rows - 1]
};
extern const SpecialKeyGrid kSGrid3;   // type 2, 7 guard keys
extern const SpecialKeyGrid kSGrid10;  // type 6, 5 system keys

}  // namespace kesta
