#pragma once
// The main window's side of the commands' conversation: message boxes, the file dialogs, the
// gauge of a chip transfer with its cancel button, the event pump of a waiting transfer, and the
// print preview of the report.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/main_window_core.h"
#include "ui/dialog_hooks.h"

class QProgressBar;
class QWidget;

namespace kesta::ui {

class WindowUiImpl final : public WindowUi {
 public:
  WindowUiImpl(QWidget& window, DialogHooks hooks);

  // The gauge row (CGauge1 and its cancel button) and what to do when a transfer starts, such
  // as disabling the commands.
  void SetGauge(QWidget* row, QProgressBar* gauge, std::function<void()> onTransferStart);

  Answer ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override;
  // The details go to the box's informative text, under its own text.
  Answer ShowMessageWithDetails(std::string_view text, std::string_view details, std::string_view caption,
                                Buttons buttons, Icon icon) override;
  void GaugeStart(int maximum) override;
  void GaugeProgress(int position) override;
  void GaugeHide() override;
  void Pump() override;
  // The window's commands refuse to start while a transfer runs, so a plain wait can keep the
  // window painting and its cancel button working.
  void PlainWaitTurn() override { Pump(); }
  bool CancelRequested() override { return cancelRequested_; }
  std::optional<FileChoice> ChooseFileToOpen() override;
  std::optional<FileChoice> ChooseFileToSave(const std::string& proposedName) override;
  void OpenTextViewer(const std::filesystem::path& file) override;

  // Where the window shows a note of what a command did (the status bar).
  void SetNoteSink(std::function<void(const QString&)> note) { note_ = std::move(note); }

  // The cancel button: the running transfer stops at its next block.
  void RequestCancel() { cancelRequested_ = true; }
  const DialogHooks& Hooks() const { return hooks_; }

 private:
  QWidget& window_;
  DialogHooks hooks_;
  QWidget* gaugeRow_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  std::function<void()> onTransferStart_;
  std::function<void(const QString&)> note_;
  bool cancelRequested_ = false;
  QPointer<QWidget> focusBefore_;  // where the keyboard was when the transfer started
};

}  // namespace kesta::ui
