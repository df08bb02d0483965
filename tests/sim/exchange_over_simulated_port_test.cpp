// The program's own exchange thread talking to the virtual adapter through the in-process port:
// every frame it sends passes the adapter's checks, and the answers land in its answer buffer.

#include <gtest/gtest.h>

#include <vector>

#include "link/exchange.h"
#include "link/pause_clock.h"
#include "sim/simulated_serial_port.h"
#include "sim_test_support.h"

namespace kesta::sim {
namespace {

// The port is opened in `SetUp` before any test runs. Members are built in declaration order, so
// the adapter exists before the port, and the port and clock before the exchange that uses them.
class ExchangeOverSimulatedPort : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(port.Open("sim").ok()); }

  VirtualAdapter adapter;
  SimulatedSerialPort port{adapter};
  CountingPauseClock clock;
  MyThreadCOM exchange{port, clock};
};

// Under silence `CheckAdapter` fails, yet no frame is rejected, so the failure comes from the
// missing answer and not from a malformed request.
TEST_F(ExchangeOverSimulatedPort, CheckAdapterSeesTheAdapterReady) {
  EXPECT_TRUE(CheckAdapter(exchange));
  AdapterFault silence;
  silence.kind = FaultKind::Silence;
  adapter.SetFault(silence);
  EXPECT_FALSE(CheckAdapter(exchange));
  EXPECT_EQ(adapter.Counters().framesRejected, 0u);
}

// A 24C64 is read as 64 blocks of 128 bytes, 8192 in all, each answer ending in the sum of its
// data.
TEST_F(ExchangeOverSimulatedPort, ReadsAWholeChipBlockByBlock) {
  const Chip chip = testing::PatternChip(ChipKind::Chip24C64, 61);
  adapter.Insert(chip);
  std::vector<std::uint8_t> image;
  for (int block = 0; block < 64; ++block) {
    exchange.RunExchange(CmdRead24C64, {}, 129, WaitMode::Plain);
    ASSERT_EQ(exchange.RxByteCount(), 129u) << "block " << block;
    const auto answer = exchange.RxBuffer();
    EXPECT_EQ(answer[128], Sum8(answer.first(128)));
    image.insert(image.end(), answer.begin(), answer.begin() + 128);
  }
  EXPECT_EQ(image, chip.bytes);
  EXPECT_EQ(adapter.Counters().framesRejected, 0u);
}

// The written log is cleared before each block so it holds exactly one frame of 19 bytes. The
// command and trailer carry ninth bit 1, and the 16 data bytes and the sum carry ninth bit 0.
TEST_F(ExchangeOverSimulatedPort, WritesAWholeChipAndEveryFrameCarriesItsNinthBits) {
  adapter.Insert(BlankChip(ChipKind::Chip24C16));
  const std::vector<std::uint8_t> image = testing::PatternBytes(2048, 3);
  for (std::size_t start = 0; start < image.size(); start += 16) {
    const std::span<const std::uint8_t> block(image.data() + start, 16);
    port.ClearWritten();
    exchange.RunExchange(CmdWrite24C16, block, 1, WaitMode::Plain);
    ASSERT_EQ(exchange.RxByteCount(), 1u) << "at " << start;
    EXPECT_EQ(exchange.RxBuffer()[0], Sum8(block));
    const std::vector<WrittenByte> written = port.Written();
    ASSERT_EQ(written.size(), 19u);
    EXPECT_EQ(written.front(), (WrittenByte{CmdWrite24C16, true}));
    EXPECT_EQ(written.back(), (WrittenByte{0x00, true}));
    for (std::size_t i = 1; i < 18; ++i) EXPECT_FALSE(written[i].ninthBit) << i;
  }
  EXPECT_EQ(adapter.InsertedChip()->bytes, image);
  EXPECT_EQ(adapter.Counters().framesRejected, 0u);
}

// With no key touched, the poll gets no bytes. Key C0FFEE comes back low byte first, followed by
// its one-byte sum.
TEST_F(ExchangeOverSimulatedPort, AContactKeyPollGetsTheTouchedKey) {
  exchange.RunExchange(CmdPollTouch, {}, 4, WaitMode::Plain);
  EXPECT_EQ(exchange.RxByteCount(), 0u);
  adapter.TouchKey(*ParseReaderKey("C0FFEE"));
  exchange.RunExchange(CmdPollTouch, {}, 4, WaitMode::Plain);
  ASSERT_EQ(exchange.RxByteCount(), 4u);
  EXPECT_EQ(exchange.RxBuffer()[0], 0xEE);
  EXPECT_EQ(exchange.RxBuffer()[1], 0xFF);
  EXPECT_EQ(exchange.RxBuffer()[2], 0xC0);
  EXPECT_EQ(exchange.RxBuffer()[3], static_cast<std::uint8_t>(0xEE + 0xFF + 0xC0));
}

}  // namespace
}  // namespace kesta::sim
