#include "link/pause_clock.h"

#include <cerrno>
#include <ctime>
#include <thread>

#if defined(_WIN32)
#include "link/win32_timer.h"
#endif

namespace kesta {
namespace {

#if defined(__unix__) || defined(__APPLE__)
// Sleeps until `deadline` on the monotonic clock; an interrupted sleep goes on to the same end.
void SleepUntil(const timespec& deadline) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

timespec Add(timespec t, std::chrono::nanoseconds d) {
  const auto total = std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec) + d;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(total);
  t.tv_sec = static_cast<time_t>(seconds.count());
  t.tv_nsec = static_cast<long>((total - seconds).count());
  return t;
}

// A sleeping thread wakes some tens of microseconds late; the pauses are short enough for that to
// add up over a frame. So: sleep until just before the end, then watch the clock for the rest.
constexpr std::chrono::microseconds kWakeUpMargin{60};

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void SleepFor(std::chrono::nanoseconds duration) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const timespec deadline = Add(now, duration);
  if (duration > kWakeUpMargin) SleepUntil(Add(now, duration - kWakeUpMargin));
  do {
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while (Before(now, deadline));
}
#elif defined(_WIN32)
void SleepFor(std::chrono::nanoseconds duration) {
  win32::ShortTimer::OfThisThread().Wait(duration);
}
#else
void SleepFor(std::chrono::nanoseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_until(deadline);
}
#endif

}  // namespace

void RealPauseClock::UnitDelay() {
  SleepFor(unit_);
}

void RealPauseClock::Sleep(std::chrono::milliseconds duration) {
  SleepFor(duration);
}

}  // namespace kesta
