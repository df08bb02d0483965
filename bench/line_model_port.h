#pragma once
// A real 19200-baud line in front of a port: the transmitter takes 12 bit times a byte. A write
// queues its byte behind the ones still leaving; a drain waits until the transmitter is empty;
// the adapter's answer cannot start before the request has left and arrives at the line's pace.
// With `drainEveryByte` each write also waits for its byte to leave, as the exchange did when it
// drained every byte.

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/pause_clock.h"
#include "link/serial_port.h"

namespace kesta::bench {

class LineModelPort final : public SerialPort {
 public:
  using Clock = std::chrono::steady_clock;

  LineModelPort(SerialPort& inner, bool drainEveryByte) : inner_(inner), drainEveryByte_(drainEveryByte) {}

  PortResult Open(const std::string& name) override {
    txFreeAt_ = Clock::now();
    return inner_.Open(name);
  }
  bool IsOpen() const override { return inner_.IsOpen(); }
  void Close() override { inner_.Close(); }
  PortResult SetParity(Parity parity) override { return inner_.SetParity(parity); }
  PortResult WriteByte(std::uint8_t byte) override {
    txFreeAt_ = std::max(Clock::now(), txFreeAt_) + kCharacterTime;
    const PortResult written = inner_.WriteByte(byte);
    if (drainEveryByte_) std::this_thread::sleep_until(txFreeAt_);
    return written;
  }
  PortResult Drain() override {
    std::this_thread::sleep_until(txFreeAt_);
    return inner_.Drain();
  }
  std::size_t Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) override {
    const std::size_t got = inner_.Read(into, timeouts);
    std::this_thread::sleep_until(txFreeAt_ + kCharacterTime * static_cast<long>(got));
    return got;
  }
  std::size_t ReadAvailable(std::span<std::uint8_t> into) override { return inner_.ReadAvailable(into); }
  void PurgeReceive() override { inner_.PurgeReceive(); }
  void PurgeTransmit() override { inner_.PurgeTransmit(); }
  void ClearErrors() override { inner_.ClearErrors(); }

 private:
  SerialPort& inner_;
  bool drainEveryByte_;
  Clock::time_point txFreeAt_{};
};

}  // namespace kesta::bench
