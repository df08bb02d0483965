#include "history/sqlite_history_store.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "document/utf8_path.h"
#include "history/blob_codec.h"
#include "history/entry_identity.h"
#include "history/history_sql.h"
#include "history/list_query.h"
#include "history/listed_entry.h"
#include "history/key_index.h"
#include "history/server_address.h"

namespace kesta::history {
namespace {

namespace fs = std::filesystem;
using Kind = HistoryError::Kind;

// How long a writer waits for another program's transaction before giving up.
constexpr int kBusyTimeoutMs = 5000;

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

Kind KindOf(int code) {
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

std::string ReasonOf(int code) {
  switch (KindOf(code)) {
    case Kind::ReadOnly:
      return "файл истории недоступен для записи";
    case Kind::Busy:
      return "файл истории занят другой программой";
    case Kind::Damaged:
      return "файл истории повреждён";
    default:
      break;
  }
  if ((code & 0xFF) == SQLITE_FULL) return "нет места на диске";
  return sqlite3_errstr(code);
}

[[noreturn]] void Throw(int code, const fs::path& path) {
  throw HistoryError(KindOf(code), ReasonOf(code) + " (" + Utf8OfPath(path) + ")");
}

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql, const fs::path& path) : path_(path) {
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) Throw(rc, path_);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, std::string_view text) {
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  }
  void Bind(int index, std::int64_t value) { Check(sqlite3_bind_int64(stmt_, index, value)); }
  void BindBlob(int index, std::span<const std::uint8_t> bytes) {
    Check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
  }
  void BindNull(int index) { Check(sqlite3_bind_null(stmt_, index)); }
  template <typename T>
  void BindOptional(int index, const std::optional<T>& value) {
    if (value)
      Bind(index, static_cast<std::int64_t>(*value));
    else
      BindNull(index);
  }

  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Throw(rc, path_);
  }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::span<const std::uint8_t> Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Throw(rc, path_);
  }
  sqlite3_stmt* stmt_ = nullptr;
  const fs::path& path_;
};

class SqliteHistoryStore final : public HistoryStore {
 public:
  SqliteHistoryStore(sqlite3* db, fs::path path) : db_(db), path_(std::move(path)) {}
  ~SqliteHistoryStore() override { sqlite3_close_v2(db_); }

  std::string Add(Entry entry) override {
    Transaction transaction(*this);
    std::string id = Insert(std::move(entry));
    transaction.Commit();
    return id;
  }

  std::vector<std::string> AddAll(std::vector<Entry> entries) override {
    Transaction transaction(*this);
    std::vector<std::string> ids;
    for (Entry& entry : entries) ids.push_back(Insert(std::move(entry)));
    transaction.Commit();
    return ids;
  }

 private:
  // One entry and its keys, inside the caller's transaction.
  std::string Insert(Entry entry) {
    if (entry.id.empty()) entry.id = NewEntryId();
    if (entry.timeUtcMs == 0) entry.timeUtcMs = NowUtcMs();
    if (entry.computer.empty()) entry.computer = ComputerName();
    if (entry.user.empty()) entry.user = UserName();
    // The content compressed, and the keys of the record found for the index.
    const std::vector<std::uint8_t> image = CompressBlob(entry.image);
    std::vector<std::uint8_t> record;
    std::vector<IndexedKey> keys;
    if (entry.record) {
      record = CompressBlob(*entry.record);
      if (entry.type)
        keys = KeysOf(Deserialize(*entry.record), *entry.type, entry.chip == ChipKind::DS1995);
    }

    Statement insert(db_, sql::kInsertEntry, path_);
    insert.Bind(1, entry.id);
    insert.Bind(2, entry.timeUtcMs);
    insert.Bind(3, OperationText(entry.operation));
    if (entry.chip)
      insert.Bind(4, ChipName(*entry.chip));
    else
      insert.BindNull(4);
    if (entry.type)
      insert.Bind(5, std::int64_t{IndexOf(*entry.type)});
    else
      insert.BindNull(5);
    insert.Bind(6, entry.filePath);
    insert.Bind(7, entry.port);
    insert.Bind(8, OutcomeText(entry.outcome));
    insert.BindOptional(9, entry.block);
    insert.Bind(10, entry.message);
    insert.Bind(11, entry.label);
    insert.Bind(12, entry.computer);
    insert.Bind(13, entry.user);
    insert.Bind(14, static_cast<std::int64_t>(entry.image.size()));
    insert.Bind(15, std::int64_t{entry.record ? 1 : 0});
    insert.Step();
    const std::int64_t seq = sqlite3_last_insert_rowid(db_);

    Statement content(db_, sql::kInsertContent, path_);
    content.Bind(1, seq);
    content.BindBlob(2, image);
    if (entry.record)
      content.BindBlob(3, record);
    else
      content.BindNull(3);
    content.Step();

    Statement key(db_, sql::kInsertKey, path_);
    for (const IndexedKey& k : keys) {
      key.Bind(1, seq);
      key.Bind(2, std::int64_t{k.keyCode});
      key.BindOptional(3, k.apartment);
      key.Bind(4, std::int64_t{k.keyNumber});
      key.Bind(5, k.place);
      key.Step();
      key.Reset();
    }
    return entry.id;
  }

