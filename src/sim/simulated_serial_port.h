#pragma once
// A serial port inside the process, wired to a VirtualAdapter. Every byte written goes to the
// adapter with its ninth bit (mark parity: 1, space parity: 0); reads hand back the adapter's
// answer bytes at once, in virtual time: a silent adapter gives 0 bytes without any wait, and a
// pause in an answer longer than the read's interval timeout ends the read there.
//
// Open succeeds for any name while the adapter is plugged in and fails with NotFound otherwise;
// unplugging an open port makes writes fail and reads return nothing. Open and Close tell the
// adapter (PortOpened, PortClosed). Every byte written is recorded with its ninth bit, and the
// parity changes are counted, so that tests can check the frames the exchange sends.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "link/serial_port.h"
#include "sim/virtual_adapter.h"

namespace kesta::sim {

struct WrittenByte {
  std::uint8_t value = 0;
  bool ninthBit = false;
  bool operator==(const WrittenByte&) const = default;
};

class SimulatedSerialPort final : public SerialPort {
 public:
  explicit SimulatedSerialPort(VirtualAdapter& adapter);
  ~SimulatedSerialPort() override;
  SimulatedSerialPort(const SimulatedSerialPort&) = delete;
  SimulatedSerialPort& operator=(const SimulatedSerialPort&) = delete;

  void SetPluggedIn(bool pluggedIn);
  bool PluggedIn() const;

  PortResult Open(const std::string& name) override;
  bool IsOpen() const override;
  void Close() override;
  PortResult SetParity(Parity parity) override;
  PortResult WriteByte(std::uint8_t byte) override;
  // Bytes reach the adapter as they are written: nothing is ever waiting to leave.
  PortResult Drain() override;
  std::size_t Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) override;
  std::size_t ReadAvailable(std::span<std::uint8_t> into) override;
  void PurgeReceive() override;
  void PurgeTransmit() override;
  void ClearErrors() override;

  // What the tests look at.
  std::string OpenedName() const;  // the name of the last successful Open
  Parity CurrentParity() const;
  std::vector<WrittenByte> Written() const;
  void ClearWritten();
  std::size_t ParityChanges() const;  // SetParity calls that switched mark and space
  std::size_t SetParityCalls() const;
  std::size_t Opens() const;
  std::size_t Closes() const;
  std::size_t PurgedBytes() const;  // answer bytes thrown away by PurgeReceive

 private:
  void PullAnswers();  // the adapter's queued answer onto the line

  VirtualAdapter& adapter_;
  mutable std::mutex mutex_;
  bool pluggedIn_ = true;
  bool open_ = false;
  std::string name_;
  Parity parity_ = Parity::Space;
  std::deque<OutputByte> line_;  // answer bytes on their way to the host
  std::vector<WrittenByte> written_;
  std::size_t parityChanges_ = 0;
  std::size_t setParityCalls_ = 0;
  std::size_t opens_ = 0;
  std::size_t closes_ = 0;
  std::size_t purgedBytes_ = 0;
};

}  // namespace kesta::sim
