// kesta-px-adapter-sim end to end: the built simulator on a pseudo-terminal, driven through its
// control lines and its device.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "link/adapter_protocol.h"
#include "sim_process.h"
#include "sim_test_support.h"
#include "support/temp_dir.h"

namespace kesta::sim {
namespace {

using kesta::testing::ReadBytes;
using kesta::testing::TempDir;
using kesta::testing::WriteBytes;
using testing::RawDevice;
using testing::SimProcess;

// Builds a request as the adapter expects it: the command byte, any data, then `Sum8` of the data
// only when there is data, and a closing 0x00. Frame(CmdStop) is two bytes; a 16-byte write is 19.
std::vector<std::uint8_t> Frame(std::uint8_t command, std::span<const std::uint8_t> data = {}) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(data.size() + 3);
  bytes.push_back(command);
  for (std::uint8_t byte : data) bytes.push_back(byte);
  if (!data.empty()) bytes.push_back(Sum8(data));
  bytes.push_back(0x00);
  return bytes;
}

// `--fast` drops the byte pacing. The device path must sit under /dev/, and a clean terminate
// exits with status 0.
TEST(AdapterSimProcess, AnswersStopWithReady) {
  SimProcess sim({"--fast"});
  ASSERT_TRUE(sim.Started());
  EXPECT_EQ(sim.Device().rfind("/dev/", 0), 0u) << sim.Device();
  RawDevice device(sim.Device());
  ASSERT_TRUE(device.IsOpen());
  device.Write(Frame(CmdStop));
  EXPECT_EQ(device.Read(1), std::vector<std::uint8_t>{kAdapterReady});
  EXPECT_EQ(sim.Terminate(), 0);
}

// A 2048-byte image is read back as 16 answers of 128 bytes plus a sum. Concatenating the data
// parts must rebuild the file exactly.
TEST(AdapterSimProcess, Reads24C16ImageInSixteenBlocks) {
  TempDir dir;
  const std::vector<std::uint8_t> image = testing::PatternBytes(2048, 99);
  WriteBytes(dir / "chip.bin", image);
  SimProcess sim({"--chip", "24c16", "--image", (dir / "chip.bin").string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  RawDevice device(sim.Device());
  std::vector<std::uint8_t> read;
  for (int block = 0; block < 16; ++block) {
    device.Write(Frame(CmdRead24C16));
    const std::vector<std::uint8_t> answer = device.Read(129);
    ASSERT_EQ(answer.size(), 129u) << "block " << block;
    EXPECT_EQ(answer[128], Sum8(std::span(answer).first(128))) << "block " << block;
    read.insert(read.end(), answer.begin(), answer.end() - 1);
  }
  EXPECT_EQ(read, image);
}

// The Stop after the first poll acts as a probe. If the first byte back is Ready, the poll wrote
// nothing. Key 0A0B0C comes back low byte first, with sum 0x0C+0x0B+0x0A = 0x21.
TEST(AdapterSimProcess, ATouchedKeyAnswersThePoll) {
  SimProcess sim({"--fast"});
  ASSERT_TRUE(sim.Started());
  RawDevice device(sim.Device());
  device.Write(Frame(CmdPollTouch));
  device.Write(Frame(CmdStop));
  EXPECT_EQ(device.Read(1), std::vector<std::uint8_t>{kAdapterReady}) << "no key: the poll stays silent";
  EXPECT_EQ(sim.Command("touch 0A0B0C"), "ok");
  device.Write(Frame(CmdPollTouch));
  EXPECT_EQ(device.Read(4), (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A, 0x21}));
}

// The card is presented only after the status shows the reader on, because the start frame is
// handled apart from the control line. Card 010203 is sent as 03 02 01 with sum 06.
TEST(AdapterSimProcess, TheRfidReaderSendsPresentedCards) {
  SimProcess sim({"--fast"});
  ASSERT_TRUE(sim.Started());
  RawDevice device(sim.Device());
  device.Write(Frame(CmdStartRfid));
  ASSERT_TRUE(sim.WaitForStatus("rfid=on"));
  EXPECT_EQ(sim.Command("card 010203"), "ok");
  EXPECT_EQ(device.Read(4), (std::vector<std::uint8_t>{0x03, 0x02, 0x01, 0x06}));
}

// 128 writes of 16 bytes cover the whole 2048-byte chip, each acknowledged with its data's sum.
TEST(AdapterSimProcess, WrittenBlocksAreSavedToTheImage) {
  TempDir dir;
  const auto file = dir / "chip.bin";
  SimProcess sim({"--chip", "24c16", "--image", file.string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  RawDevice device(sim.Device());
  const std::vector<std::uint8_t> image = testing::PatternBytes(2048, 17);
  for (std::size_t start = 0; start < image.size(); start += 16) {
    const std::span<const std::uint8_t> block(image.data() + start, 16);
    device.Write(Frame(CmdWrite24C16, block));
    ASSERT_EQ(device.Read(1), std::vector<std::uint8_t>{Sum8(block)}) << "at " << start;
  }
  EXPECT_EQ(sim.Command("save"), "ok");
  EXPECT_EQ(ReadBytes(file), image);
  // Written again, then saved by the simulator on its way out.
  const std::vector<std::uint8_t> zeros(16, 0x00);
  // After the Stop, the next write lands on block 0 again, as the expected image below shows. The
  // Stop's own answer is read and discarded.
  device.Write(Frame(CmdStop));
  device.Read(1);
  device.Write(Frame(CmdWrite24C16, zeros));
  EXPECT_EQ(device.Read(1), std::vector<std::uint8_t>{0x00});
  EXPECT_EQ(sim.Terminate(), 0);
  std::vector<std::uint8_t> expected = image;
  std::fill(expected.begin(), expected.begin() + 16, 0x00);
  EXPECT_EQ(ReadBytes(file), expected);
}

// A blank DS1996 holds 0xFF, and 256 × 0xFF = 0xFF00, whose low byte is 0. With `fromBlock` 1, the
// first read keeps its true sum and the second gets 0 + 1.
TEST(AdapterSimProcess, FaultsChangeTheAnswers) {
  SimProcess sim({"--chip", "ds1996", "--fast"});
  ASSERT_TRUE(sim.Started());
  RawDevice device(sim.Device());
  EXPECT_EQ(sim.Command("fault wrongsum 1"), "ok");
  device.Write(Frame(CmdReadDS));
  const std::vector<std::uint8_t> first = device.Read(257);
  ASSERT_EQ(first.size(), 257u);
  EXPECT_EQ(first[256], 0x00) << "256 bytes of 0xFF add up to 0";
  device.Write(Frame(CmdReadDS));
  const std::vector<std::uint8_t> second = device.Read(257);
  ASSERT_EQ(second.size(), 257u);
  EXPECT_EQ(second[256], 0x01);
}

// Three blocks are read before the device closes. The status must report one close before CPU use
// is measured.
TEST(AdapterSimProcess, ClosingTheDeviceRestartsTheRunWithoutSpinning) {
  TempDir dir;
  const std::vector<std::uint8_t> image = testing::PatternBytes(2048, 5);
  WriteBytes(dir / "chip.bin", image);
  SimProcess sim({"--chip", "24c16", "--image", (dir / "chip.bin").string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  {
    RawDevice device(sim.Device());
    for (int block = 0; block < 3; ++block) {
      device.Write(Frame(CmdRead24C16));
      ASSERT_EQ(device.Read(129).size(), 129u);
    }
  }
  ASSERT_TRUE(sim.WaitForStatus("closes=1"));
  // Nobody has the device open: the simulator must wait, not spin on the hang-up.
  const std::chrono::milliseconds before = sim.CpuTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Over 300 ms of wall time, the simulator may use less than 150 ms of CPU while no one has the
  // device open.
  EXPECT_LT((sim.CpuTime() - before).count(), 150);

  RawDevice device(sim.Device());
  device.Write(Frame(CmdRead24C16));
  // After reopening, the read answers block 0, not block 3: closing restarted the run.
  EXPECT_EQ(device.Read(129), testing::ReadAnswer(image, 0, 128));
  EXPECT_TRUE(sim.WaitForStatus("opens=1"));
}

// Without `--fast`, each answer byte takes at least 625 µs, so 129 bytes need at least 80,625 µs.
TEST(AdapterSimProcess, AnswersArePacedAtTheLinesSpeed) {
  SimProcess sim({"--chip", "24c16"});
  ASSERT_TRUE(sim.Started());
  RawDevice device(sim.Device());
  const auto start = std::chrono::steady_clock::now();
  device.Write(Frame(CmdRead24C16));
  const std::vector<std::uint8_t> answer = device.Read(129);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(answer.size(), 129u);
  EXPECT_GE(elapsed, std::chrono::microseconds(129 * 625));
}

TEST(AdapterSimProcess, KeepsServingWhenStandardInputEnds) {
  SimProcess sim({"--fast"});
  ASSERT_TRUE(sim.Started());
  // With standard input closed, the simulator must go on answering frames and still exit with
  // status 0.
  sim.CloseInput();
  RawDevice device(sim.Device());
  for (int i = 0; i < 3; ++i) {
    device.Write(Frame(CmdStop));
    EXPECT_EQ(device.Read(1), std::vector<std::uint8_t>{kAdapterReady});
  }
  EXPECT_EQ(sim.Terminate(), 0);
}

// A stale link already present must be replaced by one pointing at the device. The link must be
// gone once the simulator has quit.
TEST(AdapterSimProcess, TheLinkPointsToTheDeviceWhileItRuns) {
  TempDir dir;
  const auto link = dir / "ttyKESTA";
  std::filesystem::create_symlink("/nonexistent/stale", link);
  {
    SimProcess sim({"--fast", "--link", link.string()});
    ASSERT_TRUE(sim.Started());
    EXPECT_EQ(std::filesystem::read_symlink(link), sim.Device());
    RawDevice device(link.string());
    device.Write(Frame(CmdStop));
    EXPECT_EQ(device.Read(1), std::vector<std::uint8_t>{kAdapterReady});
    EXPECT_EQ(sim.Command("quit"), "ok");
    EXPECT_EQ(sim.Terminate(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// The stream is closed at the end of its block, so the line reaches the FIFO before polling
// starts. The key arrives at an unknown moment, so the poll is retried up to 100 times with a 50
// ms read timeout. The sum is 0x33+0x22+0x11 = 0x66.
TEST(AdapterSimProcess, ControlLinesAlsoComeThroughAFifo) {
  TempDir dir;
  const auto fifo = dir / "control";
  SimProcess sim({"--fast", "--no-stdin", "--control", fifo.string()});
  ASSERT_TRUE(sim.Started());
  {
    std::ofstream control(fifo);
    control << "touch 112233\n";
  }
  RawDevice device(sim.Device());
  std::vector<std::uint8_t> answer;
  for (int attempt = 0; attempt < 100 && answer.empty(); ++attempt) {
    device.Write(Frame(CmdPollTouch));
    answer = device.Read(4, std::chrono::milliseconds(50));
  }
  EXPECT_EQ(answer, (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0x66}));
}

// An unknown chip kind and an image given without a chip both stop start-up, with exit status 1.
TEST(AdapterSimProcess, RefusesBadOptions) {
  SimProcess unknownChip({"--chip", "24c08"});
  EXPECT_FALSE(unknownChip.Started());
  EXPECT_EQ(unknownChip.Terminate(), 1);
  SimProcess imageWithoutChip({"--image", "x.bin"});
  EXPECT_FALSE(imageWithoutChip.Started());
  EXPECT_EQ(imageWithoutChip.Terminate(), 1);
}

}  // namespace
}  // namespace kesta::sim
