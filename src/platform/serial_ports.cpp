#include "platform/serial_ports.h"

#include <QSerialPortInfo>
#include <algorithm>

namespace kesta {

std::vector<PortInfo> ListSerialPorts() {
  std::vector<PortInfo> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    ports.push_back({info.systemLocation().toStdString(),
                     PortDescription(info.description().toStdString(), info.manufacturer().toStdString())});
  }
  // A stable order, so that a stored position means the same port from run to run.
  std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) { return a.device < b.device; });
  return ports;
}

}  // namespace kesta
