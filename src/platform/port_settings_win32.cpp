// "port.ini" on Windows: an INI file of the program's own in %APPDATA%\kesta-px, without Qt.

#include <windows.h>

#include <charconv>

#include "platform/ini_file.h"
#include "platform/port_settings.h"

namespace kesta {
namespace {

constexpr std::string_view kSection = "port";
constexpr std::string_view kSelected = "selected";
constexpr std::string_view kDevice = "device";

// Only the prefix and the number: the section goes to IniFile separately, e.g. 3 gives the prefix
// plus "3".
std::string OtherKey(std::size_t number) {
  return kPortSettingsOtherKeyPrefix + std::to_string(number);
}

}  // namespace

std::filesystem::path DefaultPortSettingsPath() {
  wchar_t folder[MAX_PATH + 1];
  // GetEnvironmentVariableW returns 0 when the variable is unset, and a size above MAX_PATH when
  // the value did not fit; both fall back to ".".
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, MAX_PATH + 1);
  // Without a profile folder (a service account), beside the working directory.
  const std::filesystem::path base = length > 0 && length <= MAX_PATH ? std::filesystem::path(folder) : ".";
  return base / "kesta-px" / kPortSettingsFile;
}

StoredPortChoice ReadStoredPortChoice(const std::filesystem::path& file) {
  const IniFile ini = IniFile::Load(file);
  StoredPortChoice choice;
  if (const auto selected = ini.Value(kSection, kSelected)) {
    int value = 0;
    // The whole text must be a number: "12x" or an empty value leaves `selected` at its default.
    const auto [end, error] = std::from_chars(selected->data(), selected->data() + selected->size(), value);
    if (error == std::errc() && end == selected->data() + selected->size()) choice.selected = value;
  }
  // A missing key gives an empty device.
  choice.device = ini.Value(kSection, kDevice).value_or("");
  for (std::size_t i = 1; i <= kOtherPortsKept; ++i) {
    const std::string other = ini.Value(kSection, OtherKey(i)).value_or("");
    if (!other.empty()) choice.others.push_back(other);
  }
  return choice;
}

bool WriteStoredPortChoice(const std::filesystem::path& file, const StoredPortChoice& choice) {
  // Starts from the file as loaded instead of an empty one, and only the keys of the port section
  // below are set before Save.
  IniFile ini = IniFile::Load(file);
  ini.Set(kSection, kSelected, std::to_string(choice.selected));
  ini.Set(kSection, kDevice, choice.device);
  for (std::size_t i = 1; i <= kOtherPortsKept; ++i)
    ini.Set(kSection, OtherKey(i), i <= choice.others.size() ? choice.others[i - 1] : std::string());
  return ini.Save(file);
}

}  // namespace kesta
