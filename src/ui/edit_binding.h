#pragma once
// The pages' controls bound to the editing rules: every key press and release of a table goes to
// the table's rules and the table itself does nothing with it (the rules type into the cell and
// move the cursor); a click on a cell selects it through the rules; focus in and out of a table,
// a masked edit or a master-key field runs its enter and exit rules; a masked edit fills its digit
// positions; switches and spin boxes change their values. Every step runs through `apply`, which
// gives it the core's context and draws the window afterwards.

#include <QObject>
#include <functional>
#include <map>
#include <string>

#include "edit/field_editor.h"
#include "edit/grid_editor.h"

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace kesta::ui {

class FormBinding;
class GridView;
class MaskedEdit;

class EditBinding final : public QObject {
 public:
  using Step = std::function<void(const EditContext&)>;
  using Apply = std::function<void(const Step&)>;

  EditBinding(const FormBinding& binding, Apply apply, QObject* parent = nullptr);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Kind { Grid, SpecialGrid, Masked, MasterKey };
  struct Target {
    Kind kind;
    std::string name;
    QWidget* widget;
    const GridRules* grid = nullptr;
    const SpecialKeyGrid* special = nullptr;
    const FieldRules* field = nullptr;
  };

  void BindGrid(const std::string& name, GridView* view);
  void BindMasked(const std::string& name, MaskedEdit* edit);
  void BindMasterKey(const std::string& name, QLineEdit* edit);
  void BindSwitch(QCheckBox* box, const SwitchSpec& switchRow);
  void BindSpin(const std::string& name, QSpinBox* box);

  bool GridEvent(const Target& target, QEvent* event);
  bool CellClick(const Target& target, QEvent* event);
  bool MaskedEvent(const Target& target, QEvent* event);
  void MasterKeyEvent(const Target& target, QEvent* event);

  Apply apply_;
  std::map<const QObject*, Target> targets_;
  std::map<const QObject*, const Target*> viewports_;  // a table's cell area, for its clicks
};

}  // namespace kesta::ui
