#include "history/sqlite_db.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "document/utf8_path.h"

namespace kesta::history {

namespace fs = std::filesystem;
using Kind = HistoryError::Kind;

Kind KindOfSqlite(int code) {
  switch (code & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
      return Kind::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Kind::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Kind::Damaged;
    default:
      return Kind::Io;
  }
}

std::string ReasonOfSqlite(int code, int systemErrno) {
  if ((code & 0xFF) == SQLITE_FULL || systemErrno == ENOSPC) return "нет места на диске";
  switch (KindOfSqlite(code)) {
    case Kind::ReadOnly:
      return "файл истории недоступен для записи";
    case Kind::Busy:
      return "файл истории занят другой программой";
    case Kind::Damaged:
      return "файл истории повреждён";
    default:
      break;
  }
  if ((code & 0xFF) == SQLITE_IOERR) return "ошибка чтения или записи файла истории";
  if ((code & 0xFF) == SQLITE_NOMEM) return "не хватает памяти";
  return std::string("ошибка файла истории: ") + sqlite3_errstr(code);
}

void ThrowSqlite(int code, const fs::path& path, int systemErrno) {
  throw HistoryError(KindOfSqlite(code), ReasonOfSqlite(code, systemErrno) + " (" + Utf8OfPath(path) + ")");
}

SqliteConnection::SqliteConnection(const fs::path& path, Mode mode) : path_(path) {
  int flags = SQLITE_OPEN_URI;
  std::string name = Utf8OfPath(path);
  switch (mode) {
    case Mode::ReadWrite:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case Mode::ReadOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
    case Mode::Immutable: {
      flags |= SQLITE_OPEN_READONLY;
      // A URI, so that nothing in the name is taken for a parameter.
      std::string uri = "file:";
      for (const unsigned char c : name) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
          static constexpr char kHex[] = "0123456789ABCDEF";
          uri += '%';
          uri += kHex[c >> 4];
          uri += kHex[c & 15];
        } else {
          uri += static_cast<char>(c);
        }
      }
      name = uri + "?immutable=1";
      break;
    }
  }
  const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const int system = db_ ? sqlite3_system_errno(db_) : 0;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    ThrowSqlite(rc, path_, system);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

void SqliteConnection::Fail(int code) const {
  lastFailure_ = code;
  // SQLite's own words only where none of ours fits (a statement it refuses).
  if ((code & 0xFF) == SQLITE_ERROR)
    throw HistoryError(Kind::Io, std::string("ошибка файла истории: ") + sqlite3_errmsg(db_) + " (" + Utf8OfPath(path_) + ")");
  ThrowSqlite(code, path_, sqlite3_system_errno(db_));
}

void SqliteConnection::Exec(const char* sql) const {
  const int rc = TryExec(sql);
  if (rc != SQLITE_OK) Fail(rc);
}

SqliteStatement::SqliteStatement(const SqliteConnection& db, std::string_view sql) : db_(db) {
  const int rc = sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) db_.Fail(rc);
}

void SqliteStatement::Check(int rc) {
  if (rc != SQLITE_OK) db_.Fail(rc);
}

SqliteStatement& SqliteStatement::Bind(std::string_view text) {
  Check(sqlite3_bind_text(stmt_, next_++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  return *this;
}

SqliteStatement& SqliteStatement::Bind(std::int64_t value) {
  Check(sqlite3_bind_int64(stmt_, next_++, value));
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(std::span<const std::uint8_t> bytes) {
  // An empty blob is a zero-length blob, never NULL.
  static constexpr std::uint8_t kNone = 0;
  Check(sqlite3_bind_blob(stmt_, next_++, bytes.empty() ? &kNone : bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT));
  return *this;
}

SqliteStatement& SqliteStatement::BindNull() {
  Check(sqlite3_bind_null(stmt_, next_++));
  return *this;
}

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.Fail(rc);
}

void SqliteStatement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  next_ = 1;
}

std::string SqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::span<const std::uint8_t> SqliteStatement::Blob(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  return {data, data ? static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)) : 0};
}

int RetryWhileBusy(const std::function<int()>& step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const int rc = step();
    const int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

SqliteTransaction::SqliteTransaction(const SqliteConnection& db) : db_(db) {
  const int rc = RetryWhileBusy([&db] { return db.TryExec("BEGIN IMMEDIATE"); });
  if (rc != SQLITE_OK) {
    open_ = false;
    db.Fail(rc);
  }
}

SqliteTransaction::~SqliteTransaction() {
  if (open_) db_.TryExec("ROLLBACK");
}

void SqliteTransaction::Commit() {
  db_.Exec("COMMIT");
  open_ = false;
}

}  // namespace kesta::history
