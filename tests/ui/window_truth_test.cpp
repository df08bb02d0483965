// A working day in the window, as a technician meets it: a failed Open keeps what is shown, typing
// shows what is stored, the caption, its " *" and the save prompt tell the truth, "Прервать" leaves
// the keyboard where it was and says what stopped, the object follows the data, the status bar's
// words, the options kept, the Latin keyboard layout's mnemonics and the print preview's columns.

#include <sys/stat.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <fstream>

#include "form_fixture.h"
#include "history/sqlite_history_store.h"
#include "keydb/encodings.h"
#include "keydb/key_database.h"
#include "layouts/layouts.h"
#include "report/report.h"
#include "sim/virtual_adapter.h"
#include "ui/file_dialogs.h"
#include "ui/find_key_dialog.h"
#include "ui/history_binding.h"
#include "ui/history_window.h"
#include "ui/masked_edit.h"
#include "ui/report_preview.h"

namespace kesta::ui::testing {
namespace {

using kesta::testing::ReadBytes;

KeyDatabase RecordOf(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = ReadBytes(file);
  RecordBytes record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  return Deserialize(record);
}

QString Cell(GridView* view, int column, int row) { return view->Model().index(row - 1, column - 1).data().toString(); }

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A chip of `kind` holding a type's store of `db`, the rest erased.
sim::Chip ChipOf(ChipKind kind, const Image& stored) {
  Image image = stored;
  image.resize(ChipSize(kind), 0xFF);
  return sim::Chip{kind, image, {}};
}

sim::Chip Type0Chip(std::uint16_t codeOfApartment7) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  db.CodeTable[7] = codeOfApartment7;
  db.KeyTable[3] = 0xFF0A0B0C;
  return ChipOf(ChipKind::Chip24C16, StoreType01Image(db));
}

class WindowTruth : public FormTest {
 protected:
  WindowTruth() {
    historyFile = dir / "history.sqlite";
    windowSettingsFile = dir / "window.ini";
  }

  std::vector<history::Entry> Stored() { return history::OpenSqliteHistory(historyFile)->List({}); }

  // A type 0 data file with keys in apartments 0 and 1, saved and opened again.
  std::filesystem::path OpenType0WithKeys() {
    TForm1& form = Form();
    NewOfType(0);
    form.Core().doc.db.KeyTable[0] = 0xFF112233;
    form.Core().doc.db.KeyTable[1] = 0xFF445566;
    const std::filesystem::path file = dir / "t0.kst";
    dialogs.files = {FileChoice{file, 1}};
    dialogs.answers = {Answer::No};  // the data differ from New: saved below anyway
    form.Menu().N3->trigger();
    dialogs.files = {FileChoice{file, 1}};
    form.Menu().AOpen->trigger();
    EXPECT_EQ(form.Core().doc.db.KeyTable[1], 0xFF445566u);
    dialogs.boxes.clear();
    return file;
  }

  void SetObject(const QString& label) {
    QLineEdit* field = Form().History().LabelField();
    field->setText(label);
    emit field->editingFinished();
  }

