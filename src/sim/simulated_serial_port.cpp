/*
 * Models a serial port in memory on top of a VirtualAdapter, with one mutex guarding all port
 * state. Writes go straight to the adapter's Receive, with the ninth bit taken from the current
 * parity. Reads first tell the adapter the line is idle, then move its queued answer bytes onto
 * line_, then hand them out, weighing each byte's pause against the caller's timeouts without ever
 * sleeping. Adapter calls are made while the port's mutex is held.
 */
#include "sim/simulated_serial_port.h"

#include "link/pause_clock.h"

namespace kesta::sim {

SimulatedSerialPort::SimulatedSerialPort(VirtualAdapter& adapter) : adapter_(adapter) {}

SimulatedSerialPort::~SimulatedSerialPort() {
  Close();
}

void SimulatedSerialPort::SetPluggedIn(bool pluggedIn) {
  std::lock_guard lock(mutex_);
  pluggedIn_ = pluggedIn;
}

bool SimulatedSerialPort::PluggedIn() const {
  std::lock_guard lock(mutex_);
  return pluggedIn_;
}

PortResult SimulatedSerialPort::Open(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!pluggedIn_) return {PortStatus::NotFound, "the adapter is unplugged"};
  if (open_) return {PortStatus::Busy, name_ + " is already open"};
  open_ = true;
  name_ = name;
  // Each open starts in space parity with an empty line, whatever the previous session left
  // behind.
  parity_ = Parity::Space;
  line_.clear();
  ++opens_;
  // The adapter resets its parser, output and block position here, so a new session starts at
  // block 0.
  adapter_.PortOpened();
  return {};
}

bool SimulatedSerialPort::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void SimulatedSerialPort::Close() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  open_ = false;
  line_.clear();
  ++closes_;
  adapter_.PortClosed();
}

PortResult SimulatedSerialPort::SetParity(Parity parity) {
  std::lock_guard lock(mutex_);
  if (!open_) return {PortStatus::IoError, "the port is closed"};
  if (!pluggedIn_) return {PortStatus::IoError, "the adapter is unplugged"};
  ++setParityCalls_;
  // Only real switches count: two Mark calls in a row add to setParityCalls_ but not to
  // parityChanges_.
  if (parity != parity_) ++parityChanges_;
  parity_ = parity;
  return {};
}

PortResult SimulatedSerialPort::WriteByte(std::uint8_t byte) {
  std::lock_guard lock(mutex_);
  if (!open_) return {PortStatus::IoError, "the port is closed"};
  if (!pluggedIn_) return {PortStatus::IoError, "the adapter is unplugged"};
  const bool ninthBit = parity_ == Parity::Mark;
  written_.push_back({byte, ninthBit});
  adapter_.Receive(byte, ninthBit);
  return {};
}

PortResult SimulatedSerialPort::Drain() {
  std::lock_guard lock(mutex_);
  if (!open_) return {PortStatus::IoError, "the port is closed"};
  if (!pluggedIn_) return {PortStatus::IoError, "the adapter is unplugged"};
  return {};
}

// Called with mutex_ held; TakeOutput empties the adapter's queue, so each answer byte reaches
// line_ only once.
void SimulatedSerialPort::PullAnswers() {
  for (const OutputByte& byte : adapter_.TakeOutput()) line_.push_back(byte);
}

std::size_t SimulatedSerialPort::Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) {
  std::lock_guard lock(mutex_);
  if (!open_ || !pluggedIn_) return 0;
  // A host that reads has finished its request: a frame still open will not be completed.
  adapter_.LineIdle();
  PullAnswers();
  std::size_t got = 0;
  std::chrono::microseconds elapsed{0};
  while (got < into.size() && !line_.empty()) {
    OutputByte& next = line_.front();
    // The first byte of a read skips this check, so a pause before it only counts against the
    // total. For example, with one byte already read, an interval of 1 ms and a 2 ms gap before
    // the next byte, the read stops here.
    if (got > 0 && next.gapBefore > timeouts.interval) {
      next.gapBefore = {};  // the read ended in the pause; the rest arrives afterwards
      break;
    }
    // Each byte costs its pause plus one character time. Once the sum passes the total timeout,
    // the byte stays queued with its gap cleared, ready for the next read.
    elapsed += next.gapBefore + kCharacterTime;
    if (elapsed > timeouts.total) {
      next.gapBefore = {};
      break;
    }
    into[got++] = next.value;
    line_.pop_front();
  }
  return got;
}

std::size_t SimulatedSerialPort::ReadAvailable(std::span<std::uint8_t> into) {
  std::lock_guard lock(mutex_);
  if (!open_ || !pluggedIn_) return 0;
  adapter_.LineIdle();
  PullAnswers();
  std::size_t got = 0;
  while (got < into.size() && !line_.empty()) {
    OutputByte& next = line_.front();
    // A byte behind any pause is not delivered yet; clearing its gap makes it available to the
    // next call.
    if (next.gapBefore.count() > 0) {
      next.gapBefore = {};  // not here yet; by the next call it is
      break;
    }
    into[got++] = next.value;
    line_.pop_front();
  }
  return got;
}

void SimulatedSerialPort::PurgeReceive() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  // Pulling first means answers still queued in the adapter are dropped and counted too, not only
  // those already on the line.
  PullAnswers();
  purgedBytes_ += line_.size();
  line_.clear();
}

void SimulatedSerialPort::PurgeTransmit() {}  // every byte has left by the time WriteByte returns

void SimulatedSerialPort::ClearErrors() {}

std::string SimulatedSerialPort::OpenedName() const {
  std::lock_guard lock(mutex_);
  return name_;
}

Parity SimulatedSerialPort::CurrentParity() const {
  std::lock_guard lock(mutex_);
  return parity_;
}

std::vector<WrittenByte> SimulatedSerialPort::Written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

void SimulatedSerialPort::ClearWritten() {
  std::lock_guard lock(mutex_);
  written_.clear();
}

std::size_t SimulatedSerialPort::ParityChanges() const {
  std::lock_guard lock(mutex_);
  return parityChanges_;
}

std::size_t SimulatedSerialPort::SetParityCalls() const {
  std::lock_guard lock(mutex_);
  return setParityCalls_;
}

std::size_t SimulatedSerialPort::Opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

std::size_t SimulatedSerialPort::Closes() const {
  std::lock_guard lock(mutex_);
  return closes_;
}

std::size_t SimulatedSerialPort::PurgedBytes() const {
  std::lock_guard lock(mutex_);
  return purgedBytes_;
}

}  // namespace kesta::sim
