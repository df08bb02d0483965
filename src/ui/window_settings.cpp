/*
 * Keeps the window's geometry, recent files and menu flags in INI files through QSettings. Reads
 * open a file only when it exists and otherwise give empty or false values. Each write goes
 * through Update, which makes the folder, sets one key and syncs at once, leaving the other keys
 * as they were.
 */
#include "ui/window_settings.h"

#include <QSettings>
#include <QStringList>

#include "document/utf8_path.h"
#include "platform/port_settings.h"

namespace kesta::ui {
namespace {

constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kRecentKey = "files/recent";

// Paths pass through UTF-8, so non-ASCII folder names reach QSettings intact.
QString ToQt(const std::filesystem::path& path) { return QString::fromStdString(Utf8OfPath(path)); }

// Writes through QSettings, making the folder first.
template <typename Write>
void Update(const std::filesystem::path& file, Write write) {
  // An empty path writes nothing. create_directories reports through `error` instead of throwing.
  if (file.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  QSettings settings(ToQt(file), QSettings::IniFormat);
  write(settings);
  settings.sync();
}

}  // namespace

std::filesystem::path DefaultWindowSettingsPath() {
  // Same folder as the port settings: .../kesta-px/port.ini gives .../kesta-px/window.ini.
  return DefaultPortSettingsPath().parent_path() / "window.ini";
}

WindowSettings ReadWindowSettings(const std::filesystem::path& file) {
  WindowSettings read;
  std::error_code error;
  if (file.empty() || !std::filesystem::exists(file, error)) return read;
  QSettings settings(ToQt(file), QSettings::IniFormat);
  read.geometry = settings.value(kGeometryKey).toByteArray();
  // A missing key gives an empty list, so no recent files.
  for (const QString& path : settings.value(kRecentKey).toStringList()) read.recentFiles.push_back(path.toStdString());
  return read;
}

void WriteWindowGeometry(const std::filesystem::path& file, const QByteArray& geometry) {
  Update(file, [&](QSettings& settings) { settings.setValue(kGeometryKey, geometry); });
}

void WriteRecentFiles(const std::filesystem::path& file, const std::vector<std::string>& paths) {
  QStringList list;
  for (const std::string& path : paths) list << QString::fromStdString(path);
  Update(file, [&](QSettings& settings) { settings.setValue(kRecentKey, list); });
}

bool ReadSettingsFlag(const std::filesystem::path& file, const char* key) {
  std::error_code error;
  if (file.empty() || !std::filesystem::exists(file, error)) return false;
  QSettings settings(ToQt(file), QSettings::IniFormat);
  // An absent key gives the false default.
  return settings.value(QString::fromLatin1(key), false).toBool();
}

void WriteSettingsFlag(const std::filesystem::path& file, const char* key, bool on) {
  Update(file, [&](QSettings& settings) { settings.setValue(QString::fromLatin1(key), on); });
}

}  // namespace kesta::ui
