#pragma once
// Offline first: a team's history on a server, with this computer's SQLite file in front of it.
// Every entry is written to the file first, then sent; what could not be sent waits in the file
// and goes at the next chance (at start, after each operation, on the window's timer). An entry
// keeps the id it was made with, and the server ignores an id it has, so each arrives once
// however often it is sent, from however many programs.
//
// Reading asks the server while it answers, with what still waits here added; when it does not
// answer, this computer's own history is shown.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/history_store.h"
#include "history/sqlite_history_store.h"
#include "link/cancel_token.h"

namespace kesta::history {

class PgHistoryStore;

// "История: 2 записи не отправлены".
std::string WaitingText(std::size_t waiting);
// "История: 2 записи не принято сервером": set aside, the rest go on.
std::string RefusedText(std::size_t refused);
// This computer's history cannot be used: what is recorded goes straight to the server.
std::string LocalUnavailableText(const std::string& reason);

// When a store sends what it records.
enum class Sending {
  Now,    // when opened and after each entry or label change (the tool: one command, then done)
  Later,  // only through Sync(): the window sends from a thread of its own, never holding up
          // a command while a server that does not answer keeps it waiting
};

class SyncedHistoryStore final : public HistoryStore {
 public:
  // Told when the server cannot be reached or refuses an entry, and how many entries wait.
  using Notify = std::function<void(const std::string& message)>;

  // `local`: this computer's history, whose file also keeps what waits to be sent; null when it
  // cannot be opened (`localProblem` says why): then entries go straight to the server, and are
  // lost (with a warning) only when that does not answer either.
  // `serverUri`: the server (its password is never shown). With Sending::Now, tries the server
  // once at once.
  SyncedHistoryStore(std::unique_ptr<LocalHistory> local, std::string serverUri, Notify notify,
                     Sending sending = Sending::Now, std::string localProblem = {});
  ~SyncedHistoryStore() override;

  std::string Add(Entry entry) override;
  std::vector<Entry> List(const ListFilter& filter) const override;
  Entry Get(std::string_view idOrPrefix) const override;
  void SetLabel(std::string_view idOrPrefix, const std::string& label) override;
  std::vector<KeyPlace> FindKey(std::uint32_t keyCode) const override;
  std::string LabelOfFile(const std::string& filePath) const override;
  std::string Location() const override;

  // Sends what waits when the server can be reached; returns how many entries still wait.
  // A server that failed less than `retryAfter` ago is not tried again (the tool makes one
  // attempt a command; the window's timer passes zero).
  std::size_t Sync(std::chrono::seconds retryAfter = std::chrono::seconds(15));
  // Entries recorded here and not yet on the server.
  std::size_t Waiting() const;
  // Entries and label changes the server would not take (or that were not UTF-8): kept here.
  std::size_t Refused() const;
  // Why this computer's history cannot be used: it did not open, or the last entry did not go in
  // ("" while it can).
  std::string LocalProblem() const { return localProblem_; }
  // Entries recorded in this file before it first had a server: they were never queued.
  std::size_t EarlierEntries() const;
  // Queues them (then sends, with Sending::Now); returns how many were queued.
  std::size_t SendEarlierEntries();
  // Whether the window has offered to send them to this server, and noting that it did; kept in
  // the file, so that it asks once per file and server.
  bool EarlierEntriesOffered() const;
  void NoteEarlierEntriesOffered();
  // This computer's file, for the listing of what waits and was refused (null when unavailable).
  const LocalHistory* Local() const { return local_.get(); }
  // The last reason the server could not be used ("" while it answers).
  std::string Problem() const;

  // Told by whoever sends for this store (the window's sending thread): while the server does not
  // answer (`problem` not empty), reading uses this computer's history at once rather than
  // waiting for a connection that will fail; "" lets reading ask the server again.
  void ServerState(const std::string& problem);

  // From any thread: a wait for the server under way in this store ends at once as a failed
  // call (the server counts as silent; what was being sent still waits here). A call begun
  // afterwards may try the server again.
  void CancelServerCalls() noexcept { serverCancel_.Cancel(); }

 private:
  // Marks the outermost call of the store: a cancel from before it is not this call's.
  class CallScope {
   public:
    explicit CallScope(const SyncedHistoryStore& store);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    const SyncedHistoryStore& store_;
  };

  PgHistoryStore* Server(std::chrono::seconds retryAfter) const;
  void Lost(const std::exception& error) const;
  // After an entry or label went in: sends it (Sending::Now) or tells how many wait.
  void SentOrCounted();
  // This computer's history, or HistoryError saying why there is none.
  LocalHistory& LocalOrThrow() const;
  // The failure of an entry that neither this computer's file nor the server took.
  HistoryError LocalOrServerLost(const HistoryError& localError) const;
  std::string ServerSilentText() const;
  // Sends the waiting entries and label changes; a refused one is set aside.
  void SendWaiting(PgHistoryStore& server);
  void CountsToNotify();

  std::unique_ptr<LocalHistory> local_;
  std::string localProblem_;
  std::string serverUri_;
  std::string display_;
  Notify notify_;
  Sending sending_;
  mutable CancelToken serverCancel_;  // before server_: its connection watches it to the end
  mutable int callDepth_ = 0;
  mutable std::unique_ptr<PgHistoryStore> server_;
  mutable std::string problem_;
  mutable std::chrono::steady_clock::time_point failedAt_{};
  mutable bool everFailed_ = false;
  std::string knownDown_;  // from ServerState()
};

// What a sending asked for by the user did: the entries recorded before the server was set that
// were queued, and what still waits or was refused.
struct SendResult {
  std::size_t earlier = 0;
  std::size_t waiting = 0;
  std::size_t refused = 0;
};
// Sends what waits in `store` at once (with `earlier`, first queues the entries recorded before
// its server was set). None when `store` has no server.
std::optional<SendResult> SendNow(HistoryStore& store, bool earlier);
// This computer's file of `store`: the store itself, or the file in front of its server; null
// when there is none.
const LocalHistory* LocalHistoryOf(const HistoryStore& store);

// This computer's file at `localPath` with the server at `serverUri` in front of it. A file that
// cannot be opened (see OpenLocalHistory) is told to `notify`, and the server alone then keeps
// what is recorded; never throws for the file.
std::unique_ptr<SyncedHistoryStore> OpenSyncedHistory(const std::filesystem::path& localPath, const std::string& serverUri,
                                                      SyncedHistoryStore::Notify notify, HistoryOpenOptions options = {},
                                                      Sending sending = Sending::Now);

// The history a program records into and reads: this computer's file at `localPath`, with the
// server in front of it when `serverUri` is set. Without a server, throws HistoryError when the
// file cannot be opened (see OpenLocalHistory); with one, see OpenSyncedHistory. A server that
// does not answer is only told to `notify`.
std::unique_ptr<HistoryStore> OpenHistory(const std::filesystem::path& localPath,
                                          const std::optional<std::string>& serverUri,
                                          SyncedHistoryStore::Notify notify, HistoryOpenOptions options = {},
                                          Sending sending = Sending::Now);

}  // namespace kesta::history
