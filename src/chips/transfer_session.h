#pragma once
// One chip command's use of the adapter, from its start to its end: the cancel handle cleared
// when the command begins (and again when it ends, so that a cancel never outlives its
// transfer), the port opened with its messages, the gauge shown, and on every way out (done,
// failed, cancelled, an exception) the port closed and the gauge hidden. Commands that run
// inside another (the backup read before a write, the read-back after it) join the outer
// session: a cancel given between them stops the whole command. Run hands what the command
// returned to the history's recording step once the session has ended.

#include <utility>

#include "chips/chip_engine.h"

namespace kesta {

class TransferSession {
 public:
  explicit TransferSession(ChipContext& context);
  ~TransferSession();
  TransferSession(const TransferSession&) = delete;
  TransferSession& operator=(const TransferSession&) = delete;

  // Runs `command` as one transfer and then, with the session ended (the port closed, the gauge
  // hidden, the cancel handle clear), hands what it returned to `record`. The recording step
  // looks up its recorder when it is called, never before the transfer: a window pumps its events
  // while a chip is read, and the history may have been set up anew meanwhile. A command that
  // throws records nothing.
  template <class Command, class Record>
  static auto Run(ChipContext& context, Command&& command, Record&& record) {
    auto outcome = [&] {
      const TransferSession session(context);
      return std::forward<Command>(command)();
    }();
    std::forward<Record>(record)(std::as_const(outcome));
    return outcome;
  }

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
