/*
 * Holds a shared lock on the history's ".lock" file for as long as a HistoryLock lives, and lets
 * its holder briefly trade it for an exclusive one, which it gets only while no other process
 * holds the lock. Lock maps the lock kinds onto LockFileEx over one byte on Windows and onto flock
 * elsewhere. Closing the descriptor in the destructor drops whatever lock is held.
 */
#include "history/history_lock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kesta::history {
namespace {

// A damaged history waits this long for a program that is about to close it.
constexpr auto kExclusiveWait = std::chrono::milliseconds(1500);

enum class LockKind { Shared, Exclusive, ExclusiveNow, None };

bool Lock(int fd, LockKind kind) {
#ifdef _WIN32
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED at{};
  if (kind == LockKind::None) return UnlockFileEx(handle, 0, 1, 0, &at) != 0;
  // The old lock is dropped first so the new kind replaces it rather than stacking; the failure
  // when none is held is ignored.
  UnlockFileEx(handle, 0, 1, 0, &at);
  DWORD flags = kind == LockKind::Shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK;
  if (kind == LockKind::ExclusiveNow) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  return LockFileEx(handle, flags, 0, 1, 0, &at) != 0;
#else
  const int operation = kind == LockKind::Shared      ? LOCK_SH
                        : kind == LockKind::Exclusive ? LOCK_EX
                        : kind == LockKind::None      ? LOCK_UN
                                                      : LOCK_EX | LOCK_NB;
  for (;;) {
    if (flock(fd, operation) == 0) return true;
    // A flock interrupted by a signal is retried; any other error is a failure.
    if (errno != EINTR) return false;
  }
#endif
}

}  // namespace

std::filesystem::path LockFileOf(const std::filesystem::path& history) {
  std::filesystem::path lock = history;
  lock += ".lock";
  return lock;
}

HistoryLock::HistoryLock(const std::filesystem::path& history, bool create) {
  const std::filesystem::path file = LockFileOf(history);
#ifdef _WIN32
  if (create) fd_ = _wopen(file.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  // When the file cannot be created, or `create` is false, an existing one is opened read-only.
  if (fd_ < 0) fd_ = _wopen(file.c_str(), _O_RDONLY | _O_BINARY);
#else
  if (create) fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  // A lock that cannot be taken leaves fd_ at -1, so Held() is false and TryExclusive refuses.
  if (fd_ >= 0 && !Lock(fd_, LockKind::Shared)) {
#ifdef _WIN32
    _close(fd_);
#else
    close(fd_);
#endif
    fd_ = -1;
  }
}

HistoryLock::~HistoryLock() {
  if (fd_ < 0) return;
#ifdef _WIN32
  _close(fd_);
#else
  close(fd_);  // releases the lock
#endif
}

bool HistoryLock::TryExclusive() {
  if (fd_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + kExclusiveWait;
  // A trade is not atomic: the shared lock is let go first. Nothing may rely on it meanwhile;
  // the caller has closed the history before asking.
  for (;;) {
    // Polls the non-blocking exclusive lock every 20 ms until kExclusiveWait passes, about 75
    // tries in 1.5 s.
    if (Lock(fd_, LockKind::ExclusiveNow)) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On timeout the shared lock is taken again, blocking, so the caller is back where it started.
  Lock(fd_, LockKind::Shared);
  return false;
}

void HistoryLock::Shared() {
  if (fd_ >= 0) Lock(fd_, LockKind::Shared);
}

}  // namespace kesta::history
