/*
 * Connects the main window to a history store. It keeps a wrapped store, a reading channel, a
 * recorder handed to the core, and a status-bar field for the object label. UseStore builds these
 * together and tears down the previous set; it is deferred while the core is busy and applied
 * later by Render. WatchedStore raises added_ on each write, and Render then reloads an open
 * history window. Background reads for a file's object or an object doubt answer through
 * callbacks. These check alive_, the current label and the shown data before they touch the
 * window.
 */
#include "ui/history_binding.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QStatusBar>

#include "app/history_commands.h"
#include "document/utf8_path.h"
#include "history/chip_entries.h"
#include "history/sqlite_history_store.h"
#include "ui/file_dialogs.h"
#include "ui/history_window.h"
#include "ui/object_field.h"
#include "ui/window_settings.h"
#include "ui/main_menu.h"
#include "ui/qt_text.h"

namespace kesta::ui {
namespace {

// Settings key under which SetBackupBeforeWrite stores the option and the constructor reads it
// back.
constexpr const char* kBackupKey = "history/backupBeforeWrite";

// The store, telling when an entry went in, so that an open history window lists it. No failure
// of the history ends the window: what the callers do not expect to fail is told and answered
// with nothing.
class WatchedStore final : public history::HistoryStore {
 public:
  WatchedStore(std::shared_ptr<history::HistoryStore> inner, std::function<void()> added,
               std::function<void(const std::string&)> failed)
      : inner_(std::move(inner)), added_(std::move(added)), failed_(std::move(failed)) {}
  // The added_ callback runs only after the inner Add returned; if Add throws, nothing is
  // reported.
  std::string Add(history::Entry entry) override {
    std::string id = inner_->Add(std::move(entry));
    added_();
    return id;
  }
  std::vector<history::Entry> List(const history::ListFilter& filter) const override { return inner_->List(filter); }
  history::Entry Get(std::string_view id) const override { return inner_->Get(id); }
  // A label change alters a listed entry, so it counts as an addition for reloading the window.
  void SetLabel(std::string_view id, const std::string& label) override {
    inner_->SetLabel(id, label);
    added_();
  }
  std::vector<history::KeyPlace> FindKey(std::uint32_t key) const override { return inner_->FindKey(key); }
  // LabelOfFile is the only call whose exception is caught here; it is turned into a warning and
  // an empty label, while the others let their exceptions through.
  std::string LabelOfFile(const std::string& path) const override {
    try {
      return inner_->LabelOfFile(path);
    } catch (const std::exception& error) {
      failed_(std::string("История: ") + error.what());
      return {};
    }
  }
  std::string Location() const override { return inner_->Location(); }

