#pragma once
// The serial port as the exchange uses it: open with the adapter's settings, switch the parity
// between mark and space (the ninth bit of every byte), write single bytes, wait until they have
// left the wire, read with an interval and a total timeout, purge and clear errors. Every wait
// also watches a cancel handle, and every wait has an end.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "link/cancel_token.h"

namespace kesta {

// Mark sends every byte with the ninth bit 1 (command and trailing bytes), space with 0.
enum class Parity { Mark, Space };

// Timeouts of one read: the whole read ends after `total`; once a byte has arrived, a gap longer
// than `interval` ends it too. A timeout is no error: the read returns fewer bytes.
struct ReadTimeouts {
  std::chrono::milliseconds interval{20};
  std::chrono::milliseconds total{800};
};

enum class PortStatus {
  Ok,
  NotFound,           // no such device
  Busy,               // another program has it open
  AccessDenied,       // the user may not open it (not in the dialout group)
  ParityUnsupported,  // the driver cannot send mark/space parity
  NotASerialPort,
  ReadSettingsFailed,   // the port's current state could not be read
  ApplySettingsFailed,  // the adapter's settings could not be written
  IoError,
  Stalled,    // the bytes written did not leave the port within the drain deadline
  Cancelled,  // the cancel handle fired during the wait
  TimeoutsFailed,   // the read and write timeouts could not be set
  EventMaskFailed,  // the transmit-empty event could not be asked for
};

struct PortResult {
  PortStatus status = PortStatus::Ok;
  std::string detail;  // the system's own reason
  bool ok() const { return status == PortStatus::Ok; }
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens the device and applies the adapter's settings: 19200 baud, 8 data bits, space parity,
  // 2 stop bits, no flow control, DTR and RTS off, received parity ignored.
  virtual PortResult Open(const std::string& name) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;

  // Switches the ninth bit of the bytes written from now on, at once: a byte still waiting in
  // the port would leave with the new parity, so the caller drains first.
  virtual PortResult SetParity(Parity parity) = 0;
  // Hands one byte to the port; it leaves the wire by itself while the caller goes on.
  virtual PortResult WriteByte(std::uint8_t byte) = 0;
  // Waits until every byte written has left the wire, at most `kDrainDeadline`: Stalled after
  // that, Cancelled when the cancel handle fires.
  virtual PortResult Drain() = 0;
  // Reads up to `into.size()` bytes; returns how many arrived within the timeouts (fewer when
  // the cancel handle fires).
  virtual std::size_t Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) = 0;
  // Reads what has already arrived, without waiting (the RFID stream's poll).
  virtual std::size_t ReadAvailable(std::span<std::uint8_t> into) = 0;
  virtual void PurgeReceive() = 0;
  virtual void PurgeTransmit() = 0;
  virtual void ClearErrors() = 0;

  // The cancel handle the waits watch besides the port (null: none). Set before the port is
  // used by another thread.
  void WatchCancel(const CancelToken* token) { cancel_ = token; }
  bool CancelFired() const { return cancel_ && cancel_->Cancelled(); }

 protected:
  const CancelToken* cancel_ = nullptr;
};

// How long the bytes of one frame may take to leave the port: a few characters at 19200 baud
// take milliseconds; a bridge that needs longer has stopped.
inline constexpr std::chrono::milliseconds kDrainDeadline{250};

}  // namespace kesta