 public:
  std::vector<Entry> List(const ListFilter& filter) const override {
    const ListQuery query = ListQueryOf(filter);
    Statement s(db_, query.sql, path_);
    for (std::size_t i = 0; i < query.parameters.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      if (const auto* text = std::get_if<std::string>(&query.parameters[i]))
        s.Bind(index, *text);
      else
        s.Bind(index, std::get<std::int64_t>(query.parameters[i]));
    }
    std::vector<Entry> entries;
    while (s.Step()) entries.push_back(ListedEntry(s));
    return entries;
  }

  Entry Get(std::string_view idOrPrefix) const override {
    auto [seq, entry] = Resolve(idOrPrefix);
    Statement s(db_, sql::kSelectEntryContent, path_);
    s.Bind(1, seq);
    if (!s.Step()) throw HistoryError(Kind::NotFound, "нет записи " + std::string(idOrPrefix));
    const auto image = DecompressBlob(s.Blob(0), entry.imageSize);
    if (!image) throw HistoryError(Kind::Damaged, "образ записи " + entry.id + " повреждён (" + Utf8OfPath(path_) + ")");
    entry.image = *image;
    if (entry.hasRecord) {
      const auto record = DecompressBlob(s.Blob(1), kRecordSize);
      if (!record)
        throw HistoryError(Kind::Damaged, "данные записи " + entry.id + " повреждены (" + Utf8OfPath(path_) + ")");
      auto bytes = std::make_shared<RecordBytes>();
      std::copy(record->begin(), record->end(), bytes->begin());
      entry.record = std::move(bytes);
    }
    return entry;
  }

  void SetLabel(std::string_view idOrPrefix, const std::string& label) override {
    const auto [seq, entry] = Resolve(idOrPrefix);
    Transaction transaction(*this);
    Statement update(db_, sql::kSetLabel, path_);
    update.Bind(1, label);
    update.Bind(2, seq);
    update.Step();
    Statement log(db_, sql::kLogLabel, path_);
    log.Bind(1, entry.id);
    log.Bind(2, NowUtcMs());
    log.Bind(3, label);
    log.Bind(4, ComputerName());
    log.Bind(5, UserName());
    log.Step();
    transaction.Commit();
  }

  std::vector<KeyPlace> FindKey(std::uint32_t keyCode) const override {
    Statement s(db_, sql::kFindKey, path_);
    s.Bind(1, std::int64_t{keyCode & 0xFFFFFF});
    std::vector<KeyPlace> places;
    while (s.Step()) places.push_back(ListedKeyPlace(s));
    return places;
  }

  std::string LabelOfFile(const std::string& filePath) const override {
    Statement s(db_, sql::kLabelOfFile, path_);
    s.Bind(1, filePath);
    return s.Step() ? s.Text(0) : std::string();
  }

  std::string Location() const override { return Utf8OfPath(path_); }

