#include "history/sqlite_history_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <cstring>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "document/utf8_path.h"
#include "history/blob_codec.h"
#include "history/entry_identity.h"
#include "history/history_lock.h"
#include "history/history_sql.h"
#include "history/key_index.h"
#include "history/list_query.h"
#include "history/page_scan.h"
#include "history/listed_entry.h"
#include "history/search_fold.h"
#include "history/server_address.h"
#include "history/sqlite_db.h"

namespace kesta::history {
namespace {

namespace fs = std::filesystem;
using Kind = HistoryError::Kind;
using Mode = SqliteConnection::Mode;

// The search text of an entry an older file has no column for, and of the entries a step fills.
constexpr const char* kSearchTextOfRow = "kesta_search_text(label, file_path, port, message)";

std::string TextArg(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string();
}

// kesta_search_text(label, file_path, port, message): the folded text the program searches.
void SearchTextFunction(sqlite3_context* context, int, sqlite3_value** args) {
  const std::string text = SearchTextOf(TextArg(args[0]), TextArg(args[1]), TextArg(args[2]), TextArg(args[3]));
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Prepare(const SqliteConnection& db) {
  sqlite3_create_function(db.get(), "kesta_search_text", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          SearchTextFunction, nullptr, nullptr);
  // Room for the listed table of a large history (about 15 MB at 100,000 entries), so that the
  // history window's second and later listings are read from memory; filled only as used.
  db.TryExec("PRAGMA cache_size = -32768");
}

// Step N takes the schema from version N to N + 1; the first creates the tables of an empty file.
std::string CreateSchemaSql() {
  return sql::CreateSchema("INTEGER PRIMARY KEY", "BLOB");
}
// The search text; the queue of what waits for the server, which earlier programs kept outside
// the versions (hence IF NOT EXISTS).
std::string SearchAndQueueSql() {
  return std::string(sql::kAddSearchText) + ";\nUPDATE entries SET search_text = " + kSearchTextOfRow +
         ";\n"
         "CREATE TABLE IF NOT EXISTS unsent_entries (entry_id TEXT PRIMARY KEY, time_utc_ms INTEGER NOT NULL, "
         "queued_utc_ms INTEGER NOT NULL);\n"
         "CREATE TABLE IF NOT EXISTS unsent_labels (seq INTEGER PRIMARY KEY, entry_id TEXT NOT NULL, "
         "time_utc_ms INTEGER NOT NULL, label TEXT NOT NULL, computer TEXT NOT NULL, user_name TEXT NOT NULL);\n";
}
// Why the server (or the check before sending) would not take an entry or a label change: ''
// while it waits. A refused one stays here and is skipped, so that it never holds up the rest.
std::string RefusedReasonSql() {
  return "ALTER TABLE unsent_entries ADD COLUMN refused TEXT NOT NULL DEFAULT '';\n"
         "ALTER TABLE unsent_labels ADD COLUMN refused TEXT NOT NULL DEFAULT '';\n";
}
const std::array<std::string (*)(), kHistorySchemaVersion> kMigrations = {CreateSchemaSql, SearchAndQueueSql,
                                                                          RefusedReasonSql};

// The queue's tables came with version 2, the refusals' reasons with version 3.
constexpr int kQueueVersion = 2;
constexpr int kRefusedVersion = 3;
// The largest entry row number this file had when it first queued for a server: the entries up
// to it were recorded before, and never queued.
constexpr const char* kQueuedFromSeq = "queued_from_seq";

// What a file at the history's place is.
struct Found {
  enum class What { Empty, History, Foreign, NewerOrForeignVersion, Damaged } what = What::Empty;
  int version = 0;
  std::string versionText;
};

// Reads the schema and the version, then lets SQLite check the entries' pages: a file is damaged
// only when SQLite says so, never on a guess from its size.
Found Inspect(const SqliteConnection& db, bool checkPages) {
  Found found;
  try {
    SqliteStatement tables(db, "SELECT count(*), count(CASE WHEN name = 'meta' THEN 1 END) FROM sqlite_schema");
    tables.Step();
    if (tables.Int(0) == 0) return found;
    if (tables.Int(1) == 0) {
      found.what = Found::What::Foreign;
      return found;
    }
    SqliteStatement version(db, "SELECT value FROM meta WHERE name = 'schema_version'");
    if (!version.Step()) {
      found.what = Found::What::Foreign;
      return found;
    }
    found.versionText = version.Text(0);
    const auto parsed = sql::ParseSchemaVersion(found.versionText);
    if (!parsed) {
      found.what = Found::What::NewerOrForeignVersion;
      return found;
    }
    found.version = *parsed;
    found.what = Found::What::History;
    if (checkPages) {
      // The table every listing reads, with its indexes: a few per cent of a large file (about
      // 40 ms at 100,000 entries, where the whole file takes seconds). Damage elsewhere (an
      // entry's content, the key index) is told by the error of the call that meets it.
      SqliteStatement check(db, "PRAGMA quick_check('entries')");
      if (!check.Step() || check.Text(0) != "ok") found.what = Found::What::Damaged;
    }
  } catch (const HistoryError& error) {
    if (error.kind() != Kind::Damaged) throw;
    // SQLite's NOTADB: not an SQLite file at all; CORRUPT: one whose pages are damaged.
    const int code = sqlite3_errcode(db.get()) & 0xFF;
    found.what = code == SQLITE_NOTADB ? Found::What::Foreign : Found::What::Damaged;
  }
  return found;
}

std::string DateSuffix() { return LocalTimeText(NowUtcMs(), "%Y%m%d-%H%M%S"); }

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

// Takes every right of group and others away from `path`; true when it had any. Never throws.
// Windows has no such rights (its mode bits only mirror the read-only mark, so every file
// would look open to all): there the profile's own access list keeps the history private.
bool MakePrivate(const fs::path& path) {
#ifdef _WIN32
  (void)path;
  return false;
#endif
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status) || fs::is_symlink(status)) return false;
  const fs::perms now = status.permissions();
  const fs::perms others = fs::perms::group_all | fs::perms::others_all;
  if ((now & others) == fs::perms::none) return false;
  fs::permissions(path, others, fs::perm_options::remove, ec);
  return !ec;
}

// A name for a failure of the file system, in the user's words.
std::string FileSystemReason(const std::error_code& ec) {
  switch (static_cast<std::errc>(ec.value())) {
    case std::errc::too_many_symbolic_link_levels:
      return "в пути петля символических ссылок";
    case std::errc::filename_too_long:
      return "слишком длинное имя";
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return "нет доступа";
    case std::errc::not_a_directory:
      return "часть пути не является папкой";
    case std::errc::no_space_on_device:
      return "нет места на диске";
    case std::errc::read_only_file_system:
      return "файловая система только для чтения";
    default:
      return ec.message();
  }
}

[[noreturn]] void ThrowFileSystem(const fs::path& path, const std::error_code& ec) {
  const Kind kind = ec == std::errc::permission_denied || ec == std::errc::read_only_file_system ? Kind::ReadOnly : Kind::Io;
  throw HistoryError(kind, "файл истории недоступен: " + FileSystemReason(ec) + " (" + Utf8OfPath(path) + ")");
}

// Where the entries the program reads come from and go to: one connection, its schema version.
struct Database {
  std::unique_ptr<SqliteConnection> connection;
  int version = kHistorySchemaVersion;
  bool Current() const { return version >= kHistorySchemaVersion; }
};

// What could be read of a damaged history.
struct Rescued {
  std::size_t entries = 0;
  std::size_t lost = 0;  // an entry found whose content could not be read
};

class SqliteHistoryStore final : public LocalHistory {
 public:
  SqliteHistoryStore(fs::path path, HistoryOpenOptions options) : path_(std::move(path)), options_(std::move(options)) {}

