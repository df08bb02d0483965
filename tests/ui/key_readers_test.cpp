// The key readers on the tool bar over the virtual adapter built into the window: a touched key
// lands in the current key cell at the next tick of Timer1, chip commands stop a running capture,
// the sounds follow "Звук", and "Печать" and "Проверять запись" from the menus.

#include "ui/key_readers.h"

#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <chrono>

#include "form_fixture.h"
#include "keydb/encodings.h"
#include "sim/simulated_serial_port.h"
#ifndef _WIN32
#include "sim/sim_process.h"
#endif
#include "sim/virtual_adapter.h"
#include "support/scripted_ui.h"
#ifndef _WIN32
#include "support/silent_line.h"
#endif
#include "ui/grid_view.h"
#include "ui/port_menu.h"
#include "ui/virtual_adapter_panel.h"

namespace kesta::ui::testing {
namespace {

// Drives the whole window built by FormTest through its key readers. Tick starts one poll with
// Timer1Timer and pumps events until the exchange thread finishes it. Type0OnTheVirtualAdapter
// picks the virtual adapter, opens a new type-0 document and clicks the first key cell, so a
// placed key has a target. Each test turns on ToolButton5 or ToolButton6, feeds a key through the
// adapter or a simulator, ticks, and then checks KeyTable, the grid, the cursor, the status bar
// and the recorded sounds. The last test builds KeyReaders alone on two virtual adapters to see
// which port a chip command stops.
class KeyReadersTest : public FormTest {
 protected:
  // One tick of Timer1: the poll runs on the exchange thread, the window goes on meanwhile.
  void Tick() {
    // Timer1Timer only starts the poll. The wait returns once PollRunning drops, or fails after
    // 5000 ms, so the checks after a Tick always see a finished poll.
    Form().Timer1Timer();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form().Readers().PollRunning(); }, 5000));
  }

  // Type 0 on the virtual adapter, the cursor on the first key cell of apartment 0.
  GridView* Type0OnTheVirtualAdapter() {
    TForm1& form = Form();
    // The virtual item is chosen first, so polls go to form.Adapter() and TouchKey or PresentCard
    // can feed them.
    form.Ports().VirtualItem()->trigger();
    form.AdapterPanel().hide();
    NewOfType(0);
    auto* grid = Control<GridView>("SGrid1");
    const QModelIndex cell = grid->Model().index(0, 1);
    // The click goes through the view like a user's click, so the cell (0,1) becomes the grid's
    // current cell and the place where the next key lands.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    return grid;
  }
};

