#pragma once
// "История": the recorded chips and files in a table, newest first, with the filter by object,
// type, operation and dates and a search box; for the selected entry: open it as the shown data,
// compare it with the shown data or with a second selected entry, export it, give it an object.
// The decisions live in HistoryBrowser; this draws them and passes the commands on. The listing
// is asked off the window's thread (a server may be slow or silent): the rows shown stay until
// the answer comes, "Чтение истории..." says that it is on its way, and the search box asks only
// once typing pauses.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/history_browser.h"
#include "app/main_window_core.h"
#include "ui/history_reading.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace kesta::ui {

// A comparison as text, in a window of its own that stays open beside the others.
class HistoryTableModel;

class ComparisonWindow final : public QDialog {
 public:
  explicit ComparisonWindow(QWidget* parent);
  void Show(const std::string& title, const std::string& text);
  QString Text() const;

 private:
  QPlainTextEdit* text_ = nullptr;
};

class HistoryWindow final : public QDialog {
 public:
  struct Commands {
    // Opens the entry as the shown data (the main window runs it as one of its commands).
    std::function<void(const history::Entry&)> open;
    // The shown data, or nothing when no data are shown.
    std::function<std::optional<EntryRecord>()> shown;
    // Shows a comparison.
    std::function<void(const std::string& title, const std::string& text)> showComparison;
    // The file an entry is exported to, `proposed` as its name; the filter says the format.
    std::function<std::optional<FileChoice>(const std::string& proposed)> chooseExportFile;
  };

  // How long the search box waits for typing to pause before it lists.
  static constexpr int kSearchPauseMs = 250;

  // `store`: what an entry is loaded from and labelled in; `reading`: where the listing is asked.
  HistoryWindow(QWidget* parent, history::HistoryStore& store, HistoryReading reading, WindowUi& ui,
                Commands commands);

  // Lists the entries again with the filter as it stands (`labelsToo`: and the objects known).
  // The rows come when the reading answers (at once for a history on this computer).
  void Reload(bool labelsToo = true);
  // A listing was asked and has not come yet, or the search box waits for typing to pause.
  bool Loading() const;

  // Lists the entries of one object (`label`, or the data file `filePath` when it has none) with
  // every other filter cleared, and selects entry `id`.
  void ShowEntry(const std::string& id, const std::string& label, const std::string& filePath);

  // The listed rows and what a cell shows.
  int RowCount() const;
  QString CellText(int row, HistoryColumn column) const;

  // The selected entries' ids, in table order.
  std::vector<std::string> SelectedIds() const;
  void SelectRow(int row, bool add = false);

  // The controls, by role (also named for tests and tools).
  QTableView* table = nullptr;
  QComboBox* labelFilter = nullptr;
  QComboBox* typeFilter = nullptr;
  QComboBox* operationFilter = nullptr;
  QCheckBox* fromOn = nullptr;
  QDateEdit* from = nullptr;
  QCheckBox* toOn = nullptr;
  QDateEdit* to = nullptr;
  QLineEdit* search = nullptr;
  QPushButton* openButton = nullptr;
  QPushButton* compareShownButton = nullptr;
  QPushButton* compareEntriesButton = nullptr;
  QPushButton* exportButton = nullptr;
  QLineEdit* entryLabel = nullptr;
  QPushButton* setLabelButton = nullptr;
  QLabel* details = nullptr;

  void OpenSelected();
  void CompareWithShown();
  void CompareSelected();
  void ExportSelected();
  void SetSelectedLabel();

 private:
  void BuildFilters();
  void ApplyFilter();
  // The rows of the listing asked last have come.
  void Listed(HistoryListing listing, bool labelsToo);
  void FillLabelChoices();
  // Widens "Результат" to the longest result of all rows listed.
  void FitResultColumn();
  void SelectionChanged();
  // The one selected entry with its content; nothing (the reason shown) otherwise.
  std::optional<history::Entry> SelectedEntry();
  void Problem(const std::string& text);

  HistoryBrowser browser_;
  HistoryReading reading_;
  QTimer* searchPause_ = nullptr;
  std::string selectWhenListed_;  // the entry ShowEntry selects once its listing comes
  HistoryTableModel* model_ = nullptr;
  WindowUi& ui_;
  Commands commands_;
};

}  // namespace kesta::ui
