#pragma once
// The serial port of the system the program runs on.

#if defined(_WIN32)
#include "link/win32_serial_port.h"
#else
#include "link/posix_serial_port.h"
#endif

namespace kesta {

#if defined(_WIN32)
using SystemSerialPort = Win32SerialPort;
#else
using SystemSerialPort = PosixSerialPort;
#endif

}  // namespace kesta