TEST_F(KeyReadersTest, ATouchedKeyLandsInTheCurrentCellAtTheNextTickAndOnlyOnce) {
  TForm1& form = Form();
  GridView* grid = Type0OnTheVirtualAdapter();
  QAction* reader = form.Tools().ToolButton5;
  ASSERT_TRUE(reader->isEnabled());
  // Triggering the checkable action once turns the capture on: the action is checked, the core's
  // flag is set and Timer1 runs every 500 ms.
  reader->trigger();
  EXPECT_TRUE(reader->isChecked());
  EXPECT_TRUE(form.Core().capture.ToolButton5Down);
  EXPECT_TRUE(form.Readers().Timer1().isActive());
  EXPECT_EQ(form.Readers().Timer1().interval(), 500);

  Tick();  // nothing touched yet
  // With nothing touched, the poll gets no key and slot 0 keeps kEmptySlot.
  EXPECT_EQ(form.Core().doc.db.KeyTable[0], kEmptySlot);

  form.Adapter().TouchKey({0x0C, 0x0B, 0x0A});
  Tick();
  // The touched bytes 0C 0B 0A end up with 0x0C in the low byte and 0xFF on top, so the entry is
  // 0xFF0A0B0C. The cell lists them from the high byte down as "0A 0B 0C".
  EXPECT_EQ(form.Core().doc.db.KeyTable[0], 0xFF0A0B0Cu);
  EXPECT_EQ(grid->Model().index(0, 1).data().toString(), QStringLiteral("0A 0B 0C"));
  // The cursor moves from column 1 to column 2, so a different key would fill the next key cell.
  EXPECT_EQ(grid->currentIndex(), grid->Model().index(0, 2)) << "the cursor moves on";
  EXPECT_TRUE(form.Core().DataModified);
  EXPECT_EQ(form.statusBar()->currentMessage(), QString::fromUtf8("Ключ 0A 0B 0C записан: кв. 0, ключ 1"));

  // A copy of the whole database, to prove the repeated touch changes nothing.
  const KeyDatabase placed = form.Core().doc.db;
  form.Adapter().TouchKey({0x0C, 0x0B, 0x0A});
  Tick();
  EXPECT_EQ(form.Core().doc.db, placed);
  // A duplicate is refused without moving the cursor, and the status bar says it is already
  // written.
  EXPECT_EQ(grid->currentIndex(), grid->Model().index(0, 2));
  EXPECT_EQ(form.statusBar()->currentMessage(), QString::fromUtf8("Ключ 0A 0B 0C уже записан: кв. 0, ключ 1"))
      << "said with the sound off";
  EXPECT_TRUE(sounds->played.empty()) << "the sound is off";
  EXPECT_TRUE(form.Readers().Timer1().isActive());

  // A second trigger unchecks the action, stops Timer1 and clears the core's Timer1Enabled.
  reader->trigger();
  EXPECT_FALSE(reader->isChecked());
  EXPECT_FALSE(form.Readers().Timer1().isActive());
  EXPECT_FALSE(form.Core().capture.Timer1Enabled);
}

