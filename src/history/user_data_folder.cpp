/*
 * Returns $XDG_DATA_HOME, else $HOME/.local/share; an unset or empty variable is skipped, leaving
 * an empty path last.
 */
#include "history/user_data_folder.h"

#include <cstdlib>

namespace kesta::history {

std::filesystem::path UserDataFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return data;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share";
  return {};
}

}  // namespace kesta::history
