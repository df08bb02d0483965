#include "history/synced_history_store.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>

#include "history/entry_identity.h"
#include "history/pg_history_store.h"
#include "history/server_address.h"
#include "history/sqlite_history_store.h"
#include "text/plural.h"
#include "text/utf8_text.h"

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

// SQLSTATE classes in which the server refuses what one statement carries: 22 (data exception:
// text not in the server's encoding, a value out of range), 23 (integrity constraint violation)
// and 42 (syntax error or access rule violation). Any other answer, or none (08 connection
// exception, 57 operator intervention, 53 insufficient resources, a timeout), means the server
// is lost for now and everything waits.
bool RefusedByServer(const std::exception& error) {
  const auto* history = dynamic_cast<const HistoryError*>(&error);
  if (!history || history->sqlState.size() != 5) return false;
  const std::string_view code = std::string_view(history->sqlState).substr(0, 2);
  return code == "22" || code == "23" || code == "42";
}

// A label that is not UTF-8 is never sent: the server would refuse it, and a guess at its
// encoding could file the entry under a wrong object. The user puts it right with a new label.
constexpr const char* kLabelNotUtf8 =
    "текст не в кодировке UTF-8 (метка): не отправлен; исправьте метку (kesta-px-cli history label), "
    "и запись будет отправлена";

// Text that only describes an entry (its file, port, message, computer, user) is sent with its
// stray bytes replaced by U+FFFD: no label change could put it right, and the entry here keeps
// the bytes as they were.
void RepairDescriptions(std::initializer_list<std::string*> texts) {
  for (std::string* text : texts)
    if (!IsUtf8(*text)) *text = RepairedUtf8(*text);
}

Entry Sendable(Entry e) {
  RepairDescriptions({&e.filePath, &e.port, &e.message, &e.computer, &e.user});
  return e;
}

LabelChange Sendable(LabelChange c) {
  RepairDescriptions({&c.computer, &c.user});
  return c;
}

// Sends one entry or label change: false when the server (or the check before it) refused it,
// which `refuse` is told; a lost server throws.
template <typename Item, typename Send, typename Refuse>
bool Delivered(const Item& item, Send send, Refuse refuse) {
  if (!IsUtf8(item.label)) {
    refuse(kLabelNotUtf8);
    return false;
  }
  try {
    send(Sendable(item));
    return true;
  } catch (const std::exception& error) {
    if (!RefusedByServer(error)) throw;
    refuse(error.what());
    return false;
  }
}

// The note that the entries recorded before the server was set were offered to this server.
std::string OfferNote(const std::string& server) { return "offered_earlier_entries:" + server; }

}  // namespace

std::string LocalUnavailableText(const std::string& reason) {
  return "История этого компьютера недоступна: " + reason + "; записи идут прямо на сервер";
}

SyncedHistoryStore::SyncedHistoryStore(std::unique_ptr<LocalHistory> local, std::string serverUri, Notify notify,
                                       Sending sending, std::string localProblem)
    : local_(std::move(local)),
      localProblem_(std::move(localProblem)),
      serverUri_(std::move(serverUri)),
      display_(ServerDisplayName(serverUri_)),
      notify_(std::move(notify)),
      sending_(sending) {
  if (local_) {
    local_->QueueForServer(true);
  } else {
    if (localProblem_.empty()) localProblem_ = "файл истории не открыт";
    if (notify_) notify_(LocalUnavailableText(localProblem_));
  }
  if (sending_ == Sending::Now) Sync(std::chrono::seconds(0));
}

LocalHistory& SyncedHistoryStore::LocalOrThrow() const {
  if (!local_) throw HistoryError(Kind::Io, "история этого компьютера недоступна (" + localProblem_ + "); " + ServerSilentText());
  return *local_;
}

