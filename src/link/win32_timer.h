#pragma once
// Short waits on Windows: a high-resolution waitable timer where the system has one (Windows 10
// 1803 and later), the performance counter for the last tens of microseconds. A plain timer or
// Sleep ticks at 1 to 15.6 ms, far too coarse for pauses of one character time (625 µs).

#include <windows.h>

#include <chrono>

namespace kesta::win32 {

// The performance counter, in its own ticks, and its frequency.
long long CounterNow();
long long CounterFrequency();
long long CounterTicks(std::chrono::nanoseconds duration);

// One per thread: a waitable timer is not to be armed from two threads at once.
class ShortTimer {
 public:
  ShortTimer();
  ~ShortTimer();
  ShortTimer(const ShortTimer&) = delete;
  ShortTimer& operator=(const ShortTimer&) = delete;

  // False on a system without the high-resolution timer: its waits would last a tick of the
  // system clock, so the callers watch the counter instead.
  bool HighResolution() const { return highResolution_; }

  // Waits `duration` or until `cancel` (if given) is signalled; true when cancelled. Ends at
  // the counter's deadline, a little early never, late by a few microseconds at most.
  bool Wait(std::chrono::nanoseconds duration, HANDLE cancel = nullptr);

  // The calling thread's timer.
  static ShortTimer& OfThisThread();

 private:
  HANDLE timer_ = nullptr;
  bool highResolution_ = false;
};

}  // namespace kesta::win32
