#include "ui/key_readers.h"

#include <QTimer>

namespace kesta::ui {

KeyReaders::KeyReaders(CaptureState& state, LinkFactory chosenPort, QObject* parent)
    : QObject(parent), state_(state), capture_(state), chosenPort_(std::move(chosenPort)), timer_(new QTimer(this)) {
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(kCaptureIntervalMs);
}

CaptureLink& KeyReaders::Link() {
  // A capture that is off takes the port chosen now; a running one keeps its own.
  if (!link_ || !state_.ReaderOn()) link_.emplace(chosenPort_());
  return *link_;
}

void KeyReaders::ToolButton5Click(Ui& ui, bool down) {
  // Switching off uses the port the capture runs on; switching on (or the refused second reader)
  // the one chosen.
  CaptureLink& link = (!down && link_) ? *link_ : Link();
  capture_.ToolButton5Click(link, ui, down);
  SyncTimer();
}

void KeyReaders::ToolButton6Click(Ui& ui, bool down) {
  CaptureLink& link = (!down && link_) ? *link_ : Link();
  capture_.ToolButton6Click(link, ui, down);
  SyncTimer();
}

void KeyReaders::Poll(const std::function<void(KeyBytes)>& place) {
  if (link_ && state_.Timer1Enabled) capture_.Timer1Timer(*link_, place);
  SyncTimer();
}

void KeyReaders::WindowClosing() {
  if (link_) capture_.WindowClosing(*link_);
  state_.Timer1Enabled = false;
  SyncTimer();
}

void KeyReaders::StopBeforeChipCommand() {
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
