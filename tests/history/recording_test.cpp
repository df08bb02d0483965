// What the window core records of each chip and file command, against the virtual adapter.

#include <gtest/gtest.h>

#include <random>

#include "app/main_window_core.h"
#include "chips/chip_engine.h"
#include "history/recorder.h"
#include "history/sqlite_history_store.h"
#include "keydb/encodings.h"
#include "sim/simulated_serial_port.h"
#include "sim/virtual_adapter.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kesta::history {
namespace {

using kesta::testing::ReadBytes;
using kesta::testing::ScriptedUi;
using kesta::testing::TempDir;

// Wires a MainWindowCore to a virtual adapter through a simulated serial port and records into a
// SQLite history in a temporary folder, so each test runs a real command and then reads back what
// the recorder stored.
class RecordingTest : public ::testing::Test {
 public:  // the case tables below arrange the fixture
  // Members are built in declaration order, which these initializers depend on: the port needs the
  // adapter, the exchange needs the port and clock, the store needs the folder, and the recorder
  // needs the store and the warnings list.
  RecordingTest()
      : port(adapter),
        exchange(port, clock),
        store(OpenSqliteHistory(dir / "history.sqlite")),
        recorder(store, [this](const std::string& text) { warnings.push_back(text); }),
        core(ui) {
    core.workingDirectory = dir.path();
    core.FormCreate();
    // Every command run from here on is recorded, and the label set next is what new entries
    // carry.
    core.recorder = &recorder;
    recorder.setLabel("Ленина 5/2");
  }

  ChipContextFactory Factory() {
    // Each chip command gets a context over the same port and exchange; "virtual" is the port name
    // its entries record.
    return [this](Ui& shown) { return ChipContext{port, exchange, clock, shown, "virtual"}; };
  }
  // A chip holding a type 0 image with codes and keys of its own.
  std::vector<std::uint8_t> ChipImage(unsigned seed) {
    KeyDatabase db;
    ResetToDefaults(db, IntercomType::Fim72);
    // Seeded, so the same seed gives the same image every time.
    std::mt19937 random(seed);
    for (int i = 0; i < 100; ++i) db.CodeTable[static_cast<std::size_t>(i)] = *ParseCodeText(std::to_string(1000 + random() % 9000));
    // Forty keys go to random slots below 600; two may hit the same slot, so there can be fewer.
    for (int i = 0; i < 40; ++i) db.KeyTable[static_cast<std::size_t>(random() % 600)] = 0xFF000000 | (random() & 0xFFFFFF);
    return StoreType01Image(db);
  }
  void Insert(std::vector<std::uint8_t> bytes, ChipKind kind = ChipKind::Chip24C16) {
    // Pads with 0xFF to the chip's full size, so a shorter image still fills the chip.
    bytes.resize(ChipSize(kind), 0xFF);
    adapter.Insert(sim::Chip{kind, std::move(bytes), {}});
  }
  void Fault(sim::FaultKind kind, std::size_t fromBlock) {
    sim::AdapterFault fault;
    fault.kind = kind;
    fault.fromBlock = fromBlock;
    adapter.SetFault(fault);
  }
  // The newest entries, newest first, with their content.
  std::vector<Entry> Newest(std::size_t count) {
    ListFilter filter;
    filter.limit = count;
    std::vector<Entry> entries;
    // Get fetches each listed entry by id for its full content.
    for (const Entry& e : store->List(filter)) entries.push_back(store->Get(e.id));
    return entries;
  }
  void ReadType0() {
    // The type is chosen through CBox2Change with the type's index before the read starts.
    core.CBox2Change(IndexOf(IntercomType::Fim72));
    core.ReadChipCommand(ChipKind::Chip24C16, Factory());
  }

