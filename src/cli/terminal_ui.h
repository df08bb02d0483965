#pragma once
// The chip commands' Ui on a terminal: messages and a progress line on standard error, questions
// answered by the options or asked on the terminal, Ctrl-C as the cancel button.

#include <atomic>
#include <csignal>
#include <iosfwd>
#include <istream>
#include <string>
#include <vector>

#include "document/ui.h"
#include "link/cancel_token.h"

namespace kesta::cli {

class TerminalUi final : public Ui {
 public:
  TerminalUi(std::ostream& err, std::istream& in, std::string label) : err_(err), in_(in), stages_{std::move(label)} {}

  // The progress line's label of each pass in turn ("Запись 24C64", then "Проверка 24C64"); the
  // last one stays for any further pass.
  void SetStages(std::vector<std::string> stages) { stages_ = std::move(stages); }
  // A port message in the tool's words: the window's advice ("Выберите другой.") becomes the
  // tool's own.
  static std::string ToolWords(std::string text);

  Answer ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override;
  // The text, and the details on the lines under it.
  Answer ShowMessageWithDetails(std::string_view text, std::string_view details, std::string_view caption,
                                Buttons buttons, Icon icon) override;
  void GaugeStart(int maximum) override;
  void GaugeProgress(int position) override;
  void GaugeHide() override;
  // "Адаптер не отвечает…" on a line of its own; the progress line starts again under it.
  void GaugeNote(std::string_view text) override;
  bool CancelRequested() override;

  bool assumeYes = false;                 // --yes: every question answered OK / Yes
  bool continueOnIntegrityError = false;  // --on-integrity-error continue
  // The last message shown with an OK button alone (whatever its icon), with its details: the
  // command's result names the failure with it.
  std::string lastError;

  // Ctrl-C (SIGINT) and SIGTERM set this and fire the cancel handle of the transfer: a waiting
  // exchange ends at once, and so does a question waiting on the terminal, and any wait for the
  // history server (history::ServerInterrupt()).
  static std::atomic<bool> interrupted;

  // While it lives, the two signals (on Windows Ctrl-C, Ctrl-Break and closing the console)
  // cancel `token` (the exchange's) instead of ending the tool; the handlers it replaced come
  // back at its end.
  class InterruptScope {
   public:
    explicit InterruptScope(CancelToken& token);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

#if !defined(_WIN32)
   private:
    struct sigaction previous_[2];
#endif
  };

 private:
  std::ostream& err_;
  std::istream& in_;
  std::vector<std::string> stages_;
  // The label of the pass under way.
  const std::string& StageLabel() const;
  std::size_t passes_ = 0;
  // A line typed on the terminal; none when it ended or the command was interrupted.
  bool ReadAnswer(std::string& line);
  int maximum_ = 0;
  int shownTenth_ = -1;
  bool lineOpen_ = false;
};

}  // namespace kesta::cli
