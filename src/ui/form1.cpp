/*
 * Builds the main window and carries the user's commands and edits into the core. Menu actions run
 * through Run, which allows one command at a time, keeps the core's focus in step with the widgets
 * through Track, shows any exception in a message box and redraws. Editing steps from EditBinding
 * and placed keys go through Edit, which queues them and applies each through the core. Most entry
 * points check `running_`, `editing_` or `core_.busy` first, so dialogs and transfers that pump
 * events start no second command. Closing asks the core; while a transfer runs, it cancels the
 * transfer and closes once Run ends.
 */
#include "ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "history/sqlite_history_store.h"
#include "app/adapter_search.h"
#include "app/window_placement.h"
#include "platform/port_settings.h"
#include "platform/serial_ports.h"
#include "ui/about_box.h"
#include "ui/guide.h"
#include "ui/app_icons.h"
#include "ui/file_dialogs.h"
#include "ui/find_key_dialog.h"
#include "ui/history_binding.h"
#include "history/sqlite_history_store.h"
#include "ui/history_server_link.h"
#include "ui/history_server_settings.h"
#include "ui/key_readers.h"
#include "ui/latin_mnemonics.h"
#include "ui/pages.h"
#include "ui/port_menu.h"
#include "ui/qt_text.h"
#include "ui/system_sounds.h"
#include "ui/transfer_gate.h"
#include "ui/virtual_adapter_panel.h"
#include "ui/window_settings.h"

