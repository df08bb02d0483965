/*
 * Presents a GridModel to Qt views by shifting every position past the grid's fixed row 0 and
 * column 0. Model rows and columns are counted from 1 in the grid, and headers come from row 0 and
 * column 0. The model stores only the two counts; texts are read from the grid each time the view
 * asks. Refresh compares fresh counts with the stored ones to choose between a full reset and
 * plain change signals.
 */
#include "ui/grid_table_model.h"

#include <algorithm>

namespace kesta::ui {

GridTableModel::GridTableModel(const GridModel& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {
  // Clamped so that an empty grid (RowCount 0) gives 0 rows rather than -1.
  rows_ = std::max(0, grid_.RowCount() - 1);
  columns_ = std::max(0, grid_.ColumnCount() - 1);
}

void GridTableModel::Refresh() {
  const int rows = std::max(0, grid_.RowCount() - 1);
  const int columns = std::max(0, grid_.ColumnCount() - 1);
  // A size change must go through a reset, since the view's row and column counts would otherwise
  // disagree with rowCount and columnCount.
  if (rows != rows_ || columns != columns_) {
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
    return;
  }
  // Same size: the whole cell range is announced as changed; for a grid of 5 rows and 4 columns,
  // rows_ is 4 and columns_ is 3, so the range is (0,0)..(3,2).
  if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1), {Qt::DisplayRole});
  if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
  if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

int GridTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int GridTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QString GridTableModel::Text(int column, int row) const {
  // Checked against the grid's live size, not rows_ and columns_, so a grid that shrank before
  // Refresh yields empty text instead of a read out of range.
  if (column < 0 || row < 0 || column >= grid_.ColumnCount() || row >= grid_.RowCount()) return {};
  const std::string& cell = grid_.Cell(column, row);
  return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  // Model index (0,0) reads grid column 1, row 1.
  return Text(index.column() + 1, index.row() + 1);
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  return orientation == Qt::Horizontal ? Text(section + 1, 0) : Text(0, section + 1);
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString GridTableModel::CornerText() const {
  return Text(0, 0);
}

}  // namespace kesta::ui
