#pragma once
// The pauses of the exchange. The real clock waits at least one character time of the line per
// `UnitDelay` without keeping a core busy; tests count the pauses in virtual time instead.

#include <chrono>

namespace kesta {

// One character at 19200 baud with parity and 2 stop bits: 12 bit times.
inline constexpr std::chrono::microseconds kCharacterTime{625};

class PauseClock {
 public:
  virtual ~PauseClock() = default;
  // One pause of the frame, at least one character time.
  virtual void UnitDelay() = 0;
  // A plain pause of the commands (between a reader stop and a write, for example).
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// Sleeps on the monotonic clock to an absolute deadline, so every pause lasts its full length and
// hardly more, without keeping a core busy.
class RealPauseClock final : public PauseClock {
 public:
  explicit RealPauseClock(std::chrono::microseconds unit = kCharacterTime) : unit_(unit) {}
  void UnitDelay() override;
  void Sleep(std::chrono::milliseconds duration) override;
  std::chrono::microseconds unit() const { return unit_; }

 private:
  std::chrono::microseconds unit_;
};

// Virtual time: pauses are only added up.
class CountingPauseClock final : public PauseClock {
 public:
  void UnitDelay() override { ++unitDelays; }
  void Sleep(std::chrono::milliseconds duration) override { slept += duration; }
  long unitDelays = 0;
  std::chrono::milliseconds slept{0};
};

}  // namespace kesta
