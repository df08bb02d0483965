/*
 * Exercises the chip engine's read, write, verify and copy commands against a simulated adapter
 * behind a simulated serial port, with a scripted UI standing in for the window. The fixture
 * builds one chain: the virtual adapter feeds the port, the exchange talks over that port with a
 * counting clock, and a ChipContext bundles them with the scripted UI and a temporary working
 * directory. Each test puts bytes on the simulated chip and may arm a fault or script the UI's
 * answers. It then runs one command and checks the result, the messages shown, the chip's bytes,
 * which temporary image files remain, and that the port is closed and the gauge hidden.
 */
#include "chips/chip_engine.h"
#include "chips/chip_table.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "keydb/encodings.h"
#include "sim/simulated_serial_port.h"
#include "sim/virtual_adapter.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using namespace chip_texts;
using testing::ScriptedUi;
using testing::TempDir;

class ChipEngineTest : public ::testing::Test {
 public:  // the case tables below arrange the fixture
  // Members are built in declaration order, not in the order of this list. The declaration order
  // is dir, adapter, port, clock, exchange, ui, context. That order lets port take the already
  // built adapter, lets exchange take port and clock, and lets context take references to all of
  // them and to dir's path.
  ChipEngineTest()
      : port(adapter), exchange(port, clock), context{port, exchange, clock, ui, "virtual", dir.path()} {}

  // Builds a document whose contents change with the type but repeat from run to run. The
  // generator is seeded with the type's index plus 11, so each type always gets the same keys and
  // codes. ShowSelectedPage runs after the tables are filled, so the form shows the filled values.
  static Document Filled(IntercomType type) {
    Document doc;
    doc.selection.type = type;
    NewDocument(doc);
    std::mt19937 random(IndexOf(type) + 11);
    // Each key keeps 0xFF in its top byte, and the low 24 bits come from the generator.
    for (auto& slot : doc.db.KeyTable) slot = 0xFF000000 | (random() & 0xFFFFFF);
    // random() % 9000 gives 0..8999, so after adding 1000 every code text is a four-digit number
    // from 1000 to 9999.
    for (auto& code : doc.db.CodeTable) code = *ParseCodeText(std::to_string(1000 + random() % 9000));
    doc.db.ServicePassword = 0x1204;
    ShowSelectedPage(doc);
    return doc;
  }
  void Insert(ChipKind kind, std::vector<std::uint8_t> bytes) {
    // resize both pads and cuts: shorter contents get 0xFF bytes up to the chip's size, longer
    // ones lose their tail. An empty vector therefore gives a chip that is all 0xFF.
    bytes.resize(ChipSize(kind), 0xFF);
    adapter.Insert(sim::Chip{kind, std::move(bytes), {}});
  }
  std::vector<std::uint8_t> ChipBytes() { return adapter.InsertedChip()->bytes; }
  // Arms a single adapter fault that starts at block fromBlock. When command is given, only that
  // command byte is affected, which lets a test break writes while leaving the stop and read
  // commands working.
  void Fault(sim::FaultKind kind, std::size_t fromBlock, std::optional<std::uint8_t> command = std::nullopt) {
    sim::AdapterFault fault;
    fault.kind = kind;
    fault.fromBlock = fromBlock;
    fault.onlyCommand = command;
    adapter.SetFault(fault);
  }
  bool ImageFileExists(const char* name) { return std::filesystem::exists(dir / name); }
  // Requires at least one message to have been shown, because back() on an empty list is
  // undefined.
  const testing::ShownMessage& LastMessage() { return ui.messages.back(); }

  TempDir dir;
  sim::VirtualAdapter adapter;
  sim::SimulatedSerialPort port;
  CountingPauseClock clock;
  MyThreadCOM exchange;
  ScriptedUi ui;
  ChipContext context;
};

