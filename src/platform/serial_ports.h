#pragma once
// The machine's serial ports, as the system lists them (ttyS, ttyUSB, ttyACM and the like).

#include <vector>

#include "link/port_choice.h"

namespace kesta {

std::vector<PortInfo> ListSerialPorts();

}  // namespace kesta
