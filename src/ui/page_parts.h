#pragma once
// The pieces the seven pages are built from: tables, masked edits, switches, spin boxes and
// labels, each registered with the binding under its control name.

#include <QWidget>
#include <string>

#include "layouts/page_model.h"
#include "ui/form_binding.h"

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

namespace kesta::ui {

class GridView;
class MaskedEdit;

class PageBuilder {
 public:
  PageBuilder(FormBinding& binding, FormModel& form, const std::string& pageName);

  QWidget* Page() const { return page_; }

  // A table with its fixed column `fixedWidth` wide and the others `columnWidth`.
  GridView* Grid(const std::string& name, GridModel FormModel::*grid, int fixedWidth, int columnWidth = 80);
  MaskedEdit* Masked(const std::string& name, MaskedEditModel FormModel::*field, const char* hint = nullptr);
  QLineEdit* ReadOnlyText(const std::string& name, TextModel FormModel::*field);
  QCheckBox* Switch(const std::string& name, SwitchModel FormModel::*field, const char* hint = nullptr);
  QSpinBox* Spin(const std::string& name, SpinModel FormModel::*field);
  // A label; an empty name leaves it unnamed.
  QLabel* Label(const std::string& name, const char* text, bool bold = false);
  QGroupBox* Group(const std::string& name, const char* title);

 private:
  FormBinding& binding_;
  FormModel& form_;
  QWidget* page_;
};

// Sets a control's hint: its tool tip and the status bar's text while the mouse is over it.
void SetHint(QWidget* widget, const char* hint);

// A column of labelled fields: the label above its field, as the forms place them.
void AddLabelled(QBoxLayout* column, QLabel* label, QWidget* field);

// Lays `page` out as a table with a column of fields beside it and a group of switches. The group
// stands below the table while the page is narrow, and under the fields once the page is wide
// enough for it there, so that the table has the page's whole height. `fields` ends in a stretch.
void LayOutTableFieldsAndGroup(QWidget* page, QWidget* grid, QVBoxLayout* fields, QWidget* group);

}  // namespace kesta::ui
