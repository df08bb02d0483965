/*
 * Filters every event of the application while the main window lives. An event is swallowed and
 * counted only when it is input, `closed` answers true, and Guards claims its receiver. Guards
 * claims the main window's widgets, its menus and its actions, but not the cancel button or
 * anything inside it.
 */
#include "ui/transfer_gate.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace kesta::ui {

namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
      return true;
    default:
      return false;
  }
}

// True when `ancestor` is `object` itself or one of its parents. A null `object` gives false.
bool Descends(const QObject* object, const QObject* ancestor) {
  for (; object; object = object->parent())
    if (object == ancestor) return true;
  return false;
}

}  // namespace

TransferGate::TransferGate(QWidget& window, QWidget& allowed, std::function<bool()> closed)
    : window_(window), allowed_(allowed), closed_(std::move(closed)) {
  qApp->installEventFilter(this);
}

TransferGate::~TransferGate() {
  qApp->removeEventFilter(this);
}

// The main window's own widgets and menus, and its actions; not the dialogs it owns, which are
// windows of their own.
bool TransferGate::Guards(QObject* receiver) const {
  // An action has no window of its own, so it counts when its parent chain reaches the main
  // window.
  if (auto* action = qobject_cast<QAction*>(receiver)) return Descends(action, &window_);
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (!widget || Descends(widget, &allowed_)) return false;
  QWidget* top = widget->window();
  if (top == &window_) return true;
  return qobject_cast<QMenu*>(top) && Descends(top, &window_);
}

bool TransferGate::eventFilter(QObject* receiver, QEvent* event) {
  // Returning true eats the event before any widget or shortcut sees it. The cheap type test comes
  // first, so `closed_` and the parent walks run only for input.
  if (!IsInput(event->type()) || !closed_() || !Guards(receiver)) return false;
  ++refused_;
  return true;
}

}  // namespace kesta::ui