  // Clicks "Прервать" as soon as the transfer's gauge has moved.
  void CancelOnFirstProgress() {
    auto* gauge = Control<QProgressBar>("CGauge1");
    auto* cancel = Form().findChild<QPushButton*>(QStringLiteral("CancelTransfer"));
    ASSERT_NE(cancel, nullptr);
    cancelOnce_ = QObject::connect(gauge, &QProgressBar::valueChanged, cancel, [this, cancel](int value) {
      if (value <= 0) return;
      QObject::disconnect(cancelOnce_);
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
  }

  bool Closes() {
    dialogs.boxes.clear();
    Form().close();
    return !Form().isVisible();
  }

 private:
  QMetaObject::Connection cancelOnce_;
};

// --- A failed Open ---------------------------------------------------------------------------

TEST_F(WindowTruth, AFailedOpenKeepsTheRecordTheCaptionTheHistoryTheRecentListAndTheMark) {
  struct Case {
    const char* what;
    std::filesystem::path path;
    int filter;
  };
  const std::vector<Case> cases = {
      {"5 bytes", dir / "bad_small.kst", 1},  {"empty", dir / "empty.kst", 1},
      {"empty image", dir / "empty.bin", 2},  {"unreadable", dir / "locked.kst", 1},
      {"missing", dir / "missing.kst", 1},    {"folder", dir / "folder.kst", 1},
      {"folder as image", dir / "folder.kst", 2},
  };
  WriteText(dir / "bad_small.kst", "hello");
  WriteText(dir / "empty.kst", "");
  WriteText(dir / "empty.bin", "");
  WriteText(dir / "locked.kst", "hello");
  std::filesystem::permissions(dir / "locked.kst", std::filesystem::perms::none);  // root reads it anyway: then it is too short
  std::filesystem::create_directory(dir / "folder.kst");

  TForm1& form = ShownForm();
  const std::filesystem::path opened = OpenType0WithKeys();
  for (const bool edited : {false, true}) {
    if (edited) {
      auto* grid = Control<GridView>("SGrid1");
      ClickCell(grid, 1, 3);
      QTest::keyClicks(grid, "1234");
      ASSERT_TRUE(form.windowTitle().endsWith(QStringLiteral(" *")));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (edited ? ", data edited" : ""));
      const RecordBytes record = Serialize(form.Core().doc.db);
      const QString title = form.windowTitle();
      const std::size_t entries = Stored().size();
      const std::vector<std::string> recent = form.Core().recentFiles.Paths();
      dialogs.boxes.clear();
      dialogs.answers = {Answer::No};  // edited data: not saved; the message then gets OK
      dialogs.files = {FileChoice{c.path, c.filter}};
      form.Menu().AOpen->trigger();
      ASSERT_FALSE(dialogs.boxes.empty());
      EXPECT_TRUE(dialogs.boxes.back().text.startsWith(QString::fromUtf8("Ошибка "))) << dialogs.boxes.back().text.toStdString();
      EXPECT_TRUE(form.isVisible());
      EXPECT_EQ(Serialize(form.Core().doc.db), record);
      EXPECT_EQ(form.windowTitle(), title);
      EXPECT_EQ(Stored().size(), entries) << "no entry for a file that was not opened";
      EXPECT_EQ(form.Core().recentFiles.Paths(), recent);
      EXPECT_EQ(form.Core().CurrentFileName, opened.string());
    }
  }
  // The file the data came from is still the one Save writes.
  dialogs.boxes.clear();
  form.Menu().MFile_Save->trigger();
  EXPECT_TRUE(dialogs.fileDialogs.empty() || dialogs.fileDialogs.back().acceptMode == QFileDialog::AcceptOpen);
  EXPECT_EQ(RecordOf(opened).CodeTable[2], 0x1234);
}

// --- Typing ----------------------------------------------------------------------------------

TEST_F(WindowTruth, Type3TypingGoesToTheNextSlotNotToTheFirstRow) {
  TForm1& form = ShownForm();
  NewOfType(3);
  auto* grid = Control<GridView>("SGrid5");
  const KeyDatabase& db = form.Core().doc.db;
  ClickCell(grid, 2, 2);
  QTest::keyClicks(grid, "111111");
  QTest::keyClicks(grid, "222222");
  EXPECT_EQ(db.KeyTable[31], 0xFF111111u);
  EXPECT_EQ(db.KeyTable[32], 0xFF222222u);
  EXPECT_EQ(db.KeyTable[2], kEmptySlot);
  EXPECT_EQ(Cell(grid, 2, 2), QStringLiteral("11 11 11"));
  EXPECT_EQ(Cell(grid, 3, 2), QStringLiteral("22 22 22"));
  EXPECT_EQ(grid->currentIndex(), grid->Model().index(1, 3)) << "on slot 33, after the second key";

  ClickCell(grid, 6, 2);
  QTest::keyClick(grid, Qt::Key_End);
  QTest::keyClicks(grid, "123456");
  QTest::keyClick(grid, Qt::Key_Home);
  QTest::keyClicks(grid, "789012");
  EXPECT_EQ(db.KeyTable[59], 0xFF123456u);
  EXPECT_EQ(db.KeyTable[60], 0xFF789012u);
  EXPECT_EQ(db.KeyTable[0], kEmptySlot);
  EXPECT_EQ(Cell(grid, 1, 3), QStringLiteral("78 90 12"));
}

TEST_F(WindowTruth, AKeyThatWentToTheFirstFreeSlotLeavesTheTypedCellShowingWhatItHolds) {
  struct Case {
    int type;
    const char* grid;
    int column, row;  // the cell typed into twice
    int slot;         // its slot
  };
  for (const Case& c : {Case{0, "SGrid1", 4, 2, 8}, Case{1, "SGrid1", 4, 2, 8}, Case{2, "SGrid2", 5, 134, 669},
                        Case{6, "SGrid9", 4, 2, -1}}) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    TForm1& form = ShownForm();
    dialogs.answers = {Answer::No, Answer::No};
    NewOfType(c.type);
    auto* grid = Control<GridView>(c.grid);
    ClickCell(grid, c.column, c.row);
    QTest::keyClicks(grid, "111111");
    ClickCell(grid, c.column, c.row);
    QTest::keyClicks(grid, "222222");
    const KeyDatabase& db = form.Core().doc.db;
    if (c.slot >= 0) {
      EXPECT_EQ(db.KeyTable[static_cast<std::size_t>(c.slot)], 0xFF111111u);
    }
    // Types 0 to 2 take the first free slot of the table; type 6 the next free cell on.
    if (c.type != 6) {
      EXPECT_EQ(db.KeyTable[0], 0xFF222222u) << "the first free slot";
    }
    EXPECT_EQ(Cell(grid, c.column, c.row), QStringLiteral("11 11 11"));
    // Every cell shows what its slot holds.
    int shown111 = 0, shown222 = 0;
    for (int r = 1; r <= grid->Model().rowCount(); ++r)
      for (int col = 1; col <= grid->Model().columnCount(); ++col) {
        shown111 += Cell(grid, col, r) == QStringLiteral("11 11 11");
        shown222 += Cell(grid, col, r) == QStringLiteral("22 22 22");
      }
    EXPECT_EQ(shown111, 1);
    EXPECT_EQ(shown222, 1);
  }
}

TEST_F(WindowTruth, DeleteThenEnterOrLeavingAPasswordShowsWhatIsStored) {
  struct Case {
    int type;
    const char* field;
    const char* other;
    std::uint16_t KeyDatabase::*value;
  };
  for (const Case& c : {Case{6, "MaskEdit14", "MaskEdit16", &KeyDatabase::ServicePassword},
                        Case{6, "MaskEdit15", "MaskEdit16", &KeyDatabase::SystemPassword},
                        Case{0, "MaskEdit1", "MaskEdit3", &KeyDatabase::ServicePassword}}) {
    for (const bool byEnter : {true, false}) {
      SCOPED_TRACE(std::string(c.field) + (byEnter ? ", Enter" : ", another field"));
      TForm1& form = ShownForm();
      dialogs.answers = {Answer::No, Answer::No};
      NewOfType(c.type);
      auto* field = Control<MaskedEdit>(c.field);
      const std::uint16_t stored = form.Core().doc.db.*c.value;
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Delete);
      if (byEnter)
        QTest::keyClick(field, Qt::Key_Return);
      else
        Control<MaskedEdit>(c.other)->setFocus();
      EXPECT_EQ(form.Core().doc.db.*c.value, stored);
      EXPECT_EQ(field->text(), QString::fromStdString(CodeText(stored)));
    }
  }
}

