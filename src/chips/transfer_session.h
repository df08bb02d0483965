#pragma once
// One chip command's use of the adapter, from its start to its end: the cancel handle cleared
// when the command begins (and again when it ends, so that a cancel never outlives its
// transfer), the port opened with its messages, the gauge shown, and on every way out (done,
// failed, cancelled, an exception) the port closed and the gauge hidden. Commands that run
// inside another (the backup read before a write, the read-back after it) join the outer
// session: a cancel given between them stops the whole command.

#include "chips/chip_engine.h"

namespace kesta {

class TransferSession {
 public:
  explicit TransferSession(ChipContext& context);
  ~TransferSession();
  TransferSession(const TransferSession&) = delete;
  TransferSession& operator=(const TransferSession&) = delete;

  // Opens the chosen port; a failure shows its message.
  bool OpenPort();
  void ClosePort();
  void ShowGauge(int maximum);
  void HideGauge();
  // The port closed and the gauge hidden, as at the end.
  void End();

  // The user asked to stop: the cancel button, Ctrl-C, the window closing.
  bool StopRequested() const;

  // The quick check before a command's first block: the stop command with the short timeouts
  // of the port search. Done when the adapter answered ready; Cancelled; otherwise the silent
  // or missing adapter has been reported with `text`, naming the port, and the port is closed.
  ChipResult CheckAdapter(const char* text = chip_texts::kNoAnswer, const char* caption = chip_texts::kErrorCaption);

 private:
  ChipContext& context_;
  bool outermost_;
  bool gaugeShown_ = false;
};

}  // namespace kesta
