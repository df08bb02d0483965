#pragma once
// The adapter's key readers on the tool bar: "Чтение ТМ" (ToolButton5) and "Чтение RFID"
// (ToolButton6) switch a capture on and off over the chosen port, and Timer1 polls every 500 ms
// while the capture state says it runs. The port of a capture is the one chosen when it started.

#include <QObject>
#include <functional>
#include <optional>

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

  // One poll of Timer1: a frame that passed the sum test goes to `place`.
  void Poll(const std::function<void(KeyBytes)>& place);

  // The window closes: the timer stops and the port closes.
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

  CaptureState& state_;
  KeyCapture capture_;
  LinkFactory chosenPort_;
  std::optional<CaptureLink> link_;
  QTimer* timer_;
};

}  // namespace kesta::ui
