/*
 * Ties one chip command to the exchange's transfer nesting. BeginTransfer's result tells whether
 * this session is the outermost one, and only that session clears the cancel and lends the cancel
 * handle to the UI. The destructor first ends the session (port closed, gauge hidden) on any exit,
 * then calls EndTransfer. The outermost session also stops the UI watching and clears the cancel
 * again.
 */
#include "chips/transfer_session.h"

#include "chips/block_runs.h"
#include "document/port_opening.h"

namespace kesta {

TransferSession::TransferSession(ChipContext& context)
    : context_(context), outermost_(context.exchange.BeginTransfer()) {
  // A nested session leaves the cancel as it is, so a cancel given during the outer command still
  // stops the inner one.
  if (!outermost_) return;
  // A cancel belongs to the command it was given in.
  context_.exchange.ResetCancel();
  context_.ui.WatchTransfer(&context_.exchange.CancelHandle());
}

TransferSession::~TransferSession() {
  End();
  context_.exchange.EndTransfer();
  if (!outermost_) return;
  context_.ui.WatchTransfer(nullptr);
  context_.exchange.ResetCancel();
}

bool TransferSession::OpenPort() {
  return OpenPortOrShow(context_.port, context_.portName, context_.ui);
}

void TransferSession::ClosePort() {
  context_.port.Close();
}

void TransferSession::ShowGauge(int maximum) {
  context_.ui.GaugeStart(maximum);
  gaugeShown_ = true;
}

// GaugeHide is called at most once per ShowGauge, so End can run both from a command and again
// from the destructor.
void TransferSession::HideGauge() {
  if (!gaugeShown_) return;
  gaugeShown_ = false;
  context_.ui.GaugeHide();
}

void TransferSession::End() {
  ClosePort();
  HideGauge();
}

bool TransferSession::StopRequested() const {
  return kesta::StopRequested(context_);
}

ChipResult TransferSession::CheckAdapter(const char* text, const char* caption) {
  MyThreadCOM& exchange = context_.exchange;
  // The destructor puts the ordinary timeouts back on every way out of this method, an exception
  // from the exchange included.
  struct ShortTimeouts {
    MyThreadCOM& exchange;
    LinkTimeouts ordinary;
    ~ShortTimeouts() { exchange.SetTimeouts(ordinary); }
  } shortTimeouts{exchange, exchange.Timeouts()};
  exchange.SetTimeouts(kCheckTimeouts);
  const BlockStatus checked = RunCommandExchange(context_, CmdStop, {}, 1, WaitMode::Plain);
  // Ready means three things hold: the exchange accepted the answer, at least one byte arrived,
  // and the first byte is kAdapterReady.
  if (checked == BlockStatus::Accepted && exchange.RxByteCount() != 0 && exchange.RxBuffer()[0] == kAdapterReady)
    return ChipResult::Done;
  ClosePort();
  // A cancel still closes the port, but it shows no message.
  if (checked == BlockStatus::Cancelled) return ChipResult::Cancelled;
  context_.ui.ShowMessageWithDetails(text, chip_texts::AdapterCheckText(context_.portName), caption, Buttons::Ok,
                                     Icon::Error);
  return ChipResult::TransferFailed;
}

}  // namespace kesta
