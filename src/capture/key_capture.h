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
inline constexpr int kSilentPollsBeforeCheck = 3;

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

  // The poll of one timer tick; `place` receives a frame that passed the sum test. The window
  // thread waits for the answer here; the window runs the same poll in three steps instead.
  void Timer1Timer(CaptureLink& link, const std::function<void(KeyBytes)>& place);

  // The same poll without waiting: StartPoll hands the request to the exchange thread (false
  // when no tick is due), PollAnswered tells when the answer is in, FinishPoll looks at it.
  bool StartPoll(CaptureLink& link);
  bool PollAnswered(const CaptureLink& link) const;
  void FinishPoll(CaptureLink& link, const std::function<void(KeyBytes)>& place);

  // The contact-key reader answers nothing while no key touches it, so a run of silent polls
  // alone proves nothing: after kSilentPollsBeforeCheck of them the next tick asks the adapter
  // itself (CmdStop with one answer byte). True when it did not answer that check.
  bool AdapterSilent() const { return adapterSilent_; }

  // Closing the window: the timer stops and the port closes, without CmdStop.
  void WindowClosing(CaptureLink& link);

  std::uint8_t CaptureCommand() const { return captureCommand_; }

 private:
  bool Open(CaptureLink& link, Ui& ui);

  CaptureState& state_;
  std::uint8_t captureCommand_ = 0;
  int silentPolls_ = 0;
  bool checking_ = false;  // the request under way is the adapter check, not a poll
  bool adapterSilent_ = false;
  // The RFID poll reads straight into this buffer: bytes that do not arrive keep their values.
  std::array<std::uint8_t, kReaderFrameSize> rfidBuffer_{};
};

}  // namespace kesta
