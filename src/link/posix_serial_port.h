#pragma once
// The serial port on POSIX terminals (termios). Mark and space parity need CMSPAR; a driver that
// drops it is reported as unable to talk to the adapter.

#include <termios.h>

#include "link/bounded_call.h"
#include "link/serial_port.h"

namespace kesta {

class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort() = default;
  ~PosixSerialPort() override { Close(); }
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  PortResult Open(const std::string& name) override;
  bool IsOpen() const override { return fd_ >= 0; }
  void Close() override;
  PortResult SetParity(Parity parity) override;
  PortResult WriteByte(std::uint8_t byte) override;
  PortResult Drain() override;
  std::size_t Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) override;
  std::size_t ReadAvailable(std::span<std::uint8_t> into) override;
  void PurgeReceive() override;
  void PurgeTransmit() override;
  void ClearErrors() override {}  // a terminal keeps no error state to clear

  // False on a pseudo-terminal, which has no parity bit: the frame's ninth bits are not sent.
  bool CarriesNinthBit() const { return carriesNinthBit_; }
  // The open descriptor (-1 when closed), for tests that look at the terminal's settings.
  int Descriptor() const { return fd_; }

 private:
  PortResult Fail(PortStatus status);
  // tcsetattr that also accepts "nothing changed": a pseudo-terminal, which drops PARENB,
  // refuses a request that leaves its settings as they are.
  bool Apply(const termios& wanted);

  int fd_ = -1;
  termios settings_{};
  bool carriesNinthBit_ = true;
  Parity parity_ = Parity::Space;
  BoundedCall drainer_;        // runs tcdrain against the drain deadline
  bool drainByQueue_ = false;  // no tcdrain (or no transmitter): the output queue is watched
};

}  // namespace kesta
