// The window's history over the virtual adapter built into it: what a read, a write and a save
// leave in the history file, the "История" window listing, opening, exporting, comparing and
// labelling entries, "Сравнить с микросхемой", the object field, and the option to keep a chip's
// content before a write.

#include <QCheckBox>
#include <QDateEdit>
#include <QStackedWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QPushButton>
#include <QStatusBar>

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <set>

#include "app/history_commands.h"
#include "form_fixture.h"
#include "history/sqlite_history_store.h"
#include "keydb/key_database.h"
#include "layouts/layouts.h"
#include "sim/virtual_adapter.h"
#include "ui/find_key_dialog.h"
#include "ui/grid_view.h"
#include "ui/history_binding.h"
#include "ui/history_window.h"
#include "ui/port_menu.h"
#include "ui/virtual_adapter_panel.h"

namespace kesta::ui::testing {
namespace {

using kesta::testing::ReadBytes;

// A type 0 database with `code` for apartment 7 and a key of apartment 99, as a 24C16 chip.
sim::Chip Type0Chip(std::uint16_t code) {
  // The image is built from a reset database, so everything except apartment 7's code and the one
  // key keeps the Fim72 defaults.
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  db.CodeTable[7] = code;
  db.KeyTable[6 * 99] = 0xFF0A0B0C;
  Image image = StoreType01Image(db);
  // Fills the image up to the full size of a 24C16 with 0xFF bytes, so the virtual adapter holds a
  // whole chip.
  image.resize(ChipSize(ChipKind::Chip24C16), 0xFF);
  return sim::Chip{ChipKind::Chip24C16, image, {}};
}

// Each test starts the form over the virtual adapter through FormTest and reads the history file
// back on its own to check what the window wrote.
class History : public FormTest {
 protected:
  // Every test gets a fresh history file in its own folder; a test may point it elsewhere before
  // the form is shown, as the blocked-folder test does.
  History() { historyFile = dir / "history.sqlite"; }

  // Sets the object that the next history entries are recorded under.
  void SetObject(const QString& label) {
    QLineEdit* field = Form().History().LabelField();
    field->setText(label);
    // setText alone does not emit editingFinished in Qt, so the signal is emitted by hand to make
    // the form take the new object.
    emit field->editingFinished();
  }

  HistoryWindow& OpenHistory() {
    Form().Menu().History->trigger();
    HistoryWindow& window = Form().History().Window();
    // EXPECT rather than ASSERT, because googletest's fatal assertions can only be used in
    // functions that return void.
    EXPECT_TRUE(window.isVisible());
    return window;
  }

  QString Cell(HistoryWindow& window, int row, HistoryColumn column) { return window.CellText(row, column); }

  // What the history file holds, newest first, read by a store of its own.
  std::vector<history::Entry> Stored() { return history::OpenSqliteHistory(historyFile)->List({}); }

