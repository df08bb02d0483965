// kesta-px-adapter-sim: the virtual programmer adapter on a pseudo-terminal, so that the program
// (or any test) can open a serial device and talk to it as to the real adapter.
//
// The first line on standard output is the device to open. Control lines (see
// sim/control_commands.h) come on standard input, or from a FIFO with --control; each gets one
// answer line on standard output. The end of standard input does not stop the simulator; `quit`,
// SIGINT and SIGTERM do, after the chips are saved to their files.
//
// The pseudo-terminal carries no ninth bit, so frames are told apart by the command table alone,
// and a frame left unfinished for 50 ms is thrown away. When the program closes the device the
// block position goes back to block 0 (the master sees the hang-up), and the same happens when it
// opens it again after that.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kesta_version.h"
#include "link/pause_clock.h"
#include "sim/chip_file.h"
#include "sim/control_commands.h"
#include "sim/device_link.h"
#include "sim/paced_sender.h"
#include "sim/pseudo_terminal.h"
#include "sim/virtual_adapter.h"

namespace {

using namespace kesta;
using namespace kesta::sim;
using Clock = std::chrono::steady_clock;

// An unfinished frame is dropped after this quiet time; --frame-idle lengthens it for a host that
// may stall inside a frame (an emulated one, on a busy machine).
constexpr auto kFrameIdle = std::chrono::milliseconds(50);
constexpr auto kHangUpRecheck = std::chrono::milliseconds(10);  // how often a closed device is looked at

constexpr const char* kUsage =
    "Usage: kesta-px-adapter-sim [--chip 24c16|24c32|24c64|ds1995|ds1996] [--image FILE]\n"
    "                            [--link PATH] [--fast] [--no-stdin] [--control FIFO] [--verbose]\n"
    "                            [--frame-idle MS]\n";

// --help: the usage, then what each option and control line does.
constexpr const char* kHelp =
    "The virtual KESTA-PX09 adapter on a pseudo-terminal: prints the device to open on its first\n"
    "line and answers the program there as the adapter with its chips would.\n"
    "\n"
    "Options:\n"
    "  --chip KIND        the chip inserted at start: 24c16, 24c32, 24c64, ds1995, ds1996\n"
    "  --image FILE       the chip's bytes, saved back to FILE on exit (needs --chip)\n"
    "  --link PATH        a symbolic link to the device, a fixed name for the port\n"
    "  --fast             answer at once instead of at the line's speed (19200 baud)\n"
    "  --no-stdin         take no control lines on standard input\n"
    "  --control FIFO     take control lines from FIFO\n"
    "  --verbose          print every frame on standard error\n"
    "  --frame-idle MS    drop a frame left unfinished for MS milliseconds (50)\n"
    "  --help             this text\n"
    "  --version          the program's version\n"
    "\n"
    "Control lines, each answered with one line starting \"ok\" or \"error: \":\n"
    "  insert KIND [FILE], aside KIND [FILE], swap, remove, save [FILE], touch HEX6, card HEX6,\n"
    "  fault silence|short|wrongsum|wrongack|cut [FROM_BLOCK] [only=COMMAND], fault none, status, quit\n";

struct Options {
  std::optional<ChipKind> chip;
  std::string image;
  std::string link;
  std::string control;
  bool fast = false;
  bool readStdin = true;
  bool verbose = false;
  std::chrono::milliseconds frameIdle = kFrameIdle;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--chip") {
      const char* name = value();
      if (!name || !(options.chip = ChipFromName(name))) return std::nullopt;
    } else if (arg == "--image" || arg == "--link" || arg == "--control") {
      const char* text = value();
      if (!text) return std::nullopt;
      (arg == "--image" ? options.image : arg == "--link" ? options.link : options.control) = text;
    } else if (arg == "--fast") {
      options.fast = true;
    } else if (arg == "--no-stdin") {
      options.readStdin = false;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--frame-idle") {
      const char* text = value();
      char* end = nullptr;
      const long ms = text ? std::strtol(text, &end, 10) : 0;
      if (!text || *end != '\0' || ms <= 0) return std::nullopt;
      options.frameIdle = std::chrono::milliseconds(ms);
    } else {
      return std::nullopt;
    }
  }
  if (!options.image.empty() && !options.chip) return std::nullopt;  // the file's bytes need a kind
  return options;
}

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(signalPipe[1], &byte, 1);
}