  // Opens the file, refusing what is not a history of ours and setting a damaged one aside.
  void Open() {
    lock_ = std::make_unique<HistoryLock>(path_, !options_.readOnly);
    for (int attempt = 0;; ++attempt) {
      OpenConnection(false);
      const Found found = Inspect(*db_.connection, true);
      switch (found.what) {
        case Found::What::Foreign:
          Close();
          throw HistoryError(Kind::NotHistory, "файл " + Utf8OfPath(path_) +
                                                   " не является историей этой программы: он оставлен как есть; "
                                                   "укажите другой файл истории (--history)");
        case Found::What::NewerOrForeignVersion:
          Close();
          throw HistoryError(Kind::NewerSchema,
                             "файл истории " + Utf8OfPath(path_) +
                                 " создан более новой версией программы или другой программой (схема \"" +
                                 Printable(found.versionText) + "\", эта версия знает " +
                                 std::to_string(kHistorySchemaVersion) + "): он не изменён");
        case Found::What::History:
          if (found.version > kHistorySchemaVersion) {
            Close();
            throw HistoryError(Kind::NewerSchema, "файл истории " + Utf8OfPath(path_) +
                                                      " создан более новой версией программы (схема " +
                                                      std::to_string(found.version) + ", эта версия знает " +
                                                      std::to_string(kHistorySchemaVersion) + "): он не изменён");
          }
          [[fallthrough]];
        case Found::What::Empty:
          UseWal();
          db_.version = found.version;
          if (!db_.Current() && !db_.connection->ReadOnly()) Migrate();
          if (found.what == Found::What::Empty && !db_.Current()) Rescue(false);  // an empty file only read
          return;
        case Found::What::Damaged:
          if (attempt == 0 && !ReadOnlyStore() && SetAsideIfAlone()) continue;
          // Set aside it cannot be now (read only, or open in another program): what can be read is shown.
          Rescue(true);
          return;
      }
    }
  }

  // --- HistoryStore

  std::string Add(Entry entry) override {
    FillIdentity(entry);
    return Guarded([&] {
      SqliteTransaction transaction(Writable());
      Insert(*db_.connection, entry, queueing_);
      transaction.Commit();
      return entry.id;
    });
  }

  std::vector<std::string> AddAll(std::vector<Entry> entries) override {
    for (Entry& entry : entries) FillIdentity(entry);
    return Guarded([&] {
      SqliteTransaction transaction(Writable());
      std::vector<std::string> ids;
      for (const Entry& entry : entries) {
        Insert(*db_.connection, entry, queueing_);
        ids.push_back(entry.id);
      }
      transaction.Commit();
      return ids;
    });
  }

