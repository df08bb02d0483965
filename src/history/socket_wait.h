#pragma once
// One wait of a server call: the connection's socket, the cancel handles and a deadline watched
// together, so that neither a silent network nor a closing window holds a call longer than its
// limit.

#include <chrono>
#include <initializer_list>

#include "link/cancel_token.h"

namespace kesta::history {

enum class SocketWaitEnd {
  Ready,      // the socket can be read (or written)
  TimedOut,   // the deadline passed first
  Cancelled,  // one of the handles fired
  Failed,     // the socket cannot be waited on
};

// What the wait is for: libpq says which while it connects; a query being sent waits for either.
enum class SocketEvent { Read, Write, ReadOrWrite };

// Waits until `socket` is ready for `event`, a token in `cancels` is fired (null ones are
// skipped) or `deadline` passes.
SocketWaitEnd WaitForSocket(int socket, SocketEvent event, std::chrono::steady_clock::time_point deadline,
                            std::initializer_list<const CancelToken*> cancels);

}  // namespace kesta::history
