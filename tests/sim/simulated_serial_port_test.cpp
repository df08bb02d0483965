/*
 * Checks the simulated serial port, which hands each written byte to a VirtualAdapter with the
 * current parity as its ninth bit, and reads back the adapter's answers paced in time. The fixture
 * inserts a patterned 24C16 chip before opening the port, and most tests send a frame through the
 * port and read the answer. The tests cover plugging and opening, parity marking, rejected frames,
 * purging, run restarts on reopen, reads ended by a pause or by the total timeout, RFID frames,
 * and failure after unplugging.
 */
#include "sim/simulated_serial_port.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sim_test_support.h"

namespace kesta::sim {
namespace {

using testing::PatternChip;
using testing::ReadAnswer;
using testing::SendThroughPort;

// The first value is the longest pause between bytes that does not end a read, 20 ms. The second
// is the total limit: 800 + 600 × 129 = 78200 ms, well above a 129-byte answer at 625 µs a byte.
constexpr ReadTimeouts kTimeouts{std::chrono::milliseconds(20), std::chrono::milliseconds(800 + 600 * 129)};

class SimulatedPort : public ::testing::Test {
 protected:
  void SetUp() override {
    adapter.Insert(chip);
    ASSERT_TRUE(port.Open("sim").ok());
  }

  // Reads into a buffer of count bytes, then shrinks it to the number of bytes Read reports.
  std::vector<std::uint8_t> ReadAnswerBytes(std::size_t count, ReadTimeouts timeouts = kTimeouts) {
    std::vector<std::uint8_t> buffer(count);
    buffer.resize(port.Read(buffer, timeouts));
    return buffer;
  }

