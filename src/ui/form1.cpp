#include "ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

#include "platform/port_settings.h"
#include "platform/serial_ports.h"
#include "ui/about_box.h"
#include "ui/app_icons.h"
#include "history/sqlite_history_store.h"
#include "ui/history_server_link.h"
#include "ui/history_server_settings.h"
#include "ui/key_readers.h"
#include "ui/pages.h"
#include "ui/port_menu.h"
#include "ui/qt_sounds.h"
#include "ui/qt_text.h"
#include "ui/virtual_adapter_panel.h"

namespace kesta::ui {

FormOptions DefaultFormOptions() {
  FormOptions options;
  options.listPorts = ListSerialPorts;
  options.portSettingsFile = DefaultPortSettingsPath();
  options.hooks = InteractiveDialogHooks();
  options.sounds = std::make_shared<QtSoundSink>();
  options.historyServerFile = DefaultHistoryServerFile();
  return options;
}

TForm1::TForm1(FormOptions options)
    : options_(std::move(options)),
      ui_(*this, options_.hooks),
      core_(ui_),
      links_(options_.virtualClock),
      contextFactory_([this](Ui& ui) { return MakeContext(ui); }) {
  setObjectName(QStringLiteral("Form1"));
  setWindowIcon(AppIcon());
  menu_ = BuildMainMenu(*menuBar());
  auto* bar = new QToolBar(this);
  addToolBar(Qt::TopToolBarArea, bar);
  tools_ = BuildToolBar(*bar, menu_.configuration);
  binding_.AddControl("CBox2", tools_.CBox2);
  binding_.AddControl("Edit1", tools_.Edit1);
  BuildCentralArea();
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->setSizeGripEnabled(false);

  // The ports: the system's serial ports, then the virtual adapter and its panel.
  ports_ = new PortMenu(*menu_.configuration, options_.listPorts ? options_.listPorts() : std::vector<PortInfo>{},
                        options_.portSettingsFile);
  ports_->onVirtualChosen = [this] { ShowAdapterPanel(); };
  menu_.configuration->addSeparator();
  panelItem_ = menu_.configuration->addAction(Q("Панель виртуального адаптера..."));
  panelItem_->setObjectName(QStringLiteral("VirtualAdapterPanelItem"));
  historyServer_ = new HistoryServerLink(*statusBar(), *menu_.configuration, options_.historyServerFile,
                                         history::HistoryPath());
  panel_ = std::make_unique<VirtualAdapterPanel>(links_.Adapter(), options_.hooks.fileDialog);
  readers_ = std::make_unique<KeyReaders>(core_.capture, [this] { return ChosenCaptureLink(); });
  edits_ = std::make_unique<EditBinding>(binding_, [this](const EditBinding::Step& step) { Edit(step); });
  core_.sounds = options_.sounds.get();

  ConnectCommands();
  ui_.SetGauge(gaugeRow_, gauge_, [this] { RenderMenus(); });
  focusTracking_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { TrackFocus(now); });

  core_.workingDirectory = options_.workingDirectory;
  core_.FormCreate();
  Render();
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

TForm1::~TForm1() {
  // The pages read the core's page model while Qt takes them down: they go first, while the core
  // still lives, and neither focus changes nor their events reach the core any more.
  disconnect(focusTracking_);
  edits_.reset();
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
  pageFont.setPixelSize(11);
  pages_->setFont(pageFont);
  FormModel& form = core_.doc.form;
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
  gaugeRow_->hide();
  layout->addWidget(gaugeRow_);
  setCentralWidget(central);
}

void TForm1::ConnectCommands() {
  const MainMenu& m = menu_;
  auto on = [this](QAction* action, std::function<void()> command) {
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] { Run(command); });
  };
  auto read = [this](ChipKind chip) {
    return [this, chip] {
      readers_->StopBeforeChipCommand();
      core_.ReadChipCommand(chip, contextFactory_);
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
  on(m.N4, [this] { core_.N4Click(); });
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
  for (std::size_t i = 0; i < kConversions.size(); ++i) {
    const Conversion conversion = kConversions[i].conversion;
    on(m.convert[i], [this, conversion] { core_.Convert(conversion); });
  }
  on(m.N2, [this] { core_.N2Click(); });
  on(m.VerifyWrites, [this] { core_.verifyWrites = !core_.verifyWrites; });
  connect(tools_.ToolButton5, &QAction::triggered, this,
          [this](bool down) { Run([this, down] { readers_->ToolButton5Click(ui_, down); }); });
  connect(tools_.ToolButton6, &QAction::triggered, this,
          [this](bool down) { Run([this, down] { readers_->ToolButton6Click(ui_, down); }); });
  connect(&readers_->Timer1(), &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(m.N6, &QAction::triggered, this, &TForm1::ShowAboutBox);
  connect(panelItem_, &QAction::triggered, this, &TForm1::ShowAdapterPanel);
  connect(tools_.CBox2, &QComboBox::activated, this,
          [this](int index) { Run([this, index] { core_.CBox2Change(index); }); });
  connect(cancel_, &QPushButton::clicked, this, [this] { ui_.RequestCancel(); });
}

void TForm1::Run(const std::function<void()>& command) {
  if (running_ || core_.busy) {
    Render();  // whatever the user changed meanwhile (the selector) goes back to the core's state
    return;
  }
  running_ = true;
  try {
    Track(command);
  } catch (const std::exception& error) {
    ui_.ShowMessage(error.what(), "KESTA_PX", Buttons::Ok, Icon::Error);
  }
  running_ = false;
  Render();
  if (core_.TakeCloseRequest()) close();
}

void TForm1::Track(const std::function<void()>& step) {
  // The core's focus is the control that has it now, whatever moved it last.
  FormModel& form = core_.doc.form;
  if (const std::string now = binding_.NameOf(focusWidget()); !now.empty()) form.focus = now;
  const std::string before = form.focus;
  step();
  if (form.focus != before) focusRequest_ = form.focus;
}

void TForm1::Edit(const EditBinding::Step& step) {
  // While a command runs (a dialog is open, a transfer pumps events) the data stay as they are;
  // the command draws everything again when it ends.
  if (running_ || core_.busy) return;
  pendingEdits_.push_back(step);
  if (editing_) return;
  editing_ = true;
  while (!pendingEdits_.empty()) {
    const EditBinding::Step next = std::move(pendingEdits_.front());
    pendingEdits_.pop_front();
    try {
      Track([&] { next(core_.MakeEditContext()); });
    } catch (const std::exception& error) {
      ui_.ShowMessage(error.what(), "KESTA_PX", Buttons::Ok, Icon::Error);
    }
    Render();
  }
  editing_ = false;
}

void TForm1::Timer1Timer() {
  if (running_ || core_.busy || editing_) return;
  readers_->Poll([this](KeyBytes key) { Edit([key](const EditContext& context) { PlaceKey(context, key); }); });
  RenderReaders();
}

CaptureLink TForm1::ChosenCaptureLink() {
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

void TForm1::ShowAdapterPanel() {
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (running_ || core_.busy) {
    event->ignore();
    return;
  }
  running_ = true;
  const bool mayClose = core_.FormClose();
  running_ = false;
  core_.closeRequested = false;
  Render();
  if (!mayClose) {
    event->ignore();
    return;
  }
  readers_->WindowClosing();
  RenderReaders();
  panel_->close();
  event->accept();
}

}  // namespace kesta::ui
