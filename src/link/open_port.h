#pragma once
// Opening the adapter's port, with the program's messages for each way it can fail.

#include <string>

#include "link/serial_port.h"

namespace kesta {

struct PortMessage {
  std::string text;
  std::string caption;
  bool errorIcon = false;  // only the event-mask failure shows the error icon
};

// The message for a failed opening of `name`.
PortMessage OpenPortFailureMessage(const std::string& name, const PortResult& result);

// Opens `name` (an empty name fails as a missing port).
PortResult OpenPort(SerialPort& port, const std::string& name);

}  // namespace kesta