  // Text of the comparison panel that both "Сравнить с микросхемой" and the history window's
  // compare buttons fill.
  QString ComparisonText() { return Form().History().Comparison().Text(); }
};

TEST_F(History, AReadIsListedWithItsObjectAndOpeningItRestoresItsData) {
  TForm1& form = ShownOnVirtualAdapter();
  SetObject(QString::fromUtf8("ул. Ленина 5, подъезд 2"));
  form.Adapter().Insert(Type0Chip(0x1234));
  // Triggering N24c162 reads the inserted chip, and that read is the only entry in the history.
  form.Menu().N24c162->trigger();
  // Keeps the loaded record so it can later be checked byte for byte against what opening the
  // entry restores.
  const RecordBytes read = Serialize(form.Core().doc.db);

  HistoryWindow& window = OpenHistory();
  ASSERT_EQ(window.RowCount(), 1);
  EXPECT_EQ(Cell(window, 0, HistoryColumn::Operation), QString::fromUtf8("чтение микросхемы"));
  EXPECT_EQ(Cell(window, 0, HistoryColumn::Chip), QStringLiteral("24C16"));
  EXPECT_EQ(Cell(window, 0, HistoryColumn::Label), QString::fromUtf8("ул. Ленина 5, подъезд 2"));
  EXPECT_EQ(Cell(window, 0, HistoryColumn::Result), QString::fromUtf8("выполнено"));
  // Open stays disabled until a row is selected.
  EXPECT_FALSE(window.openButton->isEnabled());

  // Other data meanwhile; the entry brings the chip's data back after the save prompt.
  form.Core().DataModified = false;
  NewOfType(4);
  // XOR with 0x0101 changes the code whatever its default was, so the save prompt must appear.
  form.Core().doc.db.CodeTable[0] ^= 0x0101;  // an edit: the data now differ from what was created
  // Clears the object so the test can see it come back from the entry.
  SetObject(QString());
  window.SelectRow(0);
  ASSERT_TRUE(window.openButton->isEnabled());
  // Declines the save, so the edited data are thrown away and replaced by the entry's data.
  dialogs.answers = {Answer::No};
  window.openButton->click();
  EXPECT_EQ(dialogs.BoxTexts(), QStringList({QString::fromUtf8("Данные были изменены. Сохранить?")}));
  EXPECT_EQ(Serialize(form.Core().doc.db), read);
  EXPECT_EQ(form.Tools().CBox2->currentIndex(), 0);
  EXPECT_EQ(form.Control("TabSheet1"), Control<QStackedWidget>("PageControl1")->currentWidget());
  // Row 7 of the grid shows apartment 7's code 0x1234 as the hex text "1234".
  EXPECT_EQ(Control<GridView>("SGrid1")->Model().index(7, 0).data().toString(), QStringLiteral("1234"));
  EXPECT_FALSE(form.Core().DataModified);
  // Data opened from history count as unchanged and as not coming from a file.
  EXPECT_FALSE(form.Core().FileOpened);
  EXPECT_FALSE(window.isVisible());  // out of the way of the data
  // The shown data's object comes back with them.
  EXPECT_EQ(form.History().LabelField()->text(), QString::fromUtf8("ул. Ленина 5, подъезд 2"));
}

TEST_F(History, ExportWritesTheChipsBytesAsBinAndTheRecordAsKst) {
  TForm1& form = ShownOnVirtualAdapter();
  const sim::Chip chip = Type0Chip(0x2468);
  form.Adapter().Insert(chip);
  form.Menu().N24c162->trigger();
  const RecordBytes record = Serialize(form.Core().doc.db);

  HistoryWindow& window = OpenHistory();
  window.SelectRow(0);
  // The two file choices are used in click order: a choice with 2 writes the raw chip bytes and
  // adds ".bin" to "chip", and a choice with 1 writes the serialized record.
  dialogs.files = {FileChoice{dir / "chip", 2}, FileChoice{dir / "data.kst", 1}};
  window.exportButton->click();
  window.exportButton->click();
  EXPECT_EQ(ReadBytes(dir / "chip.bin"), chip.bytes);
  EXPECT_EQ(ReadBytes(dir / "data.kst"), std::vector<std::uint8_t>(record.begin(), record.end()));
  ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
  // The export asks through a save dialog.
  EXPECT_EQ(dialogs.fileDialogs[0].acceptMode, QFileDialog::AcceptSave);

  // An existing file is only replaced after the question.
  dialogs.files = {FileChoice{dir / "data.kst", 1}};
  dialogs.answers = {Answer::No};
  // Only data.kst exists now, so the third export asks the overwrite question once, and Answer::No
  // keeps the file.
  std::filesystem::remove(dir / "chip.bin");
  window.exportButton->click();
  EXPECT_TRUE(dialogs.BoxTexts().contains(QString::fromUtf8("Файл с таким именем уже существует. Перезаписать?")));
}

TEST_F(History, CompareWithTheChipListsWhatAWriteWouldChangeWithoutLoadingIt) {
  TForm1& form = ShownOnVirtualAdapter();
  form.Adapter().Insert(Type0Chip(0x1234));
  form.Menu().N24c162->trigger();
  // The item becomes enabled once a chip has been read.
  EXPECT_TRUE(form.Menu().CompareWithChip->isEnabled());
  form.Core().doc.db.CodeTable[7] = 0x4321;
  // 0xFFFFFFFF clears the key slot, so the chip holds a key that the shown data lack.
  form.Core().doc.db.KeyTable[6 * 99] = 0xFFFFFFFF;
  // Render brings the grids in line with the edits made directly on the document.
  form.Render();

  form.Menu().CompareWithChip->trigger();
  // The comparison asks no questions even though the shown data were edited.
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join("; ").toStdString();
  EXPECT_TRUE(form.History().Comparison().isVisible());
  const QString text = ComparisonText();
  // The arrow runs from the chip's value to the shown value, which is what a write would put on
  // the chip.
  EXPECT_TRUE(text.contains(QString::fromUtf8("кв. 7: код 1234 -> 4321"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("удалены ключи 0A 0B 0C"))) << text.toStdString();
  EXPECT_EQ(form.Core().doc.db.CodeTable[7], 0x4321);  // the shown data stay as they are

  // The chip's content went into the history as a read.
  const std::vector<history::Entry> stored = Stored();
  // Two entries: the first read and the read made for the comparison.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].operation, history::Operation::ChipRead);
  EXPECT_EQ(stored[0].message, kCompareWithChipTitle);
}

TEST_F(History, AnEntryComparesWithTheShownDataAndWithAnotherEntry) {
  TForm1& form = ShownOnVirtualAdapter();
  form.Adapter().Insert(Type0Chip(0x1111));
  form.Menu().N24c162->trigger();
  form.Adapter().Insert(Type0Chip(0x2222));
  // The second read asks about the unsaved data of the first read, and No drops them.
  dialogs.answers = {Answer::No};  // the first read's data are not kept
  form.Menu().N24c162->trigger();
  form.Core().doc.db.CodeTable[7] = 0x3333;

  HistoryWindow& window = OpenHistory();
  ASSERT_EQ(window.RowCount(), 2);
  // Entries are listed newest first, so row 1 holds the older read of 0x1111.
  window.SelectRow(1);  // the older read
  window.compareShownButton->click();
  EXPECT_TRUE(ComparisonText().contains(QString::fromUtf8("кв. 7: код 1111 -> 3333"))) << ComparisonText().toStdString();

  // Comparing entries needs two selected rows.
  EXPECT_FALSE(window.compareEntriesButton->isEnabled());
  // The second argument adds row 0 to the selection and keeps row 1 selected.
  window.SelectRow(0, true);
  ASSERT_TRUE(window.compareEntriesButton->isEnabled());
  window.compareEntriesButton->click();
  // The difference runs from the row 1 read to the row 0 read: 1111 becomes 2222.
  EXPECT_TRUE(ComparisonText().contains(QString::fromUtf8("кв. 7: код 1111 -> 2222"))) << ComparisonText().toStdString();
}

TEST_F(History, TheFilterAndTheSearchNarrowTheListAndAnEntryTakesAnObject) {
  TForm1& form = ShownOnVirtualAdapter();
  SetObject(QString::fromUtf8("Мира 1"));
  form.Adapter().Insert(Type0Chip(0x1111));
  form.Menu().N24c162->trigger();
  // The second read is recorded with no object.
  SetObject(QString());
  dialogs.answers = {Answer::No};
  form.Menu().N24c162->trigger();

  HistoryWindow& window = OpenHistory();
  ASSERT_EQ(window.RowCount(), 2);
  // The object filter lists each recorded object by name.
  window.labelFilter->setCurrentIndex(window.labelFilter->findText(QString::fromUtf8("Мира 1")));
  ASSERT_EQ(window.RowCount(), 1);
  EXPECT_EQ(Cell(window, 0, HistoryColumn::Label), QString::fromUtf8("Мира 1"));
  // "(без объекта)" narrows the list to the entries that have no object.
  window.labelFilter->setCurrentIndex(window.labelFilter->findText(QString::fromUtf8("(без объекта)")));
  ASSERT_EQ(window.RowCount(), 1);

  // The unlabelled read gets its object and leaves the "no object" list.
  window.SelectRow(0);
  window.entryLabel->setText(QString::fromUtf8("Мира 1, подъезд 2"));
  // After relabelling, the entry no longer matches the "no object" filter, so the list empties.
  window.setLabelButton->click();
  EXPECT_EQ(window.RowCount(), 0);
  // Index 0 of the filter lifts the object restriction.
  window.labelFilter->setCurrentIndex(0);
  EXPECT_EQ(window.RowCount(), 2);
  window.search->setText(QString::fromUtf8("подъезд 2"));
  EXPECT_EQ(window.RowCount(), 2) << "the search waits for typing to pause";
  // Waits up to five seconds for the delayed search to finish loading.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Loading(); }, 5'000));
  ASSERT_EQ(window.RowCount(), 1);
  EXPECT_EQ(Cell(window, 0, HistoryColumn::Label), QString::fromUtf8("Мира 1, подъезд 2"));
  window.search->clear();
  // No write has happened in this test, so filtering by write leaves no rows.
  window.operationFilter->setCurrentIndex(window.operationFilter->findText(QString::fromUtf8("запись микросхемы")));
  EXPECT_EQ(window.RowCount(), 0);
  window.operationFilter->setCurrentIndex(0);
  window.toOn->setChecked(true);
  // An upper bound of yesterday excludes every entry made today.
  window.to->setDate(QDate::currentDate().addDays(-1));
  EXPECT_EQ(window.RowCount(), 0);

  // An open window lists what the next command records.
  window.toOn->setChecked(false);
  dialogs.answers = {Answer::No};
  form.Menu().N24c162->trigger();
  // The read shows up without reopening the window.
  EXPECT_EQ(window.RowCount(), 3);
}

TEST_F(History, ASavedFileRemembersItsObject) {
  TForm1& form = ShownOnVirtualAdapter();
  NewOfType(0);
  SetObject(QString::fromUtf8("Гагарина 7"));
  dialogs.files = {FileChoice{dir / "g7.kst", 1}};
  // The save is recorded under "Гагарина 7" along with the file.
  form.Menu().MFile_Save->trigger();
  SetObject(QString::fromUtf8("другой дом"));
  // Changes both the object and the data so that opening the file must restore the object.
  NewOfType(1);

  dialogs.files = {FileChoice{dir / "g7.kst", 1}};
  form.Menu().AOpen->trigger();
  // The object comes from the history entry of the saved file.
  EXPECT_EQ(form.History().LabelField()->text(), QString::fromUtf8("Гагарина 7"));
  const std::vector<history::Entry> stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  // Newest first: the open is at index 0 and the earlier save at index 1.
  EXPECT_EQ(stored[1].operation, history::Operation::FileSave);
  EXPECT_EQ(stored[0].operation, history::Operation::FileOpen);
  EXPECT_EQ(stored[0].label, "Гагарина 7");
}

TEST_F(History, TheKeySearchInAllObjectsNamesEachObjectAndShowsItsEntryInTheHistory) {
  TForm1& form = ShownOnVirtualAdapter();
  // Two buildings read, each chip holding the key in apartment 99; the second one's key is taken
  // off later and its data saved: only the first building's latest data hold it then.
  SetObject(QString::fromUtf8("Ленина 5/2"));
  form.Adapter().Insert(Type0Chip(0x1111));
  form.Menu().N24c162->trigger();
  SetObject(QString::fromUtf8("Мира 3"));
  form.Adapter().Insert(Type0Chip(0x2222));
  form.Menu().N24c162->trigger();
  SetObject(QString::fromUtf8("Гагарина 7"));
  form.Adapter().Insert(Type0Chip(0x3333));
  form.Menu().N24c162->trigger();
  // Empties the key slot in the shown Гагарина data; the save below makes that key-free data the
  // object's latest entry.
  form.Core().doc.db.KeyTable[6 * 99] = kEmptySlot;
  dialogs.files = {FileChoice{dir / "g7.kst", 1}};
  form.Menu().MFile_Save->trigger();
  const std::vector<history::Entry> stored = Stored();
  // Three reads and one save.
  ASSERT_EQ(stored.size(), 4u);
  // The oldest entry, the Ленина read, is last because entries are listed newest first.
  const std::string leninaRead = stored[3].id;

  form.Menu().AFindKey->trigger();
  FindKeyDialog* find = form.FindKey();
  ASSERT_NE(find, nullptr);
  QCheckBox* everywhere = find->EverywhereBox();
  // The search across all objects is offered because the history is available.
  ASSERT_TRUE(everywhere->isEnabled());
  EXPECT_FALSE(everywhere->isChecked());
  auto* text = find->findChild<QLineEdit*>(QStringLiteral("FindKeyText"));
  auto* list = find->findChild<QListWidget*>(QStringLiteral("FindKeyPlaces"));
  auto* result = find->findChild<QLabel*>(QStringLiteral("FindKeyResult"));
  // The key is typed in lower case; the result shows it as 0A 0B 0C.
  QTest::keyClicks(text, "0a0b0c");
  QTest::keyClick(text, Qt::Key_Return);
  EXPECT_EQ(list->count(), 0) << "the shown data (Гагарина 7, key taken off) do not hold it";

  // Ticking the box looks the same key up in every object's latest entry.
  everywhere->setChecked(true);
  // Only Ленина and Мира still hold the key in their latest entries; Гагарина's latest is the save
  // without it.
  ASSERT_EQ(find->ObjectPlaces().size(), 2u);
  QStringList rows;
  for (int r = 0; r < list->count(); ++r) rows << list->item(r)->text();
  // Sorted because the test does not fix the order of objects in the list.
  rows.sort();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].startsWith(QString::fromUtf8("Ленина 5/2 — кв. 99, ключ 1 ("))) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].startsWith(QString::fromUtf8("Мира 3 — кв. 99, ключ 1 ("))) << rows[1].toStdString();
  // Two places counted across two objects.
  EXPECT_TRUE(result->text().startsWith(QString::fromUtf8("Ключ 0A 0B 0C: 2 места в 2 объектах"))) << result->text().toStdString();
  // Kept to show that opening a place does not load data.
  const KeyDatabase shown = form.Core().doc.db;

  // Opening a place shows its entry in "История", that object's entries alone listed.
  int lenina = 0;
  while (find->ObjectPlaces()[static_cast<std::size_t>(lenina)].label != "Ленина 5/2") ++lenina;
  // The loop above finds Ленина's index in ObjectPlaces, and the list rows are taken to follow the
  // same order.
  emit list->itemActivated(list->item(lenina));
  HistoryWindow& window = form.History().Window();
  ASSERT_TRUE(window.isVisible());
  // The window filters to the place's object and selects its entry.
  EXPECT_EQ(window.labelFilter->currentText(), QString::fromUtf8("Ленина 5/2"));
  ASSERT_EQ(window.RowCount(), 1);
  EXPECT_EQ(window.SelectedIds(), std::vector<std::string>{leninaRead});
  EXPECT_EQ(form.Core().doc.db, shown) << "the shown data stay as they are";

  // A key no object holds; then back to the shown data.
  text->clear();
  // A key that no object and no shown data hold.
  QTest::keyClicks(text, "010203");
  QTest::keyClick(text, Qt::Key_Return);
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(result->text(), QString::fromUtf8("Ключ 01 02 03 не найден ни в одном объекте"));
  everywhere->setChecked(false);
  // Unchecking the box searches only the shown data again, and the message changes wording to
  // match.
  EXPECT_EQ(result->text(), QString::fromUtf8("Ключ 01 02 03 нигде не записан"));
}

