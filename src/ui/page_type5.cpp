// TabSheet5 and TabSheet6: the S20 pages, the DS1996 form with 200 apartments of six keys and
// 100 rows of further keys, the DS1995 form with 100 apartments of four keys and seven further
// rows. Both carry the three passwords and five configuration switches.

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
namespace {

// Hint texts for the service and system password edits of both S20 pages; BuildS20Page passes them
// as the third argument of PageBuilder::Masked.
constexpr const char* kServiceHint = "Изменение пароля входа в режим сервисных установок";
constexpr const char* kSystemHint = "изменение проля системных установок";

// Everything that tells the two S20 pages apart: control names paired with the FormModel members
// they bind to. Entries are paired by index, so edits[i] goes with editFields[i] and switches[i]
// with switchFields[i], and the array order is the order on screen.
struct S20Controls {
  const char* page;
  const char* grid;
  GridModel FormModel::*gridField;
  int gridColumns;
  const char* edits[3];
  MaskedEditModel FormModel::*editFields[3];
  const char* group;
  const char* switches[5];
  SwitchModel FormModel::*switchFields[5];
};

// Builds three parts through one PageBuilder: the grid, a column of three labelled password edits
// and a group of five switches. It then hands them to LayOutTableFieldsAndGroup, which places them
// on the builder's page, and returns that page.
QWidget* BuildS20Page(FormBinding& binding, FormModel& form, const S20Controls& c) {
  PageBuilder b(binding, form, c.page);
  GridView* grid = b.Grid(c.grid, c.gridField, 46);
  // The width is fixed to what the form's column count needs, so the grid does not widen with the
  // page.
  grid->setFixedWidth(grid->WidthForColumns(c.gridColumns));

  auto* fields = new QVBoxLayout;
  AddLabelled(fields, b.Label("", "Пароль сервисный", true), b.Masked(c.edits[0], c.editFields[0], kServiceHint));
  AddLabelled(fields, b.Label("", "Пароль системный", true), b.Masked(c.edits[1], c.editFields[1], kSystemHint));
  AddLabelled(fields, b.Label("", "Общий код", true), b.Masked(c.edits[2], c.editFields[2]));
  // The stretch keeps the three edits packed at the top of their column whatever height the page
  // gets.
  fields->addStretch();

  QGroupBox* group = b.Group(c.group, "Конфигурация");
  auto* switches = new QVBoxLayout(group);
  switches->setSpacing(2);
  // The bound of 5 matches the switch arrays in S20Controls.
  for (int i = 0; i < 5; ++i) switches->addWidget(b.Switch(c.switches[i], c.switchFields[i]));

  LayOutTableFieldsAndGroup(b.Page(), grid, fields, group);
  return b.Page();
}

}  // namespace

// The DS1996 page: the grid is SGrid6 and its width comes from kSGrid6's column count, with
// MaskEdit8 to MaskEdit10 and five of the CheckBox switches.
QWidget* BuildTabSheet5(FormBinding& binding, FormModel& form) {
  return BuildS20Page(binding, form,
                      {"TabSheet5",
                       "SGrid6",
                       &FormModel::SGrid6,
                       kSGrid6.columns,
                       {"MaskEdit8", "MaskEdit9", "MaskEdit10"},
                       {&FormModel::MaskEdit8, &FormModel::MaskEdit9, &FormModel::MaskEdit10},
                       "GroupBox5",
                       {"CheckBox9", "CheckBox11", "CheckBox13", "CheckBox15", "CheckBox16"},
                       {&FormModel::CheckBox9, &FormModel::CheckBox11, &FormModel::CheckBox13, &FormModel::CheckBox15,
                        &FormModel::CheckBox16}});
}

// The DS1995 page, built the same way on StringGrid2 with kStringGrid2's column count, MaskEdit11
// to MaskEdit13 and CheckBox1 to CheckBox5.
QWidget* BuildTabSheet6(FormBinding& binding, FormModel& form) {
  return BuildS20Page(binding, form,
                      {"TabSheet6",
                       "StringGrid2",
                       &FormModel::StringGrid2,
                       kStringGrid2.columns,
                       {"MaskEdit11", "MaskEdit12", "MaskEdit13"},
                       {&FormModel::MaskEdit11, &FormModel::MaskEdit12, &FormModel::MaskEdit13},
                       "GroupBox6",
                       {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5"},
                       {&FormModel::CheckBox1, &FormModel::CheckBox2, &FormModel::CheckBox3, &FormModel::CheckBox4,
                        &FormModel::CheckBox5}});
}

}  // namespace kesta::ui
