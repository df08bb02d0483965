// Every chip command runs in one transfer session: however it ends (done, failed, cancelled, an
// exception), the port is closed, the gauge hidden and the cancel handle clear; a cancel never
// outlives its command, and one given between a write's backup read and the write stops it.

#include "chips/transfer_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "app/main_window_core.h"
#include "capture/key_capture.h"
#include "chips/block_runs.h"
#include "chips/chip_backup.h"
#include "sim/simulated_serial_port.h"
#include "sim/virtual_adapter.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using testing::ScriptedUi;

// A Ui whose gauge fails part of the way, as a full disk or a bug fails a command.
class TableUi final : public ScriptedUi {
 public:
  void GaugeProgress(int position) override {
    if (throwAtPosition && position >= *throwAtPosition) throw std::runtime_error("the gauge failed");
    ScriptedUi::GaugeProgress(position);
  }
  void GaugeNote(std::string_view text) override { notes.emplace_back(text); }
  void WatchTransfer(CancelToken* token) override { watched = token; }
  std::optional<int> throwAtPosition;
  std::vector<std::string> notes;
  CancelToken* watched = nullptr;
};

struct Command;
// How a command ends: the adapter answers every block, a block fails, "Прервать" half-way, or
// the command fails with an exception (the gauge throws).
enum class Way { Done, Failed, Cancelled, Exception };

class TransferSessionTest : public ::testing::Test {
 protected:
  TransferSessionTest() : port(adapter), exchange(port, clock), context{port, exchange, clock, ui, "virtual", dir.path()} {}

  void InsertBlank() { adapter.Insert(sim::Chip{ChipKind::Chip24C16, std::vector<std::uint8_t>(2048, 0x00), {}}); }
  // The adapter and the Ui set up so that `command` ends the `way` asked.
  void PrepareWayOut(const Command& command, Way way);
  static Document Shown() {
    Document doc;
    doc.selection.type = IntercomType::Fim72;
    NewDocument(doc);
    doc.db.ServicePassword = 0x1204;
    ShowSelectedPage(doc);
    return doc;
  }

  testing::TempDir dir;
  sim::VirtualAdapter adapter;
  sim::SimulatedSerialPort port;
  CountingPauseClock clock;
  MyThreadCOM exchange;
  TableUi ui;
  ChipContext context;
};

// The engine's commands, each as the window runs it.
struct Command {
  const char* name;
  std::function<ChipResult(ChipContext&)> run;
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands{
      {"read",
       [](ChipContext& c) {
         Document doc;
         doc.selection.type = IntercomType::Fim72;
         return ReadChip(c, ChipKind::Chip24C16, doc).result;
       }},
      {"backup read", [](ChipContext& c) { return ReadChipImage(c, ChipKind::Chip24C16).result; }},
      {"write and read back",
       [](ChipContext& c) {
         Document doc;
         doc.selection.type = IntercomType::Fim72;
         NewDocument(doc);
         c.verifyWrites = true;
         const ChipResult result = WriteChip(c, ChipKind::Chip24C16, doc).result;
         c.verifyWrites = false;
         return result;
       }},
      {"copy", [](ChipContext& c) { return CopyChip(c, ChipKind::Chip24C16).result; }},
  };
  return commands;
}

constexpr Way kWaysOut[] = {Way::Done, Way::Failed, Way::Cancelled, Way::Exception};

std::optional<ChipResult> ExpectedResult(Way way) {
  switch (way) {
    case Way::Done:
      return ChipResult::Done;
    case Way::Failed:
      return ChipResult::TransferFailed;
    case Way::Cancelled:
      return ChipResult::Cancelled;
    case Way::Exception:
      break;
  }
  return std::nullopt;
}

void TransferSessionTest::PrepareWayOut(const Command& command, Way way) {
  InsertBlank();
  adapter.ClearFault();
  ui.cancel = false;
  ui.cancelAtPosition.reset();
  ui.throwAtPosition.reset();
  ui.answers = {Answer::Ok, Answer::Ok};  // the copy's two chips
  if (way == Way::Failed) {
    sim::AdapterFault fault;
    fault.kind = sim::FaultKind::WrongSum;  // a read block's sum, or a written block's acknowledgement
    fault.fromBlock = 3;
    adapter.SetFault(fault);
    fault.kind = sim::FaultKind::WrongAck;
    if (std::string(command.name).find("write") != std::string::npos) adapter.SetFault(fault);
  }
  if (way == Way::Cancelled) ui.cancelAtPosition = 512;
  if (way == Way::Exception) ui.throwAtPosition = 512;
}

TEST_F(TransferSessionTest, EveryCommandClosesThePortAndHidesTheGaugeOnEveryWayOut) {
  for (const Command& command : Commands()) {
    for (const Way way : kWaysOut) {
      SCOPED_TRACE(std::string(command.name) + ", way " + std::to_string(static_cast<int>(way)));
      PrepareWayOut(command, way);
      const std::size_t opensBefore = port.Opens();

      std::optional<ChipResult> result;
      if (way == Way::Exception)
        EXPECT_THROW(command.run(context), std::runtime_error);
      else
        result = command.run(context);

      EXPECT_EQ(result, ExpectedResult(way));
      EXPECT_GT(port.Opens(), opensBefore) << "the command used the port";
      EXPECT_FALSE(port.IsOpen());
      EXPECT_EQ(port.Opens(), port.Closes());
      EXPECT_FALSE(ui.gaugeVisible);
      EXPECT_FALSE(exchange.CancelFired()) << "a cancel ends with its command";
      EXPECT_EQ(ui.watched, nullptr) << "the cancel button no longer reaches the handle";
    }
  }
}

