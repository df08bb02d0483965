#pragma once
// TForm1, the main window: the menu, the tool bar with the type selector, PageControl1 with its
// seven pages, the gauge of a chip transfer and the status bar. Every command goes to the core
// (MainWindowCore); after it the window draws the core's state again: caption, selector, menu and
// button states, the page and its controls, and the focus.

#include <QMainWindow>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/main_window_core.h"
#include "link/port_choice.h"
#include "ui/chip_links.h"
#include "ui/dialog_hooks.h"
#include "ui/edit_binding.h"
#include "ui/form_binding.h"
#include "ui/main_menu.h"
#include "ui/tool_bar.h"
#include "ui/window_ui.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace kesta::ui {

class FindKeyDialog;
class HistoryBinding;
class HistoryServerLink;
class KeyReaders;
class PortMenu;
class VirtualAdapterPanel;

struct FormOptions {
  // The serial ports for the "Конфигурация" menu.
  std::function<std::vector<PortInfo>()> listPorts;
  std::filesystem::path portSettingsFile;
  // Where the chip image files and the report are made.
  std::filesystem::path workingDirectory = ".";
  DialogHooks hooks;
  ChipLinks::ClockFactory virtualClock = ShortPauseClock;
  // Where the placing sounds go; none: silent.
  std::shared_ptr<SoundSink> sounds;
  // The history every chip and file command is recorded into; empty: none.
  std::filesystem::path historyFile;
  // Where the window's size, place and recent files are kept; empty: nowhere.
  std::filesystem::path windowSettingsFile;
  // "Найти адаптер": whether the adapter answers on a serial device.
  std::function<bool(const std::string& device)> probeAdapter;
  // The team's history server setting ("history-server.ini"); empty: none.
  std::filesystem::path historyServerFile;
};

// The system's ports, "port.ini" and "window.ini" in the user's configuration folder, real
// dialogs, the sounds on the desktop's audio, the real serial probe, the history in the user's
// data folder.
FormOptions DefaultFormOptions();

// The client area below the menu bar at the first start; the window grows from there.
inline constexpr int kClientWidth = 792;
inline constexpr int kClientHeight = 554;
// The pages' area never gets lower than this.
inline constexpr int kMinimumPagesHeight = 400;
// How long a word of a command or an edit stays in the status bar.
inline constexpr int kTemporaryWordMs = 10000;

class TForm1 final : public QMainWindow {
 public:
  explicit TForm1(FormOptions options = DefaultFormOptions());
  ~TForm1() override;

  MainWindowCore& Core() { return core_; }
  // A control by its name: the pages' controls, "CBox2", "Edit1", "PageControl1", "CGauge1".
  QWidget* Control(std::string_view name) const { return binding_.Control(name); }
  const MainMenu& Menu() const { return menu_; }
  const ToolBar& Tools() const { return tools_; }
  PortMenu& Ports() { return *ports_; }
  HistoryServerLink& HistoryServer() { return *historyServer_; }
  VirtualAdapterPanel& AdapterPanel() { return *panel_; }
  sim::VirtualAdapter& Adapter() { return links_.Adapter(); }
  QAction* AdapterPanelItem() const { return panelItem_; }
  QAction* FindAdapterItem() const { return findAdapterItem_; }
  KeyReaders& Readers() { return *readers_; }
  // The last note of a command in the status bar (where the report went, the adapter search).
  QString Note() const;
  // True when a stored size and place were applied at construction.
  bool RestoredGeometry() const { return restoredGeometry_; }
  // "Найти ключ" (Ctrl+F, the tool button): opened on first use.
  FindKeyDialog* FindKey() const { return findKey_; }
  void ShowFindKey();
  HistoryBinding& History() { return *history_; }

  // Draws the core's state.
  void Render();
  // One tick of Timer1: the running capture polls its reader and places what it reads.
  void Timer1Timer();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildCentralArea();
  void ConnectCommands();
  // Runs one command of the core, then draws the state and closes the window if asked to.
  void Run(const std::function<void()>& command);
  // Runs one editing step of the pages with the core's context, then draws the state. A step that
  // arrives while another one is drawn (a focus change) runs after it.
  void Edit(const EditBinding::Step& step);
  // Runs `step`; when it moves the core's focus to another control, the next drawing moves the
  // keyboard focus there.
  void Track(const std::function<void()>& step);
  CaptureLink ChosenCaptureLink();
  ChipContext MakeContext(Ui& ui);
  void ShowAboutBox();
  // `activate`: the panel takes the keyboard (chosen from the menu), not at start.
  void ShowAdapterPanel(bool activate = true);
  // Puts the adapter panel beside the window, wholly on the window's screen.
  void PlaceAdapterPanel();
  void ShowAdapterPanelWhenFramed(int triesLeft);
  static constexpr int kFrameWaitTries = 20;
  static constexpr int kFrameWaitStepMs = 50;
  void FindAdapter();
  void SetNote(const QString& text);
  // Rebuilds "Последние файлы" and stores the list when it changed.
  void RenderRecentFiles();
  void RenderMenus();
  void RenderSelector();
  void RenderFocus();
  void RenderReaders();
  void TrackFocus(QWidget* now);
  // After each poll of a key reader: the buttons, and in the status bar whether the adapter answers.
  void PollEnded();

  FormOptions options_;
  WindowUiImpl ui_;
  MainWindowCore core_;
  ChipLinks links_;
  ChipContextFactory contextFactory_;
  FormBinding binding_;
  MainMenu menu_;
  ToolBar tools_;
  PortMenu* ports_ = nullptr;
  HistoryServerLink* historyServer_ = nullptr;
  QAction* panelItem_ = nullptr;
  QAction* findAdapterItem_ = nullptr;
  QLabel* note_ = nullptr;
  QTimer* noteTimer_ = nullptr;  // takes the note away after a while
  QString editWord_;  // the last word of an editing step, taken away by the next command
  QStackedWidget* pages_ = nullptr;
  QWidget* gaugeRow_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::unique_ptr<VirtualAdapterPanel> panel_;
  std::unique_ptr<EditBinding> edits_;
  std::unique_ptr<KeyReaders> readers_;
  FindKeyDialog* findKey_ = nullptr;
  QMetaObject::Connection focusTracking_;
  bool running_ = false;  // a command runs (it may wait in a dialog or for the adapter)
  bool editing_ = false;  // an editing step runs or its result is drawn
  bool closeAfterRun_ = false;  // the user closed the window during a transfer and chose to stop it
  std::deque<EditBinding::Step> pendingEdits_;
  std::string focusRequest_;  // the control the core moved the focus to, until it has it
  std::unique_ptr<HistoryBinding> history_;
  unsigned shownFreshData_ = 0;            // the core's freshData the tables were last scrolled home for
  std::vector<std::string> shownRecent_;   // the recent files the menu shows
  bool restoredGeometry_ = false;
  bool shownOnce_ = false;
};

}  // namespace kesta::ui
