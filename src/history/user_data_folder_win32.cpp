#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "history/user_data_folder.h"

namespace kesta::history {

std::filesystem::path UserDataFolder() {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  // KF_FLAG_CREATE: a fresh profile may not have made the folder yet.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder))) path = folder;
  CoTaskMemFree(folder);
  return path;
}

}  // namespace kesta::history
