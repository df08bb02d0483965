#include "link/win32_timer.h"

namespace kesta::win32 {
namespace {

// A timer wakes its thread some tens of microseconds late: arm it that much early and watch
// the counter for the rest.
constexpr std::chrono::microseconds kWakeUpMargin{60};
// Without the high-resolution timer: Sleep(1) may last a whole tick of the system clock.
constexpr std::chrono::milliseconds kCoarseTick{16};

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

bool Signalled(HANDLE handle) {
  return handle != nullptr && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

}  // namespace

long long CounterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

long long CounterFrequency() {
  static const long long frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return frequency;
}

long long CounterTicks(std::chrono::nanoseconds duration) {
  const long long f = CounterFrequency();
  const long long ns = duration.count();
  // Whole seconds and the rest apart, so that long waits do not overflow.
  return ns / 1'000'000'000 * f + (ns % 1'000'000'000) * f / 1'000'000'000;
}

ShortTimer::ShortTimer() {
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  highResolution_ = timer_ != nullptr;
  if (!timer_) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

ShortTimer::~ShortTimer() {
  if (timer_) CloseHandle(timer_);
}

ShortTimer& ShortTimer::OfThisThread() {
  thread_local ShortTimer timer;
  return timer;
}

bool ShortTimer::Wait(std::chrono::nanoseconds duration, HANDLE cancel) {
  const long long deadline = CounterNow() + CounterTicks(duration);
  const std::chrono::nanoseconds margin = highResolution_ ? std::chrono::nanoseconds(kWakeUpMargin) : kCoarseTick;
  if (duration > margin && timer_ != nullptr) {
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<long long>((duration - margin).count() / 100);  // relative, 100 ns units
    if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
      const HANDLE waits[2] = {timer_, cancel};
      const DWORD woken = WaitForMultipleObjects(cancel ? 2 : 1, waits, FALSE, INFINITE);
      if (woken == WAIT_OBJECT_0 + 1) {
        CancelWaitableTimer(timer_);
        return true;
      }
    }
  }
  while (CounterNow() < deadline) {
    if (Signalled(cancel)) return true;
    YieldProcessor();
  }
  return Signalled(cancel);
}

}  // namespace kesta::win32
