// The frame on a timeline: a port and a clock that record, in order, every byte written with the
// parity in effect, every parity switch, drain and pause. Each frame is checked for the order of
// its bytes, a drain before every parity switch, and the pauses between bytes.

#include <gtest/gtest.h>

#include <deque>
#include <variant>

#include "link/exchange.h"

namespace kesta {
namespace {

struct Written {
  std::uint8_t byte;
  Parity parity;
};
struct Switched {
  Parity parity;
};
struct Drained {};
struct Paused {};
struct Restarted {};
using Event = std::variant<Written, Switched, Drained, Paused, Restarted>;

class Timeline {
 public:
  std::vector<Event> events;
  std::mutex mutex;
  void Add(Event e) {
    std::lock_guard lock(mutex);
    events.push_back(e);
  }
};

class RecordingPort final : public SerialPort {
 public:
  explicit RecordingPort(Timeline& timeline) : timeline_(timeline) {}
  PortResult Open(const std::string&) override {
    open_ = true;
    return {};
  }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  PortResult SetParity(Parity parity) override {
    if (parity != parity_) timeline_.Add(Switched{parity});
    parity_ = parity;
    return {};
  }
  PortResult WriteByte(std::uint8_t byte) override {
    timeline_.Add(Written{byte, parity_});
    return {};
  }
  PortResult Drain() override {
    timeline_.Add(Drained{});
    return drainResult;
  }
  std::size_t Read(std::span<std::uint8_t> into, ReadTimeouts) override {
    std::size_t n = 0;
    while (n < into.size() && !answer.empty()) {
      into[n++] = answer.front();
      answer.pop_front();
    }
    return n;
  }
  std::size_t ReadAvailable(std::span<std::uint8_t> into) override { return Read(into, {}); }
  void PurgeReceive() override {}
  void PurgeTransmit() override {}
  void ClearErrors() override {}

  std::deque<std::uint8_t> answer;
  PortResult drainResult;

 private:
  Timeline& timeline_;
  bool open_ = false;
  Parity parity_ = Parity::Space;
};

class RecordingClock final : public PauseClock {
 public:
  explicit RecordingClock(Timeline& timeline) : timeline_(timeline) {}
  void Restart() override { timeline_.Add(Restarted{}); }
  void UnitDelay() override { timeline_.Add(Paused{}); }
  void Sleep(std::chrono::milliseconds) override {}

 private:
  Timeline& timeline_;
};

// One byte of a frame as the timeline shows it.
struct SentByte {
  std::uint8_t byte;
  Parity parity;
  int pausesBefore;  // pauses since the previous byte (or the start of the frame)
  bool restartedAfterWrite = false;
};

class FrameTimelineTest : public ::testing::Test {
 protected:
  FrameTimelineTest() : port(timeline), clock(timeline), exchange(port, clock) { port.Open("recorded"); }

  // The bytes of the frame, checking on the way that every parity switch follows a drain with
  // no byte between them.
  std::vector<SentByte> Frame() {
    std::vector<SentByte> bytes;
    int pauses = 0;
    bool drained = false;
    for (std::size_t i = 0; i < timeline.events.size(); ++i) {
      const Event& e = timeline.events[i];
      if (std::holds_alternative<Paused>(e)) ++pauses;
      if (std::holds_alternative<Drained>(e)) drained = true;
      if (const auto* s = std::get_if<Switched>(&e)) {
        EXPECT_TRUE(drained) << "switch to " << (s->parity == Parity::Mark ? "mark" : "space") << " at event " << i
                             << " without a drain after the last byte";
      }
      if (const auto* w = std::get_if<Written>(&e)) {
        const bool restarted = i + 1 < timeline.events.size() && std::holds_alternative<Restarted>(timeline.events[i + 1]);
        bytes.push_back({w->byte, w->parity, pauses, restarted});
        pauses = 0;
        drained = false;
      }
    }
    return bytes;
  }