std::string SyncedHistoryStore::ServerSilentText() const {
  return "сервер истории " + display_ + " не отвечает" + (problem_.empty() ? "" : " (" + problem_ + ")");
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
  // Without this computer's file nothing waits here: each entry went straight to the server.
  if (!local_) return 0;
  // Nothing to send: no reason to try a server that did not answer, unless this store sends
  // for a window, whose reading waits to hear that the server answers again.
  const bool idle = Waiting() == 0 && local_->WaitingLabels().empty();
  const bool skip = idle && everFailed_ && !server_ && sending_ == Sending::Now;
  if (PgHistoryStore* server = skip ? nullptr : Server(retryAfter)) {
    try {
      SendWaiting(*server);
    } catch (const std::exception& error) {
      Lost(error);
    }
  }
  CountsToNotify();
  return Waiting();
}

void SyncedHistoryStore::SendWaiting(PgHistoryStore& server) {
  for (const LocalHistory::WaitingEntry& w : local_->WaitingEntries()) {
    Entry entry;
    try {
      entry = local_->Get(w.id);
    } catch (const HistoryError& error) {
      if (error.kind() == Kind::NotFound && NowUtcMs() - w.queuedUtcMs > kOrphanAfterMs) local_->EntrySent(w.id);
      continue;  // not written (yet), or unreadable here: it stays waiting
    }
    // Insert is false when it arrived before: sent once all the same.
    const auto refuse = [&](const std::string& reason) { local_->EntryRefused(w.id, reason); };
    if (Delivered(entry, [&](const Entry& sendable) { server.Insert(sendable); }, refuse)) local_->EntrySent(w.id);
  }
  for (const LocalHistory::WaitingLabel& w : local_->WaitingLabels()) {
    const auto refuse = [&](const std::string& reason) { local_->LabelRefused(w.seq, reason); };
    if (Delivered(w.change, [&](const LabelChange& sendable) { server.InsertLabelChange(sendable); }, refuse))
      local_->LabelSent(w.seq);
  }
}

void SyncedHistoryStore::CountsToNotify() {
  if (!notify_) return;
  if (const std::size_t waiting = Waiting(); waiting != 0) notify_(WaitingText(waiting));
  if (const std::size_t refused = Refused(); refused != 0) notify_(RefusedText(refused));
}

std::size_t SyncedHistoryStore::Waiting() const { return local_ ? local_->WaitingCount() : 0; }

std::size_t SyncedHistoryStore::Refused() const { return local_ ? local_->RefusedCount() : 0; }

std::size_t SyncedHistoryStore::EarlierEntries() const { return local_ ? local_->EarlierEntries() : 0; }

std::size_t SyncedHistoryStore::SendEarlierEntries() {
  const std::size_t queued = LocalOrThrow().QueueEarlierEntries();
  SentOrCounted();
  return queued;
}

bool SyncedHistoryStore::EarlierEntriesOffered() const { return !local_ || local_->Noted(OfferNote(display_)); }

void SyncedHistoryStore::NoteEarlierEntriesOffered() { LocalOrThrow().Note(OfferNote(display_)); }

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
    LocalOrThrow().Add(entry);
  } catch (const HistoryError& localError) {
    // This computer's file cannot take it: straight to the server, when that answers.
    PgHistoryStore* server = Server(std::chrono::seconds(0));
    if (!server) throw LocalOrServerLost(localError);
    try {
      // Nowhere here to put its label right later: the label's stray bytes are replaced too.
      Entry sendable = Sendable(entry);
      RepairDescriptions({&sendable.label});
      server->Insert(sendable);
    } catch (const std::exception& error) {
      if (RefusedByServer(error))
        throw HistoryError(localError.kind(), std::string(localError.what()) + "; сервер истории не принял запись: " + error.what());
      Lost(error);
      throw LocalOrServerLost(localError);
    }
    if (local_) {
      localProblem_ = localError.what();  // until the file takes an entry again
      if (notify_) notify_(LocalUnavailableText(localProblem_));
    }
    return entry.id;
  }
  localProblem_.clear();
  SentOrCounted();
  return entry.id;
}

