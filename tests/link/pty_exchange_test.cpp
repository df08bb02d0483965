// The real serial code against the virtual adapter on a pseudo-terminal.

#include <gtest/gtest.h>

#include "link/exchange.h"
#include "link/posix_serial_port.h"
#include "sim/sim_process.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using sim::testing::SimProcess;

TEST(PtyExchange, CheckAdapterAndAWholeChipRead) {
  testing::TempDir dir;
  std::vector<std::uint8_t> image(2048);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
  testing::WriteBytes(dir / "chip.bin", image);
  SimProcess sim({"--chip", "24c16", "--image", (dir / "chip.bin").string(), "--fast"});
  ASSERT_TRUE(sim.Started());

  PosixSerialPort port;
  ASSERT_TRUE(port.Open(sim.Device()).ok());
  EXPECT_FALSE(port.CarriesNinthBit()) << "a pseudo-terminal has no parity bit";
  RealPauseClock clock;
  MyThreadCOM exchange(port, clock);
  EXPECT_TRUE(CheckAdapter(exchange));

  std::vector<std::uint8_t> read;
  for (int block = 0; block < 16; ++block) {
    exchange.RunExchange(CmdRead24C16, {}, 129, WaitMode::Plain);
    ASSERT_EQ(exchange.RxByteCount(), 129u) << "block " << block;
    const auto answer = exchange.RxBuffer();
    ASSERT_EQ(Sum8(answer.first(128)), answer[128]);
    read.insert(read.end(), answer.begin(), answer.begin() + 128);
  }
  EXPECT_EQ(read, image);
}

TEST(PtyExchange, StoppedSimulatorCannotBeOpened) {
  testing::TempDir dir;
  const std::string link = (dir / "kpx").string();
  {
    SimProcess sim({"--chip", "24c16", "--link", link, "--fast"});
    ASSERT_TRUE(sim.Started());
    PosixSerialPort port;
    EXPECT_TRUE(port.Open(link).ok());
  }
  PosixSerialPort port;
  EXPECT_EQ(port.Open(link).status, PortStatus::NotFound);
}

}  // namespace
}  // namespace kesta
