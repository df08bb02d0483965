#pragma once
// The controls of the seven pages by their names, each tied to its field of the core's FormModel.
// Render() draws the whole model; Control() finds a control for focus and for tests.

#include <QString>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/page_model.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace kesta::ui {

class GridView;
class MaskedEdit;

class FormBinding {
 public:
  void AddGrid(const std::string& name, GridView* view);
  void AddMasked(const std::string& name, MaskedEdit* edit, MaskedEditModel FormModel::*field);
  void AddText(const std::string& name, QLineEdit* edit, TextModel FormModel::*field);
  void AddSwitch(const std::string& name, QCheckBox* box, SwitchModel FormModel::*field);
  void AddSpin(const std::string& name, QSpinBox* box, SpinModel FormModel::*field);
  // A container shown or hidden by a flag of the model.
  void AddVisibility(QWidget* widget, bool FormModel::*flag);
  // Any other named control (labels, groups, pages, tool-bar fields).
  void AddControl(const std::string& name, QWidget* widget);

  void Render(const FormModel& form);

  QWidget* Control(std::string_view name) const;
  // The name of a bound control; empty for any other widget.
  std::string NameOf(const QWidget* widget) const;
  const std::vector<GridView*>& Grids() const { return grids_; }
  // Every named control.
  const std::map<std::string, QWidget*, std::less<>>& Controls() const { return controls_; }

 private:
  template <typename Widget, typename Field>
  struct Bound {
    Widget* widget;
    Field FormModel::*field;
  };

  std::vector<GridView*> grids_;
  std::vector<Bound<MaskedEdit, MaskedEditModel>> masked_;
  std::vector<Bound<QLineEdit, TextModel>> texts_;
  std::vector<Bound<QCheckBox, SwitchModel>> switches_;
  std::vector<Bound<QSpinBox, SpinModel>> spins_;
  std::vector<Bound<QWidget, bool>> visibility_;
  std::map<std::string, QWidget*, std::less<>> controls_;
};

}  // namespace kesta::ui