  TempDir dir;
  sim::VirtualAdapter adapter;
  sim::SimulatedSerialPort port;
  CountingPauseClock clock;
  MyThreadCOM exchange;
  ScriptedUi ui;
  std::shared_ptr<HistoryStore> store;
  std::vector<std::string> warnings;
  Recorder recorder;
  MainWindowCore core;
};

TEST_F(RecordingTest, AReadKeepsTheChipImageAndTheRecordTheLayoutAccepted) {
  const auto image = ChipImage(1);
  Insert(image);
  ReadType0();
  ASSERT_EQ(store->List({}).size(), 1u);
  const Entry e = Newest(1)[0];
  EXPECT_EQ(e.operation, Operation::ChipRead);
  EXPECT_EQ(e.outcome, Outcome::Done);
  EXPECT_EQ(e.chip, ChipKind::Chip24C16);
  EXPECT_EQ(e.type, IntercomType::Fim72);
  EXPECT_EQ(e.port, "virtual");
  EXPECT_EQ(e.label, "Ленина 5/2");
  EXPECT_EQ(e.image, image);
  ASSERT_TRUE(e.record);
  // The record is the database the core actually loaded, not the raw chip bytes.
  EXPECT_EQ(*e.record, Serialize(core.doc.db));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RecordingTest, AReadThatStopsKeepsWhatItGotAndWhere) {
  struct Case {
    const char* name;
    std::function<void(RecordingTest&)> arrange;
    Outcome outcome;
    std::optional<int> block;
  };
  const std::vector<Case> cases = {
      {"wrong sum at block 5", [](RecordingTest& t) { t.Fault(sim::FaultKind::WrongSum, 5); }, Outcome::Failed, 5},
      {"cancelled after 3 blocks", [](RecordingTest& t) { t.ui.cancelAtPosition = 3 * 128; }, Outcome::Cancelled, 3},
      {"rejected by the layout",
       [](RecordingTest& t) {
         // A blank chip that the layout does not accept; answering Cancel to its question gives
         // Rejected with no block.
         t.Insert(std::vector<std::uint8_t>(2048, 0xFF));
         t.ui.answers = {Answer::Cancel};
       },
       Outcome::Rejected, std::nullopt},
  };
  // The fixture persists across cases, so each pass puts in a fresh chip and clears the cancel
  // flags and faults before its own arrangement.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Insert(ChipImage(2));
    ui.cancel = false;
    ui.cancelAtPosition.reset();
    adapter.SetFault({});
    c.arrange(*this);
    ReadType0();
    const Entry e = Newest(1)[0];
    EXPECT_EQ(e.outcome, c.outcome);
    EXPECT_EQ(e.block, c.block);
    // None of these stops leaves a record.
    EXPECT_FALSE(e.record);
    if (c.block) {
      // Reads go in 128-byte blocks, so a stop at block 3 keeps 384 bytes.
      EXPECT_EQ(e.image.size(), static_cast<std::size_t>(*c.block) * 128) << "the blocks read before the stop";
    }
    if (c.outcome == Outcome::Failed) {
      EXPECT_EQ(e.message, "Ошибка связи при чтении микросхемы");
    }
  }
}

TEST_F(RecordingTest, AWriteKeepsTheImageSentAndHowItEnded) {
  struct Case {
    const char* name;
    bool verify;
    std::function<void(RecordingTest&)> arrange;
    Outcome outcome;
    std::optional<int> block;
  };
  const std::vector<Case> cases = {
      {"done", false, [](RecordingTest&) {}, Outcome::Done, std::nullopt},
      {"verified", true, [](RecordingTest&) {}, Outcome::Verified, std::nullopt},
      {"failed at block 40", false, [](RecordingTest& t) { t.Fault(sim::FaultKind::WrongAck, 40); }, Outcome::Failed,
       40},
      {"cancelled at block 10", false, [](RecordingTest& t) { t.ui.cancelAtPosition = 10 * 16; }, Outcome::Cancelled,
       10},
  };
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  core.ANewExecute();
  core.doc.db.CodeTable[3] = 0x4321;
  // Writes go in 16-byte blocks, so cancelAtPosition 10 × 16 stops at block 10. The expected image
  // is the one the core sends, padded with 0xFF to the chip's 2048 bytes.
  const Image expected = [&] {
    KeyDatabase copy = core.doc.db;
    Image image = StoreType01Image(copy);
    image.resize(2048, 0xFF);
    return image;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Insert(std::vector<std::uint8_t>(2048, 0x00));
    ui.cancel = false;
    ui.cancelAtPosition.reset();
    adapter.SetFault({});
    core.verifyWrites = c.verify;
    c.arrange(*this);
    core.WriteChipCommand(ChipKind::Chip24C16, Factory());
    const Entry e = Newest(1)[0];
    EXPECT_EQ(e.operation, Operation::ChipWrite);
    EXPECT_EQ(e.outcome, c.outcome);
    EXPECT_EQ(e.block, c.block);
    // Every outcome, including failed and cancelled, keeps the whole image that was to be sent and
    // its record.
    EXPECT_EQ(e.image, expected);
    ASSERT_TRUE(e.record);
    EXPECT_EQ(KeyDatabase(Deserialize(*e.record)).CodeTable[3], 0x4321);
  }
}

TEST_F(RecordingTest, AWriteWithTheBackupOptionFirstKeepsWhatTheChipHeld) {
  const auto old = ChipImage(3);
  Insert(old);
  core.backupBeforeWrite = true;
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  core.ANewExecute();
  core.WriteChipCommand(ChipKind::Chip24C16, Factory());
  // The backup is recorded before the write, so it is the older of the two newest entries.
  const auto entries = Newest(2);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].operation, Operation::ChipBackup);
  EXPECT_EQ(entries[1].image, old);
  ASSERT_TRUE(entries[1].record) << "the old content read as the write's type";
  KeyDatabase expected;
  ResetToDefaults(expected, IntercomType::Fim72);
  LoadType01Image(expected, old, [] { return false; });
  // The backup's record is the old image loaded over Fim72 defaults, as the write's own type would
  // read it.
  EXPECT_EQ(Deserialize(*entries[1].record).CodeTable, expected.CodeTable);
  EXPECT_EQ(entries[0].operation, Operation::ChipWrite);
  EXPECT_EQ(entries[0].outcome, Outcome::Done);
  EXPECT_NE(adapter.InsertedChip()->bytes, old) << "the write went on";
}

