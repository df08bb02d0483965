// Drawing the core's state on TForm1: caption, selector, menus and tool buttons, the page and
// its controls, and the focus.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QMenu>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <utility>

#include "ui/form1.h"
#include "ui/history_binding.h"
#include "ui/grid_view.h"
#include "ui/window_settings.h"
#include "ui/key_readers.h"
#include "ui/pages.h"
#include "ui/port_menu.h"
#include "ui/qt_text.h"

namespace kesta::ui {

void TForm1::Render() {
  // The mark and the save prompt answer the same comparison.
  core_.RefreshModified();
  setWindowTitle(Q(core_.ShownCaption()));
  RenderSelector();
  const FormModel& form = core_.doc.form;
  if (const int page = PageIndex(form.activePage); page >= 0 && page != pages_->currentIndex())
    pages_->setCurrentIndex(page);
  pages_->setVisible(form.pagesVisible);
  binding_.Render(form);
  // New, Open and a chip read show their tables from the top-left cell, the code column in view.
  if (std::exchange(shownFreshData_, core_.freshData) != core_.freshData)
    for (GridView* grid : binding_.Grids()) grid->ScrollHome();
  RenderRecentFiles();
  RenderMenus();
  RenderReaders();
  RenderFocus();
  // What the last step did or why it refused, for a while or until the next command.
  if (!core_.editor.status.empty()) {
    editWord_ = Q(std::exchange(core_.editor.status, std::string()));
    statusBar()->showMessage(editWord_, kTemporaryWordMs);
  }
  // A command's note gives way to a warning the command left (the history not written).
  if (!core_.note.empty()) {
    const QString note = Q(std::exchange(core_.note, std::string()));
    if (statusBar()->currentMessage().isEmpty() || statusBar()->currentMessage() == editWord_) {
      SetNote(note);
    } else {
      note_->setText(note);
      noteTimer_->start();
    }
  }
}

void TForm1::RenderSelector() {
  const QSignalBlocker quiet(tools_.CBox2);
  tools_.CBox2->setCurrentIndex(core_.selector ? IndexOf(*core_.selector) : -1);
}

void TForm1::RenderMenus() {
  const MenuState& s = core_.menu;
  const MainMenu& m = menu_;
  // While a chip transfer runs, nothing may start another one or change the data.
  const bool idle = !core_.busy;

  m.ANew->setEnabled(idle);
  m.AOpen->setEnabled(idle);
  m.MFile_Save->setEnabled(idle && s.MFile_Save);
  m.N3->setEnabled(idle && s.N3);
  m.N4->setEnabled(idle && s.N4);
  m.AClose->setEnabled(idle);

  m.read->menuAction()->setEnabled(idle && s.MCmd_Read);
  m.N24c162->setEnabled(idle && s.N24c162);
  m.N24c322->setEnabled(idle && s.N24c322);
  m.N24c642->setEnabled(idle && s.N24c642);
  m.DS19952->setEnabled(idle && s.DS19952);
  m.DS19962->setEnabled(idle && s.DS19962);
  m.write->menuAction()->setEnabled(idle && s.MCmd_Write);
  m.N24c163->setEnabled(idle && s.N24c163);
  m.N24c323->setEnabled(idle && s.N24c323);
  m.N24c643->setEnabled(idle && s.N24c643);
  m.DS19963->setEnabled(idle && s.DS19963);
  m.copy->menuAction()->setEnabled(idle);
  for (QAction* item : m.copy->actions()) item->setEnabled(idle);
  m.N5->setEnabled(idle && s.N5);
  m.conversions->menuAction()->setEnabled(idle && s.Conversions);
  for (QAction* item : m.convert) item->setEnabled(idle && s.Conversions);

  m.recent->menuAction()->setEnabled(idle && !core_.recentFiles.Paths().empty());
  findAdapterItem_->setEnabled(idle && !core_.capture.ReaderOn());
  m.AUndo->setEnabled(core_.CanUndo());
  m.ARedo->setEnabled(core_.CanRedo());
  // Without shown data the search still asks the history across the objects.
  m.AFindKey->setEnabled(idle);
  tools_.FindKeyButton->setEnabled(idle);
  m.N2->setChecked(core_.SoundEnabled);
  m.VerifyWrites->setChecked(core_.verifyWrites);
  ports_->SetEnabled(idle);

  tools_.ToolButton1->setEnabled(idle);
  tools_.ToolButton2->setEnabled(idle);
  tools_.ToolButton3->setEnabled(idle && s.ToolButton3);
  tools_.ToolButton5->setEnabled(idle && s.ToolButton5);
  tools_.ToolButton6->setEnabled(idle && s.ToolButton6);
  tools_.ToolButton10->setEnabled(idle);
  tools_.CBox2->setEnabled(idle);
  if (history_) history_->Render();
}

void TForm1::RenderRecentFiles() {
  const std::vector<std::string>& paths = core_.recentFiles.Paths();
  if (paths == shownRecent_) return;
  shownRecent_ = paths;
  if (!options_.windowSettingsFile.empty()) WriteRecentFiles(options_.windowSettingsFile, paths);
  QMenu* menu = menu_.recent;
  // Later, not now: the item being triggered may be one of them.
  for (QAction* old : menu->actions()) {
    menu->removeAction(old);
    old->deleteLater();
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    QAction* item = menu->addAction(Q(RecentFileItemText(i, paths[i])));
    item->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
    item->setStatusTip(QString::fromStdString(paths[i]));
    const std::string path = paths[i];
    connect(item, &QAction::triggered, this, [this, path] {
      Run([this, path] {
        if (!core_.OpenRecent(path)) SetNote(Q("Файл не найден: ") + QString::fromStdString(path));
      });
    });
  }
}

void TForm1::RenderReaders() {
  const CaptureState& capture = core_.capture;
  tools_.ToolButton5->setChecked(capture.ToolButton5Down);
  tools_.ToolButton6->setChecked(capture.ToolButton6Down);
  readers_->SyncTimer();
}

void TForm1::RenderFocus() {
  // Only a move the core asked for: the user's own focus changes are the core's already.
  const std::string request = std::exchange(focusRequest_, std::string());
  QWidget* target = binding_.Control(request);
  if (!target || target->focusPolicy() == Qt::NoFocus || focusWidget() == target) return;
  target->setFocus(Qt::OtherFocusReason);
}

void TForm1::TrackFocus(QWidget* now) {
  if (!now || now->window() != this) return;
  const std::string name = binding_.NameOf(now);
  if (!name.empty()) core_.doc.form.focus = name;
}

}  // namespace kesta::ui
