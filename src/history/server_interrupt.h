#pragma once
// The tool's Ctrl-C and SIGTERM as seen by the history server: the signal handler fires this
// token and never clears it, and every wait for the server in the process watches it beside the
// connection, so that a command stops waiting for a silent server at once while what it did
// stands. The window never fires it (it cancels a store's calls with
// SyncedHistoryStore::CancelServerCalls).

#include "link/cancel_token.h"

namespace kesta::history {

// Made at the first call: call it once before a signal handler may use it.
CancelToken& ServerInterrupt();

}  // namespace kesta::history
