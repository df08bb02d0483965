#include "history/socket_wait.h"

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kesta::history {

namespace {

bool AnyFired(std::initializer_list<const CancelToken*> cancels) {
  for (const CancelToken* token : cancels)
    if (token && token->Cancelled()) return true;
  return false;
}

}  // namespace

#if defined(_WIN32)

// A socket and an event cannot share one poll set here, so the socket is polled in short slices
// and the handles are looked at between them: a cancel is seen within one slice.
SocketWaitEnd WaitForSocket(int socket, SocketEvent event, std::chrono::steady_clock::time_point deadline,
                            std::initializer_list<const CancelToken*> cancels) {
  if (socket < 0) return SocketWaitEnd::Failed;
  constexpr long long kSliceMs = 20;
  const SHORT events = event == SocketEvent::Read    ? POLLRDNORM
                       : event == SocketEvent::Write ? POLLWRNORM
                                                     : POLLRDNORM | POLLWRNORM;
  WSAPOLLFD set{static_cast<SOCKET>(socket), events, 0};
  for (;;) {
    if (AnyFired(cancels)) return SocketWaitEnd::Cancelled;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return SocketWaitEnd::TimedOut;
    set.revents = 0;
    const int ready = ::WSAPoll(&set, 1, static_cast<INT>(std::min(left.count(), kSliceMs)));
    if (ready == SOCKET_ERROR) return SocketWaitEnd::Failed;
    if (ready > 0 && set.revents != 0)
      return AnyFired(cancels) ? SocketWaitEnd::Cancelled : SocketWaitEnd::Ready;
  }
}

#else

SocketWaitEnd WaitForSocket(int socket, SocketEvent event, std::chrono::steady_clock::time_point deadline,
                            std::initializer_list<const CancelToken*> cancels) {
  if (socket < 0) return SocketWaitEnd::Failed;
  const short events = event == SocketEvent::Read ? POLLIN : event == SocketEvent::Write ? POLLOUT : POLLIN | POLLOUT;
  std::vector<pollfd> set{{socket, events, 0}};
  for (const CancelToken* token : cancels)
    if (token) set.push_back({token->WaitHandle(), POLLIN, 0});
  for (;;) {
    if (AnyFired(cancels)) return SocketWaitEnd::Cancelled;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return SocketWaitEnd::TimedOut;
    // A signal (Ctrl-C) interrupts the poll; the loop then looks at the handles again.
    const int ready = ::poll(set.data(), set.size(), static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready < 0 && errno != EINTR) return SocketWaitEnd::Failed;
    // Readable, writable, or closed/failed: libpq tells which.
    if (ready > 0 && set[0].revents != 0) return AnyFired(cancels) ? SocketWaitEnd::Cancelled : SocketWaitEnd::Ready;
  }
}

#endif

}  // namespace kesta::history
