#pragma once
// The window's modal moments in one place: message boxes, file dialogs, the About box and the
// desktop's handlers for links and files. The program runs them for real; tests put scripted
// answers in their place so that nothing ever waits for a user.

#include <functional>

#include "document/ui.h"

class QDialog;
class QFileDialog;
class QMessageBox;
class QUrl;

namespace kesta::ui {

struct DialogHooks {
  // Shows the built box and returns the user's answer.
  std::function<Answer(QMessageBox&)> message;
  // Shows the built dialog; true when the user accepted a file.
  std::function<bool(QFileDialog&)> fileDialog;
  // Shows a modal dialog such as the About box until it closes.
  std::function<void(QDialog&)> modalDialog;
  // Hands a web, mail or file address to the desktop, without waiting.
  std::function<void(const QUrl&)> openUrl;
};

// The real thing: exec() for every dialog, QDesktopServices for addresses.
DialogHooks InteractiveDialogHooks();

}  // namespace kesta::ui
