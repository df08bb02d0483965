/*
 * Maps each table's key cells to key slots and back, and gives the number text shown in column 0
 * of a data row. Each table constant fixes the grid's size, number header, code rows, numbering
 * style and key columns, which the three functions below read. Linear tables lay keys out row by
 * row. The split table puts each half of a row in its own 600-slot block, with apartments from 100
 * on in the second pair of blocks. CellOfSlot undoes SlotOfCell for any key cell in a data row.
 */
#include "layouts/grid_geometry.h"

namespace kesta {

const GridGeometry kSGrid1{
    &FormModel::SGrid1, "SGrid1", 8, 100, "№ кв.", true, 1, 100, false, RowNumbering::RowMinusOne, 2, 7,
    SlotMapping::Linear};
const GridGeometry kSGrid2{
    &FormModel::SGrid2, "SGrid2", 6, 134, "№", false, 0, 0, true, RowNumbering::FirstKeyNumber, 1, 5,
    SlotMapping::Linear};
const GridGeometry kSGrid5{&FormModel::SGrid5, "SGrid5", 31, 16, "№ кв.", true, 0, 0, true, RowNumbering::Row, 1, 30,
                           SlotMapping::Linear};
const GridGeometry kSGrid4{
    &FormModel::SGrid4, "SGrid4", 8, 200, "№ кв.", true, 1, 200, false, RowNumbering::RowMinusOne, 2, 7,
    SlotMapping::Linear};
const GridGeometry kSGrid6{
    &FormModel::SGrid6, "SGrid6", 8, 300, "№ кв.", true, 1, 200, false, RowNumbering::RowMinusOne, 2, 7,
    SlotMapping::Linear};
const GridGeometry kStringGrid2{
    &FormModel::StringGrid2, "StringGrid2", 6, 107, "№ кв.", true, 1, 100, true, RowNumbering::RowMinusOne, 2, 5,
    SlotMapping::Linear};
const GridGeometry kSGrid9{
    &FormModel::SGrid9,      "SGrid9", 14, 200, "№ кв.", true, 1, 200, false, RowNumbering::RowMinusOne, 2, 13,
    SlotMapping::SplitHalves};

const SpecialKeyGrid kSGrid3{&FormModel::SGrid3, "SGrid3", 7};
const SpecialKeyGrid kSGrid10{&FormModel::SGrid10, "SGrid10", 5};

namespace {

// Type 6: apartments 0..99 keep keys 1..6 in 0..599 and keys 7..12 in 600..1199; apartments
// 100..199 keep them in 1200..1799 and 1800..2399.
constexpr int kHalfBlock = 600;

}  // namespace

std::optional<int> SlotOfCell(const GridGeometry& grid, Cell cell) {
  if (!grid.IsKeyColumn(cell.column) || cell.row < 1 || cell.row > grid.dataRows) return std::nullopt;
  const int key = cell.column - grid.firstKeyColumn;
  const int apartment = cell.row - 1;
  // For example, kSGrid1 has 6 keys a row, so row 3, column 4 gives 6 * 2 + 2 = 14.
  if (grid.mapping == SlotMapping::Linear) return grid.KeysPerRow() * apartment + key;
  const int perHalf = grid.KeysPerRow() / 2;
  // For example, apartment 150, key 8: base is 1200 + 600 = 1800, and the slot is 1800 + 6 * 50 +
  // 2 = 2102.
  const int base = (apartment < 100 ? 0 : 2 * kHalfBlock) + (key < perHalf ? 0 : kHalfBlock);
  return base + perHalf * (apartment % 100) + key % perHalf;
}

Cell CellOfSlot(const GridGeometry& grid, int slot) {
  if (grid.mapping == SlotMapping::Linear)
    return {grid.firstKeyColumn + slot % grid.KeysPerRow(), slot / grid.KeysPerRow() + 1};
  const int perHalf = grid.KeysPerRow() / 2;
  // Tracing slot 2102 back: block 3, within 302, so apartment 100 + 50 = 150 and key 6 + 2 = 8.
  const int block = slot / kHalfBlock;  // 0..3
  const int within = slot % kHalfBlock;
  const int apartment = (block >= 2 ? 100 : 0) + within / perHalf;
  const int key = (block % 2 == 1 ? perHalf : 0) + within % perHalf;
  return {grid.firstKeyColumn + key, apartment + 1};
}

std::string RowNumberText(const GridGeometry& grid, int row) {
  // For example, kStringGrid2 numbers its rows past row 100 anyway, so row 105 shows "104".
  if (grid.codeColumn != 0 && row > grid.codeRows && !grid.numberRowsWithoutCode) return {};
  switch (grid.numbering) {
    case RowNumbering::RowMinusOne:
      return std::to_string(row - 1);
    case RowNumbering::Row:
      return std::to_string(row);
    case RowNumbering::FirstKeyNumber:
      // kSGrid2 has 5 keys a row, so row 3 shows 11.
      return std::to_string(grid.KeysPerRow() * (row - 1) + 1);
  }
  return {};
}

}  // namespace kesta
