#pragma once
// What the window keeps between runs besides the port: its size, place and state (maximised or
// not) and the recent files, in an INI file beside "port.ini".

#include <QByteArray>
#include <filesystem>
#include <string>
#include <vector>

namespace kesta::ui {

struct WindowSettings {
  QByteArray geometry;  // QWidget::saveGeometry(); empty: none stored
  std::vector<std::string> recentFiles;
};

// <configuration folder>/kesta-px/window.ini.
std::filesystem::path DefaultWindowSettingsPath();

// A missing or unreadable file gives empty settings.
WindowSettings ReadWindowSettings(const std::filesystem::path& file);
void WriteWindowGeometry(const std::filesystem::path& file, const QByteArray& geometry);
void WriteRecentFiles(const std::filesystem::path& file, const std::vector<std::string>& paths);

// An on/off option of the menus kept in a settings file ("kesta-px.ini"); off when not stored.
bool ReadSettingsFlag(const std::filesystem::path& file, const char* key);
void WriteSettingsFlag(const std::filesystem::path& file, const char* key, bool on);

}  // namespace kesta::ui
