// Where the history lives: a file of this computer's, or a team's server named by its URI. Plain
// C++, so that every build (the Windows one without SQLite or libpq too) knows its places.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "history/server_address.h"
#include "history/sqlite_history_store.h"
#include "history/user_data_folder.h"

namespace kesta::history {

namespace fs = std::filesystem;

bool IsServerUri(std::string_view text) {
  return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

std::optional<std::string> ServerUriFromEnvironment() {
  const char* value = std::getenv("KESTA_PX_HISTORY");
  if (value && IsServerUri(value)) return std::string(value);
  return std::nullopt;
}

fs::path HistoryPath(const std::optional<fs::path>& explicitPath) {
  if (explicitPath && !explicitPath->empty()) return *explicitPath;
  // A server URI there names the team's server; this computer's file then stays in its place.
  if (const char* file = std::getenv("KESTA_PX_HISTORY"); file && *file && !IsServerUri(file)) return file;
  const fs::path folder = UserDataFolder();
  if (folder.empty()) return {};  // no place of the user's: never the current folder
  return folder / "kesta-px" / "history.sqlite";
}

bool IsDefaultHistory(const fs::path& path) {
  const fs::path usual = HistoryPath();
  if (usual.empty()) return false;
  if (path == usual) return true;
  std::error_code ec;
  return fs::equivalent(path, usual, ec);
}

}  // namespace kesta::history