 private:
  // BEGIN IMMEDIATE takes the write lock at once, so two programs writing never interleave and
  // a busy one waits (busy timeout) instead of failing half-way. Rolled back unless committed.
  class Transaction {
   public:
    explicit Transaction(SqliteHistoryStore& store) : store_(store) { store_.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
      if (!committed_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
      store_.Exec("COMMIT");
      committed_ = true;
    }

   private:
    SqliteHistoryStore& store_;
    bool committed_ = false;
  };

  void Exec(const char* statement) {
    const int rc = sqlite3_exec(db_, statement, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Throw(rc, path_);
  }

  std::pair<std::int64_t, Entry> Resolve(std::string_view idOrPrefix) const {
    const std::string prefix = IdPrefixOf(idOrPrefix);
    Statement s(db_,
                "SELECT " KESTA_HISTORY_LIST_COLUMNS " FROM entries WHERE id >= $1 AND id < $2 ORDER BY id LIMIT 2",
                path_);
    s.Bind(1, prefix);
    s.Bind(2, prefix + "g");  // just past every id that starts with the prefix
    if (!s.Step()) throw HistoryError(Kind::NotFound, "нет записи " + std::string(idOrPrefix));
    const std::int64_t seq = s.Int(0);
    Entry entry = ListedEntry(s);
    if (s.Step())
      throw HistoryError(Kind::Ambiguous, "начало номера " + std::string(idOrPrefix) + " подходит к нескольким записям");
    return {seq, std::move(entry)};
  }

  sqlite3* db_;
  fs::path path_;
};

// One step from version N to N + 1; the first creates the tables of an empty file.
std::string CreateSchemaSql() {
  return Replace(Replace(std::string(sql::kCreateSchema), "$SEQ", "INTEGER PRIMARY KEY"), "$BLOB", "BLOB");
}
const std::array<std::string (*)(), kHistorySchemaVersion> kMigrations = {CreateSchemaSql};

// The in-header page count says how long a whole file is; a shorter one was cut off.
bool LooksTruncatedOrForeign(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 100> header{};
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got == 0) return false;  // empty: a new history
  if (got < header.size() || std::memcmp(header.data(), "SQLite format 3", 16) != 0) return true;
  const auto be32 = [&header](std::size_t at) {
    return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
           (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
  };
  std::uint32_t pageSize = (std::uint32_t{header[16]} << 8) | header[17];
  if (pageSize == 1) pageSize = 65536;
  const std::uint32_t pages = be32(28);
  const bool countValid = be32(92) == be32(24) && pages != 0;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && countValid && size < std::uint64_t{pageSize} * pages;
}

std::string DateSuffix() { return LocalTimeText(NowUtcMs(), "%Y%m%d-%H%M%S"); }

// Renames the damaged file (and its journal files) aside; returns the new name.
fs::path MoveAside(const fs::path& path) {
  fs::path aside = path;
  aside += ".damaged-" + DateSuffix();
  for (int n = 2; fs::exists(aside); ++n) {
    aside = path;
    aside += ".damaged-" + DateSuffix() + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) throw HistoryError(Kind::Damaged, "файл истории повреждён и не может быть переименован: " + Utf8OfPath(path));
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path journal = path;
    journal += suffix;
    fs::path journalAside = aside;
    journalAside += suffix;
    if (fs::exists(journal)) fs::rename(journal, journalAside, ec);
  }
  return aside;
}

// The schema version of an open history: 0 for an empty file. SQLITE_NOTADB for a database of
// some other program (tables, but none of ours).
int ReadVersion(sqlite3* db, int& version) {
  version = 0;
  sqlite3_stmt* stmt = nullptr;
  int tables = 0, meta = 0;
  int rc = sqlite3_prepare_v2(db, "SELECT count(*), count(CASE WHEN name = 'meta' THEN 1 END) FROM sqlite_schema", -1,
                              &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      tables = sqlite3_column_int(stmt, 0);
      meta = sqlite3_column_int(stmt, 1);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK) return rc;
  if (meta == 0) return tables == 0 ? SQLITE_OK : SQLITE_NOTADB;
  rc = sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = 'schema_version'", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) version = std::atoi(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    rc = rc == SQLITE_ROW ? SQLITE_OK : rc == SQLITE_DONE ? SQLITE_NOTADB : rc;
  }
  sqlite3_finalize(stmt);
  return rc;
}