// --- The mark and the save prompt ------------------------------------------------------------

TEST_F(WindowTruth, AWriteOfUnchangedDataLeavesNothingToSave) {
  for (const bool verify : {false, true}) {
    SCOPED_TRACE(verify ? "verified" : "not verified");
    TForm1& form = ShownOnVirtualAdapter();
    if (verify != form.Core().verifyWrites) form.Menu().VerifyWrites->trigger();
    NewOfType(6);
    const std::filesystem::path file = dir / "t6.kst";
    dialogs.files = {FileChoice{file, 1}, FileChoice{file, 1}};
    dialogs.answers = {Answer::Yes};
    form.Menu().N3->trigger();
    form.Menu().AOpen->trigger();
    form.Adapter().Insert(sim::Chip{ChipKind::Chip24C64, std::vector<std::uint8_t>(8192, 0xFF), {}});
    dialogs.boxes.clear();
    form.Menu().N24c643->trigger();
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_TRUE(dialogs.boxes.front().text.startsWith(QString::fromUtf8("Запись микросхемы завершена")));
    EXPECT_FALSE(form.windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_TRUE(Closes());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join("; ").toStdString();
    Restart();
  }
}

TEST_F(WindowTruth, ACancelledWriteShowsNoMarkAndExitAsksNothing) {
  TForm1& form = ShownOnVirtualAdapter();
  OpenType0WithKeys();
  form.Adapter().Insert(Type0Chip(0x1111));
  CancelOnFirstProgress();
  form.Menu().N24c163->trigger();
  // Stopped after the first block of the 24C16's 128.
  EXPECT_EQ(form.Note(), QString::fromUtf8("Запись прервана: записано 1 из 128 блоков"));
  EXPECT_FALSE(form.windowTitle().endsWith(QStringLiteral(" *")));
  EXPECT_TRUE(Closes());
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join("; ").toStdString();
}

TEST_F(WindowTruth, AnOpenedHistoryEntryIsTheUnchangedState) {
  TForm1& form = ShownOnVirtualAdapter();
  form.Adapter().Insert(Type0Chip(0x4321));
  form.Menu().N24c162->trigger();
  NewOfType(4);
  form.Menu().History->trigger();
  HistoryWindow& window = form.History().Window();
  window.SelectRow(window.RowCount() - 1);
  window.openButton->click();
  EXPECT_EQ(form.Core().doc.db.CodeTable[7], 0x4321);
  EXPECT_FALSE(form.windowTitle().endsWith(QStringLiteral(" *")));
  EXPECT_TRUE(Closes());
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join("; ").toStdString();
}

// --- The caption -----------------------------------------------------------------------------

TEST_F(WindowTruth, ACancelledReadKeepsTheFileInTheCaptionAndSaveWritesToIt) {
  TForm1& form = ShownOnVirtualAdapter();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const std::filesystem::path file = OpenType0WithKeys();
  const QString title = form.windowTitle();
  EXPECT_EQ(title.toStdString(), FileCaption(file.string()));
  form.Adapter().Insert(Type0Chip(0x2222));
  auto* grid = Control<GridView>("SGrid1");
  ClickCell(grid, 3, 5);
  ASSERT_EQ(QApplication::focusWidget(), grid);
  CancelOnFirstProgress();
  form.Menu().N24c162->trigger();
  EXPECT_EQ(form.windowTitle(), title);
  EXPECT_EQ(form.Note(), QString::fromUtf8("Чтение прервано"));
  EXPECT_EQ(QApplication::focusWidget(), grid) << "the keyboard stays where it was";

  QTest::keyClicks(grid, "0D0E0F");
  dialogs.fileDialogs.clear();
  QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(dialogs.fileDialogs.empty()) << "Ctrl+S saves to the file without asking for a name";
  EXPECT_EQ(RecordOf(file).KeyTable[6 * 4 + 1], 0xFF0D0E0Fu);
}

TEST_F(WindowTruth, TheCaptionNamesOnlyTheCurrentFile) {
  TForm1& form = ShownForm();
  const std::filesystem::path first = OpenType0WithKeys();
  const std::filesystem::path second = dir / "new0.kst";
  dialogs.files = {FileChoice{second, 1}};
  form.Menu().N3->trigger();
  EXPECT_EQ(form.windowTitle().toStdString(), FileCaption(second.string()));
  dialogs.files = {FileChoice{first, 1}};
  form.Menu().AOpen->trigger();
  dialogs.files = {FileChoice{second, 1}};
  form.Menu().AOpen->trigger();
  EXPECT_EQ(form.windowTitle().toStdString(), std::string("Программа \"KESTA_PX\"   ") + second.string());
  NewOfType(0);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Программа \"KESTA_PX\""));
}

