#pragma once
// A string grid of a page: the fixed first row and column as the header views (they stay in
// place while the cells scroll), the cursor of the core's grid as the current cell (a cell the
// user selects becomes the grid's cursor), and the column widths of the form.

#include <QTableView>

#include "layouts/page_model.h"
#include "ui/grid_table_model.h"

namespace kesta::ui {

inline constexpr int kGridRowHeight = 20;

class GridView final : public QTableView {
 public:
  // `fixedWidth`: the fixed column 0; `columnWidth`: every other column.
  GridView(GridModel& grid, int fixedWidth, int columnWidth, QWidget* parent = nullptr);

  // Shows the grid's size, texts and cursor again.
  void Refresh();
  // Scrolls back to the top-left cell, as fresh data are shown.
  void ScrollHome();

  GridTableModel& Model() { return model_; }
  const GridTableModel& Model() const { return model_; }
  int FixedColumnWidth() const { return fixedWidth_; }
  // The width that shows `gridColumns` columns (the fixed one included) and the scroll bar.
  int WidthForColumns(int gridColumns) const;
  // The height that shows `rows` rows below the header row.
  int HeightForRows(int rows) const;
  // For a small table that always shows all its cells: `gridColumns` by `rows`, no scroll bars.
  void FitWhole(int gridColumns, int rows);

 private:
  void ApplyCursor();

  GridModel& grid_;
  GridTableModel model_;
  int fixedWidth_;
  int columnWidth_;
};

}  // namespace kesta::ui
