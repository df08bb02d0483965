// TabSheet2: the TEV-50 key list, its seven guard keys and the master key.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "layouts/grid_geometry.h"
#include "ui/grid_view.h"
#include "ui/page_parts.h"
#include "ui/pages.h"

namespace kesta::ui {

// Builds two columns: the key list on the left, taking the extra height, and on the right the
// guard-key table with the master key above a stretch.
QWidget* BuildTabSheet2(FormBinding& binding, FormModel& form) {
  PageBuilder b(binding, form, "TabSheet2");

  auto* list = new QVBoxLayout;
  list->addWidget(b.Label("Label8", "Индивидуальные ключи", true));
  GridView* keys = b.Grid("SGrid2", &FormModel::SGrid2, 38);
  // The key list is fixed to the width of all its columns, so only its height changes with the
  // page.
  keys->setFixedWidth(keys->WidthForColumns(kSGrid2.columns));
  list->addWidget(keys, 1);

  auto* side = new QVBoxLayout;
  side->addWidget(b.Label("Label6", "Ключи охраны", true));
  GridView* guards = b.Grid("SGrid3", &FormModel::SGrid3, 47);
  guards->FitWhole(2, kSGrid3.rows);
  side->addWidget(guards);
  side->addSpacing(12);
  AddLabelled(side, b.Label("Label7", "Мастер-ключ", true), b.ReadOnlyText("Edit2", &FormModel::Edit2));
  side->addStretch();

  auto* page = new QHBoxLayout(b.Page());
  page->addLayout(list);
  page->addSpacing(12);
  page->addLayout(side);
  // The final stretch takes any leftover width, so both columns keep their own widths at the left.
  page->addStretch();
  return b.Page();
}

}  // namespace kesta::ui
