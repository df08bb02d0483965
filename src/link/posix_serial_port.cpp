#include "link/posix_serial_port.h"
#include "text/system_error_text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace kesta {
namespace {

using Clock = std::chrono::steady_clock;

// Write timeout of one byte: 10 ms per byte plus 10 ms.
constexpr std::chrono::milliseconds kWriteTimeout{20};
// How often a drain looks at the output queue: about one character time.
constexpr std::chrono::microseconds kDrainPoll{600};

#ifdef CMSPAR
constexpr tcflag_t kStickParity = CMSPAR;
#else
constexpr tcflag_t kStickParity = 0;
#endif

enum class Wait { Ready, TimedOut, Cancelled, HungUp };

// Waits for `events` on fd until `deadline`, watching the cancel handle too. An interrupted poll
// goes on with the time that remains.
Wait WaitUntil(int fd, short events, Clock::time_point deadline, const CancelToken* cancel) {
  for (;;) {
    if (cancel && cancel->Cancelled()) return Wait::Cancelled;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Past the deadline the port is still looked at once: a thread that got the processor late
    // (a busy machine) takes what arrived in time.
    pollfd set[2] = {{fd, events, 0}, {cancel ? cancel->WaitHandle() : -1, POLLIN, 0}};
    const int n = poll(set, cancel ? 2 : 1, static_cast<int>(std::clamp<long long>(left, 0, 60'000)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::HungUp;
    }
    if (n == 0) {
      if (left <= 0) return Wait::TimedOut;
      continue;  // the deadline is looked at again above
    }
    if (cancel && (set[1].revents & POLLIN) && cancel->Cancelled()) return Wait::Cancelled;
    if (set[0].revents & events) return Wait::Ready;
    if (set[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return Wait::HungUp;
  }
}

// Sleeps for `duration` unless the cancel handle fires first; false when it fired.
bool NapUnlessCancelled(std::chrono::microseconds duration, const CancelToken* cancel) {
  const auto until = Clock::now() + duration;
  if (!cancel) {
    std::this_thread::sleep_until(until);
    return true;
  }
  pollfd p{cancel->WaitHandle(), POLLIN, 0};
  const timespec wait{0, static_cast<long>(std::chrono::nanoseconds(duration).count())};
  while (ppoll(&p, 1, &wait, nullptr) < 0 && errno == EINTR && Clock::now() < until) {
  }
  return !cancel->Cancelled();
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
  PortResult result{status, SystemErrorText(errno)};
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
    return {status, SystemErrorText(error)};
  }
  // Not shared: a second program (or a second window of this one) gets "busy".
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return Fail(errno == EWOULDBLOCK ? PortStatus::Busy : PortStatus::IoError);
  if (!isatty(fd_)) return Fail(PortStatus::NotASerialPort);
  ioctl(fd_, TIOCEXCL);

  if (tcgetattr(fd_, &settings_) != 0) return Fail(PortStatus::ReadSettingsFailed);
  cfmakeraw(&settings_);
  // The adapter's settings are built the same way whatever the last user left: first a state
  // without parity, then the adapter's.
  termios neutral = settings_;
  neutral.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | kStickParity);
  if (!Apply(neutral)) return Fail(PortStatus::ApplySettingsFailed);
  settings_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CRTSCTS | HUPCL);
  settings_.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL | PARENB | kStickParity;  // space parity
  settings_.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF | IXANY | PARMRK);
  settings_.c_iflag |= IGNBRK;
  settings_.c_cc[VMIN] = 0;
  settings_.c_cc[VTIME] = 0;
  cfsetispeed(&settings_, B19200);
  cfsetospeed(&settings_, B19200);
  if (!Apply(settings_)) return Fail(PortStatus::ApplySettingsFailed);
  parity_ = Parity::Space;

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
  // Whatever the adapter still sent to the last user is not this command's.
  tcflush(fd_, TCIOFLUSH);
  // A pseudo-terminal has no transmitter: what it holds is its queue, and a drain's helper would
  // only add a thread's wake-up to every parity switch.
  drainByQueue_ = !carriesNinthBit_ && IsPseudoTerminal(fd_);
  return {};
}

bool PosixSerialPort::Apply(const termios& wanted) {
  if (tcsetattr(fd_, TCSANOW, &wanted) == 0) return true;
  if (errno != EINVAL) return false;
  termios now{};
  if (tcgetattr(fd_, &now) != 0) return false;
  const tcflag_t keep = ~static_cast<tcflag_t>(PARENB);
  return (now.c_cflag & keep) == (wanted.c_cflag & keep) && now.c_iflag == wanted.c_iflag &&
         now.c_oflag == wanted.c_oflag && now.c_lflag == wanted.c_lflag;
}

void PosixSerialPort::Close() {
  if (fd_ < 0) return;
  // The exclusive mark outlives the descriptor: on a pseudo-terminal whose master stays open (the
  // simulator's) it would keep every later open out but root's.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also releases the lock
  fd_ = -1;
}

PortResult PosixSerialPort::SetParity(Parity parity) {
  if (fd_ < 0) return {PortStatus::IoError, "порт закрыт"};
  if (parity == parity_) return {};
  termios wanted = settings_;
  if (parity == Parity::Mark)
    wanted.c_cflag |= PARODD;
  else
    wanted.c_cflag &= ~static_cast<tcflag_t>(PARODD);
  // At once (TCSANOW): the exchange has drained the bytes written with the old parity.
  if (!Apply(wanted)) return {PortStatus::IoError, SystemErrorText(errno)};
  settings_ = wanted;
  parity_ = parity;
  return {};
}

PortResult PosixSerialPort::WriteByte(std::uint8_t byte) {
  if (fd_ < 0) return {PortStatus::IoError, "порт закрыт"};
  const auto deadline = Clock::now() + kWriteTimeout;
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return {};
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      const Wait waited = WaitUntil(fd_, POLLOUT, deadline, cancel_);
      if (waited == Wait::Ready) continue;
      if (waited == Wait::Cancelled) return {PortStatus::Cancelled, "cancelled"};
      if (waited == Wait::TimedOut) return {PortStatus::Stalled, "write timeout"};
    }
    return {PortStatus::IoError, n < 0 ? SystemErrorText(errno) : "байт не записан"};
  }
}

