#include "ui/key_readers.h"

#include <QTimer>
#include <utility>

namespace kesta::ui {

KeyReaders::KeyReaders(CaptureState& state, LinkFactory chosenPort, QObject* parent)
    : QObject(parent),
      state_(state),
      capture_(state),
      chosenPort_(std::move(chosenPort)),
      timer_(new QTimer(this)),
      pollWatch_(new QTimer(this)) {
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(kCaptureIntervalMs);
  pollWatch_->setInterval(5);
  connect(pollWatch_, &QTimer::timeout, this, [this] { CheckPoll(); });
}

CaptureLink& KeyReaders::Link() {
  // A capture that is off takes the port chosen now; a running one keeps its own.
  if (!link_ || !state_.ReaderOn()) link_.emplace(chosenPort_());
  return *link_;
}

void KeyReaders::ToolButton5Click(Ui& ui, bool down) {
  AbortPoll();
  // Switching off uses the port the capture runs on; switching on (or the refused second reader)
  // the one chosen.
  CaptureLink& link = (!down && link_) ? *link_ : Link();
  capture_.ToolButton5Click(link, ui, down);
  SyncTimer();
}

void KeyReaders::ToolButton6Click(Ui& ui, bool down) {
  AbortPoll();
  CaptureLink& link = (!down && link_) ? *link_ : Link();
  capture_.ToolButton6Click(link, ui, down);
  SyncTimer();
}

void KeyReaders::Poll(const std::function<void(KeyBytes)>& place) {
  if (polling_) return;
  if (link_ && capture_.StartPoll(*link_)) {
    polling_ = true;
    place_ = place;
    pollWatch_->start();
  }
  SyncTimer();
  CheckPoll();  // an RFID poll has its answer at once
}

void KeyReaders::CheckPoll() {
  if (!polling_ || !capture_.PollAnswered(*link_)) return;
  pollWatch_->stop();
  polling_ = false;
  const auto place = std::exchange(place_, nullptr);
  try {
    capture_.FinishPoll(*link_, place);
  } catch (const std::exception& error) {
    // Nothing may leave the capture half running: off, and the port closed.
    state_ = CaptureState{};
    link_->port.Close();
    SyncTimer();
    if (onPollError) onPollError(error);
    return;
  }
  SyncTimer();
  if (onPollEnd) onPollEnd();
}

void KeyReaders::AbortPoll() {
  if (!polling_) return;
  pollWatch_->stop();
  polling_ = false;
  place_ = nullptr;
  MyThreadCOM& exchange = link_->exchange;
  exchange.Cancel();
  exchange.WaitIdle();
  exchange.ResetCancel();
  state_.Timer1Enabled = state_.ReaderOn();
}

void KeyReaders::WindowClosing() {
  AbortPoll();
  if (link_) capture_.WindowClosing(*link_);
  state_.Timer1Enabled = false;
  SyncTimer();
}

void KeyReaders::StopBeforeChipCommand() {
  AbortPoll();
  if (!link_ || !state_.ReaderOn()) return;
  const CaptureLink chosen = chosenPort_();
  if (&chosen.port == &link_->port && chosen.portName == link_->portName) return;
  StopCapture(link_->exchange, state_, 0);
  SyncTimer();
}

void KeyReaders::SyncTimer() {
  if (state_.Timer1Enabled && !timer_->isActive()) timer_->start();
  if (!state_.Timer1Enabled && timer_->isActive()) timer_->stop();
}

}  // namespace kesta::ui
