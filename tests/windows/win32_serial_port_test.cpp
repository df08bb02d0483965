// The Win32 serial port on a real COM port with the virtual adapter behind it. Under Wine the
// test script maps a COM port to the pseudo-terminal of kesta-px-adapter-sim (a 24C16 with a
// known chip file inserted) and names them in KESTA_TEST_COM_PORT and KESTA_TEST_CHIP_IMAGE;
// without them the tests are skipped.

#include "link/win32_serial_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <numeric>
#include <thread>

#include "link/adapter_protocol.h"
#include "link/cancel_token.h"
#include "link/exchange.h"
#include "link/pause_clock.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using namespace std::chrono_literals;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class Win32SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    portName = Env("KESTA_TEST_COM_PORT");
    if (portName.empty()) GTEST_SKIP() << "no COM port with the virtual adapter (KESTA_TEST_COM_PORT)";
    const PortResult opened = port.Open(portName);
    ASSERT_TRUE(opened.ok()) << opened.detail;
  }

  std::string portName;
  Win32SerialPort port;
  // Short pauses: the simulator answers without pacing.
  RealPauseClock clock{50us};
};

TEST_F(Win32SerialPortTest, ReadsTheFirstBlockOfTheChipThroughTheExchange) {
  MyThreadCOM exchange(port, clock);
  ASSERT_TRUE(CheckAdapter(exchange));

  exchange.RunExchange(CmdRead24C16, {}, 129, WaitMode::Plain);
  ASSERT_EQ(exchange.RxByteCount(), 129u);
  const auto answer = exchange.RxBuffer();
  const auto sum = static_cast<std::uint8_t>(std::accumulate(answer.begin(), answer.begin() + 128, 0u));
  EXPECT_EQ(answer[128], sum);

  const std::string image = Env("KESTA_TEST_CHIP_IMAGE");
  if (image.empty()) return;
  const std::vector<std::uint8_t> chip = testing::ReadBytes(image);
  ASSERT_GE(chip.size(), 128u);
  EXPECT_TRUE(std::equal(chip.begin(), chip.begin() + 128, answer.begin()));
}

TEST_F(Win32SerialPortTest, AFrameSentByHandWithItsParitySwitchesIsAnswered) {
  // CmdStop: the command byte and the trailing zero with ninth bit 1, drained before each switch.
  const auto send = [&](Parity parity, std::uint8_t byte) {
    const PortResult switched = port.SetParity(parity);
    EXPECT_TRUE(switched.ok()) << switched.detail;
    const PortResult written = port.WriteByte(byte);
    EXPECT_TRUE(written.ok()) << written.detail;
    const PortResult drained = port.Drain();
    EXPECT_TRUE(drained.ok()) << drained.detail;
  };
  port.ClearErrors();
  port.PurgeReceive();
  send(Parity::Mark, CmdStop);
  EXPECT_TRUE(port.SetParity(Parity::Space).ok());
  send(Parity::Mark, 0x00);
  std::uint8_t answer[1] = {0};
  ASSERT_EQ(port.Read(answer, ReadTimeouts{20ms, 2s}), 1u);
  EXPECT_EQ(answer[0], kAdapterReady);
}

TEST_F(Win32SerialPortTest, ASilentAdapterEndsTheReadAtItsTimeoutWithNothing) {
  // No request: the adapter says nothing.
  std::uint8_t answer[129];
  EXPECT_EQ(port.Read(answer, ReadTimeouts{20ms, 150ms}), 0u);
  EXPECT_EQ(port.ReadAvailable(answer), 0u);
}

TEST_F(Win32SerialPortTest, TheCancelHandleEndsAWaitingReadAndDrainPromptly) {
  CancelToken token;
  port.WatchCancel(&token);
  std::uint8_t answer[129];
  const auto start = std::chrono::steady_clock::now();
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    token.Cancel();
  });
  const std::size_t got = port.Read(answer, ReadTimeouts{20ms, 20s});
  const auto waited = std::chrono::steady_clock::now() - start;
  canceller.join();
  EXPECT_EQ(got, 0u);
  // Far below the read's own 20 s; the bound is generous for a loaded machine.
  EXPECT_LT(waited, 5s);
  EXPECT_EQ(port.WriteByte(0x00).status, PortStatus::Cancelled) << "a fired handle refuses further transfers";

  token.Reset();
  EXPECT_TRUE(port.Drain().ok());
  MyThreadCOM exchange(port, clock);
  EXPECT_TRUE(CheckAdapter(exchange)) << "the port works again after the handle is reset";
}

TEST(Win32SerialPortNames, ShortAndFullNamesReachTheDevice) {
  EXPECT_EQ(Win32SerialPort::DeviceName("COM3"), L"\\\\.\\COM3");
  EXPECT_EQ(Win32SerialPort::DeviceName("COM12"), L"\\\\.\\COM12");
  EXPECT_EQ(Win32SerialPort::DeviceName("\\\\.\\COM12"), L"\\\\.\\COM12");
}

}  // namespace
}  // namespace kesta