  std::vector<Entry> List(const ListFilter& filter) const override {
    return Guarded([&] {
      const ListQuery query = ListQueryOf(filter, db_.Current() ? "search_text" : kSearchTextOfRow);
      SqliteStatement s(*db_.connection, query.sql);
      for (const auto& parameter : query.parameters) {
        if (const auto* text = std::get_if<std::string>(&parameter))
          s.Bind(*text);
        else
          s.Bind(std::get<std::int64_t>(parameter));
      }
      std::vector<Entry> entries;
      while (s.Step()) entries.push_back(ListedEntry(s));
      return entries;
    });
  }

  Entry Get(std::string_view idOrPrefix) const override {
    return Guarded([&] {
      auto [seq, entry] = Resolve(*db_.connection, idOrPrefix);
      ReadContent(*db_.connection, seq, entry);
      return entry;
    });
  }

  void SetLabel(std::string_view idOrPrefix, const std::string& label) override {
    Guarded([&] {
      SqliteTransaction transaction(Writable());
      const auto [seq, entry] = Resolve(*db_.connection, idOrPrefix);
      SqliteStatement(*db_.connection, sql::kSetLabel)
          .Bind(label)
          .Bind(SearchTextOf(label, entry.filePath, entry.port, entry.message))
          .Bind(seq)
          .Run();
      const LabelChange change{entry.id, NowUtcMs(), label, ComputerName(), UserName()};
      LogLabel(*db_.connection, change);
      if (queueing_) QueueLabel(*db_.connection, change);
      // A refused entry whose label was put right is tried again.
      SqliteStatement(*db_.connection, "UPDATE unsent_entries SET refused = '' WHERE entry_id = $1").Bind(entry.id).Run();
      transaction.Commit();
      return 0;
    });
  }

  std::vector<KeyPlace> FindKey(std::uint32_t keyCode) const override {
    return Guarded([&] {
      SqliteStatement s(*db_.connection, sql::kFindKey);
      s.Bind(std::int64_t{keyCode & 0xFFFFFF});
      std::vector<KeyPlace> places;
      while (s.Step()) places.push_back(ListedKeyPlace(s));
      return places;
    });
  }

  std::string LabelOfFile(const std::string& filePath) const override {
    return Guarded([&] {
      SqliteStatement s(*db_.connection, sql::kLabelOfFile);
      s.Bind(filePath).Bind(ComputerName());
      return s.Step() ? s.Text(0) : std::string();
    });
  }

  std::string Location() const override { return Utf8OfPath(path_); }

  // --- LocalHistory

  void QueueForServer(bool on) override {
    queueing_ = on;
    if (!on || !db_.Current() || options_.readOnly || rescued_) return;
    try {
      if (Noted(kQueuedFromSeq)) return;  // no write, and no wait for another program's, at each start
      Guarded([&] {
        SqliteStatement(Writable(), "INSERT OR IGNORE INTO meta (name, value) "
                                    "SELECT $1, CAST(coalesce(max(seq), 0) AS TEXT) FROM entries")
            .Bind(std::string(kQueuedFromSeq))
            .Run();
        return 0;
      });
    } catch (const HistoryError&) {
      // A file that cannot be written has no entries to offer later either.
    }
  }

  void QueueLabelChange(const LabelChange& change) override {
    Guarded([&] {
      SqliteTransaction transaction(Writable());
      QueueLabel(*db_.connection, change);
      transaction.Commit();
      return 0;
    });
  }

  std::vector<WaitingEntry> WaitingEntries() const override { return QueuedEntries(false); }
  std::vector<WaitingEntry> RefusedEntries() const override { return QueuedEntries(true); }

  std::size_t WaitingCount() const override {
    if (!HasQueue()) return 0;
    return Count("SELECT count(*) FROM unsent_entries" + std::string(RefusedIs(false)));
  }

  std::size_t RefusedCount() const override {
    if (db_.version < kRefusedVersion) return 0;
    return Count("SELECT (SELECT count(*) FROM unsent_entries WHERE refused <> '') + "
                 "(SELECT count(*) FROM unsent_labels WHERE refused <> '')");
  }

  void EntryRefused(const std::string& id, const std::string& reason) override {
    Guarded([&] {
      SqliteStatement(Writable(), "UPDATE unsent_entries SET refused = $1 WHERE entry_id = $2").Bind(reason).Bind(id).Run();
      return 0;
    });
  }

  void LabelRefused(std::int64_t seq, const std::string& reason) override {
    Guarded([&] {
      SqliteStatement(Writable(), "UPDATE unsent_labels SET refused = $1 WHERE seq = $2").Bind(reason).Bind(seq).Run();
      return 0;
    });
  }

  std::size_t EarlierEntries() const override {
    if (!HasQueue()) return 0;
    return Count("SELECT count(*) FROM entries WHERE seq <= " + QueuedFromSeqSql());
  }

  std::size_t QueueEarlierEntries() override {
    return Guarded([&] {
      const SqliteConnection& db = Writable();
      SqliteTransaction transaction(db);
      SqliteStatement(db, "INSERT OR IGNORE INTO unsent_entries (entry_id, time_utc_ms, queued_utc_ms) "
                          "SELECT id, time_utc_ms, $1 FROM entries WHERE seq <= " + QueuedFromSeqSql())
          .Bind(NowUtcMs())
          .Run();
      const auto queued = static_cast<std::size_t>(sqlite3_changes(db.get()));
      // In the queue now, they go however the server is set later: none is earlier any more.
      SqliteStatement(db, "UPDATE meta SET value = '0' WHERE name = $1").Bind(std::string(kQueuedFromSeq)).Run();
      transaction.Commit();
      return queued;
    });
  }

