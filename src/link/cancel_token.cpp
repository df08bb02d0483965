#include "link/cancel_token.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

namespace kesta {
namespace {

void Drain(int fd) {
  char buffer[16];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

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

void CancelToken::Cancel() noexcept {
  if (fired_.exchange(true, std::memory_order_acq_rel)) return;
  const char byte = 1;
  if (writeEnd_ >= 0) [[maybe_unused]] const auto written = ::write(writeEnd_, &byte, 1);
}

void CancelToken::Reset() noexcept {
  fired_.store(false, std::memory_order_release);
  if (readEnd_ >= 0) Drain(readEnd_);
}

void CancelToken::Settle() noexcept {
  if (!Cancelled() && readEnd_ >= 0) Drain(readEnd_);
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

void CancelToken::Cancel() noexcept {
  if (fired_.exchange(true, std::memory_order_acq_rel)) return;
  if (readEnd_) SetEvent(static_cast<HANDLE>(readEnd_));
}

void CancelToken::Reset() noexcept {
  fired_.store(false, std::memory_order_release);
  if (readEnd_) ResetEvent(static_cast<HANDLE>(readEnd_));
}

void CancelToken::Settle() noexcept {
  if (!Cancelled() && readEnd_) ResetEvent(static_cast<HANDLE>(readEnd_));
}

}  // namespace kesta
#endif
