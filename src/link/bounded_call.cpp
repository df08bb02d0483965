#include "link/bounded_call.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#endif

#include "link/realtime_priority.h"

namespace kesta {

// What the caller and the helper thread share; the helper keeps it alive while a call that
// outlived its caller still runs.
struct BoundedCall::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::function<int()> job;
  bool running = false;  // a call has been handed over and has not returned yet
  bool quit = false;
  int result = 0;
  std::uint64_t finished = 0;  // calls returned so far
#if defined(_WIN32)
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset: one call returned
  HANDLE helper = nullptr;  // for CancelSynchronousIo
  ~Shared() {
    if (done) CloseHandle(done);
    if (helper) CloseHandle(helper);
  }
#else
  int done[2] = {-1, -1};  // a byte per call returned
  ~Shared() {
    for (int fd : done)
      if (fd >= 0) ::close(fd);
  }
#endif

  void Signal() {
#if defined(_WIN32)
    SetEvent(done);
#else
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(done[1], &byte, 1);
#endif
  }

  void Serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return quit || (running && job); });
      if (!job) return;
      std::function<int()> call = std::move(job);
      job = nullptr;
      lock.unlock();
      const int value = call();
      lock.lock();
      result = value;
      running = false;
      ++finished;
      Signal();
      if (quit) return;
    }
  }
};

BoundedCall::BoundedCall() : shared_(std::make_shared<Shared>()) {
#if !defined(_WIN32)
  if (::pipe(shared_->done) == 0)
    for (int fd : shared_->done) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
#endif
  std::thread([shared = shared_] {
    // It stands in for the exchange thread's own call: it waits on the same terms.
    RaiseThisThreadsPriority();
#if defined(_WIN32)
    {
      std::lock_guard lock(shared->mutex);
      shared->helper = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());
    }
#endif
    shared->Serve();
  }).detach();
}

BoundedCall::~BoundedCall() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
  }
  shared_->wake.notify_all();
}

BoundedCall::Ended BoundedCall::Run(std::function<int()> call, std::chrono::steady_clock::time_point deadline,
                                    const CancelToken* cancel, int& result) {
  if (cancel && cancel->Cancelled()) return Ended::Cancelled;
  Shared& shared = *shared_;
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(shared.mutex);
    if (shared.running) return Ended::TimedOut;  // the last call has not come back
    shared.job = std::move(call);
    shared.running = true;
    ticket = shared.finished + 1;
  }
  shared.wake.notify_all();
  auto returned = [&] {
    std::lock_guard lock(shared.mutex);
    if (shared.finished < ticket) return false;
    result = shared.result;
    return true;
  };
  for (;;) {
    if (returned()) return Ended::Done;
    const bool cancelled = cancel && cancel->Cancelled();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (cancelled || left.count() <= 0) {
#if defined(_WIN32)
      {
        std::lock_guard lock(shared.mutex);
        if (shared.running && shared.helper) CancelSynchronousIo(shared.helper);
      }  // released before `returned` takes it again
#endif
      if (returned()) return Ended::Done;
      return cancelled ? Ended::Cancelled : Ended::TimedOut;
    }
#if defined(_WIN32)
    const HANDLE waits[2] = {shared.done, cancel ? static_cast<HANDLE>(cancel->WaitHandle()) : nullptr};
    WaitForMultipleObjects(waits[1] ? 2 : 1, waits, FALSE, static_cast<DWORD>(left.count()));
#else
    pollfd set[2] = {{shared.done[0], POLLIN, 0}, {cancel ? cancel->WaitHandle() : -1, POLLIN, 0}};
    if (::poll(set, cancel ? 2 : 1, static_cast<int>(std::min<long long>(left.count(), 60'000))) > 0 &&
        (set[0].revents & POLLIN)) {
      char bytes[8];
      while (::read(shared.done[0], bytes, sizeof bytes) > 0) {
      }
    }
#endif
  }
}

}  // namespace kesta