namespace kesta::ui {
namespace {

// The settings key for the verify-writes switch in the window settings file.
constexpr const char* kVerifyWritesKey = "chips/verifyWrites";

}  // namespace

// Options for the real platform: serial ports, settings files, interactive dialogs, system sounds,
// the history path and the adapter probe.
FormOptions DefaultFormOptions() {
  FormOptions options;
  options.listPorts = ListSerialPorts;
  options.portSettingsFile = DefaultPortSettingsPath();
  options.hooks = InteractiveDialogHooks();
  options.sounds = MakeSystemSounds();
  options.historyFile = history::HistoryPath();
  options.windowSettingsFile = DefaultWindowSettingsPath();
  options.probeAdapter = ProbeSerialAdapter;
  options.historyServerFile = DefaultHistoryServerFile();
  return options;
}

// Member order matters: `ui_` is built on this window, `core_` on `ui_`, and the context factory
// defers to MakeContext, so the chosen port is read at each chip command.
TForm1::TForm1(FormOptions options)
    : options_(std::move(options)),
      ui_(*this, options_.hooks),
      core_(ui_),
      links_(options_.virtualClock),
      contextFactory_([this](Ui& ui) { return MakeContext(ui); }) {
  setObjectName(QStringLiteral("Form1"));
  setWindowIcon(AppIcon());
  menu_ = BuildMainMenu(*menuBar());
  identifyMenu_ = AddIdentifyMenu(menu_);
  new LatinMnemonics(*menuBar());
  auto* bar = new QToolBar(this);
  addToolBar(Qt::TopToolBarArea, bar);
  tools_ = BuildToolBar(*bar, menu_.configuration);
  // Toolbar controls are registered by name alongside the pages' controls, so EditBinding sees
  // them too.
  binding_.AddControl("CBox2", tools_.CBox2);
  binding_.AddControl("Edit1", tools_.Edit1);
  BuildCentralArea();
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  note_ = new QLabel(statusBar());
  note_->setObjectName(QStringLiteral("StatusNote"));
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusBar()->addWidget(note_, 1);
  noteTimer_ = new QTimer(this);
  noteTimer_->setSingleShot(true);
  noteTimer_->setInterval(kTemporaryWordMs);
  // A note disappears kTemporaryWordMs after the last SetNote, since each SetNote restarts the
  // timer.
  connect(noteTimer_, &QTimer::timeout, note_, &QLabel::clear);

  // The ports: the system's serial ports, then the virtual adapter and its panel.
  ports_ = new PortMenu(*menu_.configuration, options_.listPorts, options_.portSettingsFile);
  ports_->onVirtualChosen = [this] { ShowAdapterPanel(); };
  ports_->askOtherPort = [this]() -> std::optional<std::string> {
    const auto dialog = BuildOtherPortDialog(this);
    // No file dialog hook, a cancelled dialog or an empty selection all give no port.
    if (!options_.hooks.fileDialog || !options_.hooks.fileDialog(*dialog) || dialog->selectedFiles().isEmpty())
      return std::nullopt;
    return dialog->selectedFiles().front().toStdString();
  };
  menu_.configuration->addSeparator();
  findAdapterItem_ = menu_.configuration->addAction(Q("&Найти адаптер"));
  findAdapterItem_->setObjectName(QStringLiteral("FindAdapter"));
  findAdapterItem_->setStatusTip(Q("Опросить каждый порт и выбрать тот, на котором отвечает адаптер"));
  panelItem_ = menu_.configuration->addAction(Q("Панель &виртуального адаптера..."));
  panelItem_->setObjectName(QStringLiteral("VirtualAdapterPanelItem"));
  historyServer_ = new HistoryServerLink(*statusBar(), *menu_.configuration, options_.historyServerFile,
                                         options_.historyFile);
  panel_ = std::make_unique<VirtualAdapterPanel>(links_.Adapter(), options_.hooks.fileDialog);
  // The readers ask for the link at each use, so a port changed meanwhile is followed.
  readers_ = std::make_unique<KeyReaders>(core_.capture, [this] { return ChosenCaptureLink(); });
  readers_->onPollEnd = [this] { PollEnded(); };
  readers_->onPollError = [this](const std::exception& error) {
    RenderReaders();
    ui_.ShowMessage(error.what(), "KESTA_PX", Buttons::Ok, Icon::Error);
  };
  // Built after BuildCentralArea has registered the pages' controls, because the binding walks
  // them once in its constructor.
  edits_ = std::make_unique<EditBinding>(binding_, [this](const EditBinding::Step& step) { Edit(step); });
  core_.sounds = options_.sounds.get();
  // The history commands run through Run as well, and stop the readers before a chip command.
  history_ = std::make_unique<HistoryBinding>(
      HistoryBinding::Parts{*this, menu_, core_, ui_, contextFactory_,
                            [this](const std::function<void()>& command) { Run(command); },
                            [this] { readers_->StopBeforeChipCommand(); }, options_.hooks.fileDialog,
                            [this] { historyServer_->Send(); }},
      options_.historyFile, historyServer_->Store(), historyServer_->Reading(),
      WindowSettingsFile(options_.portSettingsFile));
  // The window records into the store of the server setting, whichever it is now.
  historyServer_->onReopened = [this] { history_->UseStore(historyServer_->Store(), historyServer_->Reading()); };

  ConnectCommands();
  // Needs `cancel_`, which BuildCentralArea created.
  gate_ = std::make_unique<TransferGate>(*this, *cancel_, [this] { return core_.busy; });
  ui_.SetGauge(gaugeRow_, gauge_, [this] { RenderMenus(); });
  ui_.SetNoteSink([this](const QString& text) { SetNote(text); });
  // Kept so the destructor can cut it before the pages go.
  focusTracking_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { TrackFocus(now); });

  core_.workingDirectory = options_.workingDirectory;
  core_.verifyWrites = ReadSettingsFlag(WindowSettingsFile(options_.portSettingsFile), kVerifyWritesKey);
  const WindowSettings settings = ReadWindowSettings(options_.windowSettingsFile);
  core_.recentFiles = RecentFiles(settings.recentFiles);
  core_.FormCreate();
  Render();
  // The default size is set first; a stored geometry, when present and restorable, then replaces
  // it.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  restoredGeometry_ = !settings.geometry.isEmpty() && restoreGeometry(settings.geometry);
}

TForm1::~TForm1() {
  gate_.reset();
  // The pages read the core's page model while Qt takes them down: they go first, while the core
  // still lives, and neither focus changes nor their events reach the core any more.
  disconnect(focusTracking_);
  edits_.reset();
  // Deleted here because QMainWindow would otherwise delete it only after the members, the core
  // among them, are destroyed.
  delete takeCentralWidget();
}

