#include "link/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kesta {
namespace {

using Clock = std::chrono::steady_clock;

// Write timeout of one byte: 10 ms per byte plus 10 ms.
constexpr int kWriteTimeoutMs = 20;

#ifdef CMSPAR
constexpr tcflag_t kStickParity = CMSPAR;
#else
constexpr tcflag_t kStickParity = 0;
#endif

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd for at most `timeoutMs`; false on timeout or hang-up.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p.revents & events) != 0;
  }
}

// A pseudo-terminal (the virtual adapter's) carries bytes, not characters on a line: it has no
// parity bit to set, and its peer needs none.
bool IsPseudoTerminal(int fd) {
#if defined(__linux__)
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned m = major(info.st_rdev);
  return m >= 136 && m <= 143;  // Unix98 pseudo-terminal slaves
#else
  (void)fd;
  return false;
#endif
}

}  // namespace

PortResult PosixSerialPort::Fail(PortStatus status) {
  PortResult result{status, std::strerror(errno)};
  Close();
  return result;
}

PortResult PosixSerialPort::Open(const std::string& name) {
  Close();
  fd_ = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    PortStatus status = PortStatus::IoError;
    if (error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTDIR) status = PortStatus::NotFound;
    if (error == EACCES || error == EPERM) status = PortStatus::AccessDenied;
    if (error == EBUSY) status = PortStatus::Busy;
    return {status, std::strerror(error)};
  }
  // Not shared: a second program (or a second window of this one) gets "busy".
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return Fail(errno == EWOULDBLOCK ? PortStatus::Busy : PortStatus::IoError);
  if (!isatty(fd_)) return Fail(PortStatus::NotASerialPort);
  ioctl(fd_, TIOCEXCL);

  if (tcgetattr(fd_, &settings_) != 0) return Fail(PortStatus::ReadSettingsFailed);
  cfmakeraw(&settings_);
  settings_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CRTSCTS | HUPCL);
  settings_.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL | PARENB | kStickParity;  // space parity
  settings_.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF | IXANY | PARMRK);
  settings_.c_iflag |= IGNBRK;
  settings_.c_cc[VMIN] = 0;
  settings_.c_cc[VTIME] = 0;
  cfsetispeed(&settings_, B19200);
  cfsetospeed(&settings_, B19200);
  if (tcsetattr(fd_, TCSANOW, &settings_) != 0) return Fail(PortStatus::ApplySettingsFailed);

  // A driver that cannot do mark/space parity drops the flag instead of failing.
  termios applied{};
  if (tcgetattr(fd_, &applied) != 0) return Fail(PortStatus::ReadSettingsFailed);
  carriesNinthBit_ = kStickParity != 0 && (applied.c_cflag & (PARENB | kStickParity)) == (PARENB | kStickParity);
  if (!carriesNinthBit_ && !IsPseudoTerminal(fd_)) {
    errno = 0;
    return Fail(PortStatus::ParityUnsupported);
  }
  if ((applied.c_cflag & CSTOPB) == 0 || (applied.c_cflag & CSIZE) != CS8 || cfgetospeed(&applied) != B19200) {
    errno = 0;
    return Fail(PortStatus::ApplySettingsFailed);
  }

  // DTR and RTS held off; a pseudo-terminal has no modem lines, which is fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd_, TIOCMBIC, &lines);
  tcflush(fd_, TCIOFLUSH);
  return {};
}

void PosixSerialPort::Close() {
  if (fd_ < 0) return;
  ::close(fd_);  // also releases the lock
  fd_ = -1;
}

PortResult PosixSerialPort::SetParity(Parity parity) {
  if (fd_ < 0) return {PortStatus::IoError, "closed"};
  if (parity == Parity::Mark)
    settings_.c_cflag |= PARODD;
  else
    settings_.c_cflag &= ~static_cast<tcflag_t>(PARODD);
  // TCSADRAIN: bytes already written go out with the ninth bit they were written with.
  if (tcsetattr(fd_, TCSADRAIN, &settings_) != 0) return {PortStatus::IoError, std::strerror(errno)};
  return {};
}

PortResult PosixSerialPort::WriteByte(std::uint8_t byte) {
  if (fd_ < 0) return {PortStatus::IoError, "closed"};
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && WaitFor(fd_, POLLOUT, kWriteTimeoutMs)) continue;
    return {PortStatus::IoError, n < 0 ? std::strerror(errno) : "write timeout"};
  }
  if (tcdrain(fd_) != 0) return {PortStatus::IoError, std::strerror(errno)};
  return {};
}

std::size_t PosixSerialPort::Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) {
  if (fd_ < 0 || into.empty()) return 0;
  const auto deadline = Clock::now() + timeouts.total;
  std::size_t got = 0;
  while (got < into.size()) {
    int wait = RemainingMs(deadline);
    if (got > 0) wait = std::min(wait, static_cast<int>(timeouts.interval.count()));
    if (wait <= 0 || !WaitFor(fd_, POLLIN, wait)) break;
    const ssize_t n = ::read(fd_, into.data() + got, into.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;  // the device went away
    }
  }
  return got;
}

std::size_t PosixSerialPort::ReadAvailable(std::span<std::uint8_t> into) {
  if (fd_ < 0) return 0;
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t n = ::read(fd_, into.data() + got, into.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void PosixSerialPort::PurgeReceive() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

// Every byte has been drained by the time WriteByte returns, so nothing waits to be purged. On a
// pseudo-terminal, flushing the output would even take back a byte the peer has not read yet.
void PosixSerialPort::PurgeTransmit() {}

}  // namespace kesta