// --- The object ------------------------------------------------------------------------------

TEST_F(WindowTruth, NewClearsTheObjectOpenTakesTheFilesAndAReadKeepsItAndSaysIt) {
  TForm1& form = ShownOnVirtualAdapter();
  QLineEdit* object = form.History().LabelField();
  SetObject(QString::fromUtf8("Ленина 5"));
  NewOfType(0);
  EXPECT_EQ(object->text(), QString());

  // A file saved under an object brings it back; one of no object brings none.
  SetObject(QString::fromUtf8("Мира 1"));
  dialogs.files = {FileChoice{dir / "m1.kst", 1}};
  form.Menu().N3->trigger();
  SetObject(QString());
  dialogs.files = {FileChoice{dir / "plain.kst", 1}};
  form.Menu().N3->trigger();
  dialogs.files = {FileChoice{dir / "m1.kst", 1}};
  form.Menu().AOpen->trigger();
  EXPECT_EQ(object->text(), QString::fromUtf8("Мира 1"));
  std::filesystem::copy_file(dir / "m1.kst", dir / "unknown.kst");
  dialogs.files = {FileChoice{dir / "unknown.kst", 1}};
  form.Menu().AOpen->trigger();
  EXPECT_EQ(object->text(), QString());

  // A read keeps the object typed and says so; the same chip again raises no doubt.
  SetObject(QString::fromUtf8("Ленина 5"));
  form.Adapter().Insert(Type0Chip(0x5555));
  dialogs.boxes.clear();
  form.Menu().N24c162->trigger();
  EXPECT_EQ(object->text(), QString::fromUtf8("Ленина 5"));
  EXPECT_EQ(form.Note(), QString::fromUtf8("Микросхема 24C16 прочитана; объект: Ленина 5"));
  EXPECT_FALSE(object->property("doubtful").toBool());
  form.Menu().N24c162->trigger();
  EXPECT_FALSE(object->property("doubtful").toBool());

  // Another chip under the same object: nothing asked, the field marked until the object changes.
  form.Adapter().Insert(sim::Chip{ChipKind::Chip24C16, std::vector<std::uint8_t>(2048, 0xFF), {}});
  dialogs.answers = {Answer::Ok};  // a blank chip: the integrity question, answered to go on
  dialogs.boxes.clear();
  form.Menu().N24c162->trigger();
  EXPECT_LE(dialogs.boxes.size(), 1u) << dialogs.BoxTexts().join("; ").toStdString();
  EXPECT_TRUE(object->property("doubtful").toBool());
  EXPECT_TRUE(object->toolTip().contains(QString::fromUtf8("Ленина 5")));
  SetObject(QString::fromUtf8("Гагарина 3"));
  form.Render();
  EXPECT_FALSE(object->property("doubtful").toBool());
}

