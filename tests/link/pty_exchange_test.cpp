// The real serial code against the virtual adapter on a pseudo-terminal.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "link/exchange.h"
#include "link/posix_serial_port.h"
#include "sim/sim_process.h"
#include "support/silent_line.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using sim::testing::SimProcess;

// Programs get the device one after another, for an ordinary user too (the suite runs as one as
// well): the exclusive mark of the one before is gone once it has closed the device, even when it
// ended without taking the mark off.
TEST(PtyExchange, ProgramsOpenTheDeviceOneAfterAnother) {
  SimProcess sim({"--fast"});
  ASSERT_TRUE(sim.Started());
  {
    PosixSerialPort first;
    ASSERT_TRUE(first.Open(sim.Device()).ok());
    PosixSerialPort second;
    EXPECT_EQ(second.Open(sim.Device()).status, PortStatus::Busy) << "not shared while the first has it";
  }
  ASSERT_TRUE(sim.WaitForStatus("closes=1"));
  RealPauseClock clock;
  PosixSerialPort port;
  MyThreadCOM exchange(port, clock);
  const PortResult opened = port.Open(sim.Device());
  ASSERT_TRUE(opened.ok()) << opened.detail;
  EXPECT_TRUE(CheckAdapter(exchange));
  port.Close();

  // A program killed while it had the device: nobody takes its mark off but the simulator.
  ASSERT_TRUE(sim.WaitForStatus("closes=2"));
  const int killed = open(sim.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(killed, 0);
  ASSERT_EQ(ioctl(killed, TIOCEXCL), 0);
  close(killed);
  ASSERT_TRUE(sim.WaitForStatus("closes=3"));
  const PortResult after = port.Open(sim.Device());
  ASSERT_TRUE(after.ok()) << after.detail;
  EXPECT_TRUE(CheckAdapter(exchange));
}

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

using testing::SilentLine;
using Clock = std::chrono::steady_clock;

TEST(PtyPort, StickParityFlagsAreWhatEachSwitchAsked) {
  SilentLine line;
  PosixSerialPort port;
  ASSERT_TRUE(port.Open(line.Device()).ok());
  termios state{};
  for (Parity parity : {Parity::Mark, Parity::Space, Parity::Mark, Parity::Mark, Parity::Space, Parity::Space}) {
    SCOPED_TRACE(parity == Parity::Mark ? "mark" : "space");
    ASSERT_TRUE(port.SetParity(parity).ok()) << "also when the parity is already what is asked";
    ASSERT_EQ(tcgetattr(port.Descriptor(), &state), 0);
    // Mark is odd stick parity, space even: swapping them, or losing CMSPAR, sends wrong ninth bits.
    EXPECT_EQ((state.c_cflag & PARODD) != 0, parity == Parity::Mark);
    EXPECT_NE(state.c_cflag & CMSPAR, 0u);
    EXPECT_EQ(state.c_cflag & PARENB, 0u) << "a pseudo-terminal drops the parity bit itself";
    EXPECT_NE(state.c_cflag & CSTOPB, 0u);
  }
}

TEST(PtyPort, OpeningDoesNotDependOnWhatTheLastUserLeft) {
  SilentLine line;
  for (int i = 0; i < 3; ++i) {
    // Opened and closed without an exchange: the terminal keeps space parity, CMSPAR and no
    // PARENB, the state in which the same request changes nothing.
    PosixSerialPort port;
    const PortResult opened = port.Open(line.Device());
    ASSERT_TRUE(opened.ok()) << "opening " << i << ": " << opened.detail;
  }
  PosixSerialPort port;
  ASSERT_TRUE(port.Open(line.Device()).ok());
  ASSERT_TRUE(port.SetParity(Parity::Mark).ok());
  port.Close();
  EXPECT_TRUE(port.Open(line.Device()).ok()) << "after mark parity too";
}

TEST(PtyPort, CancelEndsASilentAnswerAtOnce) {
  SilentLine line;
  PosixSerialPort port;
  ASSERT_TRUE(port.Open(line.Device()).ok());
  RealPauseClock clock;
  MyThreadCOM exchange(port, clock);  // a silent 24C16 block would wait 78 s
  auto done = std::async(std::launch::async, [&] {
    exchange.RunExchange(CmdRead24C16, {}, 129, WaitMode::Plain);
    return Clock::now();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto cancelled = Clock::now();
  exchange.Cancel();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Well before the block's own timeout, however busy the machine.
  EXPECT_LT(done.get() - cancelled, std::chrono::seconds(2));
  EXPECT_EQ(exchange.Status(), ExchangeStatus::Cancelled);
  EXPECT_EQ(exchange.RxByteCount(), 0u);

  // Until the next command resets it, every exchange ends before it sends anything.
  exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
  EXPECT_EQ(exchange.Status(), ExchangeStatus::Cancelled);
  exchange.ResetCancel();
}

TEST(PtyPort, DrainWaitsForTheDriverAndEndsOnTheCancel) {
  SilentLine line;
  PosixSerialPort port;
  ASSERT_TRUE(port.Open(line.Device()).ok());
  CancelToken cancel;
  port.WatchCancel(&cancel);
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(port.WriteByte(static_cast<std::uint8_t>(i)).ok());
  const PortResult drained = port.Drain();
  EXPECT_TRUE(drained.ok()) << drained.detail;
  // Then the bytes are on the other side, in their order.
  std::uint8_t got[16] = {};
  std::size_t have = 0;
  for (int turn = 0; turn < 100 && have < sizeof got; ++turn) have += line.Read(std::span(got).subspan(have));
  ASSERT_EQ(have, sizeof got);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], i);

  cancel.Cancel();
  EXPECT_EQ(port.Drain().status, PortStatus::Cancelled);
  cancel.Reset();
  EXPECT_TRUE(port.Drain().ok());
  port.WatchCancel(nullptr);
}

extern "C" void IgnoreSignal(int) {}

TEST(PtyPort, InterruptedWaitsGoOnWithTheTimeThatRemains) {
  SilentLine line;
  PosixSerialPort port;
  ASSERT_TRUE(port.Open(line.Device()).ok());
  struct sigaction action {};
  action.sa_handler = IgnoreSignal;  // no SA_RESTART: every signal interrupts the poll
  sigaction(SIGUSR1, &action, nullptr);

  std::atomic<bool> reading{true};
  std::promise<pthread_t> reader;
  auto done = std::async(std::launch::async, [&] {
    reader.set_value(pthread_self());
    std::uint8_t answer[4];
    const std::size_t got = port.Read(answer, {std::chrono::milliseconds(20), std::chrono::milliseconds(400)});
    reading = false;
    return got;
  });
  const pthread_t thread = reader.get_future().get();
  // A signal every 50 ms: a wait that started its whole timeout again after each would never end.
  const auto start = Clock::now();
  while (reading && Clock::now() - start < std::chrono::seconds(5)) {
    pthread_kill(thread, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(reading) << "the read still waits after 5 s of signals";
  EXPECT_EQ(done.get(), 0u);
  signal(SIGUSR1, SIG_DFL);
}

TEST(PtyPort, APortThatTakesNoMoreBytesEndsTheExchange) {
  SilentLine line;  // nobody reads: the terminal's buffer fills and then takes nothing
  PosixSerialPort port;
  ASSERT_TRUE(port.Open(line.Device()).ok());
  PortResult result;
  int written = 0;
  while ((result = port.WriteByte(0x55)).ok() && written < 1'000'000) ++written;
  EXPECT_EQ(result.status, PortStatus::Stalled) << "after " << written << " bytes: " << result.detail;

  RealPauseClock clock;
  MyThreadCOM exchange(port, clock);
  exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
  EXPECT_EQ(exchange.Status(), ExchangeStatus::PortFailed);
  EXPECT_EQ(exchange.RxByteCount(), 0u);
}

}  // namespace
}  // namespace kesta
