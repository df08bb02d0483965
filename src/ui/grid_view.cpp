/*
 * Shows a GridModel in a QTableView through a GridTableModel, with the grid's fixed row and column
 * as the header views and cell (0, 0) painted on the corner button. The view and the grid share a
 * cursor. A cell the user makes current is written to the grid's cursor, and Refresh pushes the
 * grid's cursor back into the view after reloading the model. Sizes come from the fixed column
 * width, the common column width and kGridRowHeight. WidthForColumns, HeightForRows and FitWhole
 * turn these into widget sizes.
 */
#include "ui/grid_view.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

namespace kesta::ui {
namespace {

// Paints the fixed cell (0, 0) on the table's corner button, which Qt leaves blank.
class CornerPainter final : public QObject {
 public:
  // Parented to the corner button, so the filter is destroyed together with the button it watches.
  CornerPainter(QAbstractButton* corner, const GridTableModel& model) : QObject(corner), model_(model) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Every event other than a paint goes on to the button unchanged.
    if (event->type() != QEvent::Paint) return false;
    auto* corner = static_cast<QAbstractButton*>(watched);
    QStyleOptionHeader option;
    option.initFrom(corner);
    // The corner button is disabled (it selects nothing); its text is a header like the others
    // and must not look greyed out.
    option.state |= QStyle::State_Enabled;
    // The disabled button's palette would otherwise select the inactive or disabled colour group.
    option.palette.setCurrentColorGroup(QPalette::Active);
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.text = model_.CornerText();
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QPainter painter(corner);
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
    // Returning true keeps the button from painting itself over this drawing.
    return true;
  }

 private:
  const GridTableModel& model_;
};

// Every section gets the same fixed size, down to 1 pixel if asked, and clicking a header neither
// sorts nor selects.
void SetUpHeader(QHeaderView* header, int size) {
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setMinimumSectionSize(1);
  header->setDefaultSectionSize(size);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setHighlightSections(false);
  header->setSectionsClickable(false);
}

}  // namespace

GridView::GridView(GridModel& grid, int fixedWidth, int columnWidth, QWidget* parent)
    : QTableView(parent), grid_(grid), model_(grid, this), fixedWidth_(fixedWidth), columnWidth_(columnWidth) {
  setModel(&model_);
  SetUpHeader(horizontalHeader(), columnWidth);
  SetUpHeader(verticalHeader(), kGridRowHeight);
  horizontalHeader()->setFixedHeight(kGridRowHeight + 2);
  verticalHeader()->setFixedWidth(fixedWidth);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(false);
  // Disabling keeps a click on the corner from selecting the whole table; CornerPainter still
  // draws its text.
  setCornerButtonEnabled(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The first QAbstractButton child is taken as the corner button; when none is found, the corner
  // stays blank.
  if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(new CornerPainter(corner, model_));
  // Model positions are shifted into grid positions, so model cell (0,0) becomes cursor column 1,
  // row 1.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (!current.isValid()) return;
    grid_.cursorColumn = current.column() + 1;
    grid_.cursorRow = current.row() + 1;
  });
}

void GridView::Refresh() {
  model_.Refresh();
  ApplyCursor();
  if (auto* corner = findChild<QAbstractButton*>()) corner->update();
}

void GridView::ApplyCursor() {
  // The reverse shift: a cursor on the fixed row or column (0) gives row or column -1, an invalid
  // index, and the view's current cell stays as it is.
  const QModelIndex cell = model_.index(grid_.cursorRow - 1, grid_.cursorColumn - 1);
  // Setting the same index again is skipped, so the currentChanged handler does not write an
  // unchanged cursor back.
  if (cell.isValid() && cell != currentIndex()) setCurrentIndex(cell);
}

void GridView::ScrollHome() {
  horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
  verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

int GridView::WidthForColumns(int gridColumns) const {
  // The fixed column plus gridColumns-1 ordinary ones, the frame on both sides and the always-on
  // vertical scroll bar; with widths 40 and 60 and 4 columns, 40 + 180 plus frames and bar.
  return fixedWidth_ + (gridColumns - 1) * columnWidth_ + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

int GridView::HeightForRows(int rows) const {
  // The header's actual height is used, so it includes the +2 it was given in the constructor.
  return horizontalHeader()->height() + rows * kGridRowHeight + 2 * frameWidth();
}

void GridView::FitWhole(int gridColumns, int rows) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The same width as WidthForColumns minus the scroll bar, which is switched off just above; the
  // size is fixed, so layouts cannot stretch the table.
  setFixedSize(fixedWidth_ + (gridColumns - 1) * columnWidth_ + 2 * frameWidth(), HeightForRows(rows));
}

}  // namespace kesta::ui
