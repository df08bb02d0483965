/*
 * Tests KeyCapture, which two toolbar buttons start and stop. The touch reader is polled with
 * CmdPollTouch on every timer tick, and the RFID reader streams frames from the adapter. Most
 * tests run over a simulated serial port in front of a virtual adapter. Each Tick calls
 * Timer1Timer with a callback that places the key at the cursor of an EditFixture page. The tests
 * cover one reader at a time, a capture stopped before a chip read, and a port failure. On POSIX
 * systems one test also goes through a pseudo-terminal to a separate simulator process.
 */
#include "capture/key_capture.h"

#include <gtest/gtest.h>

#include "chips/chip_engine.h"
#include "edit/edit_fixture.h"
#if !defined(_WIN32)
#include "link/posix_serial_port.h"
#include "sim/sim_process.h"
#endif
#include "sim/simulated_serial_port.h"
#include "sim/virtual_adapter.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using testing::EditFixture;

class KeyCaptureTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, and each one here is built from those declared before
  // it: the port from the adapter, the exchange from the port and clock, the link from both, and
  // the capture from the state.
  KeyCaptureTest() : port(adapter), exchange(port, clock), link{port, exchange, "virtual"}, capture(state) {
    // Clicking column 2, row 1 of SGrid1 puts the cursor on the first key cell, so a captured key
    // lands in KeyTable[0].
    page.Click("SGrid1", 2, 1);
  }
  void Tick() {
    capture.Timer1Timer(link, [this](KeyBytes key) { PlaceKey(page.Context(), key); });
  }

  sim::VirtualAdapter adapter;
  sim::SimulatedSerialPort port;
  CountingPauseClock clock;
  MyThreadCOM exchange;
  CaptureLink link;
  CaptureState state;
  KeyCapture capture;
  testing::ScriptedUi ui;
  EditFixture page{IntercomType::Fim72};
};

TEST_F(KeyCaptureTest, TouchedKeyLandsAtTheCursorAndTheSameKeyAgainIsRefused) {
  ASSERT_TRUE(capture.ToolButton5Click(link, ui, true));
  EXPECT_TRUE(port.IsOpen());
  EXPECT_TRUE(state.Timer1Enabled);
  EXPECT_EQ(capture.CaptureCommand(), CmdPollTouch);

  Tick();  // no key touched: nothing
  EXPECT_EQ(page.doc.db.KeyTable[0], kEmptySlot);

  adapter.TouchKey({0x0C, 0x0B, 0x0A});
  Tick();
  // The touched bytes 0C 0B 0A are stored as 0xFF0A0B0C: b0 is the lowest byte and the top byte is
  // FF. The cursor then moves to column 3.
  EXPECT_EQ(page.doc.db.KeyTable[0], 0xFF0A0B0Cu);
  EXPECT_EQ(page.Grid("SGrid1").Cell(2, 1), "0A 0B 0C");
  EXPECT_EQ(page.Cursor("SGrid1"), (Cell{3, 1}));
  EXPECT_EQ(page.sounds.played, std::vector<Sound>{Sound::Ok});

  // The modified flag is cleared, so the check below proves that the refused duplicate does not
  // set it again.
  page.modified = false;
  adapter.TouchKey({0x0C, 0x0B, 0x0A});
  Tick();
  EXPECT_EQ(page.doc.db.KeyTable[1], kEmptySlot);
  EXPECT_EQ(page.sounds.played.back(), Sound::Error);
  EXPECT_FALSE(page.modified);
  EXPECT_TRUE(state.Timer1Enabled) << "the next tick polls again";

  ASSERT_TRUE(capture.ToolButton5Click(link, ui, false));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(state.Timer1Enabled);
}

TEST_F(KeyCaptureTest, AFrameWithAWrongSumIsIgnored) {
  ASSERT_TRUE(capture.ToolButton5Click(link, ui, true));
  sim::AdapterFault fault;
  fault.kind = sim::FaultKind::WrongSum;
  // The wrong checksum hits only the poll frames, so a corrupted poll reply has to be ignored
  // without any sound.
  fault.onlyCommand = CmdPollTouch;
  adapter.SetFault(fault);
  adapter.TouchKey({1, 2, 3});
  Tick();
  EXPECT_EQ(page.doc.db.KeyTable[0], kEmptySlot);
  EXPECT_TRUE(page.sounds.played.empty());
}

TEST_F(KeyCaptureTest, RfidFramesStreamedByTheAdapterArePlaced) {
  ASSERT_TRUE(capture.ToolButton6Click(link, ui, true));
  EXPECT_TRUE(adapter.RfidOn());
  EXPECT_TRUE(state.RfidCapture);
  adapter.PresentCard({0x21, 0x22, 0x23});
  Tick();
  // The card bytes 21 22 23 are stored in the same order, as 0xFF232221.
  EXPECT_EQ(page.doc.db.KeyTable[0], 0xFF232221u);
  adapter.PresentCard({0x31, 0x32, 0x33});
  Tick();
  EXPECT_EQ(page.doc.db.KeyTable[1], 0xFF333231u);
  ASSERT_TRUE(capture.ToolButton6Click(link, ui, false));
  EXPECT_FALSE(adapter.RfidOn()) << "CmdStop switches the reader off";
}