 private:
  std::shared_ptr<history::HistoryStore> inner_;
  std::function<void()> added_;
  std::function<void(const std::string&)> failed_;
};

// Show, raise and activate: a window already open but hidden behind others is brought to the front
// as well.
void Present(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace

history::HistoryOpenOptions HistoryOptions(const std::filesystem::path& file,
                                           std::function<void(const std::string&)> notice) {
  history::HistoryOpenOptions options;
  // The private-folder option applies only to the default history file and only when its folder is
  // named "kesta-px".
  options.privateFolder = history::IsDefaultHistory(file) && file.parent_path().filename() == "kesta-px";
  options.notice = std::move(notice);
  return options;
}

std::filesystem::path WindowSettingsFile(const std::filesystem::path& portSettingsFile) {
  // The settings file takes the folder of the port settings file and a fixed name.
  return portSettingsFile.parent_path() / "kesta-px.ini";
}

HistoryBinding::HistoryBinding(Parts parts, std::filesystem::path historyFile,
                               std::shared_ptr<history::HistoryStore> teamStore, HistoryReading teamReading,
                               std::filesystem::path settingsFile)
    : parts_(std::move(parts)), historyFile_(std::move(historyFile)), settingsFile_(std::move(settingsFile)) {
  QStatusBar* bar = parts_.window.statusBar();
  auto* caption = new QLabel(Q("Объект:"), bar);
  labelField_ = new QLineEdit(bar);
  labelField_->setObjectName(QStringLiteral("ObjectLabelField"));
  labelField_->setPlaceholderText(Q("адрес, подъезд"));
  labelField_->setToolTip(Q("Объект, к которому относятся данные: записи истории получают его"));
  labelField_->setFixedWidth(260);
  bar->addPermanentWidget(caption);
  bar->addPermanentWidget(labelField_);
  QObject::connect(labelField_, &QLineEdit::editingFinished, labelField_, [this] { LabelEdited(); });

  const MainMenu& m = parts_.menu;
  QObject::connect(m.History, &QAction::triggered, m.History, [this] { ShowHistory(); });
  QObject::connect(m.ObjectLabel, &QAction::triggered, m.ObjectLabel, [this] { EditLabel(); });
  // Wrapped in run so the comparison is refused while another command runs and the window is
  // redrawn afterwards.
  QObject::connect(m.CompareWithChip, &QAction::triggered, m.CompareWithChip,
                   [this] { parts_.run([this] { CompareWithChip(); }); });
  QObject::connect(m.BackupBeforeWrite, &QAction::toggled, m.BackupBeforeWrite,
                   [this](bool on) { SetBackupBeforeWrite(on); });
  // Read before UseStore, so the option is set on the core even when the history turns out
  // unavailable.
  parts_.core.backupBeforeWrite = ReadSettingsFlag(settingsFile_, kBackupKey);
  UseStore(std::move(teamStore), std::move(teamReading));
}

void HistoryBinding::UseStore(std::shared_ptr<history::HistoryStore> teamStore, HistoryReading teamReading) {
  // The recorder and the store stay as they are while a transfer runs; the new ones take their
  // place when it has ended (Render).
  if (parts_.core.busy) {
    pendingStore_ = std::move(teamStore);
    pendingReading_ = std::move(teamReading);
    storePending_ = true;
    return;
  }
  storePending_ = false;
  pendingStore_.reset();
  pendingReading_ = {};
  // The object typed so far goes on to the new store's entries.
  const std::string label = recorder_ ? recorder_->label() : std::string();
  const bool windowShown = window_ && window_->isVisible();
  // Deleting through the QPointer leaves window_ null, so Window() builds a fresh one on the new
  // store.
  delete window_;  // it reads the store it was made with
  // Cleared only when the core still holds this recorder, so a pointer set elsewhere is left
  // alone; the core must not keep a pointer to the recorder about to be freed.
  if (parts_.core.recorder == recorder_.get()) parts_.core.recorder = nullptr;
  recorder_.reset();
  store_.reset();
  reading_ = {};
  parts_.core.fileObjectLookup = nullptr;
  parts_.core.objectDoubtLookup = nullptr;
  unavailable_.clear();
  // Without a file, neither store nor recorder is made, so Render disables the label field and the
  // history commands.
  if (historyFile_.empty()) {
    unavailable_ = "не задана папка для истории: нет ни HOME, ни XDG_DATA_HOME (укажите файл переменной KESTA_PX_HISTORY)";
    return;
  }
  std::vector<std::string> notices;
  // A team's history is read on the reading's own thread and store; this computer's file is read
  // where it is recorded, at once.
  const bool remote = teamStore && teamReading;
  try {
    // The team store when given, otherwise this computer's file opened with the options from
    // HistoryOptions, whose notices become status-bar warnings.
    std::shared_ptr<history::HistoryStore> inner =
        teamStore ? std::move(teamStore)
                  : std::shared_ptr<history::HistoryStore>(
                        history::OpenLocalHistory(historyFile_, HistoryOptions(historyFile_, [this](const std::string& text) {
                          Warn(text);
                        })));
    store_ = std::make_shared<WatchedStore>(
        std::move(inner),
        [this] {
          added_ = true;
          if (parts_.recorded) parts_.recorded();
        },
        [this](const std::string& text) { Warn(text); });
    // A local history reads through store_ itself, with calls run inline on the window's thread.
    reading_ = remote ? std::move(teamReading)
                      : HistoryReading{store_, std::make_shared<BackgroundCalls>(BackgroundCalls::Mode::Inline)};
    // The core's asynchronous lookups are set only for background reading; for inline reading they
    // stay null as cleared above.
    if (reading_.calls->mode() == BackgroundCalls::Mode::Background) {
      parts_.core.fileObjectLookup = [this](const std::string& filePath, const std::string& entryId) {
        AskFileObject(filePath, entryId);
      };
      parts_.core.objectDoubtLookup = [this](const std::string& object, const Document& doc, std::int64_t before) {
        AskObjectDoubt(object, doc, before);
      };
    }
  } catch (const std::exception& error) {
    unavailable_ = error.what();
  }
  recorder_ = std::make_unique<history::Recorder>(store_, [this](const std::string& text) { Warn(text); },
                                                  unavailable_);
  recorder_->setLabel(label);
  parts_.core.recorder = recorder_.get();
  if (!store_) Warn("История недоступна: " + unavailable_);
  // A window that was shown before the switch is rebuilt on the new store and shown again.
  if (windowShown) ShowHistory();
}

HistoryBinding::~HistoryBinding() {
  // Detached from the core first, so the core keeps no pointer to the recorder being destroyed.
  if (parts_.core.recorder == recorder_.get()) parts_.core.recorder = nullptr;
  delete window_;
  delete comparison_;
}

void HistoryBinding::Warn(const std::string& text) {
  lastWarning_ = Q(text);
  parts_.window.statusBar()->showMessage(lastWarning_);
}

void HistoryBinding::Render() {
  // A store change held back during a transfer is applied on the first Render after the core is no
  // longer busy.
  if (storePending_ && !parts_.core.busy) UseStore(std::move(pendingStore_), std::move(pendingReading_));
  const MainMenu& m = parts_.menu;
  const MainWindowCore& core = parts_.core;
  const bool idle = !core.busy;
  // Comparing needs an idle core, the core's write command enabled, and a chip known for the shown
  // data.
  m.CompareWithChip->setEnabled(idle && core.menu.MCmd_Write && ChipOfShownData(core).has_value());
  m.History->setEnabled(store_ != nullptr);
  m.ObjectLabel->setEnabled(recorder_ != nullptr);
  labelField_->setEnabled(recorder_ != nullptr);
  {
    // Blocking signals keeps setChecked from firing toggled, which would write the settings file
    // again on every Render.
    const QSignalBlocker quiet(m.BackupBeforeWrite);
    m.BackupBeforeWrite->setChecked(core.backupBeforeWrite);
  }
  // The field shows the object the core records for, unless the user is typing in it.
  if (recorder_ && !labelField_->hasFocus() && labelField_->text() != Q(recorder_->label()))
    labelField_->setText(Q(recorder_->label()));
  // The doubt is shown only while it belongs to the object in the field; after the label changes,
  // the mark is cleared with an empty text.
  MarkDoubtfulObject(*labelField_, recorder_ && core.objectDoubt && core.objectDoubt->label == recorder_->label()
                                       ? Q(core.objectDoubt->why)
                                       : QString());
  // Reloaded only when visible; added_ stays set while the window is hidden, and ShowHistory
  // reloads anyway.
  if (added_ && window_ && window_->isVisible()) {
    added_ = false;
    window_->Reload();
  }
}

// Built on first use; it dereferences store_, so callers reach it only with a store, as
// ShowHistory and ShowEntry check.
HistoryWindow& HistoryBinding::Window() {
  if (!window_) {
    HistoryWindow::Commands commands;
    commands.open = [this](const history::Entry& entry) {
      parts_.run([this, entry] {
        // When opening the entry fails, the label and the window stay as they were.
        if (!OpenHistoryEntry(parts_.core, parts_.ui, entry)) return;
        if (recorder_) recorder_->setLabel(entry.label);
        // The data are what the user wants to see now; the history window would cover them.
        if (window_) window_->hide();
      });
    };
    commands.shown = [this]() -> std::optional<EntryRecord> {
      // No shown record unless pages are visible and a selector is present.
      if (!parts_.core.doc.form.pagesVisible || !parts_.core.selector) return std::nullopt;
      return ShownRecord(parts_.core);
    };
    commands.showComparison = [this](const std::string& title, const std::string& text) {
      Comparison().Show(title, text);
    };
    commands.chooseExportFile = [this](const std::string& proposed) -> std::optional<FileChoice> {
      const std::unique_ptr<QFileDialog> dialog = BuildSaveDialog(&parts_.window, proposed);
      // The filter chosen decides the extension of a name typed without one, not "kst" always.
      dialog->setDefaultSuffix(QString());
      // No dialog hook set counts the same as a cancelled dialog.
      if (!parts_.fileDialog || !parts_.fileDialog(*dialog)) return std::nullopt;
      return ChoiceOf(*dialog);
    };
    window_ = new HistoryWindow(&parts_.window, *store_, reading_, parts_.ui, std::move(commands));
  }
  return *window_;
}

ComparisonWindow& HistoryBinding::Comparison() {
  if (!comparison_) comparison_ = new ComparisonWindow(&parts_.window);
  return *comparison_;
}

void HistoryBinding::ShowHistory() {
  if (!store_) {
    parts_.ui.ShowMessage("История недоступна: " + unavailable_, "Информация", Buttons::Ok, Icon::None);
    return;
  }
  HistoryWindow& window = Window();
  // Reset before Reload, since this reload already lists every entry added so far.
  added_ = false;
  window.Reload();
  Present(window);
}

void HistoryBinding::ShowEntry(const history::KeyPlace& place) {
  if (!store_) return;
  HistoryWindow& window = Window();
  added_ = false;
  window.ShowEntry(place.entryId, place.label, place.filePath);
  Present(window);
}

void HistoryBinding::FindKeyEverywhere(KeyBytes key, std::function<void(ObjectKeySearch)> answer) {
  // With no reading, the answer comes at once, with no places and a reason.
  if (!reading_) return answer(ObjectKeySearch{{}, "история не ведётся"});
  reading_.calls->Ask<ObjectKeySearch>(
      kKeySearchTopic, [store = reading_.store, key] { return FindKeyInAllObjects(*store, key); }, std::move(answer));
}

void HistoryBinding::AskFileObject(const std::string& filePath, const std::string& entryId) {
  // The path is turned into the store's entry form on the window's thread, before the background
  // call.
  const std::string entryPath = history::FileEntryPath(PathFromUtf8(filePath));
  reading_.calls->Ask<std::string>(
      kFileObjectTopic,
      [store = reading_.store, entryPath, entryId] {
        std::string label;
        try {
          label = store->LabelOfFile(entryPath);
          // The opening's entry is labelled only when both the found label and the entry id are
          // non-empty.
          if (!label.empty() && !entryId.empty()) store->SetLabel(entryId, label);
        } catch (const std::exception&) {
          // Not known, or not given: the opening stays without an object, as the user sees it.
        }
        return label;
      },
      [this, alive = std::weak_ptr<int>(alive_), filePath](std::string label) {
        if (alive.expired() || label.empty()) return;
        added_ = true;  // the opening's entry has its object now
        if (parts_.recorded) parts_.recorded();
        // The object field follows unless another file is shown or an object was typed since.
        if (!recorder_ || !recorder_->label().empty() || parts_.core.CurrentFileName != filePath) return;
        recorder_->setLabel(label);
        Render();
      });
}

void HistoryBinding::AskObjectDoubt(const std::string& label, const Document& doc, std::int64_t beforeUtcMs) {
  reading_.calls->Ask<std::optional<std::string>>(
      kObjectDoubtTopic,
      [store = reading_.store, label, doc, beforeUtcMs]() -> std::optional<std::string> {
        try {
          return DoubtOfObject(*store, label, doc, beforeUtcMs);
        } catch (const std::exception&) {
          return std::nullopt;  // no doubt without an answer
        }
      },
      [this, alive = std::weak_ptr<int>(alive_), label, data = parts_.core.freshData](std::optional<std::string> why) {
        // Said only while the data read are still shown for that object.
        if (alive.expired() || !why || parts_.core.freshData != data || !recorder_ || recorder_->label() != label)
          return;
        // Stored on the core; Render then marks the label field with the reason.
        parts_.core.objectDoubt = MainWindowCore::ObjectDoubt{label, *why};
        Render();
      });
}

void HistoryBinding::EditLabel() {
  labelField_->setFocus(Qt::ShortcutFocusReason);
  labelField_->selectAll();
}

void HistoryBinding::LabelEdited() {
  if (!recorder_) return;
  // Surrounding spaces are trimmed, so "  x " and "x" are the same object.
  const std::string label = U8(labelField_->text().trimmed());
  // Leaving the field unchanged gives no status message.
  if (label == recorder_->label()) return;
  recorder_->setLabel(label);
  parts_.window.statusBar()->showMessage(label.empty() ? Q("Объект не указан")
                                                       : Q("Объект: " + label + " — записи истории получат его"));
}

void HistoryBinding::CompareWithChip() {
  // Stops a running key capture before the comparison uses the port.
  if (parts_.beforeChipCommand) parts_.beforeChipCommand();
  const std::optional<std::string> text = kesta::CompareWithChip(parts_.core, parts_.ui, parts_.chipContext);
  if (text) Comparison().Show(kCompareWithChipTitle, *text);
}

void HistoryBinding::SetBackupBeforeWrite(bool on) {
  parts_.core.backupBeforeWrite = on;
  // Written at once, so the choice survives the next start.
  WriteSettingsFlag(settingsFile_, kBackupKey, on);
}

}  // namespace kesta::ui
