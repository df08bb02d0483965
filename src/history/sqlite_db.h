#pragma once
// The one way this program speaks to SQLite: a connection, statements with chained binds, an
// immediate transaction that waits for other programs, and SQLite's error codes told once, in the
// words the user reads.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "history/history_store.h"

namespace kesta::history {

// How long a program waits for another program's transaction before giving up.
inline constexpr int kBusyTimeoutMs = 5000;

// What an SQLite result code means to the user.
HistoryError::Kind KindOfSqlite(int code);
// `systemErrno`: the error of the last system call (ENOSPC is a full disk whatever SQLite says).
std::string ReasonOfSqlite(int code, int systemErrno = 0);
[[noreturn]] void ThrowSqlite(int code, const std::filesystem::path& path, int systemErrno = 0);

class SqliteConnection {
 public:
  enum class Mode {
    ReadWrite,  // created when missing
    ReadOnly,
    Immutable,  // read-only where not even the -shm file can be made (a folder not ours)
  };
  // Throws HistoryError when the file cannot be opened.
  SqliteConnection(const std::filesystem::path& path, Mode mode);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  sqlite3* get() const { return db_; }
  const std::filesystem::path& path() const { return path_; }
  bool ReadOnly() const { return sqlite3_db_readonly(db_, "main") != 0; }
  // Runs statements without results; throws HistoryError.
  void Exec(const char* sql) const;
  // The same, returning SQLite's code instead of throwing.
  int TryExec(const char* sql) const noexcept { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  std::int64_t LastRowId() const { return sqlite3_last_insert_rowid(db_); }
  [[noreturn]] void Fail(int code) const;
  // The code of the last failure thrown, until Forget().
  int LastFailure() const { return lastFailure_; }
  void Forget() const { lastFailure_ = SQLITE_OK; }

 private:
  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  mutable int lastFailure_ = SQLITE_OK;
};

// A prepared statement; Bind() fills the parameters in order ($1, $2 ... or ?).
class SqliteStatement {
 public:
  SqliteStatement(const SqliteConnection& db, std::string_view sql);
  ~SqliteStatement() { sqlite3_finalize(stmt_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& Bind(std::string_view text);
  SqliteStatement& Bind(const std::string& text) { return Bind(std::string_view(text)); }
  SqliteStatement& Bind(const char* text) { return Bind(std::string_view(text)); }
  SqliteStatement& Bind(std::int64_t value);
  SqliteStatement& BindBlob(std::span<const std::uint8_t> bytes);
  SqliteStatement& BindNull();
  template <typename T>
  SqliteStatement& BindOptional(const std::optional<T>& value) {
    return value ? Bind(static_cast<std::int64_t>(*value)) : BindNull();
  }

  // True while a row is there.
  bool Step();
  void Run() { Step(); }
  // Ready to run again, parameters cleared.
  void Reset();

  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const;
  std::span<const std::uint8_t> Blob(int column) const;

 private:
  void Check(int rc);
  const SqliteConnection& db_;
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 1;
};

// BEGIN IMMEDIATE takes the write lock at once, so two programs writing never interleave and a
// busy one waits instead of failing half-way. Rolled back unless committed.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(const SqliteConnection& db);
  ~SqliteTransaction();
  void Commit();

 private:
  const SqliteConnection& db_;
  bool open_ = true;
};

// Runs `step` again while SQLite answers BUSY at once (where waiting could deadlock, as when two
// programs create the file at the same moment), for at most the busy timeout.
int RetryWhileBusy(const std::function<int()>& step);

}  // namespace kesta::history