// tcdrain waits for the driver's own "transmitter empty" (on a USB bridge the output queue
// reads 0 as soon as the bridge has taken the bytes, while the last one may still be in its
// FIFO); it has no time limit, so it runs on a helper thread against the deadline. A driver
// without it has its output queue looked at against the clock instead.
PortResult PosixSerialPort::Drain() {
  if (fd_ < 0) return {PortStatus::IoError, "порт закрыт"};
  const auto deadline = Clock::now() + kDrainDeadline;
  if (CancelFired()) return {PortStatus::Cancelled, "cancelled"};
  if (!drainByQueue_) {
    // The helper's own descriptor: a call that outlives the port never reaches a reused number.
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return {PortStatus::IoError, std::strerror(errno)};
    int error = 0;
    const BoundedCall::Ended ended = drainer_.Run(
        [copy] {
          const int result = ::tcdrain(copy) == 0 ? 0 : errno;
          ::close(copy);
          return result;
        },
        deadline, cancel_, error);
    if (ended == BoundedCall::Ended::Cancelled) return {PortStatus::Cancelled, "cancelled"};
    if (ended == BoundedCall::Ended::TimedOut) return {PortStatus::Stalled, "drain deadline"};
    if (error == 0) return {};
    if (error != ENOTTY && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
      return {PortStatus::IoError, std::strerror(error)};
    drainByQueue_ = true;
  }
  for (;;) {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return {PortStatus::IoError, SystemErrorText(errno)};
#ifdef TIOCSERGETLSR
    // The last byte may still be in the transmitter after the queue is empty; drivers that
    // can tell say so here (a pseudo-terminal cannot, and has no transmitter).
    if (queued == 0) {
      unsigned lsr = 0;
      if (ioctl(fd_, TIOCSERGETLSR, &lsr) == 0 && (lsr & TIOCSER_TEMT) == 0) queued = 1;
    }
#endif
    if (queued == 0) return {};
    if (Clock::now() >= deadline) return {PortStatus::Stalled, "drain deadline"};
    if (!NapUnlessCancelled(kDrainPoll, cancel_)) return {PortStatus::Cancelled, "cancelled"};
  }
}

std::size_t PosixSerialPort::Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) {
  if (fd_ < 0 || into.empty()) return 0;
  const auto deadline = Clock::now() + timeouts.total;
  std::size_t got = 0;
  while (got < into.size()) {
    const auto until = got > 0 ? std::min(deadline, Clock::now() + timeouts.interval) : deadline;
    if (WaitUntil(fd_, POLLIN, until, cancel_) != Wait::Ready) break;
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

// The original purges a transmit buffer that its unbuffered, synchronous writes leave empty.
// Here bytes written are still on their way out when the frame purges: flushing them would cut
// the frame, so there is nothing to do.
void PosixSerialPort::PurgeTransmit() {}

}  // namespace kesta