TEST_F(History, TheBackupOptionIsOffAtFirstKeptBetweenRunsAndRecordsTheChipBeforeAWrite) {
  TForm1& form = ShownOnVirtualAdapter();
  QAction* option = form.Menu().BackupBeforeWrite;
  // A checkable menu item that mirrors core.backupBeforeWrite.
  EXPECT_TRUE(option->isCheckable());
  EXPECT_FALSE(option->isChecked());
  EXPECT_EQ(option->text(), QString::fromUtf8("Сохранять содержимое микросхемы перед записью"));
  option->trigger();
  EXPECT_TRUE(form.Core().backupBeforeWrite);

  // Ending the run and showing the form again checks that the option survives a restart.
  EndRun();
  TForm1& again = ShownOnVirtualAdapter();
  EXPECT_TRUE(again.Menu().BackupBeforeWrite->isChecked());
  EXPECT_TRUE(again.Core().backupBeforeWrite);

  const sim::Chip before = Type0Chip(0x7777);
  again.Adapter().Insert(before);
  // The new type 0 data are what N24c163 writes over the chip that holds 0x7777.
  NewOfType(0);
  again.Menu().N24c163->trigger();
  const std::vector<history::Entry> stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  // The backup is older than the write, so the chip's old content is recorded before it is
  // overwritten.
  EXPECT_EQ(stored[1].operation, history::Operation::ChipBackup);
  EXPECT_EQ(stored[0].operation, history::Operation::ChipWrite);
  // Fetched by id from a separate store so its image can be checked against the chip's bytes
  // before the write.
  const history::Entry backup = history::OpenSqliteHistory(historyFile)->Get(stored[1].id);
  EXPECT_EQ(backup.image, before.bytes);
}