HistoryError SyncedHistoryStore::LocalOrServerLost(const HistoryError& localError) const {
  if (!local_) return HistoryError(Kind::Io, "история этого компьютера недоступна (" + localProblem_ + "); " + ServerSilentText());
  return HistoryError(localError.kind(), std::string(localError.what()) + "; " + ServerSilentText());
}

std::vector<Entry> SyncedHistoryStore::List(const ListFilter& filter) const {
  const CallScope call(*this);
  PgHistoryStore* server = Server(std::chrono::seconds(15));
  if (!server) return LocalOrThrow().List(filter);
  std::vector<Entry> entries;
  try {
    entries = server->List(filter);
  } catch (const std::exception& error) {
    Lost(error);
    return LocalOrThrow().List(filter);
  }
  if (!local_) return entries;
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
  return LocalOrThrow().Get(idOrPrefix);  // waiting here, or the server does not answer
}

void SyncedHistoryStore::SetLabel(std::string_view idOrPrefix, const std::string& label) {
  const CallScope call(*this);
  const Entry entry = Get(idOrPrefix);
  if (!local_) {
    // Without this computer's file the change goes straight to the server.
    PgHistoryStore* server = Server(std::chrono::seconds(0));
    try {
      if (server) return server->InsertLabelChange({entry.id, NowUtcMs(), label, ComputerName(), UserName()});
    } catch (const std::exception& error) {
      Lost(error);
    }
    throw LocalOrServerLost(HistoryError(Kind::Io, "метка не сохранена"));
  }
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
  if (!server) return LocalOrThrow().FindKey(keyCode);
  std::vector<KeyPlace> places;
  try {
    places = server->FindKey(keyCode);
  } catch (const std::exception& error) {
    Lost(error);
    return LocalOrThrow().FindKey(keyCode);
  }
  if (!local_) return places;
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

std::optional<SendResult> SendNow(HistoryStore& store, bool earlier) {
  auto* synced = dynamic_cast<SyncedHistoryStore*>(&store);
  if (!synced) return std::nullopt;
  SendResult result;
  if (earlier)
    result.earlier = synced->SendEarlierEntries();
  else
    synced->Sync(std::chrono::seconds(0));
  result.waiting = synced->Waiting();
  result.refused = synced->Refused();
  return result;
}

const LocalHistory* LocalHistoryOf(const HistoryStore& store) {
  if (const auto* synced = dynamic_cast<const SyncedHistoryStore*>(&store)) return synced->Local();
  return dynamic_cast<const LocalHistory*>(&store);
}

std::unique_ptr<SyncedHistoryStore> OpenSyncedHistory(const std::filesystem::path& localPath, const std::string& serverUri,
                                                      SyncedHistoryStore::Notify notify, HistoryOpenOptions options,
                                                      Sending sending) {
  // With a server the file is where what waits to be sent is kept: one not there yet is made.
  std::error_code missing;
  if (options.readOnly && !std::filesystem::exists(localPath, missing)) options.readOnly = false;
  std::unique_ptr<LocalHistory> local;
  std::string problem;
  try {
    local = OpenLocalHistory(localPath, std::move(options));
  } catch (const std::exception& error) {
    problem = error.what();  // the server is then the only place for the entries
  }
  return std::make_unique<SyncedHistoryStore>(std::move(local), serverUri, std::move(notify), sending, problem);
}

std::unique_ptr<HistoryStore> OpenHistory(const std::filesystem::path& localPath,
                                          const std::optional<std::string>& serverUri,
                                          SyncedHistoryStore::Notify notify, HistoryOpenOptions options,
                                          Sending sending) {
  if (!serverUri) return OpenLocalHistory(localPath, std::move(options));
  return OpenSyncedHistory(localPath, *serverUri, std::move(notify), std::move(options), sending);
}

}  // namespace kesta::history
