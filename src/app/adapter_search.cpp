/*
 * Searches the serial ports for the adapter. FindAdapter walks the list in order, calls the
 * progress callback before each port and returns the index of the first port the probe accepts.
 * ProbeSerialAdapter is the probe for real devices, and the text functions build the status lines.
 */
#include "app/adapter_search.h"

#include "link/open_port.h"
#include "link/pause_clock.h"
#include "link/system_serial_port.h"

namespace kesta {

std::optional<std::size_t> FindAdapter(const std::vector<PortInfo>& ports, const AdapterProbe& probe,
                                       const SearchProgress& progress) {
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (progress) progress(i, ports.size(), ports[i]);
    if (probe(ports[i].device)) return i;
  }
  return std::nullopt;
}

bool ProbeSerialAdapter(const std::string& device) {
  SystemSerialPort port;
  // A port that cannot be opened counts as one without the adapter.
  if (!OpenPort(port, device).ok()) return false;
  bool answered = false;
  {
    RealPauseClock clock;
    MyThreadCOM exchange(port, clock, kSearchTimeouts);
    answered = CheckAdapter(exchange);
  }
  port.Close();
  return answered;
}

std::string SearchProgressText(std::size_t index, std::size_t count, const PortInfo& port) {
  // The index is zero-based, so index 1 of 3 reads "(2 из 3)".
  return "Поиск адаптера: " + port.Caption() + " (" + std::to_string(index + 1) + " из " + std::to_string(count) +
         ")...";
}

std::string SearchFoundText(const PortInfo& port) {
  return "Адаптер найден: " + port.Caption();
}

}  // namespace kesta
