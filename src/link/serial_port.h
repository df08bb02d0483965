#pragma once
// The serial port as the exchange uses it: open with the adapter's settings, switch the parity
// between mark and space (the ninth bit of every byte), write single bytes, read with an interval
// and a total timeout, purge and clear errors.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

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

  // Takes effect only after every byte written before it has left the wire.
  virtual PortResult SetParity(Parity parity) = 0;
  // Writes one byte and returns once it has been sent.
  virtual PortResult WriteByte(std::uint8_t byte) = 0;
  // Reads up to `into.size()` bytes; returns how many arrived within the timeouts.
  virtual std::size_t Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) = 0;
  // Reads what has already arrived, without waiting (the RFID stream's poll).
  virtual std::size_t ReadAvailable(std::span<std::uint8_t> into) = 0;
  virtual void PurgeReceive() = 0;
  virtual void PurgeTransmit() = 0;
  virtual void ClearErrors() = 0;
};

}  // namespace kesta