void TForm1::BuildCentralArea() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pages_ = new QStackedWidget(central);
  binding_.AddControl("PageControl1", pages_);
  // The pages are laid out for a window of fixed size: their text has a fixed size too.
  QFont pageFont = pages_->font();
  // 11 pixels, whatever the system font.
  pageFont.setPixelSize(11);
  pages_->setFont(pageFont);
  // The window may shrink back to its first size whatever a page's layout takes when wide.
  pages_->setMinimumSize(kClientWidth, kMinimumPagesHeight);
  FormModel& form = core_.doc.form;
  // The seven pages are added in this order, so their stack indexes run from 0 to 6.
  for (auto build :
       {BuildTabSheet1, BuildTabSheet2, BuildTabSheet3, BuildTabSheet4, BuildTabSheet5, BuildTabSheet6, BuildTabSheet7})
    pages_->addWidget(build(binding_, form));
  layout->addWidget(pages_, 1);

  gaugeRow_ = new QWidget(central);
  auto* row = new QHBoxLayout(gaugeRow_);
  row->setContentsMargins(4, 2, 4, 2);
  gauge_ = new QProgressBar(gaugeRow_);
  binding_.AddControl("CGauge1", gauge_);
  cancel_ = new QPushButton(Q("Прервать"), gaugeRow_);
  cancel_->setObjectName(QStringLiteral("CancelTransfer"));
  cancel_->setToolTip(Q("Прервать обмен с адаптером"));
  cancel_->setStatusTip(Q("Прервать обмен с адаптером"));
  row->addWidget(gauge_, 1);
  row->addWidget(cancel_);
  // Hidden at start; `ui_` gets the row through SetGauge.
  gaugeRow_->hide();
  layout->addWidget(gaugeRow_);
  setCentralWidget(central);
}

void TForm1::ConnectCommands() {
  const MainMenu& m = menu_;
  // Every action connected by `on` runs inside Run, so it is dropped while another command runs.
  auto on = [this](QAction* action, std::function<void()> command) {
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] { Run(command); });
  };
  // Reading, writing and copying stop the key readers before the chip command; a read may also
  // leave an identify request, which is offered afterwards.
  auto read = [this](ChipKind chip) {
    return [this, chip] {
      readers_->StopBeforeChipCommand();
      core_.ReadChipCommand(chip, contextFactory_);
      OfferIdentifyRequest();
    };
  };
  auto write = [this](ChipKind chip) {
    return [this, chip] {
      readers_->StopBeforeChipCommand();
      core_.WriteChipCommand(chip, contextFactory_);
    };
  };
  auto copy = [this](ChipKind chip) {
    return [this, chip] {
      readers_->StopBeforeChipCommand();
      core_.CopyChipCommand(chip, contextFactory_);
    };
  };

  for (QAction* action : {m.ANew, tools_.ToolButton1}) on(action, [this] { core_.ANewExecute(); });
  for (QAction* action : {m.AOpen, tools_.ToolButton2}) on(action, [this] { core_.MFile_OpenClick(); });
  for (QAction* action : {m.MFile_Save, tools_.ToolButton3}) on(action, [this] { core_.ASaveExecute(); });
  on(m.N3, [this] { core_.ASaveAsExecute(); });
  on(findAdapterItem_, [this] { FindAdapter(); });
  on(m.N4, [this] { core_.N4Click(); });
  // Close goes straight to close(), and closeEvent deals with a running command.
  for (QAction* action : {m.AClose, tools_.ToolButton10}) connect(action, &QAction::triggered, this, &QWidget::close);

  on(m.N24c162, read(ChipKind::Chip24C16));
  on(m.N24c322, read(ChipKind::Chip24C32));
  on(m.N24c642, read(ChipKind::Chip24C64));
  on(m.DS19952, read(ChipKind::DS1995));
  on(m.DS19962, read(ChipKind::DS1996));
  on(m.N24c163, write(ChipKind::Chip24C16));
  on(m.N24c323, write(ChipKind::Chip24C32));
  on(m.N24c643, write(ChipKind::Chip24C64));
  on(m.DS19963, write(ChipKind::DS1996));
  on(m.DS19961, copy(ChipKind::DS1996));
  on(m.N24C161, copy(ChipKind::Chip24C16));
  on(m.N24C321, copy(ChipKind::Chip24C32));
  on(m.N24C641, copy(ChipKind::Chip24C64));
  on(m.N5, [this] { core_.N5Click(); });
  // Structured bindings cannot be captured before C++20, hence the init-capture.
  for (const auto& [chip, item] : identifyMenu_.items)
    on(item, [this, chip = chip] {
      readers_->StopBeforeChipCommand();
      if (const auto identified = core_.IdentifyChipCommand(chip, contextFactory_))
        OfferIdentifiedTypes(this, core_, *identified, options_.hooks);
    });
  // kConversions and m.convert are indexed alike: item i runs conversion i.
  for (std::size_t i = 0; i < kConversions.size(); ++i) {
    const Conversion conversion = kConversions[i].conversion;
    on(m.convert[i], [this, conversion] { core_.Convert(conversion); });
  }
  on(m.AUndo, [this] { core_.Undo(); });
  on(m.ARedo, [this] { core_.Redo(); });
  // ShowFindKey checks for a running command itself and is not wrapped in Run.
  for (QAction* action : {m.AFindKey, tools_.FindKeyButton}) connect(action, &QAction::triggered, this, &TForm1::ShowFindKey);
  on(m.N2, [this] { core_.N2Click(); });
  on(m.VerifyWrites, [this] {
    core_.verifyWrites = !core_.verifyWrites;
    // The new value is written to the settings file at once.
    WriteSettingsFlag(WindowSettingsFile(options_.portSettingsFile), kVerifyWritesKey, core_.verifyWrites);
  });
  // `down` is the button's checked state after the click.
  connect(tools_.ToolButton5, &QAction::triggered, this,
          [this](bool down) { Run([this, down] { readers_->ToolButton5Click(ui_, down); }); });
  connect(tools_.ToolButton6, &QAction::triggered, this,
          [this](bool down) { Run([this, down] { readers_->ToolButton6Click(ui_, down); }); });
  connect(&readers_->Timer1(), &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(m.N6, &QAction::triggered, this, &TForm1::ShowAboutBox);
  connect(m.AGuide, &QAction::triggered, this, [this] { options_.hooks.openUrl(GuideUrl()); });
  connect(panelItem_, &QAction::triggered, this, [this] { ShowAdapterPanel(); });
  // activated fires for the user's choices only, not for setCurrentIndex.
  connect(tools_.CBox2, &QComboBox::activated, this,
          [this](int index) { Run([this, index] { core_.CBox2Change(index); }); });
  connect(cancel_, &QPushButton::clicked, this, [this] { ui_.RequestCancel(); });
}

