#include "history/synced_history_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

#include "document/utf8_path.h"
#include "history/entry_identity.h"
#include "history/pg_history_store.h"
#include "history/server_address.h"
#include "history/sqlite_history_store.h"

namespace kesta::history {
namespace {

using Kind = HistoryError::Kind;

// A waiting row whose entry is not in the file was left by a program that stopped between the
// two writes; it is dropped once no program can still be about to write that entry.
constexpr std::int64_t kOrphanAfterMs = 10 * 60 * 1000;

// The object an entry belongs to, as the key search groups them.
std::string ObjectOf(const std::string& label, const std::string& filePath) {
  return label.empty() ? "file:" + filePath : "label:" + label;
}

}  // namespace

std::string WaitingText(std::size_t waiting) {
  return "История: " + std::to_string(waiting) + " записей не отправлено";
}

// What waits to be sent, kept in the history file itself: the ids of entries and the label
// changes not yet on the server.
struct SyncedHistoryStore::Outbox {
  struct Waiting {
    std::string id;
    std::int64_t timeUtcMs = 0;
    std::int64_t queuedUtcMs = 0;
  };
  struct WaitingLabel {
    std::int64_t seq = 0;
    LabelChange change;
  };

  explicit Outbox(const std::filesystem::path& path) : path_(Utf8OfPath(path)) {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Throw();
    sqlite3_busy_timeout(db_, 5000);
    // The history file is in WAL mode: as its store, commit without waiting for the disk.
    Exec("PRAGMA synchronous = NORMAL");
    Exec(
        "CREATE TABLE IF NOT EXISTS unsent_entries (entry_id TEXT PRIMARY KEY, time_utc_ms INTEGER NOT NULL, "
        "queued_utc_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS unsent_labels (seq INTEGER PRIMARY KEY, entry_id TEXT NOT NULL, "
        "time_utc_ms INTEGER NOT NULL, label TEXT NOT NULL, computer TEXT NOT NULL, user_name TEXT NOT NULL);");
  }
  ~Outbox() { sqlite3_close_v2(db_); }

  void Queue(const std::string& id, std::int64_t timeUtcMs) {
    Statement s(*this, "INSERT OR IGNORE INTO unsent_entries (entry_id, time_utc_ms, queued_utc_ms) VALUES (?, ?, ?)");
    s.Text(1, id);
    s.Int(2, timeUtcMs);
    s.Int(3, NowUtcMs());
    s.Run();
  }
  void Sent(const std::string& id) {
    Statement s(*this, "DELETE FROM unsent_entries WHERE entry_id = ?");
    s.Text(1, id);
    s.Run();
  }
  std::vector<Waiting> Entries() const {
    Statement s(*this, "SELECT entry_id, time_utc_ms, queued_utc_ms FROM unsent_entries ORDER BY time_utc_ms, rowid");
    std::vector<Waiting> out;
    while (s.Row()) out.push_back({s.TextAt(0), s.IntAt(1), s.IntAt(2)});
    return out;
  }
  std::size_t Count() const {
    Statement s(*this, "SELECT count(*) FROM unsent_entries");
    return s.Row() ? static_cast<std::size_t>(s.IntAt(0)) : 0;
  }

  void QueueLabel(const LabelChange& c) {
    Statement s(*this,
                "INSERT INTO unsent_labels (entry_id, time_utc_ms, label, computer, user_name) VALUES (?, ?, ?, ?, ?)");
    s.Text(1, c.entryId);
    s.Int(2, c.timeUtcMs);
    s.Text(3, c.label);
    s.Text(4, c.computer);
    s.Text(5, c.user);
    s.Run();
  }
  std::vector<WaitingLabel> Labels() const {
    Statement s(*this, "SELECT seq, entry_id, time_utc_ms, label, computer, user_name FROM unsent_labels ORDER BY seq");
    std::vector<WaitingLabel> out;
    while (s.Row()) out.push_back({s.IntAt(0), {s.TextAt(1), s.IntAt(2), s.TextAt(3), s.TextAt(4), s.TextAt(5)}});
    return out;
  }
  void LabelSent(std::int64_t seq) {
    Statement s(*this, "DELETE FROM unsent_labels WHERE seq = ?");
    s.Int(1, seq);
    s.Run();
  }

