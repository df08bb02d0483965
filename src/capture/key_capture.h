#pragma once
// The two key readers of the adapter: the contact-key reader polled with CmdPollTouch every
// 500 ms, and the RFID reader that sends its frames by itself after CmdStartRfid. Each frame
// that arrives whole and with the right sum goes to PlaceKey of the selected type.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "document/ui.h"
#include "capture/place_key.h"
#include "chips/stop_capture.h"
#include "link/exchange.h"

namespace kesta {

inline constexpr int kCaptureIntervalMs = 500;

struct CaptureLink {
  SerialPort& port;
  MyThreadCOM& exchange;  // on `port`
  std::string portName;
};

class KeyCapture {
 public:
  explicit KeyCapture(CaptureState& state) : state_(state) {}

  // The buttons' handlers; the button has already been toggled to `down`. False when the port
  // could not be opened (its message has been shown and the button is up again).
  bool ToolButton5Click(CaptureLink& link, Ui& ui, bool down);
  bool ToolButton6Click(CaptureLink& link, Ui& ui, bool down);

  // The poll of one timer tick; `place` receives a frame that passed the sum test.
  void Timer1Timer(CaptureLink& link, const std::function<void(KeyBytes)>& place);

  // Closing the window: the timer stops and the port closes, without CmdStop.
  void WindowClosing(CaptureLink& link);

  std::uint8_t CaptureCommand() const { return captureCommand_; }

 private:
  bool Open(CaptureLink& link, Ui& ui);

  CaptureState& state_;
  std::uint8_t captureCommand_ = 0;
  // The RFID poll reads straight into this buffer: bytes that do not arrive keep their values.
  std::array<std::uint8_t, kReaderFrameSize> rfidBuffer_{};
};

}  // namespace kesta
