#pragma once
// The pseudo-terminal simulator as a child process for end-to-end tests: started with pipes on
// its standard input and output, its device opened like a serial port in raw mode.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kesta::sim::testing {

// A guard against hanging tests, never a wait that a passing test sits out.
inline constexpr std::chrono::milliseconds kGuard{5000};

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& arguments);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Started() const { return !device_.empty(); }
  const std::string& Device() const { return device_; }
  pid_t Pid() const { return pid_; }

  // Sends a control line and returns the answer line (empty if none came within the guard).
  std::string Command(const std::string& line);
  // Sends `status` until its answer contains `text`; false if it never did within the guard.
  bool WaitForStatus(const std::string& text);
  void CloseInput();
  // SIGTERM, then the exit status (or -1 if it did not end within the guard).
  int Terminate();
  // The processor time the simulator has used so far.
  std::chrono::milliseconds CpuTime() const;

 private:
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
  std::string device_;
};

// The simulator's device, opened as the program opens a serial port.
class RawDevice {
 public:
  explicit RawDevice(const std::string& path);
  ~RawDevice();
  RawDevice(const RawDevice&) = delete;
  RawDevice& operator=(const RawDevice&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  void Write(std::span<const std::uint8_t> bytes);
  // Reads until `count` bytes have come or `timeout` has passed.
  std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout = kGuard);

 private:
  int fd_ = -1;
};

}  // namespace kesta::sim::testing