 private:
  class Statement {
   public:
    Statement(const Outbox& box, const char* sql) : box_(box) {
      if (sqlite3_prepare_v2(box_.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) box_.Throw();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    void Text(int i, const std::string& v) { sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void Int(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    bool Row() {
      const int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_ROW) return true;
      if (rc != SQLITE_DONE) box_.Throw();
      return false;
    }
    void Run() { Row(); }
    std::string TextAt(int c) const {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
      return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))) : std::string();
    }
    std::int64_t IntAt(int c) const { return sqlite3_column_int64(stmt_, c); }

   private:
    const Outbox& box_;
    sqlite3_stmt* stmt_ = nullptr;
  };

  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Throw();
  }
  [[noreturn]] void Throw() const {
    const int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
    const Kind kind = (code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM) ? Kind::ReadOnly
                      : (code == SQLITE_BUSY || code == SQLITE_LOCKED)                            ? Kind::Busy
                                                                                                  : Kind::Io;
    throw HistoryError(kind, "очередь отправки истории: " + std::string(db_ ? sqlite3_errmsg(db_) : "не открыта") +
                                 " (" + path_ + ")");
  }

  sqlite3* db_ = nullptr;
  std::string path_;
};

SyncedHistoryStore::SyncedHistoryStore(std::unique_ptr<HistoryStore> local, const std::filesystem::path& localPath,
                                       std::string serverUri, Notify notify, Sending sending)
    : local_(std::move(local)),
      outbox_(std::make_unique<Outbox>(localPath)),
      serverUri_(std::move(serverUri)),
      display_(ServerDisplayName(serverUri_)),
      notify_(std::move(notify)),
      sending_(sending) {
  if (sending_ == Sending::Now) Sync(std::chrono::seconds(0));
}

SyncedHistoryStore::~SyncedHistoryStore() = default;

PgHistoryStore* SyncedHistoryStore::Server(std::chrono::seconds retryAfter) const {
  if (server_ && server_->Connected()) return server_.get();
  server_.reset();
  if (!knownDown_.empty()) return nullptr;
  if (everFailed_ && std::chrono::steady_clock::now() - failedAt_ < retryAfter) return nullptr;
  try {
    server_ = PgHistoryStore::Open(serverUri_);
    problem_.clear();
    return server_.get();
  } catch (const std::exception& error) {
    Lost(error);
    return nullptr;
  }
}

void SyncedHistoryStore::Lost(const std::exception& error) const {
  server_.reset();
  const bool news = problem_ != error.what();
  problem_ = error.what();
  failedAt_ = std::chrono::steady_clock::now();
  everFailed_ = true;
  if (news && notify_) notify_(problem_);
}

std::size_t SyncedHistoryStore::Sync(std::chrono::seconds retryAfter) {
  // Nothing to send: no reason to try a server that did not answer, unless this store sends
  // for a window, whose reading waits to hear that the server answers again.
  const bool idle = Waiting() == 0 && outbox_->Labels().empty();
  const bool skip = idle && everFailed_ && !server_ && sending_ == Sending::Now;
  if (PgHistoryStore* server = skip ? nullptr : Server(retryAfter)) {
    try {
      for (const Outbox::Waiting& w : outbox_->Entries()) {
        Entry entry;
        try {
          entry = local_->Get(w.id);
        } catch (const HistoryError& error) {
          if (error.kind() == Kind::NotFound && NowUtcMs() - w.queuedUtcMs > kOrphanAfterMs) outbox_->Sent(w.id);
          continue;  // not written (yet), or unreadable here: it stays waiting
        }
        server->Insert(entry);  // false when it arrived before: sent once all the same
        outbox_->Sent(w.id);
      }
      for (const Outbox::WaitingLabel& w : outbox_->Labels()) {
        server->InsertLabelChange(w.change);
        outbox_->LabelSent(w.seq);
      }
    } catch (const std::exception& error) {
      Lost(error);
    }
  }
  const std::size_t waiting = Waiting();
  if (waiting != 0 && notify_) notify_(WaitingText(waiting));
  return waiting;
}

