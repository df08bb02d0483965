#include "ui/chip_links.h"

namespace kesta::ui {

std::unique_ptr<PauseClock> ShortPauseClock() {
  return std::make_unique<RealPauseClock>(std::chrono::microseconds{20});
}

struct ChipLinks::SerialLink {
  PosixSerialPort port;
  RealPauseClock clock;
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

ChipContext ChipLinks::SerialContext(Ui& ui, const std::string& device) {
  if (!serial_) serial_ = std::make_unique<SerialLink>();
  return ChipContext{serial_->port, serial_->exchange, serial_->clock, ui, device};
}

ChipContext ChipLinks::VirtualContext(Ui& ui) {
  if (!virtual_) virtual_ = std::make_unique<VirtualLink>(adapter_, virtualClock_());
  return ChipContext{virtual_->port, virtual_->exchange, *virtual_->clock, ui, kVirtualPortName};
}

}  // namespace kesta::ui
