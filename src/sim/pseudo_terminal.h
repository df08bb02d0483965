#pragma once
// The simulator's end of a pseudo-terminal: the program opens the other end, the slave device,
// as if it were the adapter's serial port. A pseudo-terminal carries plain bytes: the parity bit
// the program switches for every part of a frame does not cross it.
//
// The simulator keeps a slave descriptor of its own open for as long as it runs. A program that
// opens the device marks it exclusive (TIOCEXCL), and that mark lives as long as the master,
// whatever the program does next: only a descriptor on the slave can take it off again, and only
// root opens a slave that carries it. So the simulator takes it off whenever the last program has
// closed the device. Who opens and closes the device is learnt from inotify on the device node
// (the master sees no hang-up while the simulator's own descriptor is open).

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
  // Readable when a program has opened or closed the device.
  int WatchFd() const { return watch_; }
  const std::string& SlavePath() const { return slavePath_; }

  // What the programs did with the device since the last call.
  struct Openings {
    bool allClosed = false;  // the last program closed it (its bytes were written before)
    bool openNow = false;    // a program has it open now
  };
  Openings TakeOpenings();
  // A program has the device open (as far as TakeOpenings has heard).
  bool Opened() const { return openers_ > 0; }
  // After the last program closed the device: its exclusive mark is taken off, and the answers it
  // left unread are dropped, so that the next program starts clean.
  void ResetDevice();

  // What the host has written so far, without waiting.
  std::vector<std::uint8_t> ReadInput();
  // Writes as much of `bytes` as the host's input buffer takes; returns how many.
  std::size_t Write(std::span<const std::uint8_t> bytes);

 private:
  PseudoTerminal(int master) : master_(master) {}

  int master_ = -1;
  int keeper_ = -1;  // the simulator's own slave descriptor
  int watch_ = -1;   // inotify on the slave's device node
  // Descriptors on the device now, the keeper's aside.
  int OpenersNow() const;
  int openers_ = 0;  // programs that have the device open
  std::string slavePath_;
};

}  // namespace kesta::sim
