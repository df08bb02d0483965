#pragma once
// This user's folder for the program's data (the history file lives in its "kesta-px").

#include <filesystem>

namespace kesta::history {

// Windows: the known folder Local AppData (C:\Users\<name>\AppData\Local), asked in UTF-16 so
// that a profile such as C:\Users\Иван works. Elsewhere $XDG_DATA_HOME, else ~/.local/share.
// Empty when there is none (a service account without a profile).
std::filesystem::path UserDataFolder();

}  // namespace kesta::history
