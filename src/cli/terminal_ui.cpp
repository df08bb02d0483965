#include "cli/terminal_ui.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <ostream>
#include <thread>

#include "chips/chip_engine.h"
#include "cli/temp_folder.h"
#include "history/server_interrupt.h"

#include "layouts/layouts.h"
#include "text/plural.h"

namespace kesta::cli {

std::atomic<bool> TerminalUi::interrupted{false};

namespace {

std::atomic<CancelToken*> interruptToken{nullptr};
// Handlers running now: the scope's end waits for them before its token may go.
std::atomic<int> handlersInside{0};

extern "C" void OnInterrupt(int) {
  TerminalUi::interrupted.store(true);
  handlersInside.fetch_add(1);
  if (CancelToken* token = interruptToken.load()) token->Cancel();
  // A wait for the history server ends too, now and for the rest of the command: what the
  // command did stands, and its entry waits here to be sent.
  history::ServerInterrupt().Cancel();
  handlersInside.fetch_sub(1);
}

bool IsYes(const std::string& line) {
  return line == "y" || line == "Y" || line == "yes" || line == "д" || line == "Д" || line == "да" || line == "Да";
}

#if defined(_WIN32)
// Ctrl-C, Ctrl-Break and the console window closing arrive on a thread of their own. Closing the
// console ends the process when the handler returns: the private image folder goes first.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  OnInterrupt(SIGINT);
  if (event == CTRL_CLOSE_EVENT) RemoveTempFolderNow();
  return TRUE;
}
#endif

}  // namespace

TerminalUi::InterruptScope::InterruptScope(CancelToken& token) {
  history::ServerInterrupt();  // made here, not first in a signal handler
  interruptToken.store(&token);
#if defined(_WIN32)
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns at once
  sigaction(SIGINT, &action, &previous_[0]);
  sigaction(SIGTERM, &action, &previous_[1]);
#endif
}

TerminalUi::InterruptScope::~InterruptScope() {
#if defined(_WIN32)
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
#else
  sigaction(SIGINT, &previous_[0], nullptr);
  sigaction(SIGTERM, &previous_[1], nullptr);
#endif
  // No handler reaches the token from now on; one already inside (another thread, the console's)
  // ends before the token may go.
  interruptToken.store(nullptr);
  while (handlersInside.load() != 0) std::this_thread::yield();
}

Answer TerminalUi::ShowMessageWithDetails(std::string_view text, std::string_view details, std::string_view caption,
                                          Buttons buttons, Icon icon) {
  if (details.empty()) return ShowMessage(text, caption, buttons, icon);
  const std::string whole = std::string(text) + "\n" + std::string(details);
  const Answer answer = ShowMessage(whole, caption, buttons, icon);
  if (buttons == Buttons::Ok) {
    std::string oneLine = whole;
    for (char& c : oneLine)
      if (c == '\n') c = ' ';
    lastError = ToolWords(oneLine);
  }
  return answer;
}

bool TerminalUi::ReadAnswer(std::string& line) {
#if defined(_WIN32)
  // Ctrl-C ends the console's line input with nothing read.
  if (interrupted.load()) return false;
  return static_cast<bool>(std::getline(in_, line)) && !interrupted.load();
#else
  if (&in_ != &std::cin) return static_cast<bool>(std::getline(in_, line));
  // Standard input is watched beside the cancel handle, so Ctrl-C ends the question at once.
  line.clear();
  CancelToken* token = interruptToken.load();
  for (;;) {
    if (interrupted.load()) return false;
    pollfd set[2] = {{STDIN_FILENO, POLLIN, 0}, {token ? token->WaitHandle() : -1, POLLIN, 0}};
    const int n = poll(set, token ? 2 : 1, 200);
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0 || !(set[0].revents & (POLLIN | POLLHUP))) continue;
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return !line.empty();
    if (c == '\n') return true;
    line += c;
  }
#endif
}

Answer TerminalUi::ShowMessage(std::string_view text, std::string_view, Buttons buttons, Icon icon) {
  (void)icon;
  if (lineOpen_) {
    err_ << "\n";
    lineOpen_ = false;
  }
  if (buttons == Buttons::Ok) {
    lastError = ToolWords(std::string(text));
    err_ << lastError << "\n";
    return Answer::Ok;
  }
  const bool ok = buttons == Buttons::OkCancel;
  if (text == kIntegrityQuestionText) {
    err_ << text << (continueOnIntegrityError ? " Да\n" : " Нет\n");
    return continueOnIntegrityError ? Answer::Ok : Answer::Cancel;
  }
  const Answer no = ok ? Answer::Cancel : Answer::No;
  // After Ctrl-C nothing more is asked; with --yes a failed copy is not written again and again.
  if (interrupted.load() || (assumeYes && text == chip_texts::kRewriteCopy)) {
    err_ << text << " Нет\n";
    return no;
  }
  if (assumeYes) {
    err_ << text << " Да\n";
    return ok ? Answer::Ok : Answer::Yes;
  }
  err_ << text << " [д/н] " << std::flush;
  std::string line;
  const bool yes = ReadAnswer(line) && IsYes(line);
  if (interrupted.load()) err_ << "\n";
  return yes ? (ok ? Answer::Ok : Answer::Yes) : no;
}

std::string TerminalUi::ToolWords(std::string text) {
  constexpr std::string_view kWindowAdvice = " Выберите другой.";
  if (const std::size_t at = text.find(kWindowAdvice); at != std::string::npos)
    text.replace(at, kWindowAdvice.size(), " Укажите другой порт (--port; список портов: kesta-px-cli ports).");
  return text;
}

void TerminalUi::GaugeStart(int maximum) {
  ++passes_;
  maximum_ = maximum;
  shownTenth_ = -1;
  GaugeProgress(0);
}

const std::string& TerminalUi::StageLabel() const {
  return stages_[std::min(passes_ == 0 ? 0 : passes_ - 1, stages_.size() - 1)];
}

void TerminalUi::GaugeProgress(int position) {
  // One line a tenth of the way, so a log of the run stays short.
  const int tenth = maximum_ > 0 ? position * 10 / maximum_ : 10;
  if (lineOpen_ && tenth == shownTenth_) return;
  shownTenth_ = tenth;
  err_ << (lineOpen_ ? "\r" : "") << StageLabel() << ": " << position << " / " << maximum_ << " " << PluralWord(maximum_, kBytesWord) << std::flush;
  lineOpen_ = true;
}

void TerminalUi::GaugeNote(std::string_view text) {
  if (text.empty()) return;
  err_ << (lineOpen_ ? "\n" : "") << StageLabel() << ": " << text << "\n" << std::flush;
  lineOpen_ = false;
  shownTenth_ = -1;
}

void TerminalUi::GaugeHide() {
  if (lineOpen_) err_ << "\n";
  lineOpen_ = false;
}

bool TerminalUi::CancelRequested() {
  return interrupted.load();
}

}  // namespace kesta::cli
