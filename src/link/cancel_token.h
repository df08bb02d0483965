#pragma once
// The cancel handle of a transfer: "Прервать", Ctrl-C or the closing window fire it, and every
// wait of the port (an answer, a drain, a write) watches it beside the port itself, so that a
// waiting exchange ends at once instead of sitting out its timeout.
//
// Cancel() may be called from any thread and from a signal handler. The port waits on the
// native handle: on POSIX the read end of a pipe that is readable while the token is fired (it
// goes into the poll set with the port); a Windows port gets a manual-reset event there instead.

#include <atomic>

namespace kesta {

#if defined(_WIN32)
using NativeWaitHandle = void*;  // a manual-reset event
#else
using NativeWaitHandle = int;  // readable while fired
#endif

class CancelToken {
 public:
  CancelToken();
  ~CancelToken();
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  // Fires the token; async-signal-safe.
  void Cancel() noexcept;
  // Clears it for the next command. The handle is signalled exactly while the token is fired,
  // also when a Reset races a Cancel from another thread or a signal handler.
  void Reset() noexcept;
  bool Cancelled() const noexcept { return fired_.load(std::memory_order_acquire); }

  // What a port's wait adds to its wait set.
  NativeWaitHandle WaitHandle() const noexcept { return readEnd_; }

 private:
  std::atomic<bool> fired_{false};
  NativeWaitHandle readEnd_{};
  NativeWaitHandle writeEnd_{};
};

}  // namespace kesta
