#pragma once
// The ports the chip commands talk through: a serial device (the system's port, real pauses), or
// the virtual adapter built into the program (the adapter model behind an in-process port). Each
// port gets its exchange thread the first time it is used and keeps it while the window lives.

#include <functional>
#include <memory>
#include <string>

#include "capture/key_capture.h"
#include "chips/chip_engine.h"
#include "link/exchange.h"
#include "link/pause_clock.h"
#include "link/system_serial_port.h"
#include "sim/simulated_serial_port.h"
#include "sim/virtual_adapter.h"

namespace kesta::ui {

// The port name the virtual adapter's port is opened with.
inline constexpr const char* kVirtualPortName = "virtual";

// The virtual adapter's pauses: a short real unit, so a transfer is quick and its gauge still
// moves, and the commands' own waits at full length.
std::unique_ptr<PauseClock> ShortPauseClock();

class ChipLinks {
 public:
  using ClockFactory = std::function<std::unique_ptr<PauseClock>()>;

  explicit ChipLinks(ClockFactory virtualClock = ShortPauseClock);
  ~ChipLinks();
  ChipLinks(const ChipLinks&) = delete;
  ChipLinks& operator=(const ChipLinks&) = delete;

  // A command's context on the serial device `device`.
  ChipContext SerialContext(Ui& ui, const std::string& device);
  // A command's context on the virtual adapter.
  ChipContext VirtualContext(Ui& ui);

  // The key readers' link on the serial device `device` / on the virtual adapter: the same port
  // and exchange thread as the chip commands there.
  CaptureLink SerialCapture(const std::string& device);
  CaptureLink VirtualCapture();

  sim::VirtualAdapter& Adapter() { return adapter_; }

 private:
  struct SerialLink;
  struct VirtualLink;

  SerialLink& Serial();
  VirtualLink& Virtual();

  ClockFactory virtualClock_;
  sim::VirtualAdapter adapter_;
  std::unique_ptr<SerialLink> serial_;
  std::unique_ptr<VirtualLink> virtual_;
};

}  // namespace kesta::ui