TEST_F(ChipEngineTest, EveryTypeWritesAndReadsBackItsChip) {
  struct Case {
    IntercomType type;
    ChipKind chip;
  };
  // Each intercom type is paired with a chip its layout is stored on. Fim86 and Fim72M use the
  // 24C64, and S20 uses the DS1996.
  for (const Case c : {Case{IntercomType::Fim72, ChipKind::Chip24C16}, Case{IntercomType::Fim71, ChipKind::Chip24C16},
                       Case{IntercomType::Tev50, ChipKind::Chip24C16}, Case{IntercomType::Fim84, ChipKind::Chip24C16},
                       Case{IntercomType::Fim86, ChipKind::Chip24C64}, Case{IntercomType::S20, ChipKind::DS1996},
                       Case{IntercomType::Fim72M, ChipKind::Chip24C64}}) {
    SCOPED_TRACE(IndexOf(c.type));
    // The chip starts out as 0x00 rather than blank. Any byte the write fails to reach therefore
    // stays 0x00 and cannot equal the 0xFF padding of the expected image.
    Insert(c.chip, std::vector<std::uint8_t>(ChipSize(c.chip), 0x00));
    Document written = Filled(c.type);
    // Clearing the messages makes LastMessage refer only to this write, not to an earlier case in
    // the loop.
    ui.messages.clear();
    ASSERT_EQ(WriteChip(context, c.chip, written).result, ChipResult::Done);
    EXPECT_EQ(LastMessage().text, kWriteDone);
    EXPECT_EQ(LastMessage().caption, "Сообщение");

    // What reached the chip: the stored image, cut or padded with 0xFF to the chip's size.
    Image image = InfoOf(*StoreLayoutOf(c.chip, c.type)).store(written.db);
    // The image is made the same size as the chip before comparing. A short image is padded with
    // 0xFF and a long one is cut, exactly as the engine is expected to send it.
    image.resize(ChipSize(c.chip), 0xFF);
    EXPECT_EQ(ChipBytes(), image);

    Document read;
    read.selection.type = c.type;
    const ChipOutcome outcome = ReadChip(context, c.chip, read);
    ASSERT_EQ(outcome.result, ChipResult::Done);
    // The test expects a read to mark the document modified for every chip in this loop except the
    // DS1996.
    EXPECT_EQ(outcome.dataModified, c.chip != ChipKind::DS1996);
    // The comparison goes through the store layout rather than comparing whole databases, because
    // a read fills only the fields that this layout carries.
    EXPECT_EQ(Image(InfoOf(*StoreLayoutOf(c.chip, c.type)).store(read.db)),
              InfoOf(*StoreLayoutOf(c.chip, c.type)).store(written.db));
    EXPECT_EQ(read.form.activePage, PageOf(c.type));
    EXPECT_TRUE(read.form.pagesVisible);
    EXPECT_EQ(TypeNamed(read.db), c.type);
    EXPECT_FALSE(ImageFileExists(ReadSpecOf(c.chip)->imageFile.data())) << "the image file is consumed";
    // The gauge counts bytes, so both its maximum and its final position equal the chip size, for
    // example 2048 for the 24C16. After the command it must be hidden again.
    EXPECT_EQ(ui.gaugeMaximum, static_cast<int>(ChipSize(c.chip)));
    EXPECT_EQ(ui.gaugePosition, static_cast<int>(ChipSize(c.chip)));
    EXPECT_FALSE(ui.gaugeVisible);
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST_F(ChipEngineTest, Ds1995ReadShowsTheReducedPage) {
  const Document source = Filled(IntercomType::S20);
  Document copy = source;
  const Image ds1996 = StoreType5Image(copy.db);
  // The DS1995 form: 100 code records, the header at 308, 425 key records at 324.
  std::vector<std::uint8_t> ds1995(ds1996.begin(), ds1996.begin() + 300);
  ds1995.insert(ds1995.end(), 8, 0xFF);
  ds1995.insert(ds1995.end(), ds1996.begin() + 608, ds1996.begin() + 616);
  ds1995.insert(ds1995.end(), 8, 0xFF);
  ds1995.insert(ds1995.end(), ds1996.begin() + 624, ds1996.begin() + 624 + 1700);
  Insert(ChipKind::DS1995, ds1995);

  Document read;
  read.selection.type = IntercomType::S20;
  ASSERT_EQ(ReadChip(context, ChipKind::DS1995, read).result, ChipResult::Done);
  EXPECT_TRUE(read.selection.s20OnDs1995);
  EXPECT_EQ(read.form.activePage, Page::TabSheet6);
  // Index 424 is the last key record and index 99 the last code record. They check that each
  // shortened table was read to its end.
  EXPECT_EQ(read.db.KeyTable[424], source.db.KeyTable[424]);
  EXPECT_EQ(read.db.CodeTable[99], source.db.CodeTable[99]);
  EXPECT_EQ(read.form.StringGrid2.Cell(2, 1), KeyText(source.db.KeyTable[0]));
}

TEST_F(ChipEngineTest, A24C16ReadForTypeSixEndsInTheTypeSixDatabase) {
  Document source = Filled(IntercomType::Fim72);
  // ConfigFlags is stored as 0xFF, and the read is expected to give 0x5F. This shows that the load
  // rewrites the flags and does not copy them through.
  source.db.ConfigFlags = 0xFF;
  Insert(ChipKind::Chip24C16, StoreType01Image(source.db));
  Document read;
  read.selection.type = IntercomType::Fim72M;
  // The special key is set in advance so that the test can see whether the read keeps it when type
  // 6 is already selected.
  read.db.SpecialKeys[0] = 0xFF00AA00;
  ASSERT_EQ(ReadChip(context, ChipKind::Chip24C16, read).result, ChipResult::Done);
  EXPECT_EQ(read.selection.type, IntercomType::Fim72M);
  EXPECT_EQ(TypeNamed(read.db), IntercomType::Fim72M);
  EXPECT_EQ(read.form.activePage, Page::TabSheet7);
  EXPECT_EQ(read.db.ConfigFlags, 0x5F);
  EXPECT_EQ(read.db.SpecialKeys[0], 0xFF00AA00u) << "type 6 was selected already: system keys stay";
  EXPECT_EQ(read.db.KeyTable[599], source.db.KeyTable[599]);
  EXPECT_EQ(read.form.SGrid9.Cell(2, 1), KeyText(source.db.KeyTable[0]));
  EXPECT_EQ(read.form.SGrid9.Cell(8, 1), "FF FF FF") << "keys 7..12 were emptied by the 24C16 load";
}

TEST_F(ChipEngineTest, ReadFailuresShowTheirTextAndRemoveTheImageFile) {
  struct Case {
    const char* name;
    ChipKind chip;
    IntercomType type;
    std::function<void(ChipEngineTest&)> arrange;
    const char* text;
  };
  // Each case names the chip, the type it is read for, and how the adapter is arranged. Without a
  // chip the DS1996 reports kNoAnswer, while the others report kReadFailed.
  const Case cases[] = {
      {"no chip", ChipKind::Chip24C16, IntercomType::Fim72, [](ChipEngineTest&) {}, kReadFailed},
      {"no chip, DS1996", ChipKind::DS1996, IntercomType::S20, [](ChipEngineTest&) {}, kNoAnswer},
      {"no chip, DS1995", ChipKind::DS1995, IntercomType::S20, [](ChipEngineTest&) {}, kReadFailed},
      {"wrong sum at block 5", ChipKind::Chip24C64, IntercomType::Fim86,
       [](ChipEngineTest& t) {
         t.Insert(ChipKind::Chip24C64, {});
         t.Fault(sim::FaultKind::WrongSum, 5);
       },
       kReadFailed},
      {"short answer", ChipKind::Chip24C16, IntercomType::Fim72,
       [](ChipEngineTest& t) {
         t.Insert(ChipKind::Chip24C16, {});
         t.Fault(sim::FaultKind::ShortAnswer, 3);
       },
       kReadFailed},
      {"answer cut in the middle", ChipKind::DS1996, IntercomType::S20,
       [](ChipEngineTest& t) {
         t.Insert(ChipKind::DS1996, {});
         t.Fault(sim::FaultKind::CutInMiddle, 0);
       },
       kReadFailed},
      // A DS1995 block of zero bytes sums to 0: the zero fill of a missing sum byte must not pass.
      {"DS1995 answer short of its sum", ChipKind::DS1995, IntercomType::S20,
       [](ChipEngineTest& t) {
         // The chip is all zeros and the answer keeps only 256 bytes, so the block's sum byte is
         // missing and a zero fill would match the sum of a zero block.
         t.Insert(ChipKind::DS1995, std::vector<std::uint8_t>(2048, 0x00));
         sim::AdapterFault fault;
         fault.kind = sim::FaultKind::ShortAnswer;
         fault.keepBytes = 256;
         t.adapter.SetFault(fault);
       },
       kReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The chip and the fault are cleared before arranging each case, so nothing from the previous
    // case carries over. The cases with no chip rely on this.
    adapter.Remove();
    adapter.ClearFault();
    c.arrange(*this);
    Document doc = Filled(c.type);
    // The record is copied before the read so the test can check that a failed read leaves the
    // database unchanged.
    const KeyDatabase before = doc.db;
    ui.messages.clear();
    EXPECT_EQ(ReadChip(context, c.chip, doc).result, ChipResult::TransferFailed);
    // Exactly one message is expected, which means a failure shows its error text and no extra
    // prompt.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(LastMessage().text, c.text);
    EXPECT_EQ(LastMessage().caption, "Ошибка");
    EXPECT_EQ(LastMessage().icon, Icon::Error);
    EXPECT_EQ(doc.db, before);
    EXPECT_FALSE(ImageFileExists(ReadSpecOf(c.chip)->imageFile.data()));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(ui.gaugeVisible);
  }
}

TEST_F(ChipEngineTest, RejectedImageStaysOnDiskAndTheRecordIsUntouched) {
  Insert(ChipKind::Chip24C16, {});  // blank: the header CRC fails
  Document doc = Filled(IntercomType::Fim72);
  const KeyDatabase before = doc.db;
  // Cancel is the answer to the integrity question, so the read ends as Rejected and the image is
  // kept on disk for inspection.
  ui.answers = {Answer::Cancel};
  EXPECT_EQ(ReadChip(context, ChipKind::Chip24C16, doc).result, ChipResult::Rejected);
  EXPECT_EQ(LastMessage().text, kIntegrityQuestionText);
  EXPECT_EQ(LastMessage().buttons, Buttons::OkCancel);
  EXPECT_EQ(doc.db, before);
  EXPECT_TRUE(ImageFileExists("~dev24c16.tmp"));
#ifndef _WIN32  // modes are the POSIX file system's
  // A whole key database with its access codes: readable by the owner only.
  EXPECT_EQ(std::filesystem::status(dir / "~dev24c16.tmp").permissions() & std::filesystem::perms::mask,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
}

TEST_F(ChipEngineTest, WriteFailuresKeepOrDeleteTheImageAsEachChipDoes) {
  struct Case {
    const char* name;
    ChipKind chip;
    IntercomType type;
    sim::FaultKind fault;
    std::size_t fromBlock;
    std::uint8_t command;
    const char* text;
    bool imageKept;
  };
  // Each case lists the fault, the first failing block and the write command it affects. imageKept
  // records whether the image file is expected to remain: it does for the 24Cxx chips but not for
  // the DS1996.
  const Case cases[] = {
      {"wrong acknowledgement", ChipKind::Chip24C16, IntercomType::Fim72, sim::FaultKind::WrongAck, 10, CmdWrite24C16,
       kWriteFailed, true},
      {"silent from block 7", ChipKind::Chip24C64, IntercomType::Fim72M, sim::FaultKind::Silence, 7, CmdWrite24C64,
       kNoAnswer, true},
      {"DS1996 wrong acknowledgement", ChipKind::DS1996, IntercomType::S20, sim::FaultKind::WrongAck, 3, CmdWriteDS,
       kWriteFailed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Insert(c.chip, std::vector<std::uint8_t>(ChipSize(c.chip), 0x00));
    Fault(c.fault, c.fromBlock, c.command);
    Document doc = Filled(c.type);
    ui.messages.clear();
    EXPECT_EQ(WriteChip(context, c.chip, doc).result, ChipResult::TransferFailed);
    EXPECT_EQ(LastMessage().text, c.text);
    EXPECT_EQ(LastMessage().caption, "ОШИБКА");
    const WriteSpec& run = *WriteSpecOf(c.chip);
    // The expected progress text comes from the write spec. For example, a 24C16 failing at block
    // 10 with 16-byte blocks expects 10 of 128 blocks, which is 160 of 2048 bytes.
    const std::string partly = "записано " + std::to_string(c.fromBlock) + " из " + std::to_string(run.blocks) +
                               " блоков (" + std::to_string(c.fromBlock * run.blockSize) + " из " +
                               std::to_string(run.Size()) + " байт)";
    EXPECT_NE(LastMessage().details.find(partly), std::string::npos) << LastMessage().details;
    EXPECT_NE(LastMessage().details.find("порт virtual"), std::string::npos) << "what to check names the port";
    EXPECT_EQ(ImageFileExists(WriteSpecOf(c.chip)->imageFile.data()), c.imageKept);
    EXPECT_FALSE(port.IsOpen());
    // The blocks before the failure stay written.
    const Image image = InfoOf(*StoreLayoutOf(c.chip, c.type)).store(doc.db);
    // done is the number of bytes written before the fault. Only that prefix of the image is
    // compared with the chip, because later bytes may still hold 0x00.
    const std::size_t done = c.fromBlock * static_cast<std::size_t>(WriteSpecOf(c.chip)->blockSize);
    const auto chip = ChipBytes();
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(done), chip.begin()));
    // The fault outlives the command, so it is cleared before the next case inserts its chip.
    adapter.ClearFault();
  }
}

TEST_F(ChipEngineTest, FailedAdapterCheckSendsNothing) {
  Insert(ChipKind::Chip24C16, std::vector<std::uint8_t>(2048, 0x00));
  // The adapter is silent only to the stop command, so the check that comes before any block fails
  // at once.
  Fault(sim::FaultKind::Silence, 0, CmdStop);
  Document doc = Filled(IntercomType::Fim72);
  EXPECT_EQ(WriteChip(context, ChipKind::Chip24C16, doc).result, ChipResult::TransferFailed);
  EXPECT_EQ(LastMessage().text, "Ошибка(0) связи с адаптером");
  EXPECT_EQ(LastMessage().caption, "ОШИБКА");
  EXPECT_EQ(ChipBytes(), std::vector<std::uint8_t>(2048, 0x00));
  EXPECT_FALSE(ImageFileExists("~dev24c16.tmp"));
  // The counting clock shows that one 500 ms pause ran and that no block waits followed.
  EXPECT_EQ(clock.slept, std::chrono::milliseconds(500)) << "only the pause after stopping the readers";
}

TEST_F(ChipEngineTest, UnpluggedAdapterFailsAtOpening) {
  port.SetPluggedIn(false);
  Document doc = Filled(IntercomType::Fim72);
  EXPECT_EQ(ReadChip(context, ChipKind::Chip24C16, doc).result, ChipResult::PortFailed);
  EXPECT_EQ(LastMessage().text, "Этот порт занят или отсутствует (порт virtual). Выберите другой.");
  EXPECT_EQ(LastMessage().caption, "Информация");
}

TEST_F(ChipEngineTest, VerifyReadsTheChipBackAndReportsTheFirstDifference) {
  // With verifyWrites set, a write reads the chip back and adds the verify result to the done
  // message.
  context.verifyWrites = true;
  Insert(ChipKind::Chip24C64, {});
  Document doc = Filled(IntercomType::Fim72M);
  ASSERT_EQ(WriteChip(context, ChipKind::Chip24C64, doc).result, ChipResult::Done);
  EXPECT_EQ(LastMessage().text, std::string(kWriteDone) + "\n" + kVerifyPassed);

  // Cells that do not keep what they are given: the chip changes between writing and reading back.
  ui.onGaugeHide = [this] {
    if (adapter.InsertedChip() && port.Opens() > 0) {
      sim::Chip chip = *adapter.InsertedChip();
      chip.bytes[0x123] ^= 0x01;
      chip.bytes[0x1F00] ^= 0x80;
      adapter.Insert(chip);
      ui.onGaugeHide = nullptr;
    }
  };
  EXPECT_EQ(WriteChip(context, ChipKind::Chip24C64, doc).result, ChipResult::VerifyFailed);
  EXPECT_EQ(LastMessage().text, "Проверка записи: не совпадают 2 байта, первое расхождение по адресу 0x0123.");
  EXPECT_EQ(LastMessage().icon, Icon::Error);
}

TEST_F(ChipEngineTest, CancelStopsBetweenBlocksAndClosesThePort) {
  Insert(ChipKind::Chip24C16, std::vector<std::uint8_t>(2048, 0x00));
  Document doc = Filled(IntercomType::Fim72);
  // Cancelling at byte 1024 of a 24C16 with 16-byte blocks stops the write after 64 of its 128
  // blocks.
  ui.cancelAtPosition = 1024;
  EXPECT_EQ(WriteChip(context, ChipKind::Chip24C16, doc).result, ChipResult::Cancelled);
  EXPECT_FALSE(port.IsOpen());
  const Image image = StoreType01Image(doc.db);
  const auto chip = ChipBytes();
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 1024, chip.begin())) << "what was written stays";
  EXPECT_EQ(chip[1024], 0x00) << "nothing after the cancel";
  EXPECT_EQ(LastMessage().text, kWriteCancelled);
  EXPECT_EQ(LastMessage().icon, Icon::Error);
  EXPECT_EQ(LastMessage().details, "Микросхема записана не полностью: записано 64 из 128 блоков (1024 из 2048 байт).");

  // The cancel flag from the first command is reset. The read is then cancelled at byte 512 and
  // must also delete its image file.
  ui.cancel = false;
  ui.cancelAtPosition = 512;
  Document read;
  read.selection.type = IntercomType::Fim72;
  EXPECT_EQ(ReadChip(context, ChipKind::Chip24C16, read).result, ChipResult::Cancelled);
  EXPECT_FALSE(ImageFileExists("~dev24c16.tmp"));
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(ChipEngineTest, CopyAsksForBothChipsAndWritesTheSecond) {
  for (ChipKind chip : {ChipKind::Chip24C16, ChipKind::Chip24C32, ChipKind::Chip24C64, ChipKind::DS1996}) {
    SCOPED_TRACE(ChipName(chip));
    std::vector<std::uint8_t> source(ChipSize(chip));
    // i*13+5 makes the bytes change with their address, so a copy that shifts or repeats blocks
    // would not match the source.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 13 + 5);
    Insert(chip, source);
    // A blank target is set aside, and the hook swaps it in when the UI asks for the target chip.
    // Three Ok answers cover the source prompt, the target prompt and the done message.
    adapter.SetAside(sim::Chip{chip, std::vector<std::uint8_t>(ChipSize(chip), 0xFF), {}});
    ui.messages.clear();
    ui.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
    ui.onMessage = [this](std::string_view text) {
      if (text == kInsertTarget) adapter.Swap();
    };
    EXPECT_EQ(CopyChip(context, chip).result, ChipResult::Done);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kInsertSource, kInsertTarget, kCopyDone}));
    EXPECT_EQ(ChipBytes(), source);
    EXPECT_FALSE(ImageFileExists(CopySpecOf(chip)->copyFile.data()));
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST_F(ChipEngineTest, CopyCancelledAtEitherQuestion) {
  Insert(ChipKind::Chip24C16, std::vector<std::uint8_t>(2048, 0x11));
  // Cancelling at the first question must not open the port. Cancelling at the second question
  // comes after the source was read but must write no block.
  ui.answers = {Answer::Cancel};
  EXPECT_EQ(CopyChip(context, ChipKind::Chip24C16).result, ChipResult::Cancelled);
  EXPECT_EQ(port.Opens(), 0u) << "no port access";
  EXPECT_FALSE(ImageFileExists("~dev24cxx.tmp"));

  ui.answers = {Answer::Ok, Answer::Cancel};
  EXPECT_EQ(CopyChip(context, ChipKind::Chip24C16).result, ChipResult::Cancelled);
  EXPECT_FALSE(ImageFileExists("~dev24cxx.tmp"));
  EXPECT_EQ(adapter.Counters().blocksWritten, 0u);
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(ChipEngineTest, FailedCopyWriteKeepsTheCopyAndWritesItAgainWithoutTheSource) {
  std::vector<std::uint8_t> source(8192);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 5 + 3);
  Insert(ChipKind::Chip24C64, source);
  adapter.SetAside(sim::Chip{ChipKind::Chip24C64, std::vector<std::uint8_t>(8192, 0xFF), {}});
  ui.onMessage = [this](std::string_view text) {
    if (text == kInsertTarget) {
      adapter.Swap();
      // The fault starts when the target is inserted, so the source read succeeds and the write
      // fails from block 4.
      Fault(sim::FaultKind::WrongAck, 4, CmdWrite24C64);  // the 24Cxx copies refuse a wrong acknowledgement too
    }
    // The rewrite question clears the fault, so the second write of the kept copy succeeds without
    // reading the source again.
    if (text == kRewriteCopy) adapter.ClearFault();
  };
  ui.answers = {Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok};
  const std::size_t readsBefore = adapter.Counters().blocksRead;
  const ChipOutcome outcome = CopyChip(context, ChipKind::Chip24C64);

  EXPECT_EQ(outcome.result, ChipResult::Done);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kInsertSource, kInsertTarget, kWriteFailed, kRewriteCopy,
                                                   kCopyDone}));
  const testing::ShownMessage& failed = ui.messages[2];
  EXPECT_EQ(failed.caption, "ОШИБКА");
  EXPECT_EQ(failed.icon, Icon::Error);
  // With 32-byte write blocks, 4 blocks are 128 bytes out of 8192, and the whole chip is 256
  // blocks.
  EXPECT_NE(failed.details.find("записано 4 из 256 блоков (128 из 8192 байт)"), std::string::npos) << failed.details;
  EXPECT_NE(failed.details.find((dir / "~dev24cxx.tmp").string()), std::string::npos) << failed.details;
  EXPECT_NE(failed.details.find("порт virtual"), std::string::npos) << failed.details;
  // 64 read blocks cover 8192 bytes at 128 bytes each. This shows the source was read once, even
  // though the write ran twice.
  EXPECT_EQ(adapter.Counters().blocksRead - readsBefore, 64u) << "the source is read once";
  EXPECT_EQ(ChipBytes(), source);
  EXPECT_FALSE(ImageFileExists("~dev24cxx.tmp"));
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(ChipEngineTest, DeclinedRewriteKeepsTheCopyFile) {
  Insert(ChipKind::DS1996, std::vector<std::uint8_t>(8192, 0x22));
  ui.onMessage = [this](std::string_view text) {
    if (text == kInsertTarget) Fault(sim::FaultKind::Silence, 9, CmdWriteDS);
  };
  // The answers are Ok for the source, Ok for the target, Ok for the write failure, and then
  // Cancel for the rewrite. Declining the rewrite keeps the copy file and reports that 9 blocks
  // were written.
  ui.answers = {Answer::Ok, Answer::Ok, Answer::Ok, Answer::Cancel};
  const ChipOutcome outcome = CopyChip(context, ChipKind::DS1996);
  EXPECT_EQ(outcome.result, ChipResult::TransferFailed);
  ASSERT_TRUE(outcome.written);
  EXPECT_EQ(outcome.written->blocksWritten, 9);
  EXPECT_EQ(outcome.keptCopy, dir / "~devDS19xx.tmp");
  EXPECT_TRUE(ImageFileExists("~devDS19xx.tmp"));
  EXPECT_EQ(testing::ReadBytes(dir / "~devDS19xx.tmp"), std::vector<std::uint8_t>(8192, 0x22));
  EXPECT_FALSE(port.IsOpen());
}

