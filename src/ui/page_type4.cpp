// TabSheet4: the FIM-86 apartment table, the concierge apartment, the password and the common
// code. The configuration group with the DS1991 switch exists but is never shown.

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "layouts/grid_geometry.h"
#include "ui/grid_view.h"
#include "ui/masked_edit.h"
#include "ui/page_parts.h"
#include "ui/pages.h"

namespace kesta::ui {

QWidget* BuildTabSheet4(FormBinding& binding, FormModel& form) {
  PageBuilder b(binding, form, "TabSheet4");
  GridView* grid = b.Grid("SGrid4", &FormModel::SGrid4, 46);
  grid->setFixedWidth(grid->WidthForColumns(kSGrid4.columns));

  auto* fields = new QVBoxLayout;
  AddLabelled(fields, b.Label("", "Консьерж", true), b.Masked("MaskEdit6", &FormModel::MaskEdit6));
  AddLabelled(fields, b.Label("", "Пароль", true), b.Masked("MaskEdit5", &FormModel::MaskEdit5));
  AddLabelled(fields, b.Label("", "Общий код", true), b.Masked("MaskEdit4", &FormModel::MaskEdit4));
  QGroupBox* config = b.Group("GroupBox1", "Конфигурация");
  auto* switches = new QVBoxLayout(config);
  switches->addWidget(b.Switch("CB12", &FormModel::CB12,
                               "Разрешение/запрещение спецключа DS1991 (выбрано - разрешено, пусто - запрещено)"));
  config->setVisible(false);
  fields->addWidget(config);
  fields->addStretch();

  auto* page = new QHBoxLayout(b.Page());
  page->addWidget(grid);
  page->addLayout(fields);
  page->addStretch();
  return b.Page();
}

}  // namespace kesta::ui