TEST_F(RecordingTest, ACopyRecordsEachPhase) {
  const auto source = ChipImage(4);
  Insert(source, ChipKind::Chip24C32);
  ui.answers = {Answer::Ok, Answer::Ok};
  // Swaps in a blank target chip when the core asks for it, between the read and the write phases.
  ui.onMessage = [this](std::string_view text) {
    if (text == chip_texts::kInsertTarget) Insert(std::vector<std::uint8_t>(4096, 0x00), ChipKind::Chip24C32);
  };
  core.CopyChipCommand(ChipKind::Chip24C32, Factory());
  auto entries = Newest(2);
  ASSERT_EQ(entries.size(), 2u);
  std::vector<std::uint8_t> full = source;
  // The copy works on the full 4096 bytes of the 24C32, so the source is compared after padding
  // with 0xFF.
  full.resize(4096, 0xFF);
  EXPECT_EQ(entries[1].operation, Operation::CopyRead);
  EXPECT_EQ(entries[1].outcome, Outcome::Done);
  EXPECT_EQ(entries[1].image, full);
  EXPECT_EQ(entries[0].operation, Operation::CopyWrite);
  EXPECT_EQ(entries[0].outcome, Outcome::Done);
  EXPECT_EQ(entries[0].image, full);

  // Cancelled at the second question: the read is kept, the write is said not to have begun.
  ui.onMessage = nullptr;
  ui.answers = {Answer::Ok, Answer::Cancel};
  core.CopyChipCommand(ChipKind::Chip24C32, Factory());
  entries = Newest(2);
  EXPECT_EQ(entries[1].operation, Operation::CopyRead);
  EXPECT_EQ(entries[0].operation, Operation::CopyWrite);
  EXPECT_EQ(entries[0].outcome, Outcome::Cancelled);
  // A write that never began has no block.
  EXPECT_FALSE(entries[0].block);
}

TEST_F(RecordingTest, FilesOpenedAndSavedAreRecordedAndAFileBringsItsLabelBack) {
  core.CBox2Change(IndexOf(IntercomType::Fim84));
  core.ANewExecute();
  recorder.setLabel("Ленина 5/2");  // new data belong to no object until one is given
  ui.saveChoices.push_back(FileChoice{dir / "a.kst", 1});
  core.ASaveAsExecute();
  ui.saveChoices.push_back(FileChoice{dir / "a.bin", 2});
  core.ASaveAsExecute();
  auto entries = Newest(2);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].operation, Operation::FileSave);
  EXPECT_EQ(entries[1].filePath, (dir / "a.kst").string());
  ASSERT_TRUE(entries[1].record);
  EXPECT_EQ(*entries[1].record, Serialize(core.doc.db));
  // The .kst save keeps only the record; the .bin save keeps the bytes written to the file.
  EXPECT_TRUE(entries[1].image.empty());
  EXPECT_EQ(entries[0].image, ReadBytes(dir / "a.bin"));

  recorder.setLabel("");
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  ui.openChoices.push_back(FileChoice{dir / "a.kst", 1});
  core.MFile_OpenClick();
  // Opening brings back the label stored in the file, and the entry takes the file's type, Fim84,
  // not the Fim72 chosen before.
  EXPECT_EQ(recorder.label(), "Ленина 5/2") << "the data file remembers its object";
  const Entry opened = Newest(1)[0];
  EXPECT_EQ(opened.operation, Operation::FileOpen);
  EXPECT_EQ(opened.label, "Ленина 5/2");
  EXPECT_EQ(opened.type, IntercomType::Fim84);
}

TEST_F(RecordingTest, AHistoryThatCannotBeWrittenNeverStopsACommand) {
  // Releases the fixture's store before the file is made read-only and opened again.
  store.reset();
  std::filesystem::permissions(dir / "history.sqlite", std::filesystem::perms::owner_read);
  std::shared_ptr<HistoryStore> readOnly = OpenSqliteHistory(dir / "history.sqlite");
  Recorder failing(readOnly, [this](const std::string& text) { warnings.push_back(text); });
  core.recorder = &failing;
  const auto image = ChipImage(5);
  Insert(image);
  ReadType0();
  EXPECT_TRUE(core.doc.form.pagesVisible) << "the read went through";
  EXPECT_EQ(StoreType01Image(core.doc.db), image);
  // The failed history write reaches the user once, as a warning, while the read itself completes.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("История не записана"), std::string::npos);
  std::filesystem::permissions(dir / "history.sqlite", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace kesta::history