TEST_F(WindowTruth, TheHistoryWindowShowsAnEntrysNewObjectAtOnce) {
  TForm1& form = ShownOnVirtualAdapter();
  SetObject(QString::fromUtf8("Мира 1"));
  form.Adapter().Insert(Type0Chip(0x1111));
  form.Menu().N24c162->trigger();
  form.Menu().History->trigger();
  HistoryWindow& window = form.History().Window();
  ASSERT_EQ(window.RowCount(), 1);
  window.SelectRow(0);
  window.entryLabel->setText(QString::fromUtf8("Мира 3"));
  window.setLabelButton->click();
  ASSERT_EQ(window.RowCount(), 1);
  EXPECT_EQ(window.CellText(0, HistoryColumn::Label), QString::fromUtf8("Мира 3"));
  EXPECT_NE(window.labelFilter->findText(QString::fromUtf8("Мира 3")), -1);
  window.SelectRow(0);
  EXPECT_EQ(window.entryLabel->text(), QString::fromUtf8("Мира 3"));
}

// --- Focus, the key search, the status bar, the options ----------------------------------------

TEST_F(WindowTruth, TheAdapterPanelAtStartLeavesTheKeyboardToTheWindow) {
  {
    TForm1& form = ShownOnVirtualAdapter();
    (void)form;
  }
  Restart();
  TForm1& form = Form();
  form.show();
  form.activateWindow();
  QTRY_VERIFY_WITH_TIMEOUT(form.AdapterPanel().isVisible(), 5000);
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(&form), 5000);
  EXPECT_TRUE(form.AdapterPanel().testAttribute(Qt::WA_ShowWithoutActivating));
  form.AdapterPanelItem()->trigger();
  EXPECT_FALSE(form.AdapterPanel().testAttribute(Qt::WA_ShowWithoutActivating)) << "chosen from the menu: it is active";
}