std::size_t SyncedHistoryStore::Waiting() const { return outbox_->Count(); }

std::string SyncedHistoryStore::Problem() const { return problem_; }

void SyncedHistoryStore::ServerState(const std::string& problem) {
  knownDown_ = problem;
  problem_ = problem;
  if (!problem.empty()) server_.reset();
}

std::string SyncedHistoryStore::Add(Entry entry) {
  if (entry.id.empty()) entry.id = NewEntryId();
  if (entry.timeUtcMs == 0) entry.timeUtcMs = NowUtcMs();
  if (entry.computer.empty()) entry.computer = ComputerName();
  if (entry.user.empty()) entry.user = UserName();
  try {
    // Queued before it is written: a program stopped in between leaves a row that is dropped
    // later, never an entry that is not sent.
    outbox_->Queue(entry.id, entry.timeUtcMs);
    local_->Add(entry);
  } catch (const HistoryError& localError) {
    // This computer's file cannot take it: straight to the server, when that answers.
    try {
      outbox_->Sent(entry.id);
    } catch (const HistoryError&) {
    }
    PgHistoryStore* server = Server(std::chrono::seconds(0));
    if (!server) throw;
    try {
      server->Insert(entry);
    } catch (const std::exception& error) {
      Lost(error);
      throw localError;
    }
    if (notify_) notify_(std::string("История на этом компьютере не записана: ") + localError.what());
    return entry.id;
  }
  SentOrCounted();
  return entry.id;
}

std::vector<Entry> SyncedHistoryStore::List(const ListFilter& filter) const {
  PgHistoryStore* server = Server(std::chrono::seconds(15));
  if (!server) return local_->List(filter);
  std::vector<Entry> entries;
  try {
    entries = server->List(filter);
  } catch (const std::exception& error) {
    Lost(error);
    return local_->List(filter);
  }
  const auto waiting = outbox_->Entries();
  if (waiting.empty()) return entries;
  // What waits here, under the same filter: only entries from the oldest waiting one on.
  std::set<std::string> ids;
  std::int64_t oldest = waiting.front().timeUtcMs;
  for (const auto& w : waiting) {
    ids.insert(w.id);
    oldest = std::min(oldest, w.timeUtcMs);
  }
  for (const Entry& e : entries) ids.erase(e.id);
  ListFilter recent = filter;
  recent.fromUtcMs = std::max(filter.fromUtcMs.value_or(oldest), oldest);
  recent.limit = 0;
  for (Entry& e : local_->List(recent))
    if (ids.contains(e.id)) entries.push_back(std::move(e));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.timeUtcMs > b.timeUtcMs; });
  if (filter.limit != 0 && entries.size() > filter.limit) entries.resize(filter.limit);
  return entries;
}

Entry SyncedHistoryStore::Get(std::string_view idOrPrefix) const {
  if (PgHistoryStore* server = Server(std::chrono::seconds(15))) {
    try {
      return server->Get(idOrPrefix);
    } catch (const HistoryError& error) {
      if (error.kind() == Kind::Ambiguous) throw;
      if (error.kind() != Kind::NotFound) Lost(error);
    }
  }
  return local_->Get(idOrPrefix);  // waiting here, or the server does not answer
}

void SyncedHistoryStore::SetLabel(std::string_view idOrPrefix, const std::string& label) {
  const Entry entry = Get(idOrPrefix);
  try {
    local_->SetLabel(entry.id, label);
  } catch (const HistoryError& error) {
    if (error.kind() != Kind::NotFound) throw;  // an entry of another computer: only on the server
  }
  outbox_->QueueLabel({entry.id, NowUtcMs(), label, ComputerName(), UserName()});
  SentOrCounted();
}

