/*
 * Owns the virtual adapter and builds, on first use, one serial link and one virtual link, each
 * made of a port, a pause clock and an exchange over them. The context and capture getters hand
 * out references into these links, so those references stay valid only while this object lives.
 */
#include "ui/chip_links.h"

namespace kesta::ui {

std::unique_ptr<PauseClock> ShortPauseClock() {
  return std::make_unique<RealPauseClock>(std::chrono::microseconds{20});
}

struct ChipLinks::SerialLink {
  SystemSerialPort port;
  RealPauseClock clock;
  // Declared after port and clock because it is built from references to them. Members are built
  // in declaration order and destroyed in reverse, and VirtualLink relies on the same order when
  // it dereferences its moved-in clock.
  MyThreadCOM exchange{port, clock};
};

struct ChipLinks::VirtualLink {
  VirtualLink(sim::VirtualAdapter& adapter, std::unique_ptr<PauseClock> pauses)
      : port(adapter), clock(std::move(pauses)), exchange(port, *clock) {}
  sim::SimulatedSerialPort port;
  std::unique_ptr<PauseClock> clock;
  MyThreadCOM exchange;
};

ChipLinks::ChipLinks(ClockFactory virtualClock) : virtualClock_(std::move(virtualClock)) {
  // A new user finds a chip in the adapter: a blank 24C16, as it comes from the factory.
  adapter_.Insert(sim::BlankChip(ChipKind::Chip24C16));
}

ChipLinks::~ChipLinks() = default;

ChipLinks::SerialLink& ChipLinks::Serial() {
  // One SerialLink serves every device name; the name only travels in the returned context or
  // capture link.
  if (!serial_) serial_ = std::make_unique<SerialLink>();
  return *serial_;
}

ChipLinks::VirtualLink& ChipLinks::Virtual() {
  if (!virtual_) virtual_ = std::make_unique<VirtualLink>(adapter_, virtualClock_());
  return *virtual_;
}

ChipContext ChipLinks::SerialContext(Ui& ui, const std::string& device) {
  SerialLink& link = Serial();
  return ChipContext{link.port, link.exchange, link.clock, ui, device};
}

ChipContext ChipLinks::VirtualContext(Ui& ui) {
  VirtualLink& link = Virtual();
  return ChipContext{link.port, link.exchange, *link.clock, ui, kVirtualPortName};
}

CaptureLink ChipLinks::SerialCapture(const std::string& device) {
  SerialLink& link = Serial();
  return CaptureLink{link.port, link.exchange, device};
}

CaptureLink ChipLinks::VirtualCapture() {
  VirtualLink& link = Virtual();
  return CaptureLink{link.port, link.exchange, kVirtualPortName};
}

}  // namespace kesta::ui
