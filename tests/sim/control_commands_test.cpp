/*
 * Checks the text control commands that drive a `VirtualAdapter`. Each line is parsed and run
 * against the adapter, and the reply text starts with "ok" or "error: ". `ControlCommands` changes
 * the inserted and aside chips, the key queue, the fault and the RFID state, and it saves chips to
 * their files. Effects are checked both through the adapter's accessors and through frames sent to
 * it.
 */
#include "sim/control_commands.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "support/temp_dir.h"

namespace kesta::sim {
namespace {

using kesta::testing::ReadBytes;
using kesta::testing::TempDir;
using kesta::testing::WriteBytes;

// `control` is declared after `adapter`, so the adapter is constructed before the commands object
// that refers to it.
class Control : public ::testing::Test {
 protected:
  // Returns only the reply text, not the quit flag.
  std::string Run(const std::string& line) { return control.Execute(line).text; }

  TempDir dir;
  VirtualAdapter adapter;
  ControlCommands control{adapter};
};

TEST_F(Control, InsertLoadsTheChipFromItsFile) {
  const std::vector<std::uint8_t> bytes = testing::PatternBytes(2048, 4);
  WriteBytes(dir / "a.bin", bytes);
  // With a file the chip is loaded from it. Without one, as in the DS1996 line, a blank chip of
  // that kind is inserted. Chip names are accepted in any letter case.
  EXPECT_EQ(Run("insert 24c16 " + (dir / "a.bin").string()), "ok");
  ASSERT_TRUE(adapter.InsertedChip());
  EXPECT_EQ(adapter.InsertedChip()->bytes, bytes);
  EXPECT_EQ(Run("insert DS1996"), "ok");
  EXPECT_EQ(adapter.InsertedChip()->kind, ChipKind::DS1996);
  EXPECT_EQ(adapter.InsertedChip()->bytes, BlankChip(ChipKind::DS1996).bytes);
}

// Each line fails: unknown chip, unknown command, a key of five or with a non-hex digit, and
// remove or save with no chip inserted. None of them may leave a chip or a queued key behind.
TEST_F(Control, RejectsUnknownChipsCommandsAndKeys) {
  EXPECT_EQ(Run("insert 24c08").rfind("error: ", 0), 0u);
  EXPECT_EQ(Run("jump").rfind("error: ", 0), 0u);
  EXPECT_EQ(Run("touch 12345").rfind("error: ", 0), 0u);
  EXPECT_EQ(Run("touch 12345G").rfind("error: ", 0), 0u);
  EXPECT_EQ(Run("remove").rfind("error: ", 0), 0u);
  EXPECT_EQ(Run("save").rfind("error: ", 0), 0u);
  EXPECT_FALSE(adapter.InsertedChip());
  EXPECT_EQ(adapter.WaitingKeys(), 0u);
}

// Blank, whitespace-only and # lines give an empty reply rather than "ok".
TEST_F(Control, EmptyLinesAndCommentsGetNoAnswer) {
  EXPECT_EQ(Run(""), "");
  EXPECT_EQ(Run("   "), "");
  EXPECT_EQ(Run("# a note"), "");
}

// Keys may be written in lower case and with spaces between byte pairs. Queued keys answer polls
// in order: 0D 0B 0A sums to 0x22.
TEST_F(Control, TouchQueuesTheKeyMostSignificantByteFirst) {
  EXPECT_EQ(Run("touch 0A0B0C"), "ok");
  EXPECT_EQ(Run("touch 0a 0b 0d"), "ok");
  EXPECT_EQ(testing::Request(adapter, CmdPollTouch), (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A, 0x21}));
  EXPECT_EQ(testing::Request(adapter, CmdPollTouch), (std::vector<std::uint8_t>{0x0D, 0x0B, 0x0A, 0x22}));
}

// A card while the reader is off is still "ok" but carries a note, and nothing is sent. Once the
// reader is on, 010203 goes out as 03 02 01 06.
TEST_F(Control, ACardIsSentOnlyWhileTheRfidReaderIsOn) {
  EXPECT_EQ(Run("card 010203"), "ok card not seen: the RFID reader is off");
  testing::Request(adapter, CmdStartRfid);
  EXPECT_EQ(Run("card 010203"), "ok");
  EXPECT_EQ(adapter.TakeOutputBytes(), (std::vector<std::uint8_t>{3, 2, 1, 6}));
}

// The optional number is `fromBlock`. `bytes=`, `gap=` (milliseconds) and `only=` fill the other
// fields. `only=` takes a command's constant name, its number, or its name without the prefix in
// lower case.
TEST_F(Control, FaultLinesSetAndClearTheFault) {
  EXPECT_EQ(Run("fault short 3 bytes=5 only=CmdRead24C16"), "ok");
  AdapterFault fault = adapter.Fault();
  EXPECT_EQ(fault.kind, FaultKind::ShortAnswer);
  EXPECT_EQ(fault.fromBlock, 3u);
  EXPECT_EQ(fault.keepBytes, std::optional<std::size_t>(5));
  EXPECT_EQ(fault.onlyCommand, std::optional<std::uint8_t>(CmdRead24C16));

  EXPECT_EQ(Run("fault cut gap=40 only=8"), "ok");
  fault = adapter.Fault();
  EXPECT_EQ(fault.kind, FaultKind::CutInMiddle);
  EXPECT_EQ(fault.fromBlock, 0u);
  EXPECT_EQ(fault.gap, std::chrono::milliseconds(40));
  EXPECT_EQ(fault.onlyCommand, std::optional<std::uint8_t>(CmdWriteDS));

  // The parser maps "readds" to `CmdReadDS`.
  EXPECT_EQ(Run("fault wrongsum only=readds"), "ok");
  EXPECT_EQ(adapter.Fault().onlyCommand, std::optional<std::uint8_t>(CmdReadDS));

  EXPECT_EQ(Run("fault none"), "ok");
  EXPECT_EQ(adapter.Fault().kind, FaultKind::None);
}

// Each of these malformed lines is refused, and the fault set before them, silence from block 2,
// must survive every refusal.
TEST_F(Control, BadFaultLinesChangeNothing) {
  EXPECT_EQ(Run("fault silence 2"), "ok");
  for (const char* line : {"fault", "fault loud", "fault silence x", "fault silence 1 2", "fault short only=12",
                           "fault cut gap=soon", "fault none 3", "fault wrongack colour=red"}) {
    EXPECT_EQ(Run(line).rfind("error: ", 0), 0u) << line;
  }
  EXPECT_EQ(adapter.Fault().kind, FaultKind::Silence);
  EXPECT_EQ(adapter.Fault().fromBlock, 2u);
}

// Swap exchanges the two chips: the aside 24C32 goes in and the 24C64 goes aside.
TEST_F(Control, SwapAndAsidePrepareTheChipToWrite) {
  EXPECT_EQ(Run("insert 24c64"), "ok");
  EXPECT_EQ(Run("aside 24c32"), "ok");
  EXPECT_EQ(Run("swap"), "ok");
  EXPECT_EQ(adapter.InsertedChip()->kind, ChipKind::Chip24C32);
  EXPECT_EQ(adapter.AsideChip()->kind, ChipKind::Chip24C64);
}

// Inserting with a path that does not exist gives a blank chip and creates no file until a save.
// The 32-byte DS write fills the first 32 bytes. Save with a path writes a copy there.
TEST_F(Control, SaveWritesTheChipToItsOwnFileOrTheOneNamed) {
  const auto file = dir / "chip.bin";
  EXPECT_EQ(Run("insert ds1995 " + file.string()), "ok");
  EXPECT_FALSE(std::filesystem::exists(file));
  testing::Request(adapter, CmdWriteDS, std::vector<std::uint8_t>(32, 0x5A));
  EXPECT_EQ(Run("save"), "ok");
  std::vector<std::uint8_t> expected = BlankChip(ChipKind::DS1995).bytes;
  std::fill(expected.begin(), expected.begin() + 32, 0x5A);
  EXPECT_EQ(ReadBytes(file), expected);
  EXPECT_EQ(Run("save " + (dir / "copy.bin").string()), "ok");
  EXPECT_EQ(ReadBytes(dir / "copy.bin"), expected);
}

// Remove writes the chip to its file first. Inserting another chip over one with a file saves the
// one being replaced.
TEST_F(Control, AChipLeavingTheAdapterIsSavedToItsFile) {
  const auto file = dir / "leaving.bin";
  EXPECT_EQ(Run("insert 24c16 " + file.string()), "ok");
  testing::Request(adapter, CmdWrite24C16, std::vector<std::uint8_t>(16, 0x01));
  EXPECT_EQ(Run("remove"), "ok");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ReadBytes(file)[0], 0x01);

