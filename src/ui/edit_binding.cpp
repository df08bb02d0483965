/*
 * Routes the events of a form's controls to the editing rules. The constructor walks the binding's
 * controls once. It keeps a Target for each grid, masked edit and master-key field it can match to
 * rules, and installs this object as their event filter; switches and spin boxes are bound by
 * signal instead. eventFilter finds the Target by the watched object, or by a grid's viewport, and
 * gives the event to the handler of its kind. That handler wraps the rule call in a Step and
 * passes it to `apply_`. The Steps refer to Targets held inside `targets_`, so they hold only
 * while this object lives.
 */
#include "ui/edit_binding.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>

#include "edit/keys.h"
#include "ui/form_binding.h"
#include "ui/grid_view.h"
#include "ui/masked_edit.h"
#include "ui/virtual_keys.h"

namespace kesta::ui {
namespace {

// Tab and Backtab move the focus to the next control, as they do everywhere in the window.
bool MovesFocus(const QKeyEvent& key) {
  // Ctrl+Tab or Alt+Tab is no focus move here; such a key falls through to the other checks.
  return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
         !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Focus that comes and goes with the whole window (another window activated, a menu popped up)
// is no entering or leaving of a control.
bool WindowFocusOnly(const QEvent* event) {
  // The cast holds because the callers use this only for FocusIn and FocusOut events.
  const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// A key pressed with Ctrl or Alt is a command of the window (or nothing), never a character of
// an entry: its letter must not type.
bool IsChord(const QKeyEvent& key) {
  // Ctrl, Alt or Shift pressed alone is no chord: it is passed on to VirtualKeyOf like any other
  // key.
  const bool modifierItself = key.key() == Qt::Key_Control || key.key() == Qt::Key_Alt || key.key() == Qt::Key_Shift;
  return !modifierItself && (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// 0 is the code the filters treat as "no entry key": such events are swallowed without a step.
int EntryKeyOf(const QKeyEvent& key) { return IsChord(key) ? 0 : VirtualKeyOf(key); }

}  // namespace

EditBinding::EditBinding(const FormBinding& binding, Apply apply, QObject* parent)
    : QObject(parent), apply_(std::move(apply)) {
  // The casts are tried in this order and the first match wins. A control of none of these types,
  // a check box without a SwitchSpec, or a line edit with another name stays unbound.
  for (const auto& [name, widget] : binding.Controls()) {
    if (auto* view = dynamic_cast<GridView*>(widget)) {
      BindGrid(name, view);
    } else if (auto* masked = dynamic_cast<MaskedEdit*>(widget)) {
      BindMasked(name, masked);
    } else if (auto* box = dynamic_cast<QCheckBox*>(widget)) {
      if (const SwitchSpec* switchRow = SwitchSpecOf(name)) BindSwitch(box, *switchRow);
    } else if (auto* spin = dynamic_cast<QSpinBox*>(widget)) {
      BindSpin(name, spin);
    } else if (auto* edit = dynamic_cast<QLineEdit*>(widget); edit && (name == "Edit2" || name == "Edit3")) {
      BindMasterKey(name, edit);
    }
  }
}

// A grid with GridRules is a plain grid. One without is looked up by name among the two special
// key grids, and a grid found in neither is left unbound.
void EditBinding::BindGrid(const std::string& name, GridView* view) {
  Target target{Kind::Grid, name, view};
  target.grid = GridRulesOf(name);
  if (!target.grid) {
    for (const SpecialKeyGrid* special : {&kSGrid3, &kSGrid10})
      if (special->name == name) target.special = special;
    if (!target.special) return;
    target.kind = Kind::SpecialGrid;
  }
  // If the view was bound already, emplace keeps the old Target and `placed` points to it.
  // std::map nodes never move, so the pointer stored for the viewport stays valid while later
  // controls are added.
  const auto [placed, added] = targets_.emplace(view, target);
  viewports_[view->viewport()] = &placed->second;
  // The view gets the keys and focus and its viewport gets the mouse, so both are filtered.
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
}

void EditBinding::BindMasked(const std::string& name, MaskedEdit* edit) {
  Target target{Kind::Masked, name, edit};
  target.field = FieldRulesOf(name);
  // A masked edit without field rules gets no filter and behaves as a plain widget.
  if (!target.field) return;
  targets_.emplace(edit, target);
  edit->installEventFilter(this);
}

void EditBinding::BindMasterKey(const std::string& name, QLineEdit* edit) {
  targets_.emplace(edit, Target{Kind::MasterKey, name, edit});
  edit->installEventFilter(this);
}

void EditBinding::BindSwitch(QCheckBox* box, const SwitchSpec& switchRow) {
  // Each click flips the model's flag inside the step, before SwitchClick runs, instead of reading
  // the check box's own state.
  connect(box, &QCheckBox::clicked, this, [this, &switchRow] {
    apply_([&switchRow](const EditContext& context) {
      SwitchModel& model = context.form.*switchRow.box;
      model.checked = !model.checked;
      SwitchClick(context, switchRow);
    });
  });
}

void EditBinding::BindSpin(const std::string& name, QSpinBox* box) {
  // The window sets the boxes with their signals blocked: only the user's changes arrive here.
  connect(box, &QSpinBox::valueChanged, this, [this, name](int value) {
    // The new value is captured by copy and passed to SpinChange under the box's name.
    apply_([&name, value](const EditContext& context) { SpinChange(context, name, value); });
  });
}

bool EditBinding::eventFilter(QObject* watched, QEvent* event) {
  // Viewports are not in `targets_`, so they are looked up first and their events go to CellClick
  // only.
  if (const auto viewport = viewports_.find(watched); viewport != viewports_.end())
    return CellClick(*viewport->second, event);
  const auto found = targets_.find(watched);
  if (found == targets_.end()) return false;
  const Target& target = found->second;
  // The window's shortcuts (Ctrl+Z, Ctrl+F ...) win over the controls' own, such as the undo of
  // a line edit.
  if (event->type() == QEvent::ShortcutOverride) {
    // Ignoring the override lets the key be tried as a window shortcut; returning true keeps the
    // control from claiming it.
    event->ignore();
    return true;
  }
  switch (target.kind) {
    case Kind::Grid:
    case Kind::SpecialGrid:
      return GridEvent(target, event);
    case Kind::Masked:
      return MaskedEvent(target, event);
    case Kind::MasterKey:
      // The line edit still handles the event itself, so it types and moves its caret; the rules
      // only hear of it.
      MasterKeyEvent(target, event);
      return false;
  }
  return false;
}

bool EditBinding::GridEvent(const Target& target, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      // Returning false lets Qt move the focus as usual.
      if (MovesFocus(*key)) return false;
      const int code = EntryKeyOf(*key);
      const KeyPhase phase = event->type() == QEvent::KeyPress ? KeyPhase::Down : KeyPhase::Up;
      // A held key repeats its press alone.
      if (code == 0 || (phase == KeyPhase::Up && key->isAutoRepeat())) return true;
      // Every other key press and release goes to the rules and is swallowed, so the grid's own
      // navigation and editing never run. A held key delivers repeated presses and releases; the
      // auto-repeated releases are dropped, so the rules see several Downs and one Up.
      apply_([&target, code, phase](const EditContext& context) {
        if (target.grid)
          GridKey(context, *target.grid, code, phase);
        else
          SpecialKeyGridKey(context, *target.special, code, phase);
      });
      return true;
    }
    case QEvent::FocusIn:
      // Focus events are never swallowed: the view still takes the focus and draws it.
      if (WindowFocusOnly(event)) return false;
      apply_([&target](const EditContext& context) {
        if (target.grid)
          GridEnter(context, *target.grid);
        else
          SpecialKeyGridEnter(context, *target.special);
      });
      return false;
    case QEvent::FocusOut:
      if (WindowFocusOnly(event)) return false;
      apply_([&target](const EditContext& context) {
        if (target.grid)
          GridExit(context, *target.grid);
        else
          SpecialKeyGridExit(context, *target.special);
      });
      return false;
    default:
      return false;
  }
}

// Events of a grid's viewport; `target` is the grid that owns it.
bool EditBinding::CellClick(const Target& target, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      auto* view = static_cast<GridView*>(target.widget);
      const QModelIndex index = view->indexAt(mouse->position().toPoint());
      // A press of another button or outside any cell is swallowed too, so the view never selects
      // by mouse on its own.
      if (mouse->button() != Qt::LeftButton || !index.isValid()) return true;
      // Model indexes count from 0 and cells from 1: the top-left cell, row 0 and column 0,
      // becomes Cell{1, 1}.
      const Cell cell{index.column() + 1, index.row() + 1};
      apply_([&target, cell](const EditContext& context) {
        // Plain grids reach their model through their geometry and special grids directly.
        // GridSelectCell runs only for plain grids, and the cursor is set after it in both cases.
        GridModel& grid = target.grid ? context.form.*target.grid->geometry->grid : context.form.*target.special->grid;
        if (target.grid) GridSelectCell(context, *target.grid, cell);
        grid.cursorColumn = cell.column;
        grid.cursorRow = cell.row;
      });
      return true;
    }
    case QEvent::MouseButtonRelease:
      // Releases and drags with a button held are swallowed, so the view starts no selection of
      // its own; moves with no button pass through.
      return true;
    case QEvent::MouseMove:
      return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default:
      return false;
  }
}

bool EditBinding::MaskedEvent(const Target& target, QEvent* event) {
  auto* edit = static_cast<MaskedEdit*>(target.widget);
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      if (MovesFocus(*key)) return false;
      const int code = EntryKeyOf(*key);
      const bool press = event->type() == QEvent::KeyPress;
      if (code == 0 || (!press && key->isAutoRepeat())) return true;
      // Only a press of Left, Right, Home or End returns false from here and reaches the edit,
      // which moves its caret. Every other key, and every release, is swallowed after its step is
      // handed to `apply_`.
      apply_([&target, edit, code, press](const EditContext& context) {
        // Releases go to FieldKeyUp only; the field's text changes just on presses.
        if (!press) {
          FieldKeyUp(context, *target.field, code);
          return;
        }
        FieldKeyDown(context, *target.field, code);
        MaskedEditModel& field = context.form.*target.field->field;
        // Digits and Delete are written through the edit into the field's model after FieldKeyDown
        // has run.
        if (vk::IsDigit(code)) {
          edit->TypeDigit(field, vk::CharOf(code));
        } else if (code == vk::Delete) {
          edit->ClearAll(field);
        }
      });
      // The caret keys move the caret; the field takes no other key by itself.
      return !(press && (code == vk::Left || code == vk::Right || code == vk::Home || code == vk::End));
    }
    // Only leaving has a rule here; a masked edit has no enter rule.
    case QEvent::FocusOut:
      if (WindowFocusOnly(event)) return false;
      apply_([&target](const EditContext& context) { FieldExit(context, *target.field); });
      return false;
    case QEvent::InputMethod:
      // Input method text is dropped, so composed characters cannot reach the field past the key
      // rules.
      return true;
    case QEvent::MouseButtonRelease:  // no pasting of the selection with the middle button
      return static_cast<const QMouseEvent*>(event)->button() == Qt::MiddleButton;
    default:
      return false;
  }
}

void EditBinding::MasterKeyEvent(const Target& target, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // Only presses reach the rules, and the filter returns false for every event, so the line edit
    // keeps its own typing.
    const int code = EntryKeyOf(*static_cast<const QKeyEvent*>(event));
    if (code == 0) return;
    apply_([&target, code](const EditContext& context) { MasterKeyFieldKeyDown(context, target.name, code); });
  } else if (event->type() == QEvent::FocusIn && !WindowFocusOnly(event)) {
    // Focus that comes with the window is ignored; these fields have no exit rule.
    apply_([&target](const EditContext& context) { MasterKeyFieldEnter(context, target.name); });
  }
}

}  // namespace kesta::ui
