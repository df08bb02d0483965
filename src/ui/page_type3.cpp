// TabSheet3: the FIM-84 key table of sixteen apartments, the system area (concierge apartment and
// master key) and the configuration with the lock-open time.

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/grid_view.h"
#include "ui/masked_edit.h"
#include "ui/page_parts.h"
#include "ui/pages.h"

namespace kesta::ui {

// Places the key table across the top, where it takes all spare height, with the system area and
// the configuration group side by side beneath it.
QWidget* BuildTabSheet3(FormBinding& binding, FormModel& form) {
  PageBuilder b(binding, form, "TabSheet3");
  // Unlike the tables on the other pages, this one gets no fixed width, so it widens with the
  // page.
  GridView* grid = b.Grid("SGrid5", &FormModel::SGrid5, 46);

  QGroupBox* system = b.Group("GroupBox4", "Системная область");
  auto* systemFields = new QVBoxLayout(system);
  AddLabelled(systemFields, b.Label("Label11", "Номер квартиры консьержа"),
              b.Masked("MaskEdit7", &FormModel::MaskEdit7));
  AddLabelled(systemFields, b.Label("Label14", "Мастер ключ"), b.ReadOnlyText("Edit3", &FormModel::Edit3));
  systemFields->addStretch();

  QGroupBox* config = b.Group("GroupBox2", "Конфигурация");
  auto* switches = new QVBoxLayout(config);
  switches->setSpacing(2);
  switches->addWidget(b.Switch("CheckBox6", &FormModel::CheckBox6,
                               " программирование ключей с трубки (выбрано - разрешено/пусто - запрещено)"));
  switches->addWidget(
      b.Switch("CheckBox7", &FormModel::CheckBox7, "приоритет (выбрано - высший приоритет/пусто - низший)"));
  switches->addWidget(b.Switch("CheckBox8", &FormModel::CheckBox8, "тип замка (выбрано - ML/пусто - EL)"));
  // The last row of the configuration group is the lock-open time: a spin box with its label to
  // the right, held at the left by a stretch.
  auto* lockTime = new QHBoxLayout;
  lockTime->addWidget(b.Spin("CSpinEdit1", &FormModel::CSpinEdit1));
  lockTime->addWidget(b.Label("Label2", "Установка времени открывания замка, сек"));
  lockTime->addStretch();
  switches->addLayout(lockTime);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(system);
  // The configuration group takes the spare width of the bottom row, while the system area keeps
  // its natural width.
  bottom->addWidget(config, 1);
  auto* page = new QVBoxLayout(b.Page());
  page->addWidget(grid, 1);
  page->addLayout(bottom);
  return b.Page();
}

}  // namespace kesta::ui
