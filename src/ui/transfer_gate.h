#pragma once
// The one place where the main window refuses its commands while a chip transfer runs: the
// transfer pumps the window's events (so that "Прервать" works), and every other way into a
// command (a menu, a tool button, a shortcut, the selector, typing in a page) is stopped here,
// before it reaches an action, instead of item by item. Closing the window and the dialogs a
// transfer asks stay open; so do the other windows (the virtual adapter's panel).

#include <QObject>
#include <functional>

class QWidget;

namespace kesta::ui {

class TransferGate final : public QObject {
 public:
  // `window` is the main window, `allowed` its cancel button; `closed` tells when a transfer runs.
  TransferGate(QWidget& window, QWidget& allowed, std::function<bool()> closed);
  ~TransferGate() override;

  bool eventFilter(QObject* receiver, QEvent* event) override;

  // How many inputs were refused so far.
  int Refused() const { return refused_; }

 private:
  bool Guards(QObject* receiver) const;

  QWidget& window_;
  QWidget& allowed_;
  std::function<bool()> closed_;
  int refused_ = 0;
};

}  // namespace kesta::ui