// A Ui whose gauge fails half way, as a full disk or a bug would fail a command.
class FailingGaugeUi final : public ScriptedUi {
 public:
  // Throws once the gauge reaches byte 1024, in the middle of a 24C16 transfer, to check that the
  // engine cleans up when an exception is raised.
  void GaugeProgress(int position) override {
    if (position >= 1024) throw std::runtime_error("the gauge failed");
    ScriptedUi::GaugeProgress(position);
  }
};

TEST_F(ChipEngineTest, AnExceptionInACommandLeavesThePortClosedAndTheWindowIdle) {
  Insert(ChipKind::Chip24C16, std::vector<std::uint8_t>(2048, 0x00));
  FailingGaugeUi failing;
  ChipContext failingContext{port, exchange, clock, failing, "virtual", dir.path()};
  Document doc = Filled(IntercomType::Fim72);
  EXPECT_THROW(ReadChip(failingContext, ChipKind::Chip24C16, doc), std::runtime_error);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(failing.gaugeVisible);
  EXPECT_THROW(WriteChip(failingContext, ChipKind::Chip24C16, doc), std::runtime_error);
  EXPECT_FALSE(port.IsOpen());

  // The window core is set up with the type selected and a new document created, so
  // WriteChipCommand has a record to write. The factory builds each command's context around the
  // UI that the core passes in.
  MainWindowCore core(failing);
  core.workingDirectory = dir.path();  // the image the exception leaves goes there
  core.FormCreate();
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  core.ANewExecute();
  const ChipContextFactory factory = [&](Ui& shown) {
    return ChipContext{port, exchange, clock, shown, "virtual", dir.path()};
  };
  EXPECT_THROW(core.WriteChipCommand(ChipKind::Chip24C16, factory), std::runtime_error);
  // The busy flag must be cleared even when the command throws.
  EXPECT_FALSE(core.busy) << "the window would refuse every command for good";
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(ChipEngineTest, ChipsThatDoNotGoWithTheTypeDoNothing) {
  // Fim86 goes with the 24C64, so both 24C16 commands return NotOffered without ever opening the
  // port.
  Document doc = Filled(IntercomType::Fim86);
  EXPECT_EQ(ReadChip(context, ChipKind::Chip24C16, doc).result, ChipResult::NotOffered);
  EXPECT_EQ(WriteChip(context, ChipKind::Chip24C16, doc).result, ChipResult::NotOffered);
  EXPECT_EQ(port.Opens(), 0u);
}

}  // namespace
}  // namespace kesta