  bool Noted(const std::string& name) const override {
    return Guarded([&] {
      SqliteStatement s(*db_.connection, "SELECT 1 FROM meta WHERE name = $1");
      s.Bind(name);
      return s.Step();
    });
  }

  void Note(const std::string& name) override {
    Guarded([&] {
      SqliteStatement(Writable(), "INSERT OR REPLACE INTO meta (name, value) VALUES ($1, '1')").Bind(name).Run();
      return 0;
    });
  }

  void EntrySent(const std::string& id) override {
    Guarded([&] {
      SqliteStatement(Writable(), "DELETE FROM unsent_entries WHERE entry_id = $1").Bind(id).Run();
      return 0;
    });
  }

  std::vector<WaitingLabel> WaitingLabels() const override { return QueuedLabels(false); }
  std::vector<WaitingLabel> RefusedLabels() const override { return QueuedLabels(true); }

  void LabelSent(std::int64_t seq) override {
    Guarded([&] {
      SqliteStatement(Writable(), "DELETE FROM unsent_labels WHERE seq = $1").Bind(seq).Run();
      return 0;
    });
  }

  fs::path MovedAside() const override { return movedAside_; }

  // --- Used while copying out of a damaged history.

  static void Insert(const SqliteConnection& db, const Entry& entry, bool queue) {
    // The content compressed, and the keys of the record found for the index.
    const std::vector<std::uint8_t> image = CompressBlob(entry.image);
    std::vector<std::uint8_t> record;
    std::vector<IndexedKey> keys;
    if (entry.record) {
      record = CompressBlob(*entry.record);
      if (entry.type) keys = KeysOf(Deserialize(*entry.record), *entry.type, entry.chip == ChipKind::DS1995);
    }
    SqliteStatement insert(db, sql::kInsertEntry);
    insert.Bind(entry.id).Bind(entry.timeUtcMs).Bind(OperationText(entry.operation));
    if (entry.chip)
      insert.Bind(ChipName(*entry.chip));
    else
      insert.BindNull();
    if (entry.type)
      insert.Bind(std::int64_t{IndexOf(*entry.type)});
    else
      insert.BindNull();
    insert.Bind(entry.filePath).Bind(entry.port).Bind(OutcomeText(entry.outcome)).BindOptional(entry.block);
    insert.Bind(entry.message).Bind(entry.label).Bind(entry.computer).Bind(entry.user);
    insert.Bind(static_cast<std::int64_t>(entry.image.size())).Bind(std::int64_t{entry.record ? 1 : 0});
    insert.Bind(SearchTextOf(entry.label, entry.filePath, entry.port, entry.message));
    insert.Run();
    const std::int64_t seq = db.LastRowId();

    SqliteStatement content(db, sql::kInsertContent);
    content.Bind(seq).BindBlob(image);
    if (entry.record)
      content.BindBlob(record);
    else
      content.BindNull();
    content.Run();

    SqliteStatement key(db, sql::kInsertKey);
    for (const IndexedKey& k : keys) {
      key.Bind(seq).Bind(std::int64_t{k.keyCode}).BindOptional(k.apartment).Bind(std::int64_t{k.keyNumber}).Bind(k.place);
      key.Run();
      key.Reset();
    }
    if (queue) {
      SqliteStatement(db, "INSERT OR IGNORE INTO unsent_entries (entry_id, time_utc_ms, queued_utc_ms) VALUES ($1, $2, $3)")
          .Bind(entry.id)
          .Bind(entry.timeUtcMs)
          .Bind(NowUtcMs())
          .Run();
    }
  }

  static void LogLabel(const SqliteConnection& db, const LabelChange& c) {
    SqliteStatement(db, sql::kLogLabel).Bind(c.entryId).Bind(c.timeUtcMs).Bind(c.label).Bind(c.computer).Bind(c.user).Run();
  }

  static void QueueLabel(const SqliteConnection& db, const LabelChange& c, const std::string& refused = {}) {
    SqliteStatement(db, "INSERT INTO unsent_labels (entry_id, time_utc_ms, label, computer, user_name, refused) "
                        "VALUES ($1, $2, $3, $4, $5, $6)")
        .Bind(c.entryId)
        .Bind(c.timeUtcMs)
        .Bind(c.label)
        .Bind(c.computer)
        .Bind(c.user)
        .Bind(refused)
        .Run();
  }

  // The content of the entry `seq` into `entry`; sizes read from the row are checked before any
  // memory is taken for them.
  static void ReadContent(const SqliteConnection& db, std::int64_t seq, Entry& entry) {
    SqliteStatement s(db, sql::kSelectEntryContent);
    s.Bind(seq);
    if (!s.Step()) throw HistoryError(Kind::NotFound, "нет записи " + entry.id);
    const auto damaged = [&](const char* what) {
      return HistoryError(Kind::Damaged, std::string(what) + entry.id + " повреждён (" + Utf8OfPath(db.path()) + ")");
    };
    if (entry.imageSize > kLargestImageSize) throw damaged("размер образа записи ");
    const auto image = DecompressBlob(s.Blob(0), entry.imageSize);
    if (!image) throw damaged("образ записи ");
    entry.image = *image;
    if (entry.hasRecord) {
      const auto record = s.IsNull(1) ? std::nullopt : DecompressBlob(s.Blob(1), kRecordSize);
      if (!record) throw damaged("блок данных записи ");
      auto bytes = std::make_shared<RecordBytes>();
      std::copy(record->begin(), record->end(), bytes->begin());
      entry.record = std::move(bytes);
    }
  }

