#pragma once
// Opening the chosen port for a command, with the failure shown to the user.

#include <string>

#include "document/ui.h"
#include "link/open_port.h"

namespace kesta {

// True when the port is open; otherwise its message has been shown.
inline bool OpenPortOrShow(SerialPort& port, const std::string& name, Ui& ui) {
  const PortResult result = OpenPort(port, name);
  if (result.ok()) return true;
  const PortMessage message = OpenPortFailureMessage(name, result);
  // The opening failures are plain messages without an icon, all but the event mask's.
  ui.ShowMessage(message.text, message.caption, Buttons::Ok, message.errorIcon ? Icon::Error : Icon::None);
  return false;
}

}  // namespace kesta
