// The "История" window's model on a real history file: the filter, the rows' texts, export,
// comparison, and an entry opened as the shown data with the rules of Open.

#include "app/history_browser.h"

#include <gtest/gtest.h>

#include "app/history_commands.h"
#include "history/sqlite_history_store.h"
#include "layouts/layouts.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using history::Entry;
using history::Operation;
using history::Outcome;
using testing::ReadBytes;
using testing::ScriptedUi;
using testing::TempDir;

// Default Fim72 data whose type name is set from the selector text. Apartment code 7 varies so
// entries can be told apart.
KeyDatabase Fim72With(std::uint16_t code7) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  SetTypeName(db, SelectorText(IntercomType::Fim72));
  db.CodeTable[7] = code7;
  return db;
}

// The entry carries both the serialized record and the chip image that the type's layout stores
// from it. store runs on a copy, so db stays as given whatever store does to its argument.
Entry RecordEntry(Operation op, const std::string& label, std::int64_t time, const KeyDatabase& db,
                  IntercomType type = IntercomType::Fim72) {
  Entry e;
  e.operation = op;
  e.label = label;
  e.timeUtcMs = time;
  e.type = type;
  e.chip = ChipKind::Chip24C16;
  e.port = "/dev/ttyUSB0";
  e.record = std::make_shared<const RecordBytes>(Serialize(db));
  KeyDatabase copy = db;
  e.image = LayoutInfoOf(type).store(copy);
  return e;
}

class HistoryBrowserTest : public ::testing::Test {
 protected:
  // store is declared before browser, so it exists when browser is bound to it.
  HistoryBrowserTest() : store(history::OpenSqliteHistory(dir / "history.sqlite")), browser(*store) {}

  std::vector<std::string> Labels() {
    // Refresh runs the query with the current filter; if it fails, the browser's Problem text says
    // why.
    EXPECT_TRUE(browser.Refresh()) << browser.Problem();
    std::vector<std::string> labels;
    // Each row reads as label/operation, for example "Ленина 5/2/read", and as "/save" with no
    // label.
    for (const Entry& e : browser.Rows()) labels.push_back(e.label + "/" + std::string(OperationText(e.operation)));
    return labels;
  }

  TempDir dir;
  std::unique_ptr<history::HistoryStore> store;
  HistoryBrowser browser;
};

