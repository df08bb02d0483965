#pragma once
// The chip commands' Ui on a terminal: messages and a progress line on standard error, questions
// answered by the options or asked on the terminal, Ctrl-C as the cancel button.

#include <atomic>
#include <iosfwd>
#include <istream>
#include <string>

#include "document/ui.h"

namespace kesta::cli {

class TerminalUi final : public Ui {
 public:
  TerminalUi(std::ostream& err, std::istream& in, std::string label) : err_(err), in_(in), label_(std::move(label)) {}

  Answer ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override;
  void GaugeStart(int maximum) override;
  void GaugeProgress(int position) override;
  void GaugeHide() override;
  bool CancelRequested() override;

  bool assumeYes = false;                 // --yes: every question answered OK / Yes
  bool continueOnIntegrityError = false;  // --on-integrity-error continue
  // The error messages shown, in order; the command's result names the failure.
  std::string lastError;

  // Ctrl-C sets this; the running transfer stops at the next block.
  static std::atomic<bool> interrupted;
  static void InstallInterruptHandler();

 private:
  std::ostream& err_;
  std::istream& in_;
  std::string label_;
  int maximum_ = 0;
  int shownTenth_ = -1;
  bool lineOpen_ = false;
};

}  // namespace kesta::cli
