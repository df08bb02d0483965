#pragma once
// The serial port on Windows: a COM port opened for overlapped I/O, so that every wait (a read,
// a write, a drain) also watches the cancel handle's event and ends at its own deadline. Mark
// and space parity are the driver's own (MARKPARITY, SPACEPARITY).

#include <windows.h>

#include <chrono>

#include "link/bounded_call.h"
#include "link/serial_port.h"
#include "link/win32_timer.h"

namespace kesta {

class Win32SerialPort final : public SerialPort {
 public:
  Win32SerialPort();
  ~Win32SerialPort() override;
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  // `name` is "COM3", "COM12" or a full device name ("\\.\COM3").
  PortResult Open(const std::string& name) override;
  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() override;
  PortResult SetParity(Parity parity) override;
  PortResult WriteByte(std::uint8_t byte) override;
  PortResult Drain() override;
  std::size_t Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) override;
  std::size_t ReadAvailable(std::span<std::uint8_t> into) override;
  void PurgeReceive() override;
  void PurgeTransmit() override;
  void ClearErrors() override;

  // The device name CreateFileW takes for a port name.
  static std::wstring DeviceName(const std::string& name);

 private:
  PortResult Fail(PortStatus status, const char* step);
  enum class StateChange { Done, ParityRefused, Refused };
  // Writes `state_` to the port.
  StateChange ApplyState();
  // The cancel handle's event, null when none is watched.
  HANDLE CancelEvent() const;
  // A short wait that ends early when the cancel handle fires; false then.
  bool NapUnlessCancelled(win32::ShortTimer& timer, std::chrono::microseconds duration) const;
  enum class Ended { Done, TimedOut, Cancelled };
  // Waits for an overlapped transfer to end, its deadline to pass or the cancel handle; a
  // transfer still running then is cancelled. `moved` gets the bytes moved.
  Ended Finish(OVERLAPPED& overlapped, std::chrono::milliseconds deadline, DWORD& moved);
  bool SetReadTimeouts(ReadTimeouts timeouts);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE readDone_ = nullptr;
  HANDLE writeDone_ = nullptr;
  DCB state_{};
  COMMTIMEOUTS timeouts_{};
  BoundedCall drainer_;  // runs the flush of a drain against its deadline
};

}  // namespace kesta
