/*
 * Turns every capture switch off before the stop command is sent, so no reader polling overlaps
 * it, then closes the port whatever the stop exchange returned.
 */
#include "chips/stop_capture.h"

namespace kesta {

void StopCapture(MyThreadCOM& exchange, CaptureState& capture, std::uint32_t answerLength) {
  capture.ToolButton5Down = false;
  capture.ToolButton6Down = false;
  capture.Timer1Enabled = false;
  capture.RfidCapture = false;
  exchange.RunExchange(CmdStop, {}, answerLength, WaitMode::Plain);
  exchange.Port().Close();
}

}  // namespace kesta