// The pseudo-terminal simulator (POSIX).
#ifndef _WIN32
TEST_F(KeyReadersTest, AfterACancelledReadTheReaderReadsTouchedKeys) {
  // A 24C16 on the simulator: the window waits out each frame's pauses, pumping its events.
  sim::testing::SimProcess sim({"--chip", "24c16", "--fast"});
  ASSERT_TRUE(sim.Started());
  // The port list is set before the first Form() call, so the window's only serial port is the
  // simulator's device.
  ports = {{sim.Device(), ""}};
  TForm1& form = Form();
  NewOfType(0);
  auto* cancel = form.findChild<QPushButton*>(QStringLiteral("CancelTransfer"));
  ASSERT_NE(cancel, nullptr);
  bool pressed = false;
  // A zero-delay shot runs at the first event pump, which happens inside the N24c162 read while it
  // waits out frame pauses. It records whether the core was busy and then clicks CancelTransfer.
  QTimer::singleShot(0, &form, [&] {
    pressed = form.Core().busy;
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  form.Menu().N24c162->trigger();
  // The trigger returns only after the read has ended. pressed being true proves the cancel landed
  // while the read was still running.
  ASSERT_TRUE(pressed) << "the read ended before the cancel";
  EXPECT_FALSE(form.Core().busy);
  // A cancelled read shows no box; any texts that did appear are joined into the failure message.
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join("; ").toStdString();

  auto* grid = Control<GridView>("SGrid1");
  const QModelIndex cell = grid->Model().index(0, 1);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
  ASSERT_TRUE(form.Tools().ToolButton5->isEnabled());
  form.Tools().ToolButton5->trigger();
  ASSERT_TRUE(form.Core().capture.ToolButton5Down) << dialogs.BoxTexts().join("; ").toStdString();
  // The simulator's "touch" command puts a key on its reader and answers "ok".
  ASSERT_EQ(sim.Command("touch 0A0B0C"), "ok");
  Tick();
  EXPECT_EQ(form.Core().doc.db.KeyTable[0], 0xFF0A0B0Cu) << "the poll went out with the cancel still fired";
  EXPECT_FALSE(form.Readers().AdapterSilent());
  // The capture is switched off again, so the test ends with Timer1 stopped.
  form.Tools().ToolButton5->trigger();
}
#endif

TEST_F(KeyReadersTest, WithTheSoundOnAPlacedKeyAndARefusedOneSound) {
  TForm1& form = Form();
  Type0OnTheVirtualAdapter();
  // N2 is "Звук". It starts unchecked, and this trigger turns the sound on.
  form.Menu().N2->trigger();
  ASSERT_TRUE(form.Core().SoundEnabled);
  form.Tools().ToolButton5->trigger();
  for (int i = 0; i < 2; ++i) {
    form.Adapter().TouchKey({0x01, 0x02, 0x03});
    Tick();
  }
  // The same key twice: the first is placed and plays Ok, the second is refused as a duplicate and
  // plays Error, in that order.
  EXPECT_EQ(sounds->played, (std::vector<Sound>{Sound::Ok, Sound::Error}));
}

TEST_F(KeyReadersTest, OnlyOneReaderRunsAtATime) {
  TForm1& form = Form();
  Type0OnTheVirtualAdapter();
  form.Tools().ToolButton5->trigger();
  // While the TM reader runs, the RFID button refuses to start: it stays unchecked and the
  // adapter's RFID reader stays off.
  form.Tools().ToolButton6->trigger();
  EXPECT_FALSE(form.Tools().ToolButton6->isChecked());
  EXPECT_TRUE(form.Tools().ToolButton5->isChecked());
  EXPECT_FALSE(form.Adapter().RfidOn());
}

TEST_F(KeyReadersTest, RfidCardsArePlacedToo) {
  TForm1& form = Form();
  Type0OnTheVirtualAdapter();
  form.Tools().ToolButton6->trigger();
  EXPECT_TRUE(form.Tools().ToolButton6->isChecked());
  EXPECT_TRUE(form.Adapter().RfidOn());
  ASSERT_TRUE(form.Adapter().PresentCard({0x21, 0x22, 0x23}));
  Tick();
  // The card bytes 21 22 23 are stored in the same order as a touched key: 0x21 in the low byte,
  // 0xFF on top.
  EXPECT_EQ(form.Core().doc.db.KeyTable[0], 0xFF232221u);
  form.Tools().ToolButton6->trigger();
  EXPECT_FALSE(form.Adapter().RfidOn()) << "switching off stops the reader";
}

TEST_F(KeyReadersTest, AChipCommandStopsTheRunningCapture) {
  TForm1& form = Form();
  Type0OnTheVirtualAdapter();
  form.Tools().ToolButton5->trigger();
  ASSERT_TRUE(form.Tools().ToolButton5->isChecked());
  // Writing a 24C16 while a capture runs first stops the capture. Afterwards only the completion
  // box is shown, and the button, Timer1 and its flag are all off.
  form.Menu().N24c163->trigger();
  EXPECT_EQ(dialogs.BoxTexts(), QStringList({QString::fromUtf8("Запись микросхемы завершена")}));
  EXPECT_FALSE(form.Tools().ToolButton5->isChecked());
  EXPECT_FALSE(form.Core().capture.Timer1Enabled);
  EXPECT_FALSE(form.Readers().Timer1().isActive());
}

TEST_F(KeyReadersTest, UnansweredPollsSayInTheStatusBarThatTheAdapterIsSilent) {
  TForm1& form = Form();
  Type0OnTheVirtualAdapter();
  form.Tools().ToolButton5->trigger();
  // No key on the reader: the polls get no answer, but the adapter answers its check.
  for (int i = 0; i < 8; ++i) Tick();
  // Eight polls with no key still leave the status bar empty, because the adapter answers its
  // check.
  EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty()) << form.statusBar()->currentMessage().toStdString();

  sim::AdapterFault silence;
  silence.kind = sim::FaultKind::Silence;
  form.Adapter().SetFault(silence);
  // One tick more than kSilentPollsBeforeCheck takes the count of unanswered polls past that
  // limit. The check then also goes unanswered, and the message names the port "virtual".
  for (int i = 0; i < kSilentPollsBeforeCheck + 1; ++i) Tick();
  const QString message = form.statusBar()->currentMessage();
  EXPECT_TRUE(message.startsWith(QString::fromUtf8("Адаптер не отвечает на порту virtual."))) << message.toStdString();

  form.Adapter().ClearFault();
  // With the fault cleared, the next answered poll replaces the silence message with the one for
  // the placed key.
  form.Adapter().TouchKey({0x0C, 0x0B, 0x0A});
  Tick();
  EXPECT_EQ(form.statusBar()->currentMessage(), QString::fromUtf8("Ключ 0A 0B 0C записан: кв. 0, ключ 1"))
      << "an answer clears it; the placed key is said instead";
  EXPECT_EQ(form.Core().doc.db.KeyTable[0], 0xFF0A0B0Cu);
}

// A pseudo-terminal that never answers (POSIX).
#ifndef _WIN32
TEST_F(KeyReadersTest, APollOnAPortNobodyServesLeavesTheWindowFree) {
  kesta::testing::SilentLine line;
  // SilentLine's device never answers, so each poll can only end by timing out or by being
  // cancelled.
  ports = {{line.Device(), ""}};
  TForm1& form = Form();
  NewOfType(0);
  form.Tools().ToolButton5->trigger();
  ASSERT_TRUE(form.Core().capture.ToolButton5Down);
  const auto start = std::chrono::steady_clock::now();
  form.Timer1Timer();  // the answer would take 3.2 s to time out
  // Timer1Timer must hand the poll to the exchange thread and return within 500 ms instead of
  // waiting for the 3.2 s timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "the window waited";
  EXPECT_TRUE(form.Readers().PollRunning());
  // 0x1111 is a marker. If ANew runs while the poll is pending, the new document replaces it.
  form.Core().doc.db.CodeTable[0] = 0x1111;
  // The queued No answers the save question, should New ask one.
  dialogs.answers = {Answer::No};  // not saved
  form.Menu().ANew->trigger();  // a command of the window runs meanwhile
  EXPECT_NE(form.Core().doc.db.CodeTable[0], 0x1111) << "New did not run";

  // With DataModified cleared, close asks nothing. It must return within 1 s, far under the 3.2 s
  // timeout, which it can only do by cancelling the pending poll.
  form.Core().DataModified = false;
  const auto closing = std::chrono::steady_clock::now();
  EXPECT_TRUE(form.close());
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(1)) << "the poll was cancelled";
  EXPECT_FALSE(form.Readers().PollRunning());
  EXPECT_FALSE(form.Core().capture.Timer1Enabled);
}
#endif