  Timeline timeline;
  RecordingPort port;
  RecordingClock clock;
  MyThreadCOM exchange;
};

TEST_F(FrameTimelineTest, EveryFrameSendsItsBytesInOrderWithTheirParityAndPauses) {
  struct Case {
    const char* name;
    std::uint8_t command;
    std::vector<std::uint8_t> data;
  };
  const Case cases[] = {
      {"no data", CmdStop, {}},
      {"one data byte", CmdWrite24C16, {0x42}},
      {"a 16-byte block", CmdWrite24C16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xF0}},
      {"a 32-byte block", CmdWriteDS, std::vector<std::uint8_t>(32, 0xA5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    timeline.events.clear();
    exchange.RunExchange(c.command, c.data, 1, WaitMode::Plain);
    const std::vector<SentByte> frame = Frame();

    // command, data, sum, trailing zero: the expected bytes, their ninth bits and the least
    // pauses before each.
    std::vector<SentByte> expected{{c.command, Parity::Mark, 16}};
    for (std::size_t i = 0; i < c.data.size(); ++i) expected.push_back({c.data[i], Parity::Space, i == 0 ? 2 : 1});
    if (!c.data.empty()) expected.push_back({Sum8(c.data), Parity::Space, 1});
    expected.push_back({0x00, Parity::Mark, c.data.empty() ? 10 : 11});

    ASSERT_EQ(frame.size(), expected.size());
    for (std::size_t i = 0; i < frame.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(frame[i].byte, expected[i].byte);
      EXPECT_EQ(frame[i].parity, expected[i].parity) << "the ninth bit";
      EXPECT_EQ(frame[i].pausesBefore, expected[i].pausesBefore);
      EXPECT_TRUE(frame[i].restartedAfterWrite) << "the pause after a byte counts from its write";
    }
    // The answer is read only after the last byte's two pauses.
    int pausesAfterLast = 0;
    for (auto it = timeline.events.rbegin(); it != timeline.events.rend() && !std::holds_alternative<Written>(*it); ++it)
      pausesAfterLast += std::holds_alternative<Paused>(*it) ? 1 : 0;
    EXPECT_EQ(pausesAfterLast, 2);
  }
}

TEST_F(FrameTimelineTest, DrainsOnlyBeforeParitySwitches) {
  exchange.RunExchange(CmdWrite24C16, std::vector<std::uint8_t>(16, 0x11), 1, WaitMode::Plain);
  int drains = 0;
  int switches = 0;
  for (const Event& e : timeline.events) {
    drains += std::holds_alternative<Drained>(e) ? 1 : 0;
    switches += std::holds_alternative<Switched>(e) ? 1 : 0;
  }
  // Mark before the command, space after it, mark before the trailing zero.
  EXPECT_EQ(switches, 3);
  EXPECT_EQ(drains, 3) << "one drain per switch, none per byte";
}

TEST_F(FrameTimelineTest, ADrainThatStallsEndsTheExchangeAsAPortFailure) {
  port.answer = {0x80};
  port.drainResult = {PortStatus::Stalled, "drain deadline"};
  exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
  EXPECT_EQ(exchange.Status(), ExchangeStatus::PortFailed);
  EXPECT_EQ(exchange.RxByteCount(), 0u) << "no answer is read after a stalled drain";
  EXPECT_FALSE(CheckAdapter(exchange));
  EXPECT_TRUE(Frame().empty()) << "the drain before the first switch stalled: nothing is sent";

  port.drainResult = {};
  exchange.Cancel();
  exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
  EXPECT_EQ(exchange.Status(), ExchangeStatus::Cancelled);
  exchange.ResetCancel();
  exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
  EXPECT_EQ(exchange.Status(), ExchangeStatus::Done);
  EXPECT_EQ(exchange.RxByteCount(), 1u);
}

}  // namespace
}  // namespace kesta