bool InstallSignals() {
  if (pipe(signalPipe) != 0) return false;
  fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

// Control lines arriving in pieces.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  // Reads what is there; false at the end of the input.
  bool Fill() {
    char buffer[1024];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) {
      if (!pending_.empty()) pending_ += '\n';  // a last line without its newline still counts
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  std::optional<std::string> NextLine() {
    const std::size_t end = pending_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

 private:
  int fd_;
  std::string pending_;
};

int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

class Simulator {
 public:
  Simulator(const Options& options, PseudoTerminal& pty)
      : pty_(pty),
        control_(adapter_),
        sender_(options.fast ? std::chrono::microseconds(0) : kCharacterTime),
        frameIdle_(options.frameIdle) {
    adapter_.SetLogger([](std::string_view text) { std::cerr << "kesta-px-adapter-sim: " << text << std::endl; },
                       options.verbose);
  }

  VirtualAdapter& adapter() { return adapter_; }
  ControlCommands& control() { return control_; }

  // Serves until `quit` or a signal.
  void Run(LineReader* input, LineReader* fifo) {
    lastInput_ = Clock::now();
    for (;;) {
      std::vector<pollfd> fds{{signalPipe[0], POLLIN, 0}};
      if (input) fds.push_back({input->fd(), POLLIN, 0});
      if (fifo) fds.push_back({fifo->fd(), POLLIN, 0});
      if (!hungUp_) fds.push_back({pty_.MasterFd(), static_cast<short>(POLLIN | (unsent_.empty() ? 0 : POLLOUT)), 0});
      if (poll(fds.data(), fds.size(), Timeout()) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) return;
      std::size_t next = 1;
      if (input && fds[next++].revents != 0 && !Serve(*input, &input)) return;
      if (fifo && fds[next++].revents != 0 && !Serve(*fifo, &fifo)) return;
      Exchange();
    }
  }

 private:
  int Timeout() const {
    const Clock::time_point now = Clock::now();
    int timeout = -1;
    auto atMost = [&](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
    if (hungUp_) atMost(static_cast<int>(kHangUpRecheck.count()));
    if (!unsent_.empty()) atMost(1);
    if (const auto due = sender_.NextDue()) atMost(MillisecondsUntil(*due, now));
    if (adapter_.InFrame()) atMost(MillisecondsUntil(lastInput_ + frameIdle_, now));
    return timeout;
  }

  // Runs the control lines that have arrived; false on `quit`. `reader` is cleared at its end.
  bool Serve(LineReader& lines, LineReader** reader) {
    const bool more = lines.Fill();
    while (const std::optional<std::string> line = lines.NextLine()) {
      const ControlReply reply = control_.Execute(*line);
      if (!reply.text.empty()) std::cout << reply.text << std::endl;
      if (reply.quit) return false;
    }
    if (!more) *reader = nullptr;  // standard input ended: keep serving the device
    return true;
  }

  // Takes the host's bytes, notices closing and reopening, and sends the answers on their time.
  void Exchange() {
    const Clock::time_point now = Clock::now();
    if (hungUp_) {
      if (pty_.HungUp()) return;
      hungUp_ = false;
      adapter_.PortOpened();
    }
    bool closed = false;
    const std::vector<std::uint8_t> input = pty_.ReadInput(&closed);
    if (!input.empty()) lastInput_ = now;
    for (std::uint8_t byte : input) adapter_.ReceivePlain(byte);
    if (closed) {
      hungUp_ = true;
      adapter_.PortClosed();
      sender_.Clear();
      unsent_.clear();
      return;
    }
    if (adapter_.InFrame() && now - lastInput_ >= frameIdle_) adapter_.LineIdle();
    if (adapter_.HasOutput()) sender_.Push(adapter_.TakeOutput(), now);
    const std::vector<std::uint8_t> due = sender_.TakeDue(now);
    unsent_.insert(unsent_.end(), due.begin(), due.end());
    if (!unsent_.empty())
      unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(pty_.Write(unsent_)));
  }

  PseudoTerminal& pty_;
  VirtualAdapter adapter_;
  ControlCommands control_;
  PacedSender sender_;
  std::chrono::milliseconds frameIdle_;
  std::vector<std::uint8_t> unsent_;  // due, but the host's input buffer was full
  bool hungUp_ = false;
  Clock::time_point lastInput_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << "Usage: kesta-px-adapter-sim [OPTION]...\n\n" << kHelp;
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "kesta-px-adapter-sim " << KESTA_VERSION << "\n";
    return 0;
  }
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return 1;
  }
  std::string error;
  std::unique_ptr<PseudoTerminal> pty = PseudoTerminal::Create(&error);
  if (!pty) {
    std::cerr << "kesta-px-adapter-sim: " << error << "\n";
    return 3;
  }
  Simulator simulator(*options, *pty);
  if (options->chip) {
    ChipLoad load = options->image.empty() ? ChipLoad{BlankChip(*options->chip), {}}
                                           : LoadChipFile(*options->chip, options->image, true);
    if (!load.chip) {
      std::cerr << "kesta-px-adapter-sim: " << load.error << "\n";
      return 2;
    }
    simulator.adapter().Insert(std::move(*load.chip));
  }
  std::unique_ptr<DeviceLink> link;
  if (!options->link.empty() && !(link = DeviceLink::Create(options->link, pty->SlavePath(), &error))) {
    std::cerr << "kesta-px-adapter-sim: " << error << "\n";
    return 3;
  }
  std::optional<LineReader> fifo;
  if (!options->control.empty()) {
    if (mkfifo(options->control.c_str(), 0600) != 0 && errno != EEXIST) {
      std::cerr << "kesta-px-adapter-sim: cannot create " << options->control << ": " << std::strerror(errno) << "\n";
      return 3;
    }
    // Opened for writing too, so that writers coming and going never end it.
    const int fd = open(options->control.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      std::cerr << "kesta-px-adapter-sim: cannot open " << options->control << ": " << std::strerror(errno) << "\n";
      return 3;
    }
    fifo.emplace(fd);
  }
  if (!InstallSignals()) return 3;

  std::cout << pty->SlavePath() << std::endl;
  std::optional<LineReader> input;
  if (options->readStdin) input.emplace(STDIN_FILENO);
  simulator.Run(input ? &*input : nullptr, fifo ? &*fifo : nullptr);

  int status = 0;
  for (const std::string& failure : simulator.control().SaveChipsToTheirFiles()) {
    std::cerr << "kesta-px-adapter-sim: " << failure << "\n";
    status = 2;
  }
  if (fifo) close(fifo->fd());
  return status;
}