void TForm1::Run(const std::function<void()>& command) {
  // A command started while another runs, or while the core is busy, is dropped.
  if (running_ || core_.busy) {
    Render();  // whatever the user changed meanwhile (the selector) goes back to the core's state
    return;
  }
  running_ = true;
  // An editing step's word belongs to that step; the next command (Ctrl+Z too) takes it away.
  if (!editWord_.isEmpty() && statusBar()->currentMessage() == editWord_) statusBar()->clearMessage();
  editWord_.clear();
  try {
    Track(command);
  } catch (const std::exception& error) {
    ui_.ShowMessage(error.what(), "KESTA_PX", Buttons::Ok, Icon::Error);
  }
  running_ = false;
  Render();
  // exchange reads and clears the flag in one step, so a requested close happens once.
  const bool closeNow = std::exchange(closeAfterRun_, false);
  // The close happens here, after Render, when no command runs, so closeEvent takes its normal
  // path.
  if (core_.TakeCloseRequest() || closeNow) close();
}

void TForm1::Track(const std::function<void()>& step) {
  // The core's focus is the control that has it now, whatever moved it last.
  FormModel& form = core_.doc.form;
  // A focus widget unknown to the binding (empty name) leaves the model's focus as it was.
  if (const std::string now = binding_.NameOf(focusWidget()); !now.empty()) form.focus = now;
  const std::string before = form.focus;
  step();
  // Only a focus the step changed becomes a request; otherwise `focusRequest_` keeps its value.
  if (form.focus != before) focusRequest_ = form.focus;
}

void TForm1::Edit(const EditBinding::Step& step) {
  // While a command runs (a dialog is open, a transfer pumps events) the data stay as they are;
  // the command draws everything again when it ends.
  if (running_ || core_.busy) return;
  // Steps that arrive while others run, from a Render or a rule, are queued and run in order by
  // the loop below, never nested.
  pendingEdits_.push_back(step);
  if (editing_) return;
  editing_ = true;
  while (!pendingEdits_.empty()) {
    const EditBinding::Step next = std::move(pendingEdits_.front());
    pendingEdits_.pop_front();
    // A failing step is reported and the loop goes on with the next; each step gets its own
    // Render.
    try {
      Track([&] { core_.ApplyEdit(next); });
    } catch (const std::exception& error) {
      ui_.ShowMessage(error.what(), "KESTA_PX", Buttons::Ok, Icon::Error);
    }
    Render();
  }
  editing_ = false;
}

