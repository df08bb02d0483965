#include "history/socket_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kesta::history {

SocketWaitEnd WaitForSocket(int socket, SocketEvent event, std::chrono::steady_clock::time_point deadline,
                            std::initializer_list<const CancelToken*> cancels) {
  if (socket < 0) return SocketWaitEnd::Failed;
  const short events = event == SocketEvent::Read ? POLLIN : event == SocketEvent::Write ? POLLOUT : POLLIN | POLLOUT;
  std::vector<pollfd> set{{socket, events, 0}};
  for (const CancelToken* token : cancels)
    if (token) set.push_back({token->WaitHandle(), POLLIN, 0});
  for (;;) {
    for (const CancelToken* token : cancels)
      if (token && token->Cancelled()) return SocketWaitEnd::Cancelled;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return SocketWaitEnd::TimedOut;
    // A signal (Ctrl-C) interrupts the poll; the loop then looks at the handles again.
    const int ready = ::poll(set.data(), set.size(), static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready < 0 && errno != EINTR) return SocketWaitEnd::Failed;
    if (ready > 0 && set[0].revents != 0) {
      for (const CancelToken* token : cancels)
        if (token && token->Cancelled()) return SocketWaitEnd::Cancelled;
      return SocketWaitEnd::Ready;  // readable, writable, or closed/failed: libpq tells which
    }
  }
}

}  // namespace kesta::history