  static std::pair<std::int64_t, Entry> Resolve(const SqliteConnection& db, std::string_view idOrPrefix) {
    const std::string prefix = IdPrefixOf(idOrPrefix);
    SqliteStatement s(db, "SELECT " KESTA_HISTORY_LIST_COLUMNS
                          " FROM entries WHERE id >= $1 AND id < $2 ORDER BY id LIMIT 2");
    s.Bind(prefix).Bind(prefix + "g");  // just past every id that starts with the prefix
    if (!s.Step()) throw HistoryError(Kind::NotFound, "нет записи " + std::string(idOrPrefix));
    const std::int64_t seq = s.Int(0);
    Entry entry = ListedEntry(s);
    if (s.Step())
      throw HistoryError(Kind::Ambiguous, "начало номера " + std::string(idOrPrefix) + " подходит к нескольким записям");
    return {seq, std::move(entry)};
  }

 private:
  static std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 40)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return out;
  }

  bool ReadOnlyStore() const { return options_.readOnly || !options_.mayMoveAside || !lock_->Held(); }
  bool HasQueue() const { return db_.version >= kQueueVersion; }

  // The condition that picks the refused (or the waiting) rows of the queue; a file older than
  // the reasons has only waiting ones.
  std::string_view RefusedIs(bool refused) const {
    if (db_.version < kRefusedVersion) return refused ? " WHERE 0" : "";
    return refused ? " WHERE refused <> ''" : " WHERE refused = ''";
  }
  std::string RefusedColumn() const { return db_.version < kRefusedVersion ? "''" : "refused"; }

  std::string QueuedFromSeqSql() const {
    return std::string("coalesce((SELECT CAST(value AS INTEGER) FROM meta WHERE name = '") + kQueuedFromSeq + "'), 0)";
  }

  std::size_t Count(const std::string& statement) const {
    return Guarded([&] {
      SqliteStatement s(*db_.connection, statement);
      return s.Step() ? static_cast<std::size_t>(s.Int(0)) : std::size_t{0};
    });
  }

  std::vector<WaitingEntry> QueuedEntries(bool refused) const {
    if (!HasQueue()) return {};
    return Guarded([&] {
      SqliteStatement s(*db_.connection, "SELECT entry_id, time_utc_ms, queued_utc_ms, " + RefusedColumn() +
                                             " FROM unsent_entries" + std::string(RefusedIs(refused)) +
                                             " ORDER BY time_utc_ms, rowid");
      std::vector<WaitingEntry> out;
      while (s.Step()) out.push_back({s.Text(0), s.Int(1), s.Int(2), s.Text(3)});
      return out;
    });
  }

  std::vector<WaitingLabel> QueuedLabels(bool refused) const {
    if (!HasQueue()) return {};
    return Guarded([&] {
      SqliteStatement s(*db_.connection, "SELECT seq, entry_id, time_utc_ms, label, computer, user_name, " +
                                             RefusedColumn() + " FROM unsent_labels" +
                                             std::string(RefusedIs(refused)) + " ORDER BY seq");
      std::vector<WaitingLabel> out;
      while (s.Step()) out.push_back({s.Int(0), {s.Text(1), s.Int(2), s.Text(3), s.Text(4), s.Text(5)}, s.Text(6)});
      return out;
    });
  }

  const SqliteConnection& Writable() const {
    if (damaged_ && !options_.readOnly) throw Unrecoverable();
    if (options_.readOnly || rescued_) throw HistoryError(Kind::ReadOnly, "файл истории открыт только для чтения (" + Utf8OfPath(path_) + ")");
    if (!db_.Current()) ThrowSqlite(SQLITE_READONLY, path_);
    return *db_.connection;
  }

  HistoryError Unrecoverable() const {
    return HistoryError(Kind::Damaged, "файл истории повреждён (" + Utf8OfPath(path_) + ")" +
                                           (ReadOnlyStore() ? std::string()
                                                            : "; он открыт другой программой и будет перенесён, когда "
                                                              "она закроет его"));
  }

  // A call; when SQLite says the file is damaged, the file is set aside (once no other program
  // has it open, its readable entries copied to a new one) and the call made again on the new one.
  template <typename Call>
  auto Guarded(Call call) const -> decltype(call()) {
    if (!db_.connection) ReopenAfterFailure();
    db_.connection->Forget();
    try {
      return call();
    } catch (const HistoryError& error) {
      // Only SQLite's own word: an entry whose content does not inflate is that entry's fault.
      const int code = db_.connection ? db_.connection->LastFailure() & 0xFF : SQLITE_OK;
      const bool sqliteSaysDamaged = code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
      if (error.kind() != Kind::Damaged || !sqliteSaysDamaged || rescued_ || ReadOnlyStore()) throw;
      if (!const_cast<SqliteHistoryStore*>(this)->SetAsideIfAlone()) throw Unrecoverable();
    }
    return call();
  }

  void ReopenAfterFailure() const {
    auto* self = const_cast<SqliteHistoryStore*>(this);
    self->OpenConnection();
    self->db_.version = Inspect(*db_.connection, false).version;
  }

  // A file without any write permission is read-only, also to a user (root, an administrator)
  // whom the system would let write it anyway.
  Mode WantedMode() const {
    if (options_.readOnly) return Mode::ReadOnly;
    std::error_code ec;
    const fs::perms perms = fs::status(path_, ec).permissions();
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return !ec && perms != fs::perms::unknown && (perms & write) == fs::perms::none ? Mode::ReadOnly : Mode::ReadWrite;
  }

  // WAL: readers and one writer at once, each program on its own connection. Switched on only
  // in a file known to be a history: another program's file is never written.
  void UseWal() {
    const SqliteConnection& db = *db_.connection;
    if (db.ReadOnly()) return;
    const bool wal = [&] {
      SqliteStatement journal(db, "PRAGMA journal_mode");
      return journal.Step() && journal.Text(0) == "wal";
    }();
    if (!wal) {
      const int switched = RetryWhileBusy([&] { return db.TryExec("PRAGMA journal_mode = WAL"); });
      if (switched != SQLITE_OK) db.Fail(switched);
    }
    db.TryExec("PRAGMA synchronous = NORMAL");
  }

  // `ours`: the file is known to be a history (or none yet), not one to look at first.
  void OpenConnection(bool ours = true) {
    Close();
    if (!options_.readOnly) CreatePrivately();
    // A file that cannot be written (a folder, a mount, another user's) is read.
    for (const Mode mode : {WantedMode(), Mode::ReadOnly, Mode::Immutable}) {
      try {
        auto connection = std::make_unique<SqliteConnection>(path_, mode);
        Prepare(*connection);
        // Read at once: a WAL file whose -shm cannot be made fails here, not in the first listing.
        const int rc = connection->TryExec("SELECT count(*) FROM sqlite_schema");
        const Kind kind = KindOfSqlite(rc);
        if (rc != SQLITE_OK && (kind == Kind::ReadOnly || (kind == Kind::Io && mode != Mode::Immutable))) continue;
        db_.connection = std::move(connection);
        if (ours && rc == SQLITE_OK) UseWal();
        return;
      } catch (const HistoryError& error) {
        if (error.kind() != Kind::ReadOnly || mode == Mode::Immutable) throw;
      }
    }
    ThrowSqlite(SQLITE_CANTOPEN, path_);
  }

  // The file made 0600 before SQLite creates it (its -wal and -shm take the same rights), and
  // an existing one's rights narrowed.
  void CreatePrivately() {
#ifndef _WIN32
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
#endif
    bool narrowed = false;
    for (const char* suffix : {"", "-wal", "-shm", ".lock"})
      narrowed |= MakePrivate(WithSuffix(path_, suffix));
    if (narrowed && options_.notice)
      options_.notice("Файл истории " + Utf8OfPath(path_) + " был доступен другим пользователям: теперь только владельцу");
  }

  void Close() { db_.connection.reset(); }

  void Migrate() {
    const SqliteConnection& db = *db_.connection;
    for (;;) {
      SqliteTransaction transaction(db);
      // Read again under the write lock: another program may have just done the same step.
      const Found found = Inspect(db, false);
      if (found.what != Found::What::Empty && found.what != Found::What::History) db.Fail(SQLITE_CORRUPT);
      if (found.version >= kHistorySchemaVersion) {
        transaction.Commit();
        db_.version = found.version;
        return;
      }
      std::string step = kMigrations[static_cast<std::size_t>(found.version)]();
      step += "\nINSERT OR REPLACE INTO meta (name, value) VALUES ('schema_version', '" +
              std::to_string(found.version + 1) + "');";
      db.Exec(step.c_str());
      transaction.Commit();
    }
  }

  // Sets the damaged history aside when no other program has it open; false when another does.
  bool SetAsideIfAlone();
  // Serves reading from a copy in memory of what can still be read.
  void Rescue(bool damaged);

  fs::path path_;
  HistoryOpenOptions options_;
  std::unique_ptr<HistoryLock> lock_;
  Database db_;
  bool rescued_ = false;  // reading from a copy in memory
  bool damaged_ = false;  // of a damaged file
  bool queueing_ = false;
  fs::path movedAside_;
};

