// The window's background calls: one at a time off the window's thread, answered on it; only
// the latest call of a topic is answered and one not started yet is replaced; the object goes
// without waiting for a call under way, which keeps what it uses until it ends.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/background_calls.h"

namespace kesta::ui::testing {
namespace {

// Holds a call until the test lets it go; lets go by itself after a minute, so that a window
// thread that waits for the call ends the test as a failure instead of a hang.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    if (!changed_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; })) timedOut_ = true;
  }
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool Entered() {
    const std::lock_guard lock(mutex_);
    return entered_;
  }
  bool TimedOut() {
    const std::lock_guard lock(mutex_);
    return timedOut_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
  bool timedOut_ = false;
};

bool OnWindowThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

TEST(BackgroundCalls, OnlyTheLatestCallOfATopicIsAnsweredOnTheWindowsThread) {
  BackgroundCalls calls;
  auto gate = std::make_shared<Gate>();
  std::vector<std::string> ran;  // written by the calls' thread, read once every call has ended
  std::vector<std::string> answered;
  bool callsOffThread = true;
  bool answersOnThread = true;
  const auto ask = [&](int topic, const std::string& name, bool held) {
    calls.Ask<std::string>(
        topic,
        [&, gate, name, held] {
          if (held) gate->Wait();
          callsOffThread = callsOffThread && !OnWindowThread();
          ran.push_back(name);
          return name;
        },
        [&](std::string result) {
          answersOnThread = answersOnThread && OnWindowThread();
          answered.push_back(result);
        });
  };
  ask(0, "old listing", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Entered(); }, 10'000));
  ask(0, "replaced before it started", false);
  ask(1, "key search", false);
  ask(0, "new listing", false);
  EXPECT_TRUE(calls.Pending(0));
  EXPECT_TRUE(calls.Pending(1));
  gate->Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.Pending(); }, 10'000));
  EXPECT_EQ(ran, (std::vector<std::string>{"old listing", "key search", "new listing"})) << "in turn, one at a time";
  EXPECT_EQ(answered, (std::vector<std::string>{"key search", "new listing"})) << "the old listing's rows are dropped";
  EXPECT_TRUE(callsOffThread);
  EXPECT_TRUE(answersOnThread);
  EXPECT_FALSE(gate->TimedOut());
}

TEST(BackgroundCalls, GoingDoesNotWaitForACallUnderWayWhichKeepsWhatItUsesUntilItEnds) {
  auto gate = std::make_shared<Gate>();
  auto store = std::make_shared<std::string>("a store");
  const std::weak_ptr<std::string> stillUsed = store;
  bool answered = false;
  {
    BackgroundCalls calls;
    calls.Ask<std::size_t>(
        0,
        [gate, store = std::move(store)] {
          gate->Wait();
          return store->size();
        },
        [&answered](std::size_t) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Entered(); }, 10'000));
    calls.Post(1, [] { ADD_FAILURE() << "a call not started when its object went is never run"; });
  }
  // Had the object waited, the gate would have opened by itself a minute later.
  EXPECT_FALSE(gate->TimedOut()) << "the window's thread waited for the call";
  EXPECT_FALSE(stillUsed.expired()) << "the call under way keeps its store";
  gate->Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return stillUsed.expired(); }, 10'000)) << "and lets it go when it ends";
  QTest::qWait(50);  // an answer posted by mistake would arrive now
  EXPECT_FALSE(answered);
}

TEST(BackgroundCalls, InlineCallsAreAnsweredBeforeTheAskReturnsAndAThrowingCallIsAnsweredWithNothing) {
  BackgroundCalls calls(BackgroundCalls::Mode::Inline);
  std::vector<int> answered;
  calls.Ask<int>(0, [] { return 7; }, [&](int value) { answered.push_back(value); });
  EXPECT_EQ(answered, std::vector<int>{7});
  EXPECT_FALSE(calls.Pending());

  BackgroundCalls background;
  background.Ask<int>(
      0, []() -> int { throw std::runtime_error("the server went away"); }, [&](int value) { answered.push_back(value); });
  background.Ask<int>(1, [] { return 8; }, [&](int value) { answered.push_back(value); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !background.Pending(); }, 10'000)) << "the throwing call is not pending for ever";
  EXPECT_EQ(answered, (std::vector<int>{7, 8})) << "and the calls after it still run";
}

}  // namespace
}  // namespace kesta::ui::testing
