#pragma once
// A table of a page as an item model over the core's GridModel. Row 0 and column 0 of the grid
// are its fixed cells: they become the header texts (row 0 the horizontal header, column 0 the
// vertical one, cell (0, 0) the corner), and the model's own cells are the grid's rows 1.. and
// columns 1.. . The texts are read from the grid when the view asks, so refreshing costs nothing
// but a signal, however large the grid.

#include <QAbstractTableModel>
#include <QString>

#include "layouts/page_model.h"

namespace kesta::ui {

class GridTableModel final : public QAbstractTableModel {
 public:
  explicit GridTableModel(const GridModel& grid, QObject* parent = nullptr);

  // Takes the grid's size and texts again, after a show routine or an edit changed them.
  void Refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The text of the fixed cell (0, 0).
  QString CornerText() const;
  const GridModel& Grid() const { return grid_; }

 private:
  QString Text(int column, int row) const;

  const GridModel& grid_;
  int rows_ = 0;     // the model's rows: the grid's rows below row 0, as of the last refresh
  int columns_ = 0;  // the model's columns: the grid's columns right of column 0
};

}  // namespace kesta::ui
