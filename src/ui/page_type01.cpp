// TabSheet1: the apartment table of types 0 and 1, the three passwords and the configuration
// switches (hidden for type 1).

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

// Builds the page for types 0 and 1, registering each control with the binding, and returns the
// page for the caller to place.
QWidget* BuildTabSheet1(FormBinding& binding, FormModel& form) {
  PageBuilder b(binding, form, "TabSheet1");
  GridView* grid = b.Grid("SGrid1", &FormModel::SGrid1, 46);
  // The table is fixed to the width of all its columns; the fixed column is 46 wide and the others
  // take the default of 80.
  grid->setFixedWidth(grid->WidthForColumns(kSGrid1.columns));

  auto* fields = new QVBoxLayout;
  AddLabelled(fields, b.Label("Label1", "Пароль сервисный", true),
              b.Masked("MaskEdit1", &FormModel::MaskEdit1, "Изменение пароля входа в режим сервисных установок"));
  AddLabelled(fields, b.Label("Label25", "Пароль системный", true), b.Masked("MaskEdit2", &FormModel::MaskEdit2));
  AddLabelled(fields, b.Label("Label3", "Общий код", true), b.Masked("MaskEdit3", &FormModel::MaskEdit3));
  // The stretch keeps the fields at the top, and GroupPlacer inserts the group just before it.
  fields->addStretch();

  QGroupBox* group = b.Group("GroupBox3", "Конфигурация");
  // The group's visibility follows FormModel::GroupBox3Visible through the binding rather than
  // being set here.
  binding.AddVisibility(group, &FormModel::GroupBox3Visible);
  auto* switches = new QVBoxLayout(group);
  switches->setSpacing(2);
  switches->addWidget(
      b.Switch("CB2", &FormModel::CB2, "Изменение времени открытого состояния замка (выбрано - 1сек/ пусто -  5сек)"));
  switches->addWidget(b.Switch("CB3", &FormModel::CB3,
                               "Разрешение или запрет звуковой сигнализации в УКП квартир при использовании DS1990A "
                               "(выбрано - запрещено, пусто - разрешено)"));
  switches->addWidget(
      b.Switch("CB4", &FormModel::CB4, "Использование спецключа DS1991 (выбрано - разрешено/ пусто - запрещено)"));
  switches->addWidget(b.Switch("CB5", &FormModel::CB5,
                               "Разрешение/запрет индивидуальных кодов доступа (для всех квартир) выбрано - "
                               "разрешено/ пусто - запрещено"));
  switches->addWidget(
      b.Switch("CB6", &FormModel::CB6, "Кол-во цифр в индивидуальном коде доступа (выбрано - 3 /пусто - 4)"));
  switches->addWidget(b.Switch("CB7", &FormModel::CB7,
                               "Разрешение/запрет общего кода доступа (выбрано - разрешено/ пусто - запрещено)"));
  switches->addWidget(b.Switch("CB8", &FormModel::CB8, "Кол-во цифр в общем коде доступа (выбрано - 3/пусто - 4)"));

  // This call comes last, once every switch is in the group, so the placer measures the finished
  // group.
  LayOutTableFieldsAndGroup(b.Page(), grid, fields, group);
  return b.Page();
}

}  // namespace kesta::ui