TEST_F(History, AHistoryThatCannotBeWrittenIsSaidInTheStatusBarAndTheReadStillWorks) {
  // A plain file where the history's folder should be.
  kesta::testing::WriteBytes(dir / "blocked", {1, 2, 3});
  // A folder cannot be created where a plain file stands, so the history cannot be opened.
  historyFile = dir / "blocked" / "history.sqlite";
  TForm1& form = ShownOnVirtualAdapter();
  EXPECT_TRUE(form.History().LastWarning().startsWith(QString::fromUtf8("История недоступна")))
      << form.History().LastWarning().toStdString();
  // The history window cannot be opened without a history.
  EXPECT_FALSE(form.Menu().History->isEnabled());

  form.Adapter().Insert(Type0Chip(0x1234));
  form.Menu().N24c162->trigger();
  // The failure to record shows up only in the status bar; the read asks nothing.
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join("; ").toStdString();
  // The read still loads the chip's data.
  EXPECT_EQ(form.Core().doc.db.CodeTable[7], 0x1234);
  EXPECT_TRUE(form.History().LastWarning().startsWith(QString::fromUtf8("История не записана")))
      << form.History().LastWarning().toStdString();
  EXPECT_EQ(form.statusBar()->currentMessage(), form.History().LastWarning());
}