TEST_F(WindowTruth, FindAKeyWorksWithoutDataAcrossTheObjects) {
  TForm1& form = ShownForm();
  EXPECT_TRUE(form.Menu().AFindKey->isEnabled());
  EXPECT_TRUE(form.Tools().FindKeyButton->isEnabled());
  form.Menu().AFindKey->trigger();
  ASSERT_NE(form.FindKey(), nullptr);
  EXPECT_TRUE(form.FindKey()->isVisible());
  EXPECT_TRUE(form.Core().FindShownKey(KeyBytes{0x11, 0x22, 0x33}).empty());
}

TEST_F(WindowTruth, StatusBarWordsGoAwayAndPathsAreShownClean) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* grid = Control<GridView>("SGrid1");
  ClickCell(grid, 2, 2);
  QTest::keyClicks(grid, "000000");
  EXPECT_TRUE(form.statusBar()->currentMessage().startsWith(QString::fromUtf8("Ключ 00 00 00 записан")))
      << form.statusBar()->currentMessage().toStdString();
  form.Menu().AUndo->trigger();
  EXPECT_EQ(form.statusBar()->currentMessage(), QString());

  form.Core().workingDirectory = dir / ".";
  form.Menu().N4->trigger();
  EXPECT_EQ(form.Note().toStdString(), "Отчёт записан в файл " + (dir / "report.txt").string());
}

TEST_F(WindowTruth, VerifyWritesIsKeptForTheNextStart) {
  EXPECT_FALSE(Form().Menu().VerifyWrites->isChecked());
  Form().Menu().VerifyWrites->trigger();
  Restart();
  EXPECT_TRUE(Form().Menu().VerifyWrites->isChecked());
  EXPECT_TRUE(Form().Core().verifyWrites);
  Form().Menu().VerifyWrites->trigger();
  Restart();
  EXPECT_FALSE(Form().Core().verifyWrites);
}

// --- Mnemonics with a Latin keyboard layout ---------------------------------------------------

TEST_F(WindowTruth, MenusOpenWithTheLatinKeyInTheSamePlace) {
  TForm1& form = ShownForm();
  NewOfType(0);
  struct Case {
    Qt::Key latin;
    QMenu* menu;
  };
  const MainMenu& m = form.Menu();
  for (const Case& c : {Case{Qt::Key_A, m.file}, Case{Qt::Key_G, m.edit}, Case{Qt::Key_L, m.actions},
                        Case{Qt::Key_H, m.conversions}, Case{Qt::Key_R, m.configuration}}) {
    SCOPED_TRACE(Shown(c.menu->title()).toStdString());
    QTest::keyClick(form.focusWidget(), c.latin, Qt::AltModifier);
    EXPECT_TRUE(c.menu->isVisible());
    c.menu->close();
    form.menuBar()->setActiveAction(nullptr);
  }
  // In an open menu the Latin key chooses the item: J is where "О" of "&Открыть" is.
  QTest::keyClick(form.focusWidget(), Qt::Key_A, Qt::AltModifier);
  ASSERT_TRUE(m.file->isVisible());
  const std::size_t dialogsBefore = dialogs.fileDialogs.size();
  QTest::keyClick(m.file, Qt::Key_J);
  EXPECT_FALSE(m.file->isVisible());
  ASSERT_EQ(dialogs.fileDialogs.size(), dialogsBefore + 1);
  EXPECT_EQ(dialogs.fileDialogs.back().title, QString::fromUtf8("Открыть файл для записи в программатор"));
  // "Правка" answers the key its first letter names.
  EXPECT_EQ(Shown(m.edit->title()), QString::fromUtf8("Правка"));
  EXPECT_TRUE(m.edit->title().startsWith(QString::fromUtf8("&П")));
}

