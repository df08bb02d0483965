#pragma once
// Dialog hooks for the window's tests: message boxes are answered from a script and recorded as
// built (text, caption, button texts, icon), file dialogs are recorded and given a scripted file,
// the About box and other modal dialogs go to a callback, and addresses handed to the desktop are
// collected. Nothing ever waits for a user.

#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "app/main_window_core.h"
#include "ui/dialog_hooks.h"

// Readable failures: Qt strings printed as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace kesta::ui::testing {

struct ShownBox {
  QString text;
  QString caption;
  QStringList buttons;  // their texts, sorted
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::WindowModality modality = Qt::NonModal;
};

struct ShownFileDialog {
  QString title;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
  QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
  QStringList nameFilters;
  QString selectedFilter;
  QString defaultSuffix;
  QString initialName;  // what the file-name field starts with
  bool confirmsOverwrite = true;
};

class ScriptedDialogs {
 public:
  DialogHooks Hooks();

  // Answers for the next message boxes; an unscripted box gets OK when it has only OK, else Cancel.
  std::deque<Answer> answers;
  // Runs while a box is shown, before it is answered (to look at the window meanwhile).
  std::function<void(const ShownBox&)> duringBox;
  std::vector<ShownBox> boxes;

  // Files for the next file dialogs; none left means the dialog is cancelled.
  std::deque<FileChoice> files;
  std::vector<ShownFileDialog> fileDialogs;

  std::function<void(QDialog&)> onModalDialog;
  std::vector<QUrl> openedUrls;

  QStringList BoxTexts() const;
};

}  // namespace kesta::ui::testing