  EXPECT_EQ(Run("insert 24c16 " + file.string()), "ok");
  testing::Request(adapter, CmdWrite24C16, std::vector<std::uint8_t>(16, 0x02));
  EXPECT_EQ(Run("insert 24c64"), "ok");
  // The run went on with the next block: the position is the adapter's, not the chip's.
  const std::vector<std::uint8_t> saved = ReadBytes(file);
  EXPECT_EQ(saved[0], 0x01);
  EXPECT_EQ(saved[16], 0x02);
}

// After the swap, the chip from aside.bin is the inserted one and takes the write. The chip from
// in.bin stays blank. An empty result means both saves succeeded.
TEST_F(Control, SaveChipsToTheirFilesSavesBothChips) {
  EXPECT_EQ(Run("insert 24c16 " + (dir / "in.bin").string()), "ok");
  EXPECT_EQ(Run("aside 24c16 " + (dir / "aside.bin").string()), "ok");
  EXPECT_EQ(Run("swap"), "ok");
  testing::Request(adapter, CmdWrite24C16, std::vector<std::uint8_t>(16, 0x33));
  EXPECT_TRUE(control.SaveChipsToTheirFiles().empty());
  EXPECT_EQ(ReadBytes(dir / "aside.bin")[0], 0x33);
  EXPECT_EQ(ReadBytes(dir / "in.bin")[0], 0xFF);
}

// One read gives block=1 and accepted=1. The raw 0x0B sent with ninth bit 0 is rejected, and
// status reports the reason as `last=`. Only the quit line sets `quit`.
TEST_F(Control, StatusAndQuit) {
  EXPECT_EQ(Run("insert 24c16"), "ok");
  EXPECT_EQ(Run("touch 000001"), "ok");
  testing::Request(adapter, CmdRead24C16);
  testing::Send(adapter, {{0x0B, false}, {0x00, true}});
  const std::string status = Run("status");
  EXPECT_EQ(status.rfind("ok chip=24C16 aside=none rfid=off keys=1 block=1 fault=none accepted=1 rejected=1", 0), 0u)
      << status;
  EXPECT_NE(status.find("last=command byte with ninth bit 0"), std::string::npos) << status;
  const ControlReply quit = control.Execute("quit");
  EXPECT_EQ(quit.text, "ok");
  EXPECT_TRUE(quit.quit);
  EXPECT_FALSE(control.Execute("status").quit);
}

}  // namespace
}  // namespace kesta::sim
