#include "history/synced_history_store.h"

#include <algorithm>
#include <map>
#include <set>

#include "history/entry_identity.h"
#include "history/pg_history_store.h"
#include "history/server_address.h"
#include "history/sqlite_history_store.h"
#include "text/plural.h"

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
  constexpr PluralForms kNotSent{"не отправлена", "не отправлены", "не отправлено"};
  const auto count = static_cast<std::int64_t>(waiting);
  return "История: " + CountText(count, kRecordsWord) + " " + std::string(PluralWord(count, kNotSent));
}

SyncedHistoryStore::SyncedHistoryStore(std::unique_ptr<LocalHistory> local, std::string serverUri, Notify notify,
                                       Sending sending)
    : local_(std::move(local)),
      serverUri_(std::move(serverUri)),
      display_(ServerDisplayName(serverUri_)),
      notify_(std::move(notify)),
      sending_(sending) {
  local_->QueueForServer(true);
  if (sending_ == Sending::Now) Sync(std::chrono::seconds(0));
}

SyncedHistoryStore::~SyncedHistoryStore() = default;

SyncedHistoryStore::CallScope::CallScope(const SyncedHistoryStore& store) : store_(store) {
  if (store_.callDepth_++ == 0) store_.serverCancel_.Reset();
}

SyncedHistoryStore::CallScope::~CallScope() { --store_.callDepth_; }

PgHistoryStore* SyncedHistoryStore::Server(std::chrono::seconds retryAfter) const {
  if (server_ && server_->Connected()) return server_.get();
  server_.reset();
  if (!knownDown_.empty()) return nullptr;
  if (everFailed_ && std::chrono::steady_clock::now() - failedAt_ < retryAfter) return nullptr;
  try {
    ServerCallHooks hooks;
    hooks.cancel = &serverCancel_;
    hooks.notice = notify_;
    server_ = PgHistoryStore::Open(serverUri_, std::move(hooks));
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
  const CallScope call(*this);
  // Nothing to send: no reason to try a server that did not answer, unless this store sends
  // for a window, whose reading waits to hear that the server answers again.
  const bool idle = Waiting() == 0 && local_->WaitingLabels().empty();
  const bool skip = idle && everFailed_ && !server_ && sending_ == Sending::Now;
  if (PgHistoryStore* server = skip ? nullptr : Server(retryAfter)) {
    try {
      for (const LocalHistory::WaitingEntry& w : local_->WaitingEntries()) {
        Entry entry;
        try {
          entry = local_->Get(w.id);
        } catch (const HistoryError& error) {
          if (error.kind() == Kind::NotFound && NowUtcMs() - w.queuedUtcMs > kOrphanAfterMs) local_->EntrySent(w.id);
          continue;  // not written (yet), or unreadable here: it stays waiting
        }
        server->Insert(entry);  // false when it arrived before: sent once all the same
        local_->EntrySent(w.id);
      }
      for (const LocalHistory::WaitingLabel& w : local_->WaitingLabels()) {
        server->InsertLabelChange(w.change);
        local_->LabelSent(w.seq);
      }
    } catch (const std::exception& error) {
      Lost(error);
    }
  }
  const std::size_t waiting = Waiting();
  if (waiting != 0 && notify_) notify_(WaitingText(waiting));
  return waiting;
}

std::size_t SyncedHistoryStore::Waiting() const { return local_->WaitingCount(); }

std::string SyncedHistoryStore::Problem() const { return problem_; }

void SyncedHistoryStore::ServerState(const std::string& problem) {
  knownDown_ = problem;
  problem_ = problem;
  if (!problem.empty()) server_.reset();
}

std::string SyncedHistoryStore::Add(Entry entry) {
  const CallScope call(*this);
  FillIdentity(entry);
  try {
    // The entry and its place in the queue are one transaction.
    local_->Add(entry);
  } catch (const HistoryError& localError) {
    // This computer's file cannot take it: straight to the server, when that answers.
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
  const CallScope call(*this);
  PgHistoryStore* server = Server(std::chrono::seconds(15));
  if (!server) return local_->List(filter);
  std::vector<Entry> entries;
  try {
    entries = server->List(filter);
  } catch (const std::exception& error) {
    Lost(error);
    return local_->List(filter);
  }
  const auto waiting = local_->WaitingEntries();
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
  const CallScope call(*this);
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
  const CallScope call(*this);
  const Entry entry = Get(idOrPrefix);
  try {
    local_->SetLabel(entry.id, label);  // the label and its queued change in one transaction
  } catch (const HistoryError& error) {
    if (error.kind() != Kind::NotFound) throw;
    // An entry of another computer: only its change waits here, for the server.
    local_->QueueLabelChange({entry.id, NowUtcMs(), label, ComputerName(), UserName()});
  }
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
  const CallScope call(*this);
  PgHistoryStore* server = Server(std::chrono::seconds(15));
  if (!server) return local_->FindKey(keyCode);
  std::vector<KeyPlace> places;
  try {
    places = server->FindKey(keyCode);
  } catch (const std::exception& error) {
    Lost(error);
    return local_->FindKey(keyCode);
  }
  const auto waiting = local_->WaitingEntries();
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
  const CallScope call(*this);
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
                                          SyncedHistoryStore::Notify notify, HistoryOpenOptions options,
                                          Sending sending) {
  // With a server the file is where what waits to be sent is kept: one not there yet is made.
  std::error_code missing;
  if (serverUri && options.readOnly && !std::filesystem::exists(localPath, missing)) options.readOnly = false;
  auto local = OpenLocalHistory(localPath, std::move(options));
  if (!serverUri) return local;
  return std::make_unique<SyncedHistoryStore>(std::move(local), *serverUri, std::move(notify), sending);
}

}  // namespace kesta::history
