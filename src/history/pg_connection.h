#pragma once
// A connection to the history server through libpq whose every wait is bounded and can be cut
// short: libpq's asynchronous calls, the socket watched beside the cancel handles against a
// deadline (4 s to connect, 10 s a statement), TCP keepalives and a user timeout so that a path
// that dies silently is noticed, and the server's own statement and lock timeouts for the
// session. A call that runs out or is cancelled asks the server to cancel it and drops the
// connection: the caller counts the server as silent.

#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "history/socket_wait.h"
#include "link/cancel_token.h"

namespace kesta::history {

inline constexpr std::chrono::seconds kServerConnectDeadline{4};
inline constexpr std::chrono::seconds kServerStatementDeadline{10};

struct PgResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// What a store hands its connection.
struct ServerCallHooks {
  // Fired from any thread: the wait under way ends at once (ServerInterrupt() is watched too).
  const CancelToken* cancel = nullptr;
  // The server's notices and warnings, in the program's words: "сервер истории …: предупреждение
  // сервера" with the server's own text after a line break (for a dialog's details).
  std::function<void(const std::string& message)> notice;
};

// libpq's message on one line, without its "ERROR:"/"FATAL:" prefix.
std::string PgReason(const char* message);

class PgConnection {
 public:
  // Connects to `uri` (checked already: see ServerUriFaultOf) within the connection deadline.
  // Throws HistoryError (Io): "сервер истории недоступен: REASON (DISPLAY)".
  PgConnection(const std::string& uri, std::string display, ServerCallHooks hooks);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs `statements` (the simple protocol: several may be given) and returns the first result
  // that failed, else the last one; null when the connection was lost (see LostReason()). Throws
  // HistoryError (Io) when the deadline passed or a cancel fired.
  PgResult Exec(std::string_view statements);
  // One statement with bound parameters; `binary` asks for the columns as raw bytes.
  PgResult ExecParams(std::string_view statement, int count, const char* const* values, const int* lengths,
                      const int* formats, bool binary);

  bool Connected() const;
  // Why the connection failed, in libpq's words on one line.
  std::string LostReason() const;

 private:
  // Waits until `deadline` for the results of what was sent; throws SocketWaitEnd (having
  // dropped the connection) when they did not come.
  PgResult Results(std::chrono::steady_clock::time_point deadline);
  // Runs a call of the statement deadline.
  template <typename Send>
  PgResult Call(Send&& send);
  void Wait(SocketEvent event, std::chrono::steady_clock::time_point deadline);
  static void OnNotice(void* connection, const PGresult* notice);
  // Asks the server to stop what it runs (on a thread of its own: that may wait on the network
  // too) and closes the connection.
  void Abandon();

  PGconn* conn_ = nullptr;
  std::string display_;
  ServerCallHooks hooks_;
};

}  // namespace kesta::history
