/*
 * Keeps the pages' named controls, each tied by a member pointer to its field of a FormModel, and
 * redraws them from one model. Each Add call puts a widget in the list for its kind and, except
 * AddVisibility, under its name in one map. Render walks every list and copies each field into its
 * widget; Control and NameOf look that map up both ways.
 */
#include "ui/form_binding.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include "ui/grid_view.h"
#include "ui/masked_edit.h"
#include "ui/qt_text.h"

namespace kesta::ui {

void FormBinding::AddGrid(const std::string& name, GridView* view) {
  grids_.push_back(view);
  AddControl(name, view);
}

void FormBinding::AddMasked(const std::string& name, MaskedEdit* edit, MaskedEditModel FormModel::*field) {
  masked_.push_back({edit, field});
  AddControl(name, edit);
}

void FormBinding::AddText(const std::string& name, QLineEdit* edit, TextModel FormModel::*field) {
  texts_.push_back({edit, field});
  AddControl(name, edit);
}

void FormBinding::AddSwitch(const std::string& name, QCheckBox* box, SwitchModel FormModel::*field) {
  switches_.push_back({box, field});
  AddControl(name, box);
}

void FormBinding::AddSpin(const std::string& name, QSpinBox* box, SpinModel FormModel::*field) {
  spins_.push_back({box, field});
  AddControl(name, box);
}

void FormBinding::AddVisibility(QWidget* widget, bool FormModel::*flag) {
  visibility_.push_back({widget, flag});
}

// A name given twice keeps only the later widget in the map.
void FormBinding::AddControl(const std::string& name, QWidget* widget) {
  widget->setObjectName(Q(name));
  controls_[name] = widget;
}

void FormBinding::Render(const FormModel& form) {
  for (GridView* grid : grids_) grid->Refresh();
  for (const auto& [edit, field] : masked_) edit->Show(form.*field);
  for (const auto& [edit, field] : texts_) {
    const QString text = Q((form.*field).text);
    // Setting only a changed text spares an unchanged edit the textChanged signal.
    if (edit->text() != text) edit->setText(text);
  }
  for (const auto& [box, field] : switches_) {
    const SwitchModel& model = form.*field;
    const QSignalBlocker quiet(box);
    box->setChecked(model.checked);
    box->setText(Q(model.caption));
    box->setEnabled(model.enabled);
    box->setVisible(model.visible);
  }
  for (const auto& [box, field] : spins_) {
    const SpinModel& model = form.*field;
    const QSignalBlocker quiet(box);
    // The range goes first so the value is clamped to the new bounds: moving from 0..10 to 0..100
    // with value 50 keeps 50, not 10.
    box->setRange(model.minimum, model.maximum);
    box->setValue(model.value);
  }
  for (const auto& [widget, flag] : visibility_) widget->setVisible(form.*flag);
}

QWidget* FormBinding::Control(std::string_view name) const {
  const auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

std::string FormBinding::NameOf(const QWidget* widget) const {
  // A linear scan in name order; a widget bound under two names yields the first.
  for (const auto& [name, control] : controls_)
    if (control == widget) return name;
  return {};
}

}  // namespace kesta::ui