TEST_F(KeyCaptureTest, OnlyOneReaderAtATime) {
  ASSERT_TRUE(capture.ToolButton5Click(link, ui, true));
  // The RFID button is refused while touch capture runs: it stays up and the reader stays off.
  ASSERT_TRUE(capture.ToolButton6Click(link, ui, true));
  EXPECT_FALSE(state.ToolButton6Down);
  EXPECT_FALSE(adapter.RfidOn());
  EXPECT_TRUE(state.ToolButton5Down);
}

TEST_F(KeyCaptureTest, AChipCommandStopsARunningCaptureFirst) {
  ASSERT_TRUE(capture.ToolButton5Click(link, ui, true));
  sim::Chip chip = sim::BlankChip(ChipKind::DS1996);
  adapter.Insert(chip);
  ChipContext context{port, exchange, clock, ui, "virtual"};
  testing::TempDir dir;
  context.workingDirectory = dir.path();
  context.capture = &state;
  Document doc;
  doc.selection.type = IntercomType::S20;
  // Ok is the only answer queued, for the question the blank chip's check raises.
  ui.answers = {Answer::Ok};  // the blank chip's integrity question
  // Clearing the written bytes and noting the open and close counts lets the assertions below
  // count only what the read did.
  port.ClearWritten();
  const std::size_t opens = port.Opens();
  const std::size_t closes = port.Closes();
  EXPECT_EQ(ReadChip(context, ChipKind::DS1996, doc).result, ChipResult::Done);
  EXPECT_FALSE(state.ToolButton5Down);
  EXPECT_FALSE(state.Timer1Enabled);
  // CmdStop went to the reader's port before the read's first request, and that port was closed
  // before the read opened it again; there the read checked the adapter (CmdStop) first.
  const std::vector<sim::WrittenByte> written = port.Written();
  ASSERT_GE(written.size(), 5u);
  // Each stop is CmdStop followed by a 0x00 byte, once for the capture and once for the read's
  // adapter check; then CmdReadDS follows.
  EXPECT_EQ(written[0], (sim::WrittenByte{CmdStop, true}));
  EXPECT_EQ(written[1], (sim::WrittenByte{0x00, true}));
  EXPECT_EQ(written[2], (sim::WrittenByte{CmdStop, true}));
  EXPECT_EQ(written[3], (sim::WrittenByte{0x00, true}));
  EXPECT_EQ(written[4], (sim::WrittenByte{CmdReadDS, true}));
  EXPECT_EQ(port.Closes() - closes, 2u) << "closed by the stop, then at the end of the read";
  EXPECT_EQ(port.Opens() - opens, 1u);
}

TEST_F(KeyCaptureTest, PortFailureLeavesTheButtonUp) {
  // With the adapter unplugged, opening the port fails, so the button stays up and the timer stays
  // off.
  port.SetPluggedIn(false);
  EXPECT_FALSE(capture.ToolButton5Click(link, ui, true));
  EXPECT_FALSE(state.ToolButton5Down);
  EXPECT_FALSE(state.Timer1Enabled);
  EXPECT_NE(ui.messages.back().text.find("Этот порт занят или отсутствует"), std::string::npos);
}

#if !defined(_WIN32)
TEST(KeyCaptureOverPty, TouchedKeyArrivesThroughTheSimulator) {
  // This runs a separate simulator process that serves a 24C16 chip over a pseudo-terminal.
  sim::testing::SimProcess sim({"--chip", "24c16", "--fast"});
  ASSERT_TRUE(sim.Started());
  PosixSerialPort port;
  RealPauseClock clock;
  MyThreadCOM exchange(port, clock);
  CaptureLink link{port, exchange, sim.Device()};
  CaptureState state;
  KeyCapture capture(state);
  testing::ScriptedUi ui;
  ASSERT_TRUE(capture.ToolButton5Click(link, ui, true));
  // `rfind("ok", 0) == 0` checks that the simulator's reply starts with "ok".
  EXPECT_EQ(sim.Command("touch 0A0B0C").rfind("ok", 0), 0u);
  std::optional<KeyBytes> placed;
  capture.Timer1Timer(link, [&](KeyBytes key) { placed = key; });
  ASSERT_TRUE(placed);
  EXPECT_EQ(*placed, (KeyBytes{0x0C, 0x0B, 0x0A}));
  // Closing the window ends the capture and closes the real port.
  capture.WindowClosing(link);
  EXPECT_FALSE(port.IsOpen());
}

#endif

}  // namespace
}  // namespace kesta