struct Opened {
  sqlite3* db = nullptr;
  int version = 0;
};

// A file or folder without any write permission is read-only, also to a user (root, an
// administrator) whom the system would let write it anyway.
bool MarkedReadOnly(const fs::path& path) {
  std::error_code ec;
  const fs::perms perms = fs::status(path, ec).permissions();
  if (ec || perms == fs::perms::unknown) return false;
  return (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none;
}

// Opens the file and reads its schema version; SQLite's error code on failure.
int TryOpen(const fs::path& path, Opened& opened) {
  sqlite3* db = nullptr;
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!exists && MarkedReadOnly(folder)) return SQLITE_READONLY;
  const int mode = exists && MarkedReadOnly(path) ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(Utf8OfPath(path).c_str(), &db, mode, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return rc;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  const auto exec = [db](const char* statement) { return sqlite3_exec(db, statement, nullptr, nullptr, nullptr); };
  // Room for the listed table of a large history (about 15 MB at 100,000 entries), so that the
  // history window's second and later listings are read from memory; filled only as used.
  exec("PRAGMA cache_size = -32768");
  // Read first: a file that is not a database fails here, before anything is written to it.
  rc = ReadVersion(db, opened.version);
  if (rc == SQLITE_OK && !sqlite3_db_readonly(db, "main")) {
    rc = exec("PRAGMA journal_mode = WAL");
    if (rc == SQLITE_OK) rc = exec("PRAGMA synchronous = NORMAL");
  }
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return rc;
  }
  opened.db = db;
  return SQLITE_OK;
}

// Brings the schema up to this program's version, one step a transaction. The version is read
// again under the write lock: another program may have just done the same step.
int Migrate(sqlite3* db) {
  for (;;) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    int version = 0;
    rc = ReadVersion(db, version);
    if (rc == SQLITE_OK && version >= kHistorySchemaVersion)
      return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      std::string step = kMigrations[static_cast<std::size_t>(version)]();
      step += "\nINSERT OR REPLACE INTO meta (name, value) VALUES ('schema_version', '" +
              std::to_string(version + 1) + "');\nCOMMIT;";
      rc = sqlite3_exec(db, step.c_str(), nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return rc;
    }
  }
}

// Where waiting could deadlock (two programs creating the file and switching it to WAL at the same
// moment) SQLite answers BUSY at once instead of waiting; opening is then tried again for a while.
template <typename Step>
int RetryWhileBusy(Step step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const int rc = step();
    const int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace


std::unique_ptr<HistoryStore> OpenSqliteHistory(const fs::path& path, fs::path* movedAside) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (movedAside) movedAside->clear();

  if (fs::exists(path) && LooksTruncatedOrForeign(path)) {
    const fs::path aside = MoveAside(path);
    if (movedAside) *movedAside = aside;
  }
  Opened opened;
  const auto open = [&] { return RetryWhileBusy([&] { return TryOpen(path, opened); }); };
  int rc = open();
  if (KindOf(rc) == Kind::Damaged) {
    const fs::path aside = MoveAside(path);
    if (movedAside) *movedAside = aside;
    rc = open();
  }
  if (rc != SQLITE_OK) Throw(rc, path);

  if (opened.version > kHistorySchemaVersion) {
    sqlite3_close_v2(opened.db);
    throw HistoryError(Kind::NewerSchema, "файл истории " + Utf8OfPath(path) + " создан более новой версией программы (схема " +
                                              std::to_string(opened.version) + ", эта версия знает " +
                                              std::to_string(kHistorySchemaVersion) + "): он не изменён");
  }
  if (opened.version < kHistorySchemaVersion) {
    rc = sqlite3_db_readonly(opened.db, "main") ? SQLITE_READONLY : RetryWhileBusy([&] { return Migrate(opened.db); });
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(opened.db);
      Throw(rc, path);
    }
  }
  return std::make_unique<SqliteHistoryStore>(opened.db, path);
}

}  // namespace kesta::history