TEST_F(KeyReadersTest, ClosingTheWindowStopsTheTimer) {
  TForm1& form = Form();
  Type0OnTheVirtualAdapter();
  form.Tools().ToolButton5->trigger();
  form.Core().DataModified = false;
  // Closing the window with a capture running stops Timer1 and clears its flag.
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.Readers().Timer1().isActive());
  EXPECT_FALSE(form.Core().capture.Timer1Enabled);
}

TEST_F(KeyReadersTest, VerifyWritesReadsTheWrittenChipBack) {
  TForm1& form = Form();
  form.Ports().VirtualItem()->trigger();
  form.AdapterPanel().hide();
  NewOfType(0);
  QAction* verify = form.Menu().VerifyWrites;
  // "Проверять запись" toggles both the checked state and the core's verifyWrites.
  verify->trigger();
  EXPECT_TRUE(verify->isChecked());
  EXPECT_TRUE(form.Core().verifyWrites);
  form.Menu().N24c163->trigger();
  // dialogs.boxes keeps growing, so after this first write index 0 holds its box and index 1 will
  // hold the second write's box.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8("Проверка записи: прочитанное совпадает с записанным.")))
      << dialogs.boxes[0].text.toStdString();
  verify->trigger();
  EXPECT_FALSE(form.Core().verifyWrites);
  // With verification off, the box holds only the plain completion text.
  form.Menu().N24c163->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, QString::fromUtf8("Запись микросхемы завершена"));
}

