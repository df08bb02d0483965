#include "link/pause_clock.h"

#include <cerrno>
#include <ctime>
#include <thread>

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

void SleepFor(std::chrono::nanoseconds duration) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  SleepUntil(Add(now, duration));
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
