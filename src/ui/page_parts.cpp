#include "ui/page_parts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "ui/grid_view.h"
#include "ui/masked_edit.h"
#include "ui/qt_text.h"

namespace kesta::ui {

void SetHint(QWidget* widget, const char* hint) {
  if (!hint) return;
  widget->setToolTip(Q(hint));
  widget->setStatusTip(Q(hint));
}

void AddLabelled(QBoxLayout* column, QLabel* label, QWidget* field) {
  column->addWidget(label);
  column->addWidget(field, 0, Qt::AlignLeft);
  column->addSpacing(6);
}

PageBuilder::PageBuilder(FormBinding& binding, FormModel& form, const std::string& pageName)
    : binding_(binding), form_(form), page_(new QWidget) {
  binding_.AddControl(pageName, page_);
}

GridView* PageBuilder::Grid(const std::string& name, GridModel FormModel::*grid, int fixedWidth, int columnWidth) {
  auto* view = new GridView(form_.*grid, fixedWidth, columnWidth, page_);
  binding_.AddGrid(name, view);
  return view;
}

MaskedEdit* PageBuilder::Masked(const std::string& name, MaskedEditModel FormModel::*field, const char* hint) {
  auto* edit = new MaskedEdit((form_.*field).positions, page_);
  SetHint(edit, hint);
  binding_.AddMasked(name, edit, field);
  return edit;
}

QLineEdit* PageBuilder::ReadOnlyText(const std::string& name, TextModel FormModel::*field) {
  auto* edit = new QLineEdit(Q((form_.*field).text), page_);
  edit->setReadOnly(true);
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("FF FF FF")) + 20);
  binding_.AddText(name, edit, field);
  return edit;
}

QCheckBox* PageBuilder::Switch(const std::string& name, SwitchModel FormModel::*field, const char* hint) {
  const SwitchModel& model = form_.*field;
  auto* box = new QCheckBox(Q(model.caption), page_);
  box->setChecked(model.checked);
  box->setEnabled(model.enabled);
  SetHint(box, hint);
  binding_.AddSwitch(name, box, field);
  return box;
}

QSpinBox* PageBuilder::Spin(const std::string& name, SpinModel FormModel::*field) {
  const SpinModel& model = form_.*field;
  auto* box = new QSpinBox(page_);
  box->setRange(model.minimum, model.maximum);
  box->setValue(model.value);
  box->setFixedWidth(56);
  binding_.AddSpin(name, box, field);
  return box;
}

QLabel* PageBuilder::Label(const std::string& name, const char* text, bool bold) {
  auto* label = new QLabel(Q(text), page_);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  if (!name.empty()) binding_.AddControl(name, label);
  return label;
}

QGroupBox* PageBuilder::Group(const std::string& name, const char* title) {
  auto* group = new QGroupBox(Q(title), page_);
  binding_.AddControl(name, group);
  return group;
}

}  // namespace kesta::ui
