/*
 * Fills each hook with the real interactive call.
 */
#include "ui/dialog_hooks.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

#include "ui/file_dialogs.h"
#include "ui/message_box.h"

namespace kesta::ui {

DialogHooks InteractiveDialogHooks() {
  DialogHooks hooks;
  hooks.message = ExecMessageBox;
  hooks.fileDialog = ExecFileDialog;
  // exec() runs its own event loop until the dialog closes; its result code is dropped.
  hooks.modalDialog = [](QDialog& dialog) { dialog.exec(); };
  hooks.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return hooks;
}

}  // namespace kesta::ui