// --- Reading what can be read of a damaged history, row by row.

// Copies every entry of `from` that SQLite can still read into `to` (whose schema is current),
// with its label changes and what waited to be sent. A damaged page makes the rows on it
// unreadable; the walk goes on past them by their numbers.
Rescued CopyReadable(const SqliteConnection& from, int fromVersion, const SqliteConnection& to) {
  Rescued rescued;
  const auto tryNext = [&](std::int64_t after) -> std::optional<std::int64_t> {
    SqliteStatement s(from, "SELECT seq FROM entries WHERE seq > $1 ORDER BY seq LIMIT 1");
    s.Bind(after);
    return s.Step() ? std::optional<std::int64_t>(s.Int(0)) : std::nullopt;
  };
  std::set<std::string> copied;
  const auto copy = [&](std::int64_t seq) {
    std::optional<Entry> found;
    try {
      SqliteStatement s(from, "SELECT " KESTA_HISTORY_LIST_COLUMNS " FROM entries WHERE seq = $1");
      s.Bind(seq);
      if (!s.Step()) return;
      Entry entry = ListedEntry(s);
      try {
        SqliteHistoryStore::ReadContent(from, seq, entry);
      } catch (const HistoryError&) {
        ++rescued.lost;
        return;
      }
      found = std::move(entry);
    } catch (const HistoryError&) {
      return;  // the row itself cannot be read
    }
    if (!copied.insert(found->id).second) return;
    SqliteHistoryStore::Insert(to, *found, false);
    ++rescued.entries;
  };
  SqliteTransaction transaction(to);
  std::int64_t after = 0, skip = 1;
  constexpr std::int64_t kFarthest = std::int64_t{1} << 40;
  while (after < kFarthest) {
    std::optional<std::int64_t> next;
    try {
      next = tryNext(after);
    } catch (const HistoryError&) {
      // Past the damaged stretch by ever longer steps; the rows skipped are then looked up one by one.
      const std::int64_t resumeAt = after + skip;
      skip *= 2;
      std::optional<std::int64_t> resumed;
      try {
        resumed = tryNext(resumeAt);
      } catch (const HistoryError&) {
        after = resumeAt;
        continue;
      }
      const std::int64_t end = resumed ? *resumed : resumeAt + 1;
      for (std::int64_t seq = after + 1; seq < end && seq - after < 1'000'000; ++seq) copy(seq);
      if (!resumed) break;
      after = *resumed - 1;
      skip = 1;
      continue;
    }
    if (!next) break;
    copy(*next);
    after = *next;
  }
  // Entries whose table pages SQLite can no longer reach (a damaged root or inner page) are
  // read straight from the file's leaf pages; their content is then looked up as before.
  ScanTableLeaves(from.path(), [&](const PageRow& row) {
    const std::string id = row.Text(1);
    const bool looksLikeEntry = row.values.size() >= 16 && id.size() == 32 &&
                                std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) &&
                                OperationFromText(row.Text(3)) && OutcomeFromText(row.Text(8));
    if (!looksLikeEntry || copied.contains(id)) return;
    Entry entry = ListedEntry(row);
    try {
      SqliteHistoryStore::ReadContent(from, row.rowid, entry);
    } catch (const HistoryError&) {
      ++rescued.lost;
      return;
    }
    copied.insert(id);
    SqliteHistoryStore::Insert(to, entry, false);
    ++rescued.entries;
  });
  // The labels' changes and what waited for the server, as far as they can be read.
  const auto copyRows = [&](const char* select, const std::function<void(const SqliteStatement&)>& insert) {
    try {
      SqliteStatement s(from, select);
      while (s.Step()) insert(s);
    } catch (const HistoryError&) {
      // read as far as it goes
    }
  };
  copyRows("SELECT entry_id, time_utc_ms, label, computer, user_name FROM label_changes", [&](const SqliteStatement& s) {
    SqliteHistoryStore::LogLabel(to, {s.Text(0), s.Int(1), s.Text(2), s.Text(3), s.Text(4)});
  });
  if (fromVersion >= 2) {
    const std::string refused = fromVersion >= kRefusedVersion ? "refused" : "''";
    copyRows(("SELECT entry_id, time_utc_ms, queued_utc_ms, " + refused + " FROM unsent_entries").c_str(),
             [&](const SqliteStatement& s) {
               SqliteStatement(to, "INSERT OR IGNORE INTO unsent_entries (entry_id, time_utc_ms, queued_utc_ms, refused) "
                                   "VALUES ($1, $2, $3, $4)")
                   .Bind(s.Text(0))
                   .Bind(s.Int(1))
                   .Bind(s.Int(2))
                   .Bind(s.Text(3))
                   .Run();
             });
    copyRows(("SELECT entry_id, time_utc_ms, label, computer, user_name, " + refused + " FROM unsent_labels ORDER BY seq").c_str(),
             [&](const SqliteStatement& s) {
               SqliteHistoryStore::QueueLabel(to, {s.Text(0), s.Int(1), s.Text(2), s.Text(3), s.Text(4)}, s.Text(5));
             });
  }
  transaction.Commit();
  return rescued;
}

