#include "link/pause_clock.h"

#include <cerrno>
#include <ctime>
#include <thread>

#if defined(_WIN32)
#include "link/win32_timer.h"
#endif

namespace kesta {
namespace {

using Clock = std::chrono::steady_clock;

// A sleeping thread wakes some tens of microseconds late. Each pause restarts from its byte's
// write, so that lateness would add up over a frame: sleep until just before the end, then watch
// the clock for the rest.
constexpr std::chrono::microseconds kWakeUpMargin{30};

#if defined(__unix__) || defined(__APPLE__)
timespec ToTimespec(Clock::time_point t) {
  const auto since = t.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  return {static_cast<time_t>(seconds.count()), static_cast<long>(std::chrono::nanoseconds(since - seconds).count())};
}

// Sleeps until `deadline` on the monotonic clock (steady_clock is CLOCK_MONOTONIC on these
// systems); an interrupted sleep goes on to the same end.
void SleepUntil(Clock::time_point deadline) {
  const timespec end = ToTimespec(deadline);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
  }
}
#elif defined(_WIN32)
// The high-resolution waitable timer; Sleep and sleep_until tick at a millisecond or more.
void SleepUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left > Clock::duration::zero()) win32::ShortTimer::OfThisThread().Wait(left);
}
#else
void SleepUntil(Clock::time_point deadline) {
  std::this_thread::sleep_until(deadline);
}
#endif

void WaitUntil(Clock::time_point deadline) {
  if (deadline - Clock::now() > kWakeUpMargin) SleepUntil(deadline - kWakeUpMargin);
  while (Clock::now() < deadline) {
  }
}

}  // namespace

void RealPauseClock::Restart() {
  next_ = Clock::now();
}

void RealPauseClock::UnitDelays(int units) {
  if (units <= 0) return;
  // A pause never ends before one unit from now minus what the port calls since the last one
  // took: without a Restart for a long while, it counts from now.
  const auto now = Clock::now();
  if (next_ + unit_ < now - unit_) next_ = now;
  next_ += unit_ * units;
  // A long sleep wakes later than a short one: sleep through all but the last unit, then wait for
  // that one as a single pause does, so the run still ends on time.
  if (units > 1 && next_ - unit_ > Clock::now()) SleepUntil(next_ - unit_);
  WaitUntil(next_);
}

void RealPauseClock::Sleep(std::chrono::milliseconds duration) {
  WaitUntil(Clock::now() + duration);
}

}  // namespace kesta