void TForm1::Timer1Timer() {
  // Polling waits while a command, a transfer or an edit runs.
  if (running_ || core_.busy || editing_) return;
  readers_->Poll([this](KeyBytes key) {
    // While the search is open, a key touched or presented is looked up rather than placed.
    if (findKey_ && findKey_->isVisible()) {
      findKey_->KeyRead(key);
      return;
    }
    // Otherwise the key is placed through the editing rules like any other edit.
    Edit([key](const EditContext& context) { PlaceKey(context, key); });
  });
  RenderReaders();
}

void TForm1::ShowFindKey() {
  if (running_ || core_.busy) return;
  if (!findKey_) {
    // Created once and kept, so later calls only refresh the search across objects and raise it.
    findKey_ = new FindKeyDialog(
        this, [this](KeyBytes key) { return core_.FindShownKey(key); },
        [this](const KeyPlace& place) { Run([this, place] { core_.ShowPlace(place); }); });
    // Beside the window rather than over the table it points into, and wholly on the screen.
    findKey_->adjustSize();
    // 8 pixels to the right of the window's frame, level with its top.
    QRect place(frameGeometry().topRight() + QPoint(8, 0), findKey_->frameGeometry().size());
    if (const QScreen* screen = this->screen()) {
      const QRect free = screen->availableGeometry();
      // Right and bottom are clamped before left and top, so a dialog larger than the screen ends
      // up at the screen's top-left corner.
      place.moveRight(std::min(place.right(), free.right()));
      place.moveBottom(std::min(place.bottom(), free.bottom()));
      place.moveLeft(std::max(place.left(), free.left()));
      place.moveTop(std::max(place.top(), free.top()));
    }
    findKey_->move(place.topLeft());
  }
  // Across objects while a history is kept (the server setting may have changed it since).
  FindKeyDialog::Everywhere everywhere;
  if (history_->Store()) {
    everywhere.search = [this](KeyBytes key, std::function<void(ObjectKeySearch)> answer) {
      history_->FindKeyEverywhere(key, std::move(answer));
    };
    everywhere.show = [this](const history::KeyPlace& place) { history_->ShowEntry(place); };
  }
  // Set on every show; an empty search disables and unchecks the box.
  findKey_->SetEverywhere(std::move(everywhere));
  findKey_->show();
  findKey_->raise();
  findKey_->activateWindow();
}

void TForm1::PollEnded() {
  RenderReaders();
  // The prefix is used both to show and to recognise the silent-adapter message, so only that
  // message is cleared once the adapter answers.
  const QString silent = Q("Адаптер не отвечает на порту ");
  if (readers_->AdapterSilent()) {
    statusBar()->showMessage(silent + QString::fromStdString(readers_->PortName()) +
                             Q(". Проверьте, что выбран верный порт и что адаптер подключён и включён."));
  } else if (statusBar()->currentMessage().startsWith(silent)) {
    statusBar()->clearMessage();
  }
}

CaptureLink TForm1::ChosenCaptureLink() {
  // The virtual adapter wins when chosen; otherwise the port menu's serial device is used.
  if (ports_->VirtualChosen()) return links_.VirtualCapture();
  return links_.SerialCapture(ports_->SerialDevice());
}

ChipContext TForm1::MakeContext(Ui& ui) {
  if (ports_->VirtualChosen()) return links_.VirtualContext(ui);
  return links_.SerialContext(ui, ports_->SerialDevice());
}

void TForm1::ShowAboutBox() {
  if (running_ || core_.busy) return;
  TAboutBox box(this, options_.hooks.openUrl);
  options_.hooks.modalDialog(box);
}

void TForm1::ShowAdapterPanel(bool activate) {
  // Placed only while hidden, so a panel the user moved keeps its place when shown again.
  if (!panel_->isVisible()) PlaceAdapterPanel();
  panel_->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
  panel_->show();
  panel_->raise();
  if (activate) {
    panel_->activateWindow();
  } else {
    // The window keeps the keyboard: the shortcuts go to its commands, not to the panel.
    activateWindow();
  }
}

