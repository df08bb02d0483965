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

  // `local`: this computer's history, whose file also keeps what waits to be sent.
  // `serverUri`: the server (its password is never shown). With Sending::Now, tries the server
  // once at once.
  SyncedHistoryStore(std::unique_ptr<LocalHistory> local, std::string serverUri, Notify notify,
                     Sending sending = Sending::Now);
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

  std::unique_ptr<LocalHistory> local_;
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

// The history a program records into and reads: this computer's file at `localPath`, with the
// server in front of it when `serverUri` is set. Throws HistoryError when the file cannot be
// opened (see OpenLocalHistory); a server that does not answer is only told to `notify`.
std::unique_ptr<HistoryStore> OpenHistory(const std::filesystem::path& localPath,
                                          const std::optional<std::string>& serverUri,
                                          SyncedHistoryStore::Notify notify, HistoryOpenOptions options = {},
                                          Sending sending = Sending::Now);

}  // namespace kesta::history
