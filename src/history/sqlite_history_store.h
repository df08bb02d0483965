#pragma once
// The history in one SQLite file, "history.sqlite", kept by the computer it runs on. The same file
// keeps what waits to be sent to a team's server (synced_history_store.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/history_store.h"

namespace kesta::history {

// The file to use: `explicitPath` (--history FILE) when given, else $KESTA_PX_HISTORY, else
// $XDG_DATA_HOME/kesta-px/history.sqlite ($HOME/.local/share when XDG_DATA_HOME is unset).
// Empty when none of these is set: there is no place for a history.
std::filesystem::path HistoryPath(const std::optional<std::filesystem::path>& explicitPath = std::nullopt);
// True when `path` is where the history lives unless told otherwise (no --history).
bool IsDefaultHistory(const std::filesystem::path& path);

struct HistoryOpenOptions {
  // Only reading: the file is opened read-only, never changed, migrated or set aside.
  bool readOnly = false;
  // A damaged history may be set aside (a file named by the user that is not the default: no).
  bool mayMoveAside = true;
  // The folder is the program's own: made and kept 0700.
  bool privateFolder = false;
  // Told once what was done to the file: set aside, its rights narrowed, read what could be.
  std::function<void(const std::string& message)> notice;
};

// This computer's history, with the queue of what waits for the team's server.
class LocalHistory : public HistoryStore {
 public:
  struct WaitingEntry {
    std::string id;
    std::int64_t timeUtcMs = 0;
    std::int64_t queuedUtcMs = 0;
    std::string refused;  // why it was not taken; "" while it waits
  };
  struct WaitingLabel {
    std::int64_t seq = 0;
    LabelChange change;
    std::string refused;
  };

  // From now on Add and SetLabel also queue what they write for the server, in the same
  // transaction: an entry is never written without its queue row, nor a label without its change.
  virtual void QueueForServer(bool on) = 0;
  // Queues only the change of a label of an entry that is not in this file (another computer's).
  virtual void QueueLabelChange(const LabelChange& change) = 0;
  // What waits to be sent, oldest first; a refused entry or label change no longer waits.
  virtual std::vector<WaitingEntry> WaitingEntries() const = 0;
  virtual std::size_t WaitingCount() const = 0;
  virtual void EntrySent(const std::string& id) = 0;
  virtual std::vector<WaitingLabel> WaitingLabels() const = 0;
  virtual void LabelSent(std::int64_t seq) = 0;
  // Set aside with its reason: kept here, listed and counted, never sent again unless its label
  // is changed (SetLabel tries the entry again).
  virtual void EntryRefused(const std::string& id, const std::string& reason) = 0;
  virtual void LabelRefused(std::int64_t seq, const std::string& reason) = 0;
  virtual std::vector<WaitingEntry> RefusedEntries() const = 0;
  virtual std::vector<WaitingLabel> RefusedLabels() const = 0;
  // Refused entries and label changes together.
  virtual std::size_t RefusedCount() const = 0;
  // The entries recorded before this file first queued for a server, never queued since; and
  // queueing them (those queued or refused already stay as they are). Returns how many.
  virtual std::size_t EarlierEntries() const = 0;
  virtual std::size_t QueueEarlierEntries() = 0;
  // A note kept in the file that something was done once (a question asked).
  virtual bool Noted(const std::string& name) const = 0;
  virtual void Note(const std::string& name) = 0;
  // Where the damaged history was set aside, once it was ("" before).
  virtual std::filesystem::path MovedAside() const = 0;
};

// Opens (creating it and its folder when missing) the history at `path`.
//  - A file that is not a history of this program (text, another program's database) is refused
//    (HistoryError::NotHistory) and left as it is; so is one of a newer program (NewerSchema).
//  - A history SQLite finds damaged (now or at any later call) is set aside as
//    "history.sqlite.damaged-YYYYMMDD-HHMMSS" only while no other program has it open; every entry
//    that can still be read goes into the new history first. Opened read-only, what can be read of
//    it is shown.
//  - A history that cannot be written is opened for reading; recording then fails.
// Other failures throw HistoryError.
std::unique_ptr<LocalHistory> OpenLocalHistory(const std::filesystem::path& path, HistoryOpenOptions options = {});

// The same with the default options; `movedAside` names a damaged file set aside.
std::unique_ptr<HistoryStore> OpenSqliteHistory(const std::filesystem::path& path,
                                                std::filesystem::path* movedAside = nullptr);

// The schema version this program writes and reads.
inline constexpr int kHistorySchemaVersion = 3;

}  // namespace kesta::history