TEST_F(TransferSessionTest, TheOutcomeGoesToTheRecordingStepOnceTheSessionHasEnded) {
  for (const Command& command : Commands()) {
    for (const Way way : kWaysOut) {
      SCOPED_TRACE(std::string(command.name) + ", way " + std::to_string(static_cast<int>(way)));
      PrepareWayOut(command, way);
      std::optional<ChipResult> recorded;
      const auto record = [&](ChipResult result) {
        EXPECT_FALSE(recorded) << "recorded once";
        recorded = result;
        // What the history may look at when it records: the transfer is over.
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(ui.gaugeVisible);
        EXPECT_FALSE(exchange.CancelFired());
        EXPECT_EQ(ui.watched, nullptr);
      };
      std::optional<ChipResult> result;
      const auto run = [&] { return command.run(context); };
      if (way == Way::Exception)
        EXPECT_THROW(TransferSession::Run(context, run, record), std::runtime_error);
      else
        result = TransferSession::Run(context, run, record);
      EXPECT_EQ(result, ExpectedResult(way));
      EXPECT_EQ(recorded, result) << "what the command returned, and nothing after an exception";
    }
  }
}

TEST_F(TransferSessionTest, ACancelDoesNotOutliveItsCommand) {
  // A cancel that lands after its command ended, or one given while nothing ran: the next
  // command runs whole.
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.name);
    InsertBlank();
    ui.answers = {Answer::Ok, Answer::Ok};
    exchange.Cancel();
    EXPECT_EQ(command.run(context), ChipResult::Done);
  }

  // A cancelled read, then the contact-key reader: its polls are not answered empty.
  InsertBlank();
  ui.cancelAtPosition = 512;
  Document doc;
  doc.selection.type = IntercomType::Fim72;
  ASSERT_EQ(ReadChip(context, ChipKind::Chip24C16, doc).result, ChipResult::Cancelled);
  ui.cancel = false;
  ui.cancelAtPosition.reset();
  CaptureState state;
  KeyCapture capture(state);
  CaptureLink link{port, exchange, "virtual"};
  ASSERT_TRUE(capture.ToolButton5Click(link, ui, true));
  adapter.TouchKey({0x0C, 0x0B, 0x0A});
  std::vector<KeyBytes> read;
  capture.Timer1Timer(link, [&read](KeyBytes key) { read.push_back(key); });
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], (KeyBytes{0x0C, 0x0B, 0x0A}));
}

// "Прервать" as the window has it: the handle the session gave the Ui, fired from the gauge.
class CancellingUi final : public ScriptedUi {
 public:
  void WatchTransfer(CancelToken* token) override { watched = token; }
  void GaugeProgress(int position) override {
    ScriptedUi::GaugeProgress(position);
    if (position >= 512 && watched && presses++ == 0) watched->Cancel();
  }
  CancelToken* watched = nullptr;
  int presses = 0;
};

TEST_F(TransferSessionTest, TheCancelButtonReachesTheRunningCommandsHandle) {
  InsertBlank();
  CancellingUi button;
  ChipContext withButton{port, exchange, clock, button, "virtual", dir.path()};
  Document doc;
  doc.selection.type = IntercomType::Fim72;
  EXPECT_EQ(ReadChip(withButton, ChipKind::Chip24C16, doc).result, ChipResult::Cancelled);
  EXPECT_EQ(button.presses, 1);
  EXPECT_EQ(button.watched, nullptr);
  EXPECT_FALSE(exchange.CancelFired());
}

TEST_F(TransferSessionTest, ACancelBetweenTheBackupReadAndTheWriteWritesNothing) {
  InsertBlank();
  MainWindowCore core(ui);
  core.workingDirectory = dir.path();
  core.FormCreate();
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  core.ANewExecute();
  core.backupBeforeWrite = true;
  // "Прервать" pressed as the backup read ends (its gauge hides): the handle the window holds.
  ui.onGaugeHide = [this] {
    if (ui.watched) ui.watched->Cancel();
    ui.onGaugeHide = nullptr;
  };
  const ChipContextFactory factory = [this](Ui& shown) {
    return ChipContext{port, exchange, clock, shown, "virtual", dir.path()};
  };
  const std::size_t opensAfterBackup = 1;
  core.WriteChipCommand(ChipKind::Chip24C16, factory);
  EXPECT_EQ(adapter.InsertedChip()->bytes, std::vector<std::uint8_t>(2048, 0x00)) << "the chip was written";
  EXPECT_EQ(port.Opens(), opensAfterBackup) << "the write opened the port";
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(exchange.CancelFired());
  EXPECT_FALSE(core.busy);
}

TEST_F(TransferSessionTest, ASilentAdapterIsReportedBeforeTheFirstBlock) {
  InsertBlank();
  sim::AdapterFault silent;
  silent.kind = sim::FaultKind::Silence;
  silent.fromBlock = 0;
  adapter.SetFault(silent);
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.name);
    ui.messages.clear();
    ui.answers = {Answer::Ok};
    ui.gaugeMaximum = 0;
    EXPECT_EQ(command.run(context), ChipResult::TransferFailed);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages.back().details.find("порт virtual"), std::string::npos) << ui.messages.back().details;
    EXPECT_EQ(ui.gaugeMaximum, 0) << "no block was asked for";
    EXPECT_FALSE(port.IsOpen());
  }
}

}  // namespace
}  // namespace kesta
