#include "cli/terminal_ui.h"

#include <csignal>
#include <ostream>

#include "layouts/layouts.h"

namespace kesta::cli {

std::atomic<bool> TerminalUi::interrupted{false};

namespace {

extern "C" void OnInterrupt(int) {
  TerminalUi::interrupted.store(true);
}

bool IsYes(const std::string& line) {
  return line == "y" || line == "Y" || line == "yes" || line == "д" || line == "Д" || line == "да" || line == "Да";
}

}  // namespace

void TerminalUi::InstallInterruptHandler() {
  std::signal(SIGINT, OnInterrupt);
}

Answer TerminalUi::ShowMessage(std::string_view text, std::string_view, Buttons buttons, Icon icon) {
  if (lineOpen_) {
    err_ << "\n";
    lineOpen_ = false;
  }
  if (buttons == Buttons::Ok) {
    err_ << text << "\n";
    if (icon == Icon::Error) lastError = text;
    return Answer::Ok;
  }
  const bool ok = buttons == Buttons::OkCancel;
  if (text == kIntegrityQuestionText) {
    err_ << text << (continueOnIntegrityError ? " Да\n" : " Нет\n");
    return continueOnIntegrityError ? Answer::Ok : Answer::Cancel;
  }
  if (assumeYes) {
    err_ << text << " Да\n";
    return ok ? Answer::Ok : Answer::Yes;
  }
  err_ << text << " [д/н] " << std::flush;
  std::string line;
  const bool yes = std::getline(in_, line) && IsYes(line);
  return yes ? (ok ? Answer::Ok : Answer::Yes) : (ok ? Answer::Cancel : Answer::No);
}

void TerminalUi::GaugeStart(int maximum) {
  maximum_ = maximum;
  shownTenth_ = -1;
  GaugeProgress(0);
}

void TerminalUi::GaugeProgress(int position) {
  // One line a tenth of the way, so a log of the run stays short.
  const int tenth = maximum_ > 0 ? position * 10 / maximum_ : 10;
  if (lineOpen_ && tenth == shownTenth_) return;
  shownTenth_ = tenth;
  err_ << (lineOpen_ ? "\r" : "") << label_ << ": " << position << " / " << maximum_ << " байт" << std::flush;
  lineOpen_ = true;
}

void TerminalUi::GaugeHide() {
  if (lineOpen_) err_ << "\n";
  lineOpen_ = false;
}

bool TerminalUi::CancelRequested() {
  return interrupted.load();
}

}  // namespace kesta::cli