// Makes the current schema in a new, empty database.
void CreateCurrentSchema(const SqliteConnection& db) {
  SqliteTransaction transaction(db);
  for (int version = 0; version < kHistorySchemaVersion; ++version) db.Exec(kMigrations[static_cast<std::size_t>(version)]().c_str());
  SqliteStatement(db, "INSERT INTO meta (name, value) VALUES ('schema_version', $1)")
      .Bind(std::to_string(kHistorySchemaVersion))
      .Run();
  transaction.Commit();
}

std::string RescuedText(const Rescued& rescued) {
  std::string text = "перенесено записей: " + std::to_string(rescued.entries);
  if (rescued.lost) text += ", не прочитано: " + std::to_string(rescued.lost);
  return text;
}

bool SqliteHistoryStore::SetAsideIfAlone() {
  // Closed first: the lock is traded, not held, while the history may change hands.
  Close();
  if (!lock_->TryExclusive()) {
    OpenConnection();
    return false;
  }
  struct BackToShared {
    HistoryLock& lock;
    ~BackToShared() { lock.Shared(); }
  } shared{*lock_};

  Rescued rescued;
  const fs::path fresh = WithSuffix(path_, ".recovering");
  {
    // No other program has it open now: SQLite's word decides, read again (another program may
    // have set it aside just before).
    SqliteConnection damaged(path_, Mode::ReadWrite);
    Prepare(damaged);
    sqlite3_db_config(damaged.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);  // kept as it was found
    const Found found = Inspect(damaged, true);
    if (found.what != Found::What::Damaged) {
      OpenConnection();
      return true;
    }
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(WithSuffix(fresh, suffix), ec);
    {
#ifndef _WIN32
      const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) close(fd);
#endif
      SqliteConnection copy(fresh, Mode::ReadWrite);
      Prepare(copy);
      copy.Exec("PRAGMA journal_mode = WAL");
      CreateCurrentSchema(copy);
      rescued = CopyReadable(damaged, found.version ? found.version : 1, copy);
    }
  }
  // The damaged file and its journal keep their pair of names; the new history takes its place.
  fs::path aside = WithSuffix(path_, ".damaged-" + DateSuffix());
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec); ++n) aside = WithSuffix(path_, ".damaged-" + DateSuffix() + "-" + std::to_string(n));
  fs::rename(path_, aside, ec);
  if (ec) {
    fs::remove(fresh, ec);
    OpenConnection();
    throw HistoryError(Kind::Damaged, "файл истории повреждён и не может быть переименован: " + Utf8OfPath(path_));
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    if (fs::exists(WithSuffix(path_, suffix), ec)) fs::rename(WithSuffix(path_, suffix), WithSuffix(aside, suffix), ec);
  }
  fs::rename(fresh, path_, ec);
  if (ec) ThrowFileSystem(path_, ec);
  movedAside_ = aside;
  if (options_.notice)
    options_.notice("Файл истории был повреждён: он переименован в " + Utf8OfPath(aside) + ", начат новый (" +
                    RescuedText(rescued) + ")");
  OpenConnection();
  db_.version = kHistorySchemaVersion;
  return true;
}

