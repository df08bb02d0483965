#pragma once
// The key readers' switches that the chip commands turn off before they use the port.

#include <cstdint>

#include "link/exchange.h"

namespace kesta {

struct CaptureState {
  bool ToolButton5Down = false;  // "Чтение ТМ"
  bool ToolButton6Down = false;  // "Чтение RFID"
  bool Timer1Enabled = false;
  bool RfidCapture = false;

  bool ReaderOn() const { return ToolButton5Down || ToolButton6Down; }
};

// Both reader buttons up, the poll timer off, CmdStop with `answerLength`, then the port closed.
void StopCapture(MyThreadCOM& exchange, CaptureState& capture, std::uint32_t answerLength);

}  // namespace kesta
