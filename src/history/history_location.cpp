// Where the history lives: a file of this computer's, or a team's server named by its URI. Plain
// C++, so that every build (the Windows one without SQLite or libpq too) knows its places.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "document/utf8_path.h"
#include "history/server_address.h"
#include "history/sqlite_history_store.h"
#include "history/user_data_folder.h"

namespace kesta::history {

namespace fs = std::filesystem;

bool IsServerUri(std::string_view text) {
  return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

namespace {

// KESTA_PX_HISTORY as UTF-8 text ("" when unset). On Windows through the wide API: the narrow
// one gives the ANSI code page and loses a Cyrillic folder or user name.
std::string HistoryVariable() {
#if defined(_WIN32)
  const wchar_t* value = ::_wgetenv(L"KESTA_PX_HISTORY");
  return value ? Utf8OfPath(fs::path(value)) : std::string();
#else
  const char* value = std::getenv("KESTA_PX_HISTORY");
  return value ? std::string(value) : std::string();
#endif
}

}  // namespace

std::optional<std::string> ServerUriFromEnvironment() {
  std::string value = HistoryVariable();
  if (IsServerUri(value)) return value;
  return std::nullopt;
}

fs::path HistoryPath(const std::optional<fs::path>& explicitPath) {
  if (explicitPath && !explicitPath->empty()) return *explicitPath;
  // A server URI there names the team's server; this computer's file then stays in its place.
  if (const std::string file = HistoryVariable(); !file.empty() && !IsServerUri(file)) return PathFromUtf8(file);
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