  // The adapter is declared before the port, so it is constructed first and the port can take a
  // reference to it.
  const Chip chip = PatternChip(ChipKind::Chip24C16, 12);
  VirtualAdapter adapter;
  SimulatedSerialPort port{adapter};
};

// Opening while unplugged fails as NotFound. Once plugged in, the port opens at space parity, and
// a second open reports Busy. Only the successful open reaches the adapter's counters.
TEST(SimulatedSerialPortOpen, FailsAsMissingWhileTheAdapterIsUnplugged) {
  VirtualAdapter adapter;
  SimulatedSerialPort port(adapter);
  port.SetPluggedIn(false);
  EXPECT_EQ(port.Open("/dev/ttyUSB0").status, PortStatus::NotFound);
  EXPECT_FALSE(port.IsOpen());
  port.SetPluggedIn(true);
  EXPECT_TRUE(port.Open("/dev/ttyUSB0").ok());
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.OpenedName(), "/dev/ttyUSB0");
  EXPECT_EQ(port.CurrentParity(), Parity::Space);
  EXPECT_EQ(port.Open("again").status, PortStatus::Busy);
  EXPECT_EQ(adapter.Counters().portOpens, 1u);
}

TEST_F(SimulatedPort, HandsEachByteToTheAdapterWithItsParityAsNinthBit) {
  const std::vector<std::uint8_t> data = testing::PatternBytes(16, 40);
  SendThroughPort(port, CmdWrite24C16, data);
  const std::vector<WrittenByte> written = port.Written();
  // 19 = the command, 16 data bytes, their sum and the trailing zero.
  ASSERT_EQ(written.size(), 19u);
  EXPECT_EQ(written.front(), (WrittenByte{CmdWrite24C16, true}));
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(written[1 + i], (WrittenByte{data[i], false}));
  EXPECT_EQ(written[17], (WrittenByte{Sum8(data), false}));
  EXPECT_EQ(written.back(), (WrittenByte{0x00, true}));
  // SendThroughPort sets parity three times, and each call changes it.
  EXPECT_EQ(port.ParityChanges(), 3u);  // space (after Open) -> mark -> space -> mark
  EXPECT_EQ(port.SetParityCalls(), 3u);
  // A write answers with the sum of the block it stored.
  EXPECT_EQ(ReadAnswerBytes(1), std::vector<std::uint8_t>{Sum8(data)});
  // A fresh run starts at block 0, so the first data byte lands at chip offset 0.
  EXPECT_EQ(adapter.InsertedChip()->bytes[0], data[0]);
}

TEST_F(SimulatedPort, ReadsTheWholeBlockAnswer) {
  SendThroughPort(port, CmdRead24C16);
  EXPECT_EQ(ReadAnswerBytes(129), ReadAnswer(chip.bytes, 0, 128));
  // Nothing remains once the 129 bytes have been taken.
  EXPECT_TRUE(ReadAnswerBytes(129).empty());
}

TEST_F(SimulatedPort, ASilentAdapterGivesNothing) {
  adapter.Remove();
  SendThroughPort(port, CmdRead24C16);
  EXPECT_TRUE(ReadAnswerBytes(129).empty());
  // Without a chip the frame is accepted but answered with silence, and it is counted as a silent
  // frame.
  EXPECT_EQ(adapter.Counters().silentFrames, 1u);
}

TEST_F(SimulatedPort, ACommandSentWithSpaceParityIsRejected) {
  // Space parity gives the command byte a ninth bit of 0, which the adapter rejects without an
  // answer.
  port.SetParity(Parity::Space);
  port.WriteByte(CmdStop);
  port.SetParity(Parity::Mark);
  port.WriteByte(0x00);
  EXPECT_TRUE(ReadAnswerBytes(1).empty());
  EXPECT_EQ(adapter.Counters().framesRejected, 1u);
  EXPECT_EQ(adapter.LastRejection()->error, FrameError::CommandNinthBit);
}

TEST_F(SimulatedPort, AFrameWithoutItsTrailingZeroIsRejectedWhenTheHostReads) {
  // A command without its trailer is rejected only once the host reads. The next full frame is
  // then served from block 0.
  port.SetParity(Parity::Mark);
  port.WriteByte(CmdRead24C16);
  EXPECT_TRUE(ReadAnswerBytes(129).empty());
  EXPECT_EQ(adapter.LastRejection()->error, FrameError::MissingTrailer);
  SendThroughPort(port, CmdRead24C16);
  EXPECT_EQ(ReadAnswerBytes(129), ReadAnswer(chip.bytes, 0, 128));
}

TEST_F(SimulatedPort, PurgeReceiveDropsAnAnswerNotAskedFor) {
  // Stop answers a single ready byte. PurgeReceive discards it, so the next read sees only the
  // block.
  SendThroughPort(port, CmdStop);
  port.PurgeReceive();
  EXPECT_EQ(port.PurgedBytes(), 1u);
  SendThroughPort(port, CmdRead24C16);
  EXPECT_EQ(ReadAnswerBytes(129), ReadAnswer(chip.bytes, 0, 128));
}

TEST_F(SimulatedPort, ReopeningThePortStartsAtBlockZero) {
  SendThroughPort(port, CmdRead24C16);
  ReadAnswerBytes(129);
  SendThroughPort(port, CmdRead24C16);
  // The second read of the run gives block 1. Closing and reopening the port restarts the run at
  // block 0.
  EXPECT_EQ(ReadAnswerBytes(129), ReadAnswer(chip.bytes, 1, 128));
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(adapter.Counters().portCloses, 1u);
  ASSERT_TRUE(port.Open("sim").ok());
  SendThroughPort(port, CmdRead24C16);
  EXPECT_EQ(ReadAnswerBytes(129), ReadAnswer(chip.bytes, 0, 128));
  EXPECT_EQ(port.Opens(), 2u);
  EXPECT_EQ(port.Closes(), 1u);
}

TEST_F(SimulatedPort, AnAnswerCutInTheMiddleEndsTheReadAtThePause) {
  // With the cut fault's default pause, the first read ends after 64 bytes. The next read collects
  // the other 65: 64 data bytes and the sum.
  AdapterFault cut;
  cut.kind = FaultKind::CutInMiddle;
  adapter.SetFault(cut);
  SendThroughPort(port, CmdRead24C16);
  const std::vector<std::uint8_t> expected = ReadAnswer(chip.bytes, 0, 128);
  const std::vector<std::uint8_t> first = ReadAnswerBytes(129);
  EXPECT_EQ(first, std::vector<std::uint8_t>(expected.begin(), expected.begin() + 64));
  const std::vector<std::uint8_t> rest = ReadAnswerBytes(129);
  EXPECT_EQ(rest, std::vector<std::uint8_t>(expected.begin() + 64, expected.end()));
}

TEST_F(SimulatedPort, APauseShorterThanTheIntervalDoesNotEndTheRead) {
  AdapterFault cut;
  cut.kind = FaultKind::CutInMiddle;
  // A 5 ms pause is under the 20 ms interval, so one read collects the whole answer.
  cut.gap = std::chrono::milliseconds(5);
  adapter.SetFault(cut);
  SendThroughPort(port, CmdRead24C16);
  EXPECT_EQ(ReadAnswerBytes(129), ReadAnswer(chip.bytes, 0, 128));
}

TEST_F(SimulatedPort, ALongAnswerOutlastingTheTotalTimeoutArrivesInPart) {
  SendThroughPort(port, CmdRead24C16);
  // 625 µs a byte: 16 bytes fit into 10 ms.
  EXPECT_EQ(ReadAnswerBytes(129, {std::chrono::milliseconds(20), std::chrono::milliseconds(10)}).size(), 16u);
}

TEST_F(SimulatedPort, ReadAvailableHandsOverTheRfidFrames) {
  // Starting the reader answers nothing, so Read returns 0. ReadAvailable then takes only what has
  // already arrived.
  SendThroughPort(port, CmdStartRfid);
  std::array<std::uint8_t, 4> frame{};
  EXPECT_EQ(port.Read(frame, kTimeouts), 0u);
  adapter.PresentCard(*ParseReaderKey("123456"));
  EXPECT_EQ(port.ReadAvailable(frame), 4u);
  // The key's bytes come in reverse order, followed by their 8-bit sum: 0x56 + 0x34 + 0x12 = 0x9C.
  EXPECT_EQ(frame, (std::array<std::uint8_t, 4>{0x56, 0x34, 0x12, 0x9C}));
  EXPECT_EQ(port.ReadAvailable(frame), 0u);
}

TEST_F(SimulatedPort, UnpluggingAnOpenPortMakesItFail) {
  // Unplugging an open port makes writes and parity changes fail with IoError, and they keep
  // failing after Close. No byte reaches the adapter.
  port.SetPluggedIn(false);
  EXPECT_EQ(port.WriteByte(CmdStop).status, PortStatus::IoError);
  EXPECT_EQ(port.SetParity(Parity::Mark).status, PortStatus::IoError);
  port.Close();
  EXPECT_EQ(port.WriteByte(CmdStop).status, PortStatus::IoError);
  EXPECT_EQ(adapter.Counters().bytesReceived, 0u);
}

}  // namespace
}  // namespace kesta::sim
