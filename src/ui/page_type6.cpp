// TabSheet7: the FIM-72M apartment table with twelve keys per apartment, the five system keys,
// the three passwords, the configuration switches and the three spin boxes.

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "layouts/grid_geometry.h"
#include "ui/grid_view.h"
#include "ui/masked_edit.h"
#include "ui/page_parts.h"
#include "ui/pages.h"

namespace kesta::ui {

// Lays out its page itself rather than through LayOutTableFieldsAndGroup. The apartment grid sits
// on top and takes the spare height. Below it is a row of the password column, the system-key
// table and the configuration group.
QWidget* BuildTabSheet7(FormBinding& binding, FormModel& form) {
  PageBuilder b(binding, form, "TabSheet7");
  // Unlike the S20 grids, this grid gets no fixed width; the page layout decides its size.
  GridView* grid = b.Grid("SGrid9", &FormModel::SGrid9, 46);

  auto* fields = new QVBoxLayout;
  AddLabelled(fields, b.Label("", "Пароль сервисный", true),
              b.Masked("MaskEdit14", &FormModel::MaskEdit14, "Изменение пароля входа в режим сервисных установок"));
  AddLabelled(fields, b.Label("", "Пароль системный", true), b.Masked("MaskEdit15", &FormModel::MaskEdit15));
  AddLabelled(fields, b.Label("", "Общий код", true), b.Masked("MaskEdit16", &FormModel::MaskEdit16));
  fields->addStretch();

  auto* systemKeys = new QVBoxLayout;
  systemKeys->addWidget(b.Label("", "Системные ключи", true));
  GridView* keys = b.Grid("SGrid10", &FormModel::SGrid10, 46);
  // The small system-key grid is sized from kSGrid10's row count rather than from the page.
  keys->FitWhole(2, kSGrid10.rows);
  systemKeys->addWidget(keys);
  systemKeys->addStretch();

  QGroupBox* config = b.Group("GroupBox7", "Конфигурация");
  auto* switches = new QVBoxLayout(config);
  switches->setSpacing(2);
  switches->addWidget(b.Switch("CB79", &FormModel::CB79));
  switches->addWidget(b.Switch("CB77", &FormModel::CB77));
  switches->addWidget(b.Switch("CB74", &FormModel::CB74));
  switches->addWidget(b.Switch("CB72", &FormModel::CB72));
  switches->addWidget(b.Switch("CB70", &FormModel::CB70));
  // QFormLayout::addRow puts its first widget in the label column, so each spin box comes first
  // with its caption to its right. The spin boxes sit inside the configuration group, under the
  // switches.
  auto* spins = new QFormLayout;
  // The top margin of 4 separates the spin boxes from the last switch.
  spins->setContentsMargins(0, 4, 0, 0);
  spins->addRow(b.Spin("CSpinEdit2", &FormModel::CSpinEdit2), b.Label("", "Установка времени открывания замка, сек"));
  spins->addRow(b.Spin("CSpinEdit3", &FormModel::CSpinEdit3), b.Label("", "Номер квартиры консьержа"));
  spins->addRow(b.Spin("CSpinEdit4", &FormModel::CSpinEdit4), b.Label("", "Уровень громкости"));
  switches->addLayout(spins);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  bottom->addLayout(fields);
  bottom->addLayout(systemKeys);
  // Stretch 1 gives the configuration group the row's spare width; the fields and the system keys
  // keep their natural widths.
  bottom->addWidget(config, 1);
  auto* page = new QVBoxLayout(b.Page());
  page->setContentsMargins(6, 6, 6, 6);
  // Stretch 1 lets the apartment grid take all the height the bottom row does not need.
  page->addWidget(grid, 1);
  page->addLayout(bottom);
  return b.Page();
}

}  // namespace kesta::ui
