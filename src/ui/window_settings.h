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

}  // namespace kesta::ui
