/*
 * Builds the DialogHooks that the window's tests install in place of real dialogs. Each hook
 * records what it was shown into the object's public vectors and answers from the queued deques,
 * front first. The lambdas capture this, so the ScriptedDialogs must outlive every hook it hands
 * out.
 */
#include "scripted_dialogs.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "ui/message_box.h"

namespace kesta::ui::testing {

DialogHooks ScriptedDialogs::Hooks() {
  DialogHooks hooks;
  hooks.message = [this](QMessageBox& box) {
    ShownBox shown{box.text(), box.windowTitle(), {}, box.icon(), box.windowModality()};
    for (QAbstractButton* button : box.buttons()) shown.buttons << button->text();
    // Sorted so a test can compare the button texts whatever order the box lays them out in.
    shown.buttons.sort();
    boxes.push_back(shown);
    if (duringBox) duringBox(shown);
    // A one-button box defaults to Ok and any other to Cancel; a queued answer overrides this and
    // is used up.
    Answer answer = shown.buttons.size() == 1 ? Answer::Ok : Answer::Cancel;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    // When ButtonFor yields no button, nothing is clicked and AnswerOf reads whatever the box
    // holds.
    if (QAbstractButton* button = ButtonFor(box, answer)) button->click();
    return AnswerOf(box);
  };
  hooks.fileDialog = [this](QFileDialog& dialog) {
    // A widget dialog has child widgets, such as the file-name field found below, to read and
    // select from.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    ShownFileDialog shown;
    shown.title = dialog.windowTitle();
    shown.acceptMode = dialog.acceptMode();
    shown.fileMode = dialog.fileMode();
    shown.nameFilters = dialog.nameFilters();
    shown.selectedFilter = dialog.selectedNameFilter();
    shown.defaultSuffix = dialog.defaultSuffix();
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) shown.initialName = name->text();
    shown.confirmsOverwrite = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
    fileDialogs.push_back(shown);
    // An empty queue cancels: false, with nothing selected.
    if (files.empty()) return false;
    const FileChoice choice = files.front();
    files.pop_front();
    // filterIndex counts from 1, so 1 picks the first filter; an index outside the list gives
    // value() an empty string.
    dialog.selectNameFilter(dialog.nameFilters().value(choice.filterIndex - 1));
    dialog.selectFile(QString::fromStdString(choice.path.string()));
    return true;
  };
  hooks.modalDialog = [this](QDialog& dialog) {
    if (onModalDialog) onModalDialog(dialog);
  };
  hooks.openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
  return hooks;
}

QStringList ScriptedDialogs::BoxTexts() const {
  QStringList texts;
  for (const ShownBox& box : boxes) texts << box.text;
  return texts;
}

}  // namespace kesta::ui::testing
