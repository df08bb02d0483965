#pragma once
// The simulator's end of a pseudo-terminal: the program opens the other end, the slave device,
// as if it were the adapter's serial port. A pseudo-terminal carries plain bytes: the parity bit
// the program switches for every part of a frame does not cross it.
//
// While no process has the slave open the master reports a hang-up (poll gives POLLHUP at once,
// read fails with EIO) once a slave has been open; the simulator then watches the master with
// short sleeps instead of polling it, and a hang-up that goes away again tells it the slave was
// opened anew.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kesta::sim {

class PseudoTerminal {
 public:
  // A new pair in raw mode (nothing echoed, nothing line-buffered); null and the reason in
  // `error` when the system refuses.
  static std::unique_ptr<PseudoTerminal> Create(std::string* error);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

  // What the host has written so far, without waiting. `hungUp` is set when the host has closed
  // its end (after the bytes it wrote before that).
  std::vector<std::uint8_t> ReadInput(bool* hungUp);
  // True when no process has the slave open (after it had been opened once).
  bool HungUp() const;
  // Writes as much of `bytes` as the host's input buffer takes; returns how many.
  std::size_t Write(std::span<const std::uint8_t> bytes);

 private:
  PseudoTerminal(int master, std::string slavePath) : master_(master), slavePath_(std::move(slavePath)) {}

  int master_ = -1;
  std::string slavePath_;
};

}  // namespace kesta::sim
