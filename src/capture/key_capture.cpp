/*
 * Runs key capture from two readers over one serial link and shares CaptureState with the window.
 * The two button handlers switch the readers on and off, allow only one at a time, and open the
 * port. A timer tick is StartPoll, then a wait until PollAnswered, then FinishPoll. Timer1Enabled
 * is cleared when a tick starts and set again in FinishPoll, so a new tick starts only after the
 * previous one ends. Silent contact-reader polls are counted, and after enough of them one tick
 * checks the adapter instead.
 */
#include "capture/key_capture.h"

#include "document/port_opening.h"

namespace kesta {

bool KeyCapture::Open(CaptureLink& link, Ui& ui) { return OpenPortOrShow(link.port, link.portName, ui); }

bool KeyCapture::ToolButton5Click(CaptureLink& link, Ui& ui, bool down) {
  // While the other reader is down, this button is put back up, and the call reports success
  // without touching the port.
  if (state_.ToolButton6Down) {
    state_.ToolButton5Down = false;  // one reader at a time
    return true;
  }
  state_.ToolButton5Down = down;
  // Switching the reader on or off drops the old silent count and check result, so neither carries
  // over to the next run.
  silentPolls_ = 0;
  adapterSilent_ = false;
  if (!down) {
    StopCapture(link.exchange, state_, 0);
    return true;
  }
  if (!Open(link, ui)) {
    state_.ToolButton5Down = false;
    return false;
  }
  captureCommand_ = CmdPollTouch;
  state_.RfidCapture = false;
  state_.Timer1Enabled = true;
  return true;
}

bool KeyCapture::ToolButton6Click(CaptureLink& link, Ui& ui, bool down) {
  if (state_.ToolButton5Down) {
    state_.ToolButton6Down = false;
    return true;
  }
  state_.ToolButton6Down = down;
  if (!down) {
    StopCapture(link.exchange, state_, 0);
    return true;
  }
  if (!Open(link, ui)) {
    state_.ToolButton6Down = false;
    return false;
  }
  // The reader's first answer is not looked at; its frames come by themselves from now on.
  link.exchange.RunExchange(CmdStartRfid, {}, kReaderFrameSize, WaitMode::Plain);
  captureCommand_ = CmdStartRfid;
  state_.RfidCapture = true;
  state_.Timer1Enabled = true;
  return true;
}

void KeyCapture::Timer1Timer(CaptureLink& link, const std::function<void(KeyBytes)>& place) {
  if (!StartPoll(link)) return;
  link.exchange.WaitIdle();
  FinishPoll(link, place);
}

bool KeyCapture::StartPoll(CaptureLink& link) {
  if (!state_.Timer1Enabled) return false;
  state_.Timer1Enabled = false;  // ticks never overlap
  if (state_.RfidCapture) return true;
  // After three polls that got no bytes, silentPolls_ is 3, and this tick sends CmdStop and
  // expects one byte. FinishPoll then sets the count back to zero.
  checking_ = silentPolls_ >= kSilentPollsBeforeCheck;
  if (checking_)
    link.exchange.StartExchange(CmdStop, {}, 1);
  else
    link.exchange.StartExchange(captureCommand_, {}, kReaderFrameSize);
  return true;
}

bool KeyCapture::PollAnswered(const CaptureLink& link) const {
  return state_.RfidCapture || !link.exchange.ExchangeBusy();
}

void KeyCapture::FinishPoll(CaptureLink& link, const std::function<void(KeyBytes)>& place) {
  std::array<std::uint8_t, kReaderFrameSize> frame{};
  std::size_t got = 0;
  if (!state_.RfidCapture && checking_) {
    checking_ = false;
    silentPolls_ = 0;
    // The adapter counts as silent when no byte came, or when the first byte is not kAdapterReady.
    adapterSilent_ = link.exchange.RxByteCount() == 0 || link.exchange.RxBuffer()[0] != kAdapterReady;
    state_.Timer1Enabled = true;
    return;
  }
  if (!state_.RfidCapture) {
    got = link.exchange.RxByteCount();
    // A whole frame's worth is copied whatever arrived; `got` alone decides whether the frame is
    // looked at.
    std::copy_n(link.exchange.RxBuffer().begin(), frame.size(), frame.begin());
    silentPolls_ = got == 0 ? silentPolls_ + 1 : 0;
    if (got != 0) adapterSilent_ = false;
  } else {
    // RFID frames are read straight from the port. Clearing errors and emptying both queues
    // afterwards lets the next tick start with nothing left over.
    got = link.port.ReadAvailable(rfidBuffer_);
    frame = rfidBuffer_;
    link.port.ClearErrors();
    link.port.PurgeReceive();
    link.port.PurgeTransmit();
  }
  state_.Timer1Enabled = true;
  // In the sum test, the low byte of the three key bytes' sum must equal the fourth byte. For 0A
  // 0B 0C the sum is 0x21, so the frame 0A 0B 0C 21 is placed.
  if (got != 0 && static_cast<std::uint8_t>(frame[0] + frame[1] + frame[2]) == frame[3])
    place(KeyBytes{frame[0], frame[1], frame[2]});
}

void KeyCapture::WindowClosing(CaptureLink& link) {
  state_.Timer1Enabled = false;
  link.port.Close();
}

}  // namespace kesta
