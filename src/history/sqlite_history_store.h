#pragma once
// The history in one SQLite file, "history.sqlite", kept by the computer it runs on.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "history/history_store.h"

namespace kesta::history {

// The file to use: `explicitPath` (--history FILE) when given, else $KESTA_PX_HISTORY, else
// $XDG_DATA_HOME/kesta-px/history.sqlite ($HOME/.local/share when XDG_DATA_HOME is unset).
std::filesystem::path HistoryPath(const std::optional<std::filesystem::path>& explicitPath = std::nullopt);

// Opens (creating it and its folder when missing) the history at `path`. A file that is not a
// history or is damaged is renamed to "history.sqlite.damaged-YYYYMMDD-HHMMSS" beside it and a
// new one started; `movedAside` then names the renamed file. A history from a newer program is
// refused (HistoryError::NewerSchema) and left as it is. Other failures throw HistoryError.
std::unique_ptr<HistoryStore> OpenSqliteHistory(const std::filesystem::path& path,
                                                std::filesystem::path* movedAside = nullptr);

// The schema version this program writes and reads.
inline constexpr int kHistorySchemaVersion = 1;

}  // namespace kesta::history
