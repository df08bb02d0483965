#include "history/pg_connection.h"

#include <array>
#include <cctype>
#include <thread>
#include <utility>
#include <vector>

#include "history/history_store.h"
#include "history/server_interrupt.h"
#include "history/socket_wait.h"

namespace kesta::history {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = HistoryError::Kind;

// The server's limits for the session: a statement the server itself ends (the program's own
// deadline ends the wait for it too), and a lock that is not worth waiting for.
constexpr std::string_view kSessionLimits = "SET statement_timeout = '10s'; SET lock_timeout = '5s'";

std::string Seconds(std::chrono::seconds s) {
  return std::to_string(s.count()) + " с";
}

}  // namespace

std::string PgReason(const char* message) {
  std::string text = message ? message : "";
  for (std::string_view prefix : {"ERROR:  ", "FATAL:  "})
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
  std::string line;
  for (const char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

PgConnection::PgConnection(const std::string& uri, std::string display, ServerCallHooks hooks)
    : display_(std::move(display)), hooks_(std::move(hooks)) {
  const std::string timeout = std::to_string(kServerConnectDeadline.count());
  const std::string userTimeout = std::to_string(std::chrono::milliseconds(kServerStatementDeadline).count());
  // The connection's defaults; the URI's own settings, expanded from "dbname" last, override
  // them. The keepalives and the user timeout (TCP only) notice a path that died silently within
  // about 10 s, whatever the connection is doing.
  const std::array<std::pair<const char*, const char*>, 9> settings = {{
      {"connect_timeout", timeout.c_str()},
      {"sslmode", "prefer"},
      {"application_name", "kesta-px"},
      {"keepalives", "1"},
      {"keepalives_idle", "5"},
      {"keepalives_interval", "2"},
      {"keepalives_count", "3"},
      {"tcp_user_timeout", userTimeout.c_str()},
      {"dbname", uri.c_str()},
  }};
  std::vector<const char*> keywords, values;
  for (const auto& [keyword, value] : settings) {
    keywords.push_back(keyword);
    values.push_back(value);
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  const auto unreachable = [this](const std::string& why) {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    return HistoryError(Kind::Io, "сервер истории недоступен: " + why + " (" + display_ + ")");
  };
  conn_ = PQconnectStartParams(keywords.data(), values.data(), 1);
  if (!conn_) throw HistoryError(Kind::Io, "сервер истории " + display_ + ": нет памяти для соединения");
  // Before the login: a warning the server gives with it is the program's message too.
  PQsetNoticeReceiver(conn_, OnNotice, this);
  const Clock::time_point deadline = Clock::now() + kServerConnectDeadline;
  for (PostgresPollingStatusType state = PGRES_POLLING_WRITING;;) {
    if (PQstatus(conn_) == CONNECTION_BAD || state == PGRES_POLLING_FAILED) {
      // The reason first, where a narrow status bar still shows it; the server after it.
      std::string reason = LostReason();
      if (const auto failed = reason.find(" failed: ");
          reason.starts_with("connection to server") && failed != std::string::npos)
        reason.erase(0, failed + 9);
      if (reason.starts_with("FATAL: ")) reason.erase(0, 7);
      throw unreachable(reason);
    }
    if (state == PGRES_POLLING_OK) break;
    const SocketWaitEnd end =
        WaitForSocket(PQsocket(conn_), state == PGRES_POLLING_READING ? SocketEvent::Read : SocketEvent::Write,
                      deadline, {hooks_.cancel, &ServerInterrupt()});
    if (end == SocketWaitEnd::TimedOut) throw unreachable("нет ответа за " + Seconds(kServerConnectDeadline));
    if (end == SocketWaitEnd::Cancelled) throw unreachable("ожидание прервано");
    state = PQconnectPoll(conn_);
  }
  // Nothing the program sends may block: a full socket is waited on like an answer.
  PQsetnonblocking(conn_, 1);
  PgResult limits;
  try {
    if (PQsendQuery(conn_, std::string(kSessionLimits).c_str())) limits = Results(deadline);
  } catch (SocketWaitEnd end) {
    throw unreachable(end == SocketWaitEnd::Cancelled ? "ожидание прервано"
                                                      : "нет ответа за " + Seconds(kServerConnectDeadline));
  }
  if (PQresultStatus(limits.get()) != PGRES_COMMAND_OK)
    throw unreachable(limits ? PgReason(PQresultErrorMessage(limits.get())) : LostReason());
}

// The server's notices worth telling: its warnings and errors (a connection it ends while
// idle arrives this way); NOTICE and below are its chatter.
void PgConnection::OnNotice(void* connection, const PGresult* notice) {
  const auto& self = *static_cast<const PgConnection*>(connection);
  if (!self.hooks_.notice) return;
  const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
  const std::string_view level = severity ? severity : "";
  const bool error = level == "ERROR" || level == "FATAL" || level == "PANIC";
  if (!error && level != "WARNING") return;
  const std::string detail = PgReason(PQresultErrorMessage(notice));
  self.hooks_.notice("сервер истории " + self.display_ + ": " + (error ? "ошибка сервера" : "предупреждение сервера") +
                     (detail.empty() ? std::string() : "\n" + detail));
}

PgConnection::~PgConnection() {
  if (conn_) PQfinish(conn_);
}

bool PgConnection::Connected() const {
  return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

std::string PgConnection::LostReason() const {
  const std::string reason = conn_ ? PgReason(PQerrorMessage(conn_)) : std::string();
  return reason.empty() ? std::string("связь потеряна") : reason;
}

template <typename Send>
PgResult PgConnection::Call(Send&& send) {
  if (!Connected() || !send()) return nullptr;
  try {
    return Results(Clock::now() + kServerStatementDeadline);
  } catch (SocketWaitEnd end) {
    throw HistoryError(Kind::Io,
                       "сервер истории " + display_ + ": " +
                           (end == SocketWaitEnd::Cancelled ? std::string("ожидание прервано")
                            : end == SocketWaitEnd::TimedOut ? "нет ответа за " + Seconds(kServerStatementDeadline)
                                                             : std::string("связь потеряна")));
  }
}

PgResult PgConnection::Exec(std::string_view statements) {
  return Call([&] { return PQsendQuery(conn_, std::string(statements).c_str()) != 0; });
}

PgResult PgConnection::ExecParams(std::string_view statement, int count, const char* const* values, const int* lengths,
                                  const int* formats, bool binary) {
  return Call([&] {
    return PQsendQueryParams(conn_, std::string(statement).c_str(), count, nullptr, values, lengths, formats,
                             binary ? 1 : 0) != 0;
  });
}

PgResult PgConnection::Results(Clock::time_point deadline) {
  // What is sent goes out as the server takes it.
  for (int flushed = PQflush(conn_); flushed != 0; flushed = PQflush(conn_)) {
    if (flushed < 0) return nullptr;
    Wait(SocketEvent::ReadOrWrite, deadline);
    if (!PQconsumeInput(conn_)) return nullptr;
  }
  // The first result that failed (the statements after it did not run), else the last one.
  const auto failed = [](const PgResult& r) {
    const ExecStatusType status = PQresultStatus(r.get());
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY;
  };
  PgResult kept;
  for (;;) {
    while (PQisBusy(conn_)) {
      Wait(SocketEvent::Read, deadline);
      if (!PQconsumeInput(conn_)) return nullptr;
    }
    PgResult next(PQgetResult(conn_));
    if (!next) break;
    if (!kept || !failed(kept)) kept = std::move(next);
  }
  return kept;
}

void PgConnection::Wait(SocketEvent event, Clock::time_point deadline) {
  const SocketWaitEnd end = WaitForSocket(PQsocket(conn_), event, deadline, {hooks_.cancel, &ServerInterrupt()});
  if (end == SocketWaitEnd::Ready) return;
  Abandon();
  throw end;
}

void PgConnection::Abandon() {
  if (!conn_) return;
  if (PGcancel* cancel = PQgetCancel(conn_)) {
    // PQcancel waits for the server to take the request, without a limit of its own: a thread
    // that may outlive this connection does it.
    std::thread([cancel] {
      std::array<char, 256> error{};
      PQcancel(cancel, error.data(), static_cast<int>(error.size()));
      PQfreeCancel(cancel);
    }).detach();
  }
  PQfinish(conn_);  // non-blocking: the goodbye is not waited for
  conn_ = nullptr;
}

}  // namespace kesta::history
