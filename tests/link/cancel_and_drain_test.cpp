// The cancel handle against a racing reset, and the helper that bounds a blocking call (the
// drain's tcdrain or FlushFileBuffers) by a deadline and the cancel handle.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/bounded_call.h"
#include "link/cancel_token.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#endif

namespace kesta {
namespace {

using namespace std::chrono_literals;

bool HandleSignalled(const CancelToken& token) {
#if defined(_WIN32)
  return WaitForSingleObject(static_cast<HANDLE>(token.WaitHandle()), 0) == WAIT_OBJECT_0;
#else
  pollfd wait{token.WaitHandle(), POLLIN, 0};
  return poll(&wait, 1, 0) == 1;
#endif
}

TEST(CancelToken, TheHandleIsSignalledExactlyWhileTheTokenIsFired) {
  CancelToken token;
  EXPECT_FALSE(token.Cancelled());
  EXPECT_FALSE(HandleSignalled(token));
  token.Cancel();
  token.Cancel();
  EXPECT_TRUE(token.Cancelled());
  EXPECT_TRUE(HandleSignalled(token));
  token.Reset();
  EXPECT_FALSE(HandleSignalled(token)) << "one reset takes back any number of cancels";

  // A reset racing cancels from another thread never leaves the two apart.
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    std::atomic<bool> go{false};
    std::thread canceller([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 2000; ++i) token.Cancel();
    });
    go = true;
    for (int i = 0; i < 2000; ++i) token.Reset();
    canceller.join();
    ASSERT_EQ(token.Cancelled(), HandleSignalled(token));
    token.Reset();
    ASSERT_FALSE(HandleSignalled(token));
  }
}

// A call that blocks until the test lets it go.
class Gate {
 public:
  int Wait() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    return 7;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int Entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int entered_ = 0;
};

TEST(BoundedCall, ACallThatDoesNotReturnEndsAtItsDeadlineOrTheCancel) {
  BoundedCall helper;
  int result = 0;
  EXPECT_EQ(helper.Run([] { return 42; }, std::chrono::steady_clock::now() + 10s, nullptr, result),
            BoundedCall::Ended::Done);
  EXPECT_EQ(result, 42);

  Gate gate;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(helper.Run([&gate] { return gate.Wait(); }, start + 50ms, nullptr, result),
            BoundedCall::Ended::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  // The stuck call is not joined by another: the next drain fails at once.
  bool ran = false;
  EXPECT_EQ(helper.Run([&ran] { return ran = true, 0; }, std::chrono::steady_clock::now() + 10s, nullptr, result),
            BoundedCall::Ended::TimedOut);
  gate.Open();
  while (helper.Run([] { return 3; }, std::chrono::steady_clock::now() + 10s, nullptr, result) !=
         BoundedCall::Ended::Done)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(result, 3);
  EXPECT_FALSE(ran);

  CancelToken token;
  Gate second;
  std::thread button([&] {
    while (second.Entered() == 0) std::this_thread::sleep_for(1ms);
    token.Cancel();
  });
  EXPECT_EQ(helper.Run([&second] { return second.Wait(); }, std::chrono::steady_clock::now() + 60s, &token, result),
            BoundedCall::Ended::Cancelled);
  button.join();
  bool started = false;
  EXPECT_EQ(helper.Run([&started] { return started = true, 0; }, std::chrono::steady_clock::now() + 10s, &token,
                       result),
            BoundedCall::Ended::Cancelled);
  EXPECT_FALSE(started) << "a fired handle ends the call before it starts";
  // The cancelled call goes on until it returns by itself; the gate it waits in must outlive it.
  second.Open();
  token.Reset();
  while (helper.Run([] { return 0; }, std::chrono::steady_clock::now() + 10s, &token, result) !=
         BoundedCall::Ended::Done)
    std::this_thread::sleep_for(1ms);
}

}  // namespace
}  // namespace kesta