// The tools as processes beside the window, through bash and the simulator (POSIX).
#ifndef _WIN32
// A person at the command line, round after round: a chip read (on a virtual adapter of its own)
// under the label "tool N", that entry relabelled "tool N round R", and an entry of the window's
// relabelled "tool N R".
pid_t ToolAtWork(const std::filesystem::path& folder, int tool, const std::string& windowEntry, int rounds) {
  // The script starts a simulator as a coprocess on the link, waits up to 10 s for its first
  // output line, then runs the rounds; exit codes 2 to 5 tell which step failed, and the newest
  // entry labelled "tool N" is the one just read.
  const std::string script = R"(cli=$0 sim=$1 dir=$2 n=$3 entry=$4 rounds=$5
    link=$dir/kpx$n
    coproc SIM { exec "$sim" --chip 24c16 --image "$dir/blank.bin" --link "$link" --fast; }
    read -r -t 10 device <&"${SIM[0]}" || exit 2
    for r in $(seq 1 $rounds); do
      "$cli" read --port "$link" --chip 24c16 --type 0 --label "tool $n" "$dir/t$n.kst" 2> /dev/null || exit 3
      id=$("$cli" history list --label "tool $n" --json | grep -o '"id": "[0-9a-f]*"' | head -1 | cut -d'"' -f4)
      "$cli" history label "$id" "tool $n round $r" || exit 4
      "$cli" history label "$entry" "tool $n $r" || exit 5
    done
    kill $SIM_PID)";
  // With bash -c, the word after the script becomes $0, so the CLI path is $0 and the window's
  // entry id is $4.
  std::vector<std::string> words = {"/bin/bash", "-c", script, KESTA_CLI, KESTA_ADAPTER_SIM, folder.string(),
                                    std::to_string(tool), windowEntry, std::to_string(rounds)};
  std::vector<char*> argv;
  // The strings in `words` outlive the spawn, so pointers to their data are valid in argv.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The tool uses the same history file as the window, since the test passes the window's own
  // folder.
  const std::string history = "KESTA_PX_HISTORY=" + (folder / "history.sqlite").string();
  const std::string fast = "KESTA_PX_UNIT_DELAY_US=0";
  // The tool gets only these three variables; PATH covers seq, grep, head and cut.
  const std::string path = "PATH=/usr/bin:/bin";
  std::vector<char*> envp = {const_cast<char*>(history.c_str()), const_cast<char*>(fast.c_str()),
                             const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  return pid;
}

