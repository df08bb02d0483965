#include "link/cancel_token.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kesta {

CancelToken::CancelToken() {
  int ends[2] = {-1, -1};
  if (::pipe(ends) == 0) {
    for (int fd : ends) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
}

CancelToken::~CancelToken() {
  if (readEnd_ >= 0) ::close(readEnd_);
  if (writeEnd_ >= 0) ::close(writeEnd_);
}

// The pipe holds one byte for every clear-to-fired change that no Reset has taken back yet, so
// the handle is readable exactly while the flag is set, whatever a Reset races with.
void CancelToken::Cancel() noexcept {
  if (fired_.exchange(true, std::memory_order_acq_rel)) return;
  const char byte = 1;
  if (writeEnd_ >= 0) [[maybe_unused]] const auto written = ::write(writeEnd_, &byte, 1);
}

void CancelToken::Reset() noexcept {
  if (!fired_.exchange(false, std::memory_order_acq_rel) || readEnd_ < 0) return;
  // The Cancel that set the flag writes its byte right after; it takes the byte of that one.
  char byte = 0;
  for (;;) {
    if (::read(readEnd_, &byte, 1) == 1) return;
    if (errno != EAGAIN && errno != EINTR) return;
    pollfd wait{readEnd_, POLLIN, 0};
    ::poll(&wait, 1, 10);
  }
}


}  // namespace kesta
#endif

#if defined(_WIN32)
#include <windows.h>

namespace kesta {

// One manual-reset event, signalled while the token is fired; SetEvent is safe from the console
// control handler's thread.
CancelToken::CancelToken() {
  readEnd_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  writeEnd_ = readEnd_;
}

CancelToken::~CancelToken() {
  if (readEnd_) CloseHandle(static_cast<HANDLE>(readEnd_));
}

// The console handler's thread cancels while the main thread may reset: the flag and the event
// change together under one lock, so a wait never sees the event without the flag or the
// reverse. Only a Cancel that finds the token clear takes the lock.
namespace {
SRWLOCK gTokenLock = SRWLOCK_INIT;
}

void CancelToken::Cancel() noexcept {
  if (fired_.load(std::memory_order_acquire)) return;
  AcquireSRWLockExclusive(&gTokenLock);
  if (!fired_.exchange(true, std::memory_order_acq_rel) && readEnd_) SetEvent(static_cast<HANDLE>(readEnd_));
  ReleaseSRWLockExclusive(&gTokenLock);
}

void CancelToken::Reset() noexcept {
  AcquireSRWLockExclusive(&gTokenLock);
  if (fired_.exchange(false, std::memory_order_acq_rel) && readEnd_) ResetEvent(static_cast<HANDLE>(readEnd_));
  ReleaseSRWLockExclusive(&gTokenLock);
}


}  // namespace kesta
#endif