void SyncedHistoryStore::SentOrCounted() {
  if (sending_ == Sending::Now) {
    Sync();
    return;
  }
  if (notify_) notify_(WaitingText(Waiting()));
}

std::vector<KeyPlace> SyncedHistoryStore::FindKey(std::uint32_t keyCode) const {
  PgHistoryStore* server = Server(std::chrono::seconds(15));
  if (!server) return local_->FindKey(keyCode);
  std::vector<KeyPlace> places;
  try {
    places = server->FindKey(keyCode);
  } catch (const std::exception& error) {
    Lost(error);
    return local_->FindKey(keyCode);
  }
  const auto waiting = outbox_->Entries();
  if (waiting.empty()) return places;
  std::set<std::string> ids;
  std::int64_t oldest = waiting.front().timeUtcMs;
  for (const auto& w : waiting) {
    ids.insert(w.id);
    oldest = std::min(oldest, w.timeUtcMs);
  }
  // An object whose newest record waits here is answered from here: the server's is older.
  std::map<std::string, std::int64_t> newestWaiting;
  ListFilter recent;
  recent.fromUtcMs = oldest;
  for (const Entry& e : local_->List(recent)) {
    if (!e.hasRecord || !ids.contains(e.id)) continue;
    auto& newest = newestWaiting[ObjectOf(e.label, e.filePath)];
    newest = std::max(newest, e.timeUtcMs);
  }
  std::erase_if(places, [&](const KeyPlace& p) {
    const auto it = newestWaiting.find(ObjectOf(p.label, p.filePath));
    return it != newestWaiting.end() && it->second > p.timeUtcMs;
  });
  // An entry sent meanwhile (by another program, or the window's sending thread) is counted once.
  for (const KeyPlace& p : places) ids.erase(p.entryId);
  // A waiting entry counts unless another computer has sent a newer record of its object since.
  std::map<std::string, std::optional<std::int64_t>> serverLatest;
  for (KeyPlace& p : local_->FindKey(keyCode)) {
    if (!ids.contains(p.entryId)) continue;
    if (!p.label.empty() || !p.filePath.empty()) {
      const std::string object = ObjectOf(p.label, p.filePath);
      if (!serverLatest.contains(object)) {
        try {
          serverLatest[object] = server->LatestRecordTime(p.label, p.filePath);
        } catch (const std::exception& error) {
          Lost(error);
          return local_->FindKey(keyCode);
        }
      }
      const std::optional<std::int64_t>& latest = serverLatest[object];
      if (latest && *latest > p.timeUtcMs) continue;
    }
    places.push_back(std::move(p));
  }
  std::stable_sort(places.begin(), places.end(), [](const KeyPlace& a, const KeyPlace& b) {
    return a.label != b.label ? a.label < b.label : a.timeUtcMs > b.timeUtcMs;
  });
  return places;
}

std::string SyncedHistoryStore::LabelOfFile(const std::string& filePath) const {
  if (PgHistoryStore* server = Server(std::chrono::seconds(15))) {
    try {
      if (std::string label = server->LabelOfFile(filePath); !label.empty()) return label;
    } catch (const std::exception& error) {
      Lost(error);
    }
  }
  return local_->LabelOfFile(filePath);
}

std::string SyncedHistoryStore::Location() const { return display_; }

std::unique_ptr<HistoryStore> OpenHistory(const std::filesystem::path& localPath,
                                          const std::optional<std::string>& serverUri,
                                          SyncedHistoryStore::Notify notify, std::filesystem::path* movedAside,
                                          Sending sending) {
  auto local = OpenSqliteHistory(localPath, movedAside);
  if (!serverUri) return local;
  return std::make_unique<SyncedHistoryStore>(std::move(local), localPath, *serverUri, std::move(notify), sending);
}

}  // namespace kesta::history