// --- Columns ---------------------------------------------------------------------------------

TEST_F(WindowTruth, ThePreviewPutsEachKeyUnderItsHeading) {
  Form();
  NewOfType(0);
  const KeyDatabase& db = Form().Core().doc.db;
  const QString text = QString::fromStdString(ReportText(Form().Core().doc.form, IntercomType::Fim72, db));
  const QStringList lines = text.split(QLatin1Char('\n'));
  const qsizetype headingAt = lines.indexOf(QRegularExpression(QString::fromUtf8("^№ кв\\..*")));
  ASSERT_GE(headingAt, 0);
  for (const qreal size : {5.0, 7.5, 9.0}) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    const QFontMetricsF metrics(font);
    const std::vector<PlacedText> heading = PlaceReportLine(lines[headingAt], metrics);
    ASSERT_EQ(heading.size(), 8u);  // № кв., код, ключ1..ключ6
    for (const qsizetype row : {headingAt + 1, headingAt + 50, headingAt + 100}) {
      const std::vector<PlacedText> keys = PlaceReportLine(lines[row], metrics);
      ASSERT_EQ(keys.size(), 8u) << lines[row].toStdString();
      for (std::size_t k = 1; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(keys[k].x, heading[k].x) << heading[k].text.toStdString() << " over " << keys[k].text.toStdString();
        EXPECT_GT(keys[k].x, keys[k - 1].x + metrics.horizontalAdvance(keys[k - 1].text) - 0.01)
            << "nothing runs into the next column";
      }
    }
  }
  // The heading stands on top of every page after the one it starts on.
  const std::vector<std::vector<QString>> pages = ReportPages(text, 40);
  ASSERT_GT(pages.size(), 2u);
  for (std::size_t p = 1; p < pages.size(); ++p) EXPECT_EQ(pages[p].front(), lines[headingAt]) << "page " << p + 1;
  std::size_t printed = 0;
  for (const auto& page : pages) printed += page.size();
  EXPECT_EQ(printed, static_cast<std::size_t>(lines.size() - 1) + pages.size() - 1);
}

TEST_F(WindowTruth, TheHistorysResultColumnFitsEveryRowsResult) {
  TForm1& form = ShownOnVirtualAdapter();
  form.Adapter().Insert(Type0Chip(0x1111));
  for (int i = 0; i < 40; ++i) form.Menu().N24c162->trigger();  // more rows than the window shows
  CancelOnFirstProgress();
  form.Menu().N24c162->trigger();
  form.Menu().History->trigger();
  HistoryWindow& window = form.History().Window();
  ASSERT_EQ(window.RowCount(), 41);
  const int column = static_cast<int>(HistoryColumn::Result);
  const QString cancelled = window.CellText(0, HistoryColumn::Result);
  EXPECT_TRUE(cancelled.startsWith(QString::fromUtf8("прервано"))) << cancelled.toStdString();
  // Newest first: scrolled to the oldest rows, the cancelled read is out of sight and still fits.
  window.table->scrollToBottom();
  window.Reload();
  EXPECT_GE(window.table->columnWidth(column), window.table->fontMetrics().horizontalAdvance(cancelled));
}

TEST_F(WindowTruth, TheFileDialogsColumnsFitTheirContents) {
  const std::unique_ptr<QFileDialog> dialog = BuildOpenDialog(nullptr);
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(view, nullptr);
  for (int column = 1; column < 4; ++column)
    EXPECT_EQ(view->header()->sectionResizeMode(column), QHeaderView::ResizeToContents) << column;
}

}  // namespace
}  // namespace kesta::ui::testing
