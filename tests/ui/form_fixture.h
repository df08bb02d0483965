#pragma once
// A main window for one test: its own folder for port.ini, chip images and reports, a fixed list
// of serial ports, scripted dialogs and the virtual adapter in virtual time.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "link/pause_clock.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"
#include "ui/form1.h"
#include "ui/grid_view.h"
#include "ui/port_menu.h"
#include "ui/virtual_adapter_panel.h"

namespace kesta::ui::testing {

// The placing sounds, recorded instead of played.
class RecordedSounds final : public SoundSink {
 public:
  void Play(Sound sound) override { played.push_back(sound); }
  std::vector<Sound> played;
};

class FormTest : public ::testing::Test {
 protected:
  TForm1& Form() {
    if (!form_) {
      FormOptions options;
      options.listPorts = [this] { return ports; };
      options.portSettingsFile = dir / "port.ini";
      options.workingDirectory = dir.path();
      options.hooks = dialogs.Hooks();
      options.virtualClock = [] { return std::make_unique<CountingPauseClock>(); };
      options.sounds = sounds;
      options.historyFile = historyFile;
      options.historyServerFile = historyServerFile;
      options.windowSettingsFile = windowSettingsFile;
      options.probeAdapter = probeAdapter;
      form_ = std::make_unique<TForm1>(std::move(options));
    }
    return *form_;
  }

  // The window goes; the next Form() makes a new one over the same folder, as a new run would.
  void EndRun() { form_.reset(); }
  // The program ends; the next Form() is the next start, with the same settings files.
  void Restart() { form_.reset(); }

  // The window shown, the built-in virtual adapter chosen and its panel out of the way.
  TForm1& ShownOnVirtualAdapter() {
    TForm1& form = Form();
    form.show();
    form.Ports().VirtualItem()->trigger();
    form.AdapterPanel().hide();
    return form;
  }

  // The window shown and active, so that focus moves as the user sees it.
  TForm1& ShownForm() {
    TForm1& form = Form();
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    return form;
  }

  // The user picks `index` in the type selector.
  void ChooseType(int index) {
    QComboBox* selector = Form().Tools().CBox2;
    selector->setCurrentIndex(index);
    emit selector->activated(index);
  }

  // New for the type at `index` of the selector.
  void NewOfType(int index) {
    ChooseType(index);
    Form().Menu().ANew->trigger();
  }

  template <typename Widget>
  Widget* Control(const char* name) {
    auto* widget = dynamic_cast<Widget*>(Form().Control(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  kesta::testing::TempDir dir;
  ScriptedDialogs dialogs;
  std::shared_ptr<RecordedSounds> sounds = std::make_shared<RecordedSounds>();
  std::vector<PortInfo> ports{{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "FT232R USB UART"}};
  // The history the window records into; empty: none.
  std::filesystem::path historyFile;
  std::filesystem::path historyServerFile;  // the team's server setting; empty: none
  // Where the window keeps its size and recent files; empty: nowhere.
  std::filesystem::path windowSettingsFile;
  std::function<bool(const std::string&)> probeAdapter;

 private:
  std::unique_ptr<TForm1> form_;
};

// The text a caption shows: its mnemonic marker dropped ("&Файл" shows "Файл", "R&&D" shows "R&D").
inline QString Shown(const QString& caption) {
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

// A click on the cell of grid column `column`, row `row`.
inline void ClickCell(GridView* view, int column, int row) {
  const QModelIndex index = view->Model().index(row - 1, column - 1);
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// The visible captions of a menu's items, separators as "-".
inline QStringList Captions(const QList<QAction*>& actions) {
  QStringList captions;
  for (const QAction* action : actions)
    captions << (action->isSeparator() ? QStringLiteral("-") : Shown(action->text()));
  return captions;
}

}  // namespace kesta::ui::testing