TEST_F(KeyReadersTest, PrintWritesTheType6ReportAndSaysWhereItIs) {
  TForm1& form = Form();
  NewOfType(6);
  // N4 is "Печать". For type 6 it writes report.txt in the test directory and names that path in
  // the window's note.
  form.Menu().N4->trigger();
  EXPECT_EQ(form.Note(), QString::fromUtf8("Отчёт записан в файл ") + QString::fromStdString((dir / "report.txt").string()));
  const std::vector<std::uint8_t> bytes = kesta::testing::ReadBytes(dir / "report.txt");
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_FALSE(text.empty());
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits the text at each LF and drops the CR before it. Any text after the last LF is not
  // collected as a line.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    // end > start keeps end - 1 inside the line, so a bare LF at the start of a line fails here
    // instead of reading the previous line's last byte.
    ASSERT_GT(end, start) << "every line ends in CR LF";
    EXPECT_EQ(text[end - 1], '\r') << "line " << lines.size() + 1;
    lines.push_back(text.substr(start, end - 1 - start));
  }
  std::vector<std::string> numbers;
  for (const std::string& line : lines)
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') numbers.push_back(line.substr(0, line.find('\t')));
  std::vector<std::string> expected;
  // Expected numbers are "01" to "09", then "10" to "200". So the report must hold exactly 200
  // numbered rows, in order, and no other line may start with a digit.
  for (int n = 1; n <= 200; ++n) expected.push_back(n < 10 ? "0" + std::to_string(n) : std::to_string(n));
  EXPECT_EQ(numbers, expected);
  // The header's "№" in Windows-1251.
  EXPECT_NE(text.find('\xB9'), std::string::npos);
}

}  // namespace
}  // namespace kesta::ui::testing

namespace kesta::ui {
namespace {

// Two adapters: the capture starts on the first, then the user chooses the second.
TEST(KeyReadersPorts, ACaptureOnAnotherPortIsStoppedThereBeforeAChipCommand) {
  sim::VirtualAdapter first, second;
  sim::SimulatedSerialPort firstPort(first), secondPort(second);
  CountingPauseClock clock;
  // Each adapter gets its own port and exchange, and both exchanges share one CountingPauseClock.
  MyThreadCOM firstExchange(firstPort, clock), secondExchange(secondPort, clock);
  bool secondChosen = false;
  CaptureState state;
  // The lambda is called again each time a link is needed, so setting secondChosen later changes
  // which port KeyReaders sees as chosen.
  KeyReaders readers(state, [&] {
    return secondChosen ? CaptureLink{secondPort, secondExchange, "second"}
                        : CaptureLink{firstPort, firstExchange, "first"};
  });
  kesta::testing::ScriptedUi ui;
  // Starting the TM capture opens the first port, the one chosen at that moment.
  readers.ToolButton5Click(ui, true);
  ASSERT_TRUE(state.ToolButton5Down);
  ASSERT_TRUE(firstPort.IsOpen());

  readers.StopBeforeChipCommand();  // same port: the command stops the capture itself
  EXPECT_TRUE(state.ToolButton5Down);

  secondChosen = true;
  // Now the chosen port differs from the capture's port, so StopBeforeChipCommand must stop the
  // capture on the first port itself.
  readers.StopBeforeChipCommand();
  EXPECT_FALSE(state.ToolButton5Down);
  EXPECT_FALSE(state.Timer1Enabled);
  EXPECT_FALSE(firstPort.IsOpen()) << "the capture's own port is closed";
  EXPECT_EQ(first.Counters().framesAccepted, 1u) << "CmdStop went to the capture's adapter";
  // Not one byte reached the second adapter, so the stop was not sent to the newly chosen port.
  EXPECT_EQ(second.Counters().bytesReceived, 0u);
}

}  // namespace
}  // namespace kesta::ui
