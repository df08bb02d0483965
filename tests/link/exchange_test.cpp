/*
 * Runs MyThreadCOM exchanges against a simulated serial port that talks to a virtual adapter. The
 * tests check the bytes written with their ninth bits, the answer counts and buffer, and how many
 * unit pauses the counting clock saw. ExchangeTest builds the adapter, the port on it, then the
 * clock and the exchange on port and clock. Members initialise in declaration order, so that order
 * has to stay. The last test times RealPauseClock on its own from Restart.
 */
#include "link/exchange.h"

#include <gtest/gtest.h>

#include "sim/simulated_serial_port.h"
#include "sim/virtual_adapter.h"

namespace kesta {
namespace {

using sim::WrittenByte;

class ExchangeTest : public ::testing::Test {
 protected:
  // EXPECT_TRUE records a failed open but still runs the test body.
  ExchangeTest() : port(adapter), exchange(port, clock) { EXPECT_TRUE(port.Open("virtual").ok()); }

  sim::VirtualAdapter adapter;
  sim::SimulatedSerialPort port;
  CountingPauseClock clock;
  MyThreadCOM exchange;
};

// Unit delays of a frame without a data block: 1 + 2 + 13 + 1 + 1 + 8 + 2.
constexpr long kFramePauses = 28;

TEST_F(ExchangeTest, RequestWithoutDataIsCommandAndTrailerWithTheirNinthBits) {
  exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
  EXPECT_EQ(port.Written(), (std::vector<WrittenByte>{{CmdStop, true}, {0x00, true}}));
  EXPECT_EQ(exchange.TxCount(), 0u);
  EXPECT_EQ(exchange.RxCount(), 1u);
  EXPECT_EQ(exchange.RxByteCount(), 1u);
  EXPECT_EQ(exchange.RxBuffer()[0], kAdapterReady);
  EXPECT_EQ(clock.unitDelays, kFramePauses);
  EXPECT_TRUE(CheckAdapter(exchange));
}

TEST_F(ExchangeTest, DataBlockGoesWithNinthBitZeroAndItsSum) {
  adapter.Insert(sim::BlankChip(ChipKind::Chip24C16));
  std::vector<std::uint8_t> block(16);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x10 * i + 3);
  exchange.RunExchange(CmdWrite24C16, block, 1, WaitMode::Plain);

  std::vector<WrittenByte> expected{{CmdWrite24C16, true}};
  for (std::uint8_t b : block) expected.push_back({b, false});
  expected.push_back({Sum8(block), false});
  expected.push_back({0x00, true});
  EXPECT_EQ(port.Written(), expected);
  // TxCount covers the data bytes and their sum (16 + 1), not the command or the trailer.
  EXPECT_EQ(exchange.TxCount(), 17u);
  EXPECT_EQ(clock.unitDelays, kFramePauses + 16 + 3);
  EXPECT_EQ(exchange.RxByteCount(), 1u);
  EXPECT_EQ(exchange.RxBuffer()[0], Sum8(block)) << "the adapter acknowledges with the block's sum";
  EXPECT_EQ(adapter.InsertedChip()->bytes[5], block[5]);
}

TEST_F(ExchangeTest, NoAnswerAskedReadsNothing) {
  exchange.RunExchange(CmdStop, {}, 0, WaitMode::Plain);
  EXPECT_EQ(exchange.RxByteCount(), 0u);
  EXPECT_EQ(exchange.RxBuffer()[0], 0) << "the ready byte is purged, not read";
}

TEST_F(ExchangeTest, SilentAdapterLeavesTheClearedBuffer) {
  adapter.Insert(sim::BlankChip(ChipKind::Chip24C16));
  exchange.RunExchange(CmdRead24C16, {}, 129, WaitMode::Plain);
  ASSERT_EQ(exchange.RxByteCount(), 129u);
  // A blank 24C16 answers with 0xFF bytes.
  EXPECT_EQ(exchange.RxBuffer()[0], 0xFF);

  adapter.Remove();  // no chip: the read stays unanswered
  exchange.RunExchange(CmdRead24C16, {}, 129, WaitMode::Plain);
  EXPECT_EQ(exchange.RxByteCount(), 0u);
  for (std::uint8_t b : exchange.RxBuffer()) ASSERT_EQ(b, 0) << "the whole answer buffer is cleared";
}

TEST_F(ExchangeTest, PumpingWaitRunsThePumpWhileTheExchangeIsBusy) {
  adapter.Insert(sim::BlankChip(ChipKind::Chip24C16));
  RealPauseClock slow(std::chrono::milliseconds(2));
  MyThreadCOM paced(port, slow);
  int pumps = 0;
  bool sawBusy = false;
  paced.RunExchange(CmdRead24C16, {}, 129, WaitMode::Pumping, [&] {
    ++pumps;
    sawBusy = sawBusy || paced.ExchangeBusy();
  });
  EXPECT_GT(pumps, 0) << "a frame of 28 pauses of 2 ms outlasts the 10 ms pump interval";
  EXPECT_TRUE(sawBusy);
  EXPECT_FALSE(paced.ExchangeBusy());
}

TEST_F(ExchangeTest, ManyRequestsInARowLoseNoWakeUp) {
  for (int i = 0; i < 200; ++i) {
    exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
    ASSERT_EQ(exchange.RxByteCount(), 1u) << "request " << i;
  }
  // Each of the 200 frames got its one-byte answer, and the adapter's count confirms that none was
  // dropped.
  EXPECT_EQ(adapter.Counters().framesAccepted, 200u);
}

// A run of pauses waits once; it must still last as long as that many single pauses, counted
// from the byte's write.
TEST(RealPauseClockTest, ARunOfPausesLastsAsLongAsItsUnitsFromTheLastRestart) {
  using namespace std::chrono;
  RealPauseClock clock(milliseconds(2));
  clock.Restart();
  const auto start = steady_clock::now();
  // Five units of 2 ms must take at least 10 ms from Restart. UnitDelays(0) adds nothing, and one
  // more UnitDelay brings the total to 12 ms.
  clock.UnitDelays(5);
  EXPECT_GE(steady_clock::now() - start, milliseconds(10));
  clock.UnitDelays(0);
  clock.UnitDelay();
  EXPECT_GE(steady_clock::now() - start, milliseconds(12));
}

}  // namespace
}  // namespace kesta
