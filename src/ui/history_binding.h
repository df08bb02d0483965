#pragma once
// The main window's history: the store it records into, the recorder it gives the core, the
// object field in the status bar, the "История" window, "Сравнить с микросхемой" and the option
// "Сохранять содержимое микросхемы перед записью" (kept in the settings file).

#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/main_window_core.h"
#include "history/recorder.h"
#include "history/sqlite_history_store.h"
#include "app/find_key_everywhere.h"
#include "ui/history_reading.h"

class QFileDialog;
class QLineEdit;
class QMainWindow;

namespace kesta::ui {

struct MainMenu;
class ComparisonWindow;
class HistoryWindow;

class HistoryBinding {
 public:
  struct Parts {
    QMainWindow& window;
    const MainMenu& menu;
    MainWindowCore& core;
    WindowUi& ui;
    ChipContextFactory chipContext;
    // Runs a command of the main window (it refuses while another runs) and draws the result.
    std::function<void(const std::function<void()>&)> run;
    // Stops a running key capture before a chip command uses the port.
    std::function<void()> beforeChipCommand;
    // Shows a file dialog; true when a file was chosen.
    std::function<bool(QFileDialog&)> fileDialog;
    // Told after an entry went in (the server link shows what still waits to be sent).
    std::function<void()> recorded;
  };

  // `historyFile` empty: nothing is recorded and the history commands are off. `teamStore`: the
  // store that records to `historyFile` and sends to the team's server, when one is set; null
  // opens `historyFile` alone. `teamReading`: how the team's history is read off the window's
  // thread (the listing, the key search, a file's object). `settingsFile` keeps the option
  // between runs.
  HistoryBinding(Parts parts, std::filesystem::path historyFile, std::shared_ptr<history::HistoryStore> teamStore,
                 HistoryReading teamReading, std::filesystem::path settingsFile);
  ~HistoryBinding();

  // Records into and reads from `teamStore` from now on (null: this computer's file alone), as
  // when the server setting changed. The object stays; an open "История" lists the new store.
  // During a transfer the change waits until the transfer has ended.
  void UseStore(std::shared_ptr<history::HistoryStore> teamStore, HistoryReading teamReading = {});
  bool StorePending() const { return storePending_; }
  // The store the window records into and reads (null when there is no history).
  std::shared_ptr<history::HistoryStore> Store() const { return store_; }

  // Draws the menu items' states and the object field; lists the history window again when
  // entries were added since.
  void Render();

  history::Recorder* Recorder() const { return recorder_.get(); }
  QLineEdit* LabelField() const { return labelField_; }
  // The last warning about the history shown in the status bar.
  const QString& LastWarning() const { return lastWarning_; }
  // Created at first use.
  HistoryWindow& Window();
  ComparisonWindow& Comparison();

  // The commands.
  void ShowHistory();
  void EditLabel();
  void CompareWithChip();
  void SetBackupBeforeWrite(bool on);
  // Shows in "История" the entry the key search found a key in.
  void ShowEntry(const history::KeyPlace& place);
  // "во всех объектах": asks the history where `key` is held; `answer` gets it later (never for
  // a search that a newer one replaced).
  void FindKeyEverywhere(KeyBytes key, std::function<void(ObjectKeySearch)> answer);
  // How the history is read: the team's reading, or this computer's file inline.
  const HistoryReading& Reading() const { return reading_; }

 private:
  void Warn(const std::string& text);
  void LabelEdited();
  // The object of the data file just opened, asked off the window's thread: the entry of its
  // opening takes it, and so does the object field unless the user has typed one meanwhile.
  void AskFileObject(const std::string& filePath, const std::string& entryId);
  // Whether the chip just read for `label` looks like that object's latest entry before it.
  void AskObjectDoubt(const std::string& label, const Document& doc, std::int64_t beforeUtcMs);

  Parts parts_;
  std::filesystem::path historyFile_;
  std::filesystem::path settingsFile_;
  std::shared_ptr<history::HistoryStore> store_;
  HistoryReading reading_;
  std::unique_ptr<history::Recorder> recorder_;
  std::string unavailable_;  // why there is no store
  QLineEdit* labelField_ = nullptr;
  QPointer<HistoryWindow> window_;
  QPointer<ComparisonWindow> comparison_;
  QString lastWarning_;
  bool added_ = false;  // entries were added since the history window was listed
  // A store change asked for during a transfer.
  bool storePending_ = false;
  std::shared_ptr<history::HistoryStore> pendingStore_;
  HistoryReading pendingReading_;
  // Answers of the reading check it: they come to nothing once this object is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>();
};

// How the window opens its history file: the program's own folder kept private; `notice` told
// what was done to the file.
history::HistoryOpenOptions HistoryOptions(const std::filesystem::path& file,
                                           std::function<void(const std::string&)> notice);

// The settings file beside "port.ini".
std::filesystem::path WindowSettingsFile(const std::filesystem::path& portSettingsFile);

}  // namespace kesta::ui
