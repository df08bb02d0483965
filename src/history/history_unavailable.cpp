// A build without SQLite and libpq (the Windows cross-build: Debian has neither for MinGW) keeps
// no history: opening one says so, and the commands go on without it, as they do whenever the
// history cannot be written.

#include <string>

#include "history/sqlite_history_store.h"
#include "history/synced_history_store.h"

namespace kesta::history {
namespace {

[[noreturn]] void Unavailable() {
  throw HistoryError(HistoryError::Kind::Io, "история недоступна: программа собрана без SQLite");
}

}  // namespace

std::optional<SendResult> SendNow(HistoryStore&, bool) { return std::nullopt; }

const LocalHistory* LocalHistoryOf(const HistoryStore&) { return nullptr; }

std::unique_ptr<SyncedHistoryStore> OpenSyncedHistory(const std::filesystem::path&, const std::string&,
                                                      SyncedHistoryStore::Notify, HistoryOpenOptions, Sending) {
  Unavailable();
}

std::unique_ptr<HistoryStore> OpenSqliteHistory(const std::filesystem::path&, std::filesystem::path*) {
  Unavailable();
}

std::unique_ptr<LocalHistory> OpenLocalHistory(const std::filesystem::path&, HistoryOpenOptions) { Unavailable(); }

std::unique_ptr<HistoryStore> OpenHistory(const std::filesystem::path&, const std::optional<std::string>&,
                                          SyncedHistoryStore::Notify, HistoryOpenOptions, Sending) {
  Unavailable();
}

}  // namespace kesta::history
