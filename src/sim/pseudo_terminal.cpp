#include "sim/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kesta::sim {

std::unique_ptr<PseudoTerminal> PseudoTerminal::Create(std::string* error) {
  auto fail = [&](const char* step) {
    if (error) *error = std::string(step) + ": " + std::strerror(errno);
    return nullptr;
  };
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return fail("posix_openpt");
  std::unique_ptr<PseudoTerminal> pty(new PseudoTerminal(master, {}));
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
  fcntl(master, F_SETFD, FD_CLOEXEC);
  return pty;
}

PseudoTerminal::~PseudoTerminal() {
  if (master_ >= 0) close(master_);
}

std::vector<std::uint8_t> PseudoTerminal::ReadInput(bool* hungUp) {
  std::vector<std::uint8_t> input;
  *hungUp = false;
  std::uint8_t buffer[512];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      input.insert(input.end(), buffer, buffer + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    *hungUp = true;  // EIO: the last slave is closed (and everything it wrote has been read)
    break;
  }
  return input;
}

bool PseudoTerminal::HungUp() const {
  pollfd p{master_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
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
      break;  // EAGAIN: the host's buffer is full; EIO: nobody listens
    }
  }
  return done;
}

}  // namespace kesta::sim
