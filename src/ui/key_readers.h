#pragma once
// The adapter's key readers on the tool bar: "Чтение ТМ" (ToolButton5) and "Чтение RFID"
// (ToolButton6) switch a capture on and off over the chosen port, and Timer1 polls every 500 ms
// while the capture state says it runs. The port of a capture is the one chosen when it started.

#include <QObject>
#include <functional>
#include <exception>
#include <optional>
#include <string>

#include "capture/key_capture.h"

class QTimer;

namespace kesta::ui {

class KeyReaders final : public QObject {
 public:
  // The port a capture starts on: the serial device chosen, or the built-in virtual adapter.
  using LinkFactory = std::function<CaptureLink()>;

  KeyReaders(CaptureState& state, LinkFactory chosenPort, QObject* parent = nullptr);

  // A reader button toggled by the user to `down`.
  void ToolButton5Click(Ui& ui, bool down);
  void ToolButton6Click(Ui& ui, bool down);

  // One poll of Timer1: the request goes to the exchange thread and the window goes on; once
  // the answer is in, a frame that passed the sum test goes to `place` and `onPollEnd` runs.
  void Poll(const std::function<void(KeyBytes)>& place);
  bool PollRunning() const { return polling_; }
  std::function<void()> onPollEnd;
  // A poll that failed with an exception: the capture has been stopped and its port closed.
  std::function<void(const std::exception&)> onPollError;

  // The adapter did not answer on the capture's port (KeyCapture::AdapterSilent), and that port.
  bool AdapterSilent() const { return capture_.AdapterSilent(); }
  std::string PortName() const { return link_ ? link_->portName : std::string(); }

  // The window closes: a poll under way is cancelled, the timer stops and the port closes.
  void WindowClosing();

  // A chip command is about to start on the port chosen now. A capture running on another port
  // (the user chose a different one meanwhile) is stopped there first; on the same port the
  // command stops it itself.
  void StopBeforeChipCommand();

  // Runs Timer1 exactly while the capture state has it enabled.
  void SyncTimer();
  QTimer& Timer1() { return *timer_; }

 private:
  CaptureLink& Link();
  void CheckPoll();
  // Cancels a poll under way and waits for its exchange to end; the capture keeps running.
  void AbortPoll();

  CaptureState& state_;
  KeyCapture capture_;
  LinkFactory chosenPort_;
  std::optional<CaptureLink> link_;
  QTimer* timer_;
  QTimer* pollWatch_;  // looks for the answer of the poll under way
  bool polling_ = false;
  std::function<void(KeyBytes)> place_;
};

}  // namespace kesta::ui