void TForm1::PlaceAdapterPanel() {
  // Falls back to the primary screen; with no screen at all, the panel stays where it is.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  auto rect = [](const QRect& r) { return ScreenRect{r.x(), r.y(), r.width(), r.height()}; };
  // The panel gets the same window-manager frame as this window.
  const QSize frame = frameGeometry().size() - geometry().size();
  panel_->adjustSize();
  const QSize size = panel_->size() + frame;
  const ScreenRect placed = PlaceBeside(rect(frameGeometry()), size.width(), size.height(),
                                        rect(screen->availableGeometry()));
  panel_->move(placed.x, placed.y);
}

void TForm1::FindAdapter() {
  const std::vector<PortInfo>& ports = ports_->Serial().ports;
  // No ports or no probe: only the note says so, with no message box.
  if (ports.empty() || !options_.probeAdapter) {
    SetNote(Q(kNoSerialPortsText));
    return;
  }
  const std::optional<std::size_t> found =
      kesta::FindAdapter(ports, options_.probeAdapter, [this](std::size_t index, std::size_t count, const PortInfo& port) {
        SetNote(Q(SearchProgressText(index, count, port)));
        // The progress line is drawn while the ports are tried; the commands wait meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      });
  if (!found) {
    SetNote(Q(kAdapterNotFoundText));
    ui_.ShowMessage(kAdapterNotFoundText, "Информация", Buttons::Ok, Icon::None);
    return;
  }
  // `found` is an index into the same port list.
  ports_->Choose(static_cast<int>(*found));
  SetNote(Q(SearchFoundText(ports[*found])));
}

void TForm1::OfferIdentifyRequest() {
  // exchange clears the request, so it is offered once.
  if (const auto request = std::exchange(core_.identifyRequest, std::nullopt))
    OfferIdentifiedTypes(this, core_, *request, options_.hooks);
}

QString TForm1::Note() const { return note_->text(); }

void TForm1::SetNote(const QString& text) {
  // A temporary status bar message hides the widgets added with addWidget, the note among them;
  // clearing it shows the note.
  statusBar()->clearMessage();
  note_->setText(text);
  noteTimer_->start();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // exchange marks the first show and returns false only that time.
  if (std::exchange(shownOnce_, true)) return;
  // The virtual adapter chosen last time: its panel comes back with the window, once the window
  // manager has framed the window (the panel goes beside the frame), or after a second without one.
  if (ports_->VirtualStored()) ShowAdapterPanelWhenFramed(kFrameWaitTries);
}

void TForm1::ShowAdapterPanelWhenFramed(int triesLeft) {
  if (!isVisible()) return;
  // A frame geometry equal to the client geometry means no frame yet. After kFrameWaitTries
  // retries, kFrameWaitStepMs apart, the panel is shown anyway.
  if (frameGeometry() != geometry() || triesLeft <= 0) {
    ShowAdapterPanel(false);
    return;
  }
  // A window hidden meanwhile ends the wait without a panel.
  QTimer::singleShot(kFrameWaitStepMs, this, [this, triesLeft] { ShowAdapterPanelWhenFramed(triesLeft - 1); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (running_ || core_.busy) {
    // A transfer (or its question) is under way: stop it first, then close once it has ended.
    event->ignore();
    // A second close while the first one waits is ignored without asking again.
    if (closeAfterRun_) return;
    if (ui_.ShowMessage("Идёт обмен с адаптером. Прервать его и закрыть программу?", "Сообщение", Buttons::YesNo,
                        Icon::None) != Answer::Yes)
      return;
    closeAfterRun_ = true;
    // The running command ends on the cancel, and Run then closes the window.
    ui_.RequestCancel();
    return;
  }
  // `running_` keeps Run, Edit and the timer out while FormClose may show its questions.
  running_ = true;
  const bool mayClose = core_.FormClose();
  running_ = false;
  // The core's close request is reset; mayClose alone decides this close.
  core_.closeRequested = false;
  Render();
  if (!mayClose) {
    event->ignore();
    return;
  }
  // Only once closing is certain: the readers stop, the panel and the search dialog close, and the
  // geometry is stored.
  readers_->WindowClosing();
  RenderReaders();
  panel_->close();
  // The geometry is stored only when a settings file is set.
  if (!options_.windowSettingsFile.empty()) WriteWindowGeometry(options_.windowSettingsFile, saveGeometry());
  if (findKey_) findKey_->close();
  event->accept();
}

}  // namespace kesta::ui