void SqliteHistoryStore::Rescue(bool damaged) {
  auto memory = std::make_unique<SqliteConnection>(fs::path(":memory:"), Mode::ReadWrite);
  Prepare(*memory);
  CreateCurrentSchema(*memory);
  Rescued rescued;
  if (damaged) {
    const Found found = Inspect(*db_.connection, false);
    rescued = CopyReadable(*db_.connection, found.version ? found.version : 1, *memory);
  }
  db_.connection = std::move(memory);
  db_.version = kHistorySchemaVersion;
  rescued_ = true;
  damaged_ = damaged;
  if (damaged && options_.notice)
    options_.notice("Файл истории " + Utf8OfPath(path_) + " повреждён: показано то, что удалось прочитать (" +
                    RescuedText(rescued) + ")");
}

}  // namespace

// A folder without any write permission, also for a user whom the system would let write it.
bool FolderMarkedReadOnly(const fs::path& folder) {
  std::error_code ec;
  const fs::perms perms = fs::status(folder, ec).permissions();
  if (ec || perms == fs::perms::unknown) return false;
  return (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none;
}

std::unique_ptr<LocalHistory> OpenLocalHistory(const fs::path& path, HistoryOpenOptions options) {
  if (path.empty())
    throw HistoryError(Kind::Io,
                       "не задана папка для истории: нет ни HOME, ни XDG_DATA_HOME; укажите файл истории параметром "
                       "--history или переменной KESTA_PX_HISTORY");
  std::error_code ec;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!options.readOnly) {
    const bool made = fs::create_directories(folder, ec);
    if (ec && ec != std::errc::file_exists && ec != std::errc::permission_denied && ec != std::errc::read_only_file_system)
      ThrowFileSystem(folder, ec);
    if (options.privateFolder) {
      const bool narrowed = MakePrivate(folder);
      if (narrowed && !made && options.notice)
        options.notice("Папка истории " + Utf8OfPath(folder) + " была доступна другим пользователям: теперь только владельцу");
    }
  }
  const fs::file_status status = fs::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) ThrowFileSystem(path, ec);
  if (!fs::exists(status) && !options.readOnly && FolderMarkedReadOnly(folder)) ThrowSqlite(SQLITE_READONLY, path);
  if (fs::exists(status) && !fs::is_regular_file(status))
    throw HistoryError(Kind::NotHistory, "файл истории " + Utf8OfPath(path) + " не является обычным файлом: он оставлен как есть");
  if (!fs::exists(status)) {
    if (options.readOnly) throw HistoryError(Kind::NotFound, "нет файла истории " + Utf8OfPath(path));
    if (!fs::is_directory(folder, ec)) ThrowFileSystem(folder, ec ? ec : std::make_error_code(std::errc::not_a_directory));
  }
  auto store = std::make_unique<SqliteHistoryStore>(path, std::move(options));
  store->Open();
  return store;
}

std::unique_ptr<HistoryStore> OpenSqliteHistory(const fs::path& path, fs::path* movedAside) {
  auto store = OpenLocalHistory(path);
  if (movedAside) *movedAside = store->MovedAside();
  return store;
}

}  // namespace kesta::history
