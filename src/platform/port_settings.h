#pragma once
// "port.ini" in the user's configuration folder: the chosen port between runs.

#include <filesystem>

#include "link/port_choice.h"

namespace kesta {

// <configuration folder>/kesta-px/port.ini ($XDG_CONFIG_HOME or ~/.config on Linux).
std::filesystem::path DefaultPortSettingsPath();

// A missing or unreadable file gives position 0 and no device.
StoredPortChoice ReadStoredPortChoice(const std::filesystem::path& file);
// True when the choice was written.
bool WriteStoredPortChoice(const std::filesystem::path& file, const StoredPortChoice& choice);

}  // namespace kesta
