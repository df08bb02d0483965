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
  // The pauses that follow count from now: called when a frame starts and whenever a byte has
  // been handed to the port, so each pause runs from its byte's write, as in the original.
  virtual void Restart() {}
  // One pause of the frame, at least one character time, ending one unit after the end of the
  // previous pause (or after the last Restart): the deadlines are absolute, so the time the
  // port calls take between pauses does not add up.
  virtual void UnitDelay() = 0;
  // `units` pauses in a row, with nothing sent between them: together as long as that many
  // UnitDelay calls. A real clock waits for them at once, so a frame wakes its thread once per
  // run of pauses rather than once per character time.
  virtual void UnitDelays(int units) {
    for (int i = 0; i < units; ++i) UnitDelay();
  }
  // A plain pause of the commands (between a reader stop and a write, for example).
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// Sleeps on the monotonic clock to absolute deadlines, so every pause lasts its full length and
// hardly more, without keeping a core busy.
class RealPauseClock final : public PauseClock {
 public:
  explicit RealPauseClock(std::chrono::microseconds unit = kCharacterTime) : unit_(unit) {}
  void Restart() override;
  void UnitDelay() override { UnitDelays(1); }
  void UnitDelays(int units) override;
  void Sleep(std::chrono::milliseconds duration) override;
  std::chrono::microseconds unit() const { return unit_; }

 private:
  std::chrono::microseconds unit_;
  std::chrono::steady_clock::time_point next_{};  // the end of the last pause
};

// Virtual time: pauses are only added up.
class CountingPauseClock final : public PauseClock {
 public:
  void Restart() override { ++restarts; }
  void UnitDelay() override { ++unitDelays; }
  void Sleep(std::chrono::milliseconds duration) override { slept += duration; }
  long unitDelays = 0;
  long restarts = 0;
  std::chrono::milliseconds slept{0};
};

}  // namespace kesta