TEST_F(HistoryBrowserTest, TheFilterNarrowsTheRowsNewestFirst) {
  const std::int64_t day1 = LocalDayStartUtcMs({2026, 3, 10});
  const std::int64_t day2 = LocalDayStartUtcMs({2026, 3, 11});
  // The times are day1 plus 1 h, then day2 plus 1 h, 2 h and 2.5 h (9000 s). Newest first
  // therefore puts the save at the top.
  store->Add(RecordEntry(Operation::ChipRead, "Ленина 5/2", day1 + 3600'000, Fim72With(0x1111)));
  store->Add(RecordEntry(Operation::ChipWrite, "Ленина 5/2", day2 + 3600'000, Fim72With(0x2222)));
  store->Add(RecordEntry(Operation::ChipRead, "Мира 1", day2 + 7200'000, Fim72With(0x3333), IntercomType::Fim71));
  Entry unlabelled = RecordEntry(Operation::FileSave, "", day2 + 9000'000, Fim72With(0x4444));
  unlabelled.filePath = "/home/tech/objects/mira.kst";
  store->Add(unlabelled);

  // The object list holds only the two labels; the unlabelled save adds no empty entry.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"/save", "Мира 1/read", "Ленина 5/2/write", "Ленина 5/2/read"}));
  EXPECT_EQ(browser.Labels(), (std::vector<std::string>{"Ленина 5/2", "Мира 1"}));

  struct Case {
    const char* what;
    std::function<void(HistoryBrowser&)> set;
    std::vector<std::string> rows;
  };
  // from and to are local dates that include the whole day. to 10 March keeps only day1's read,
  // and from 11 March keeps the three rows of day2. label "" keeps only unlabelled rows, and
  // search matches inside the file path.
  const std::vector<Case> cases = {
      {"object", [](HistoryBrowser& b) { b.label = "Ленина 5/2"; }, {"Ленина 5/2/write", "Ленина 5/2/read"}},
      {"no object", [](HistoryBrowser& b) { b.label = ""; }, {"/save"}},
      {"type", [](HistoryBrowser& b) { b.type = IntercomType::Fim71; }, {"Мира 1/read"}},
      {"operation", [](HistoryBrowser& b) { b.operation = Operation::ChipRead; }, {"Мира 1/read", "Ленина 5/2/read"}},
      {"first day only", [](HistoryBrowser& b) { b.to = LocalDate{2026, 3, 10}; }, {"Ленина 5/2/read"}},
      {"from the second day",
       [](HistoryBrowser& b) { b.from = LocalDate{2026, 3, 11}; },
       {"/save", "Мира 1/read", "Ленина 5/2/write"}},
      {"a day with nothing", [](HistoryBrowser& b) { b.from = b.to = LocalDate{2026, 3, 12}; }, {}},
      {"search in a path", [](HistoryBrowser& b) { b.search = "mira"; }, {"/save"}},
      {"object and operation",
       [](HistoryBrowser& b) {
         b.label = "Ленина 5/2";
         b.operation = Operation::ChipWrite;
       },
       {"Ленина 5/2/write"}},
  };
  // Each case starts from a cleared filter, so only its own settings apply.
  for (const Case& c : cases) {
    browser.label.reset();
    browser.type.reset();
    browser.operation.reset();
    browser.from.reset();
    browser.to.reset();
    browser.search.clear();
    c.set(browser);
    EXPECT_EQ(Labels(), c.rows) << c.what;
  }
}

// 3723 s after the local day start shows as 01:02:03. Block 4 of a cancelled write reads as "блок
// 5", so blocks are counted from one. Place is the port unless the entry has a file path.
TEST_F(HistoryBrowserTest, RowsReadAsPeopleSayThem) {
  Entry e = RecordEntry(Operation::ChipWrite, "Ленина 5/2", LocalDayStartUtcMs({2026, 3, 10}) + 3723'000,
                        Fim72With(0x1234));
  e.outcome = Outcome::Cancelled;
  e.block = 4;
  // Without a record, every cell must come from the entry's own fields.
  e.record.reset();
  const std::vector<std::pair<HistoryColumn, std::string>> cells = {
      {HistoryColumn::Time, "2026-03-10 01:02:03"},  {HistoryColumn::Operation, "запись микросхемы"},
      {HistoryColumn::Chip, "24C16"},                 {HistoryColumn::Type, "ФИМ-72_R10_PL10_KESTA-G10"},
      {HistoryColumn::Label, "Ленина 5/2"},           {HistoryColumn::Result, "прервано (блок 5)"},
      {HistoryColumn::Place, "/dev/ttyUSB0"},
  };
  for (const auto& [column, text] : cells) EXPECT_EQ(HistoryCell(e, column), text) << HistoryColumnTitle(column);
  e.filePath = "/tmp/a.kst";
  EXPECT_EQ(HistoryCell(e, HistoryColumn::Place), "/tmp/a.kst");
}

// DataFile export writes the stored record exactly, and RawImage export writes the stored image
// exactly.
TEST_F(HistoryBrowserTest, ExportWritesTheRecordOrTheImageByteForByte) {
  const Entry recorded = RecordEntry(Operation::ChipRead, "Ленина 5/2", 1000, Fim72With(0x1234));
  const std::string id = store->Add(recorded);
  const Entry e = *browser.Load(id);

  EXPECT_EQ(ExportEntry(e, dir / "a.kst", FileFormat::DataFile), std::nullopt);
  EXPECT_EQ(ReadBytes(dir / "a.kst"), std::vector<std::uint8_t>(recorded.record->begin(), recorded.record->end()));
  EXPECT_EQ(ExportEntry(e, dir / "a.bin", FileFormat::RawImage), std::nullopt);
  EXPECT_EQ(ReadBytes(dir / "a.bin"), recorded.image);

  // A chip image alone (a copy) goes out as .bin only; a record alone is stored by its layout.
  Entry copy;
  copy.operation = Operation::CopyRead;
  copy.chip = ChipKind::Chip24C16;
  copy.image = std::vector<std::uint8_t>(2048, 0x5A);
  const Entry copied = *browser.Load(store->Add(copy));
  // A data-file export of an image-only copy returns a problem and leaves no file behind.
  EXPECT_NE(ExportEntry(copied, dir / "c.kst", FileFormat::DataFile), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "c.kst"));
  EXPECT_EQ(ExportEntry(copied, dir / "c.bin", FileFormat::RawImage), std::nullopt);
  EXPECT_EQ(ReadBytes(dir / "c.bin"), copy.image);

  Entry recordOnly = recorded;
  recordOnly.image.clear();
  const Entry fromRecord = *browser.Load(store->Add(recordOnly));
  EXPECT_EQ(ExportEntry(fromRecord, dir / "r.bin", FileFormat::RawImage), std::nullopt);
  // With no stored image, RawImage export builds one through the layout. It must match the image
  // stored from the same data.
  EXPECT_EQ(ReadBytes(dir / "r.bin"), recorded.image);
}

TEST_F(HistoryBrowserTest, TwoEntriesCompareOlderToNewerWhicheverIsChosenFirst) {
  KeyDatabase before = Fim72With(0x1111);
  KeyDatabase after = Fim72With(0x2222);
  const std::string older = store->Add(RecordEntry(Operation::ChipRead, "Ленина 5/2", 1000, before));
  const std::string newer = store->Add(RecordEntry(Operation::ChipWrite, "Ленина 5/2", 2000, after));
  // Both orders of choosing must give the report from older to newer, with apartment 7 changing
  // from 1111 to 2222.
  for (const auto& [a, b] : {std::pair(older, newer), std::pair(newer, older)}) {
    const auto text = browser.CompareEntries(a, b);
    ASSERT_TRUE(text) << browser.Problem();
    EXPECT_NE(text->find("кв. 7: код 1111 -> 2222"), std::string::npos) << *text;
  }
  const auto same = browser.CompareEntries(older, older);
  ASSERT_TRUE(same);
  EXPECT_NE(same->find("Данные совпадают"), std::string::npos);

  Entry copy;
  copy.operation = Operation::CopyRead;
  copy.image = std::vector<std::uint8_t>(2048, 0xFF);
  // An image-only copy has no data to compare, so the result is nullopt and Problem gives the
  // reason.
  EXPECT_EQ(browser.CompareEntries(older, store->Add(copy)), std::nullopt);
  EXPECT_NE(browser.Problem().find("нет данных"), std::string::npos);
}

// With the record dropped and the image's first byte flipped, RecordOfEntry still reads the data
// from the image but marks them damaged, and the report says so.
TEST_F(HistoryBrowserTest, AnImageWithoutARecordIsComparedAndSaidToBeDamaged) {
  Entry rejected = RecordEntry(Operation::ChipRead, "", 1000, Fim72With(0x1234));
  rejected.record.reset();
  rejected.outcome = Outcome::Rejected;
  rejected.image[0] ^= 0xFF;  // the header's CRC no longer matches
  const auto record = RecordOfEntry(rejected);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->damaged);
  EXPECT_EQ(record->type, IntercomType::Fim72);
  EXPECT_EQ(record->db.CodeTable[7], 0x1234);
  const std::string text = ComparisonReport(*record, {Fim72With(0x1234), IntercomType::Fim72});
  EXPECT_NE(text.find("Целостность данных образа нарушена"), std::string::npos) << text;
}

TEST_F(HistoryBrowserTest, ALabelGivenToAnEntryFiltersItAndIsListedAmongTheObjects) {
  const std::string id = store->Add(RecordEntry(Operation::ChipRead, "", 1000, Fim72With(0x1234)));
  ASSERT_TRUE(browser.SetLabel(id, "Мира 1, подъезд 3"));
  browser.label = "Мира 1, подъезд 3";
  ASSERT_TRUE(browser.Refresh());
  ASSERT_EQ(browser.Rows().size(), 1u);
  EXPECT_EQ(browser.Rows()[0].id, id);
  EXPECT_EQ(browser.Labels(), std::vector<std::string>{"Мира 1, подъезд 3"});
  // An id that isn't in the store fails and leaves a Problem text.
  EXPECT_FALSE(browser.SetLabel("ffffffff", "x"));
  EXPECT_FALSE(browser.Problem().empty());
}

// Adds a main window core for entries to open into; it is built after the base's store and
// browser.
class OpenEntryTest : public HistoryBrowserTest {
 protected:
  OpenEntryTest() : core(ui) {
    core.workingDirectory = dir.path();
    core.FormCreate();
  }
  ScriptedUi ui;
  MainWindowCore core;
};

// The entry opens the way Open does, but with no file. FileOpened goes false, the data count as
// unmodified, Save and Write are enabled, the label is in the caption, and the chip kind comes
// from the entry.
TEST_F(OpenEntryTest, AnEntryWithARecordOpensAsADataFileDoesWithoutAFile) {
  const KeyDatabase db = Fim72With(0x4321);
  const Entry e = *browser.Load(store->Add(RecordEntry(Operation::ChipRead, "Ленина 5/2", 1000, db)));
  core.FileOpened = true;
  ASSERT_TRUE(OpenHistoryEntry(core, ui, e));
  EXPECT_EQ(Serialize(core.doc.db), Serialize(db));
  EXPECT_EQ(core.selector, IntercomType::Fim72);
  EXPECT_EQ(core.doc.selection.type, IntercomType::Fim72);
  EXPECT_EQ(core.doc.form.activePage, Page::TabSheet1);
  EXPECT_TRUE(core.doc.form.pagesVisible);
  EXPECT_FALSE(core.FileOpened);
  EXPECT_FALSE(core.DataModified);
  EXPECT_TRUE(core.menu.MFile_Save);
  EXPECT_TRUE(core.menu.MCmd_Write);
  EXPECT_NE(core.caption.find("Ленина 5/2"), std::string::npos);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ChipOfShownData(core), ChipKind::Chip24C16);
}

// The shown Fim86 data differ from the created state, so the save question comes first. Cancel
// stops before anything changes.
TEST_F(OpenEntryTest, TheSavePromptComesFirstAndCancelKeepsTheData) {
  core.CBox2Change(IndexOf(IntercomType::Fim86));
  core.ANewExecute();
  core.doc.db.CodeTable[0] ^= 0x0101;  // an edit: the data now differ from what was created
  const KeyDatabase shown = core.doc.db;
  const Entry e = *browser.Load(store->Add(RecordEntry(Operation::ChipRead, "", 1000, Fim72With(1))));
  ui.answers = {Answer::Cancel};
  EXPECT_FALSE(OpenHistoryEntry(core, ui, e));
  ASSERT_EQ(ui.Texts(), std::vector<std::string>{kSaveQuestion});
  EXPECT_EQ(core.doc.db, shown);
  EXPECT_TRUE(core.DataModified);
  EXPECT_EQ(core.selector, IntercomType::Fim86);
}

// A type name that isn't recognised raises the damaged-data question. No keeps the shown data; Yes
// opens them under the entry's Fim72 type.
TEST_F(OpenEntryTest, AnUnknownTypeTextAsksAndNoKeepsTheData) {
  KeyDatabase odd = Fim72With(0x1234);
  SetTypeName(odd, "ФИМ-99");
  const Entry e = *browser.Load(store->Add(RecordEntry(Operation::FileOpen, "", 1000, odd)));
  const KeyDatabase shown = core.doc.db;
  ui.answers = {Answer::No};
  EXPECT_FALSE(OpenHistoryEntry(core, ui, e));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{kDamagedQuestion});
  EXPECT_EQ(core.doc.db, shown);
  ui.answers = {Answer::Yes};
  ASSERT_TRUE(OpenHistoryEntry(core, ui, e));
  EXPECT_EQ(core.doc.db.CodeTable[7], 0x1234);
  EXPECT_EQ(core.selector, IntercomType::Fim72);  // the entry's own type
}

// An image-only entry with a broken header asks its layout's integrity question. Cancel leaves the
// pages hidden, and Ok opens the data read from the image.
TEST_F(OpenEntryTest, AnImageOnlyEntryAsksTheIntegrityQuestionOfItsLayout) {
  Entry rejected = RecordEntry(Operation::ChipRead, "", 1000, Fim72With(0x1234));
  rejected.record.reset();
  rejected.outcome = Outcome::Rejected;
  rejected.image[0] ^= 0xFF;
  const Entry e = *browser.Load(store->Add(rejected));
  ui.answers = {Answer::Cancel};
  EXPECT_FALSE(OpenHistoryEntry(core, ui, e));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{std::string(kIntegrityQuestionText)});
  EXPECT_FALSE(core.doc.form.pagesVisible);
  ui.answers = {Answer::Ok};
  ASSERT_TRUE(OpenHistoryEntry(core, ui, e));
  EXPECT_EQ(core.doc.db.CodeTable[7], 0x1234);
  EXPECT_EQ(core.selector, IntercomType::Fim72);
  EXPECT_TRUE(core.doc.form.pagesVisible);
}

}  // namespace
}  // namespace kesta