// An unset or empty variable gives the fallback; atoi turns text that is not a number into 0.
int FromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// KESTA_HISTORY_TOOLS and KESTA_HISTORY_ROUNDS make it the long run (8 tools, 50 rounds).
TEST_F(History, TheWindowSavingWhileToolsReadAndRelabelLosesNothingAndGoesOn) {
  // The defaults are 3 tools and 4 rounds.
  const int kTools = FromEnvironment("KESTA_HISTORY_TOOLS", 3), kRounds = FromEnvironment("KESTA_HISTORY_ROUNDS", 4);
  TForm1& form = ShownOnVirtualAdapter();
  NewOfType(0);
  dialogs.files = {FileChoice{dir / "w.kst", 1}};
  form.Menu().MFile_Save->trigger();
  // One saved entry per tool; tool i relabels saved[i] while the window keeps saving.
  for (int i = 1; i < kTools; ++i) form.Menu().MFile_Save->trigger();
  const std::vector<history::Entry> saved = Stored();
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(kTools));
  {
    // Default type 0 data padded to a 24C16 serve as each simulator's chip image.
    KeyDatabase db;
    ResetToDefaults(db, IntercomType::Fim72);
    Image image = StoreType01Image(db);
    image.resize(ChipSize(ChipKind::Chip24C16), 0xFF);
    kesta::testing::WriteBytes(dir / "blank.bin", image);
  }
  std::vector<pid_t> tools;
  for (int i = 0; i < kTools; ++i) tools.push_back(ToolAtWork(dir.path(), i, saved[i].id, kRounds));
  // The window saves and lists its history all the while.
  int saves = kTools, running = kTools;
  // Each pass saves, reopens the history and waits 50 ms while the tools work on the same file.
  while (running > 0) {
    form.Menu().MFile_Save->trigger();
    ++saves;
    form.Menu().History->trigger();
    QTest::qWait(50);
    for (pid_t& pid : tools) {
      int status = 0;
      // WNOHANG only polls; setting the pid to 0 keeps a finished tool from being waited on again.
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "tool exit " << WEXITSTATUS(status);
        pid = 0;
        --running;
      }
    }
  }
  const std::vector<history::Entry> all = Stored();
  // Each window save and each tool read adds one entry, while relabels add none; with 3 tools and
  // 4 rounds that is saves + 12.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(saves + kTools * kRounds));
  std::set<std::string> labels;
  for (const history::Entry& e : all) labels.insert(e.label);
  for (int i = 0; i < kTools; ++i) {
    // Every round's label on a tool's own read must survive.
    for (int r = 1; r <= kRounds; ++r)
      EXPECT_TRUE(labels.contains("tool " + std::to_string(i) + " round " + std::to_string(r))) << i << " " << r;
    // After its last round, the window's entry that tool i relabelled keeps "tool i R" with R
    // equal to kRounds.
    const auto it = std::find_if(all.begin(), all.end(), [&](const history::Entry& e) { return e.id == saved[i].id; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->label, "tool " + std::to_string(i) + " " + std::to_string(kRounds)) << "the last label stays";
  }
  form.Menu().History->trigger();
  // The reopened window lists every entry in the file.
  EXPECT_EQ(form.History().Window().RowCount(), static_cast<int>(all.size())) << "the window lists every entry";
  EXPECT_FALSE(form.History().LastWarning().contains(QString::fromUtf8("повреждён")))
      << form.History().LastWarning().toStdString();
  // No file with "damaged" in its name appears in the folder.
  for (const auto& item : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(item.path().filename().string().find("damaged"), std::string::npos) << item.path();
  // Each round of each tool makes two label changes.
  std::printf("window saves: %d, tool reads: %d, label changes: %d, entries: %zu\n", saves, kTools * kRounds,
              2 * kTools * kRounds, all.size());
}
#endif

}  // namespace
}  // namespace kesta::ui::testing
