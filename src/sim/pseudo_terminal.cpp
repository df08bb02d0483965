#include "sim/pseudo_terminal.h"
#include "text/system_error_text.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kesta::sim {

std::unique_ptr<PseudoTerminal> PseudoTerminal::Create(std::string* error) {
  auto fail = [&](const char* step) {
    if (error) *error = std::string(step) + ": " + SystemErrorText(errno);
    return nullptr;
  };
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return fail("posix_openpt");
  std::unique_ptr<PseudoTerminal> pty(new PseudoTerminal(master));
  if (grantpt(master) != 0) return fail("grantpt");
  if (unlockpt(master) != 0) return fail("unlockpt");
  const char* name = ptsname(master);
  if (name == nullptr) return fail("ptsname");
  pty->slavePath_ = name;
  // The master shares the slave's settings: raw mode here is raw mode for whoever opens it.
  termios settings{};
  if (tcgetattr(master, &settings) != 0) return fail("tcgetattr");
  cfmakeraw(&settings);
  if (tcsetattr(master, TCSANOW, &settings) != 0) return fail("tcsetattr");
  const int flags = fcntl(master, F_GETFL);
  if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
  // The keeper is opened before the watch, so its own opening is not counted.
  pty->keeper_ = open(pty->slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty->keeper_ < 0) return fail(pty->slavePath_.c_str());
  pty->watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (pty->watch_ < 0) return fail("inotify_init1");
  if (inotify_add_watch(pty->watch_, pty->slavePath_.c_str(), IN_OPEN | IN_CLOSE) < 0) return fail("inotify_add_watch");
  return pty;
}

PseudoTerminal::~PseudoTerminal() {
  if (watch_ >= 0) close(watch_);
  if (keeper_ >= 0) close(keeper_);
  if (master_ >= 0) close(master_);
}

// The events in their order tell a closing followed at once by a new opening. inotify merges two
// like events that follow each other unread, though (two programs closing the device together
// give one close), so a closing that leaves the count above zero is checked against the system's
// table of open files.
PseudoTerminal::Openings PseudoTerminal::TakeOpenings() {
  Openings openings;
  bool closed = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(watch_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) ++openers_;
      if ((event->mask & IN_CLOSE) && openers_ > 0 && --openers_ == 0) openings.allClosed = true;
      closed = closed || (event->mask & IN_CLOSE);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  // The table only settles a closing the merged events left open: another user's program may not
  // be visible in it, so it never counts an opening.
  if (closed && openers_ > 0 && OpenersNow() == 0) {
    openers_ = 0;
    openings.allClosed = true;
  }
  openings.openNow = openers_ > 0;
  return openings;
}

int PseudoTerminal::OpenersNow() const {
  namespace fs = std::filesystem;
  const std::string self = std::to_string(getpid());
  const std::string keeper = std::to_string(keeper_);
  int count = 0;
  std::error_code error;
  for (fs::directory_iterator process("/proc", error), end; !error && process != end; process.increment(error)) {
    const std::string pid = process->path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
    std::error_code fdError;  // a program that ended meanwhile, or another user's: not ours to count
    for (fs::directory_iterator fd(process->path() / "fd", fdError); !fdError && fd != end; fd.increment(fdError)) {
      std::error_code linkError;
      if (fs::read_symlink(fd->path(), linkError) != fs::path(slavePath_)) continue;
      if (pid == self && fd->path().filename() == keeper) continue;
      ++count;
    }
  }
  return count;
}

void PseudoTerminal::ResetDevice() {
  ioctl(keeper_, TIOCNXCL);
  tcflush(keeper_, TCIFLUSH);
}

std::vector<std::uint8_t> PseudoTerminal::ReadInput() {
  std::vector<std::uint8_t> input;
  std::uint8_t buffer[512];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      input.insert(input.end(), buffer, buffer + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: nothing more for now
  }
  return input;
}

std::size_t PseudoTerminal::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EAGAIN: the host's buffer is full
    }
  }
  return done;
}

}  // namespace kesta::sim
