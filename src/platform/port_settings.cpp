/*
 * Stores the chosen serial port between runs in an INI file read and written through QSettings:
 * the selected position, the device name and up to kOtherPortsKept further device names under
 * numbered keys. DefaultPortSettingsPath places the file under the generic configuration folder.
 * ReadStoredPortChoice and WriteStoredPortChoice build their numbered keys with the same helper,
 * so what one writes the other finds.
 */
#include "platform/port_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace kesta {
namespace {

QString ToQt(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// Keys are numbered from 1 and built the same way for reading and writing, e.g. 2 gives "port/"
// plus the prefix plus "2".
QString OtherKey(std::size_t number) {
  return QStringLiteral("port/%1%2").arg(QLatin1String(kPortSettingsOtherKeyPrefix)).arg(number);
}

}  // namespace

std::filesystem::path DefaultPortSettingsPath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return std::filesystem::path(folder.toStdString()) / "kesta-px" / kPortSettingsFile;
}

StoredPortChoice ReadStoredPortChoice(const std::filesystem::path& file) {
  StoredPortChoice choice;
  // A missing file returns the default choice at once, without opening it through QSettings.
  if (!std::filesystem::exists(file)) return choice;
  QSettings settings(ToQt(file), QSettings::IniFormat);
  bool ok = false;
  const int selected = settings.value(kPortSettingsSelectedKey, 0).toInt(&ok);
  // A value that does not convert to an int falls back to position 0.
  choice.selected = ok ? selected : 0;
  choice.device = settings.value(kPortSettingsDeviceKey).toString().toStdString();
  for (std::size_t i = 1; i <= kOtherPortsKept; ++i) {
    const QString other = settings.value(OtherKey(i)).toString();
    // Empty slots are skipped and the rest move up: with only slots 1 and 3 set, `others` holds
    // two entries.
    if (!other.isEmpty()) choice.others.push_back(other.toStdString());
  }
  return choice;
}

bool WriteStoredPortChoice(const std::filesystem::path& file, const StoredPortChoice& choice) {
  std::error_code error;
  // A failure here is not checked; a write that cannot reach the file shows in status() after
  // sync.
  std::filesystem::create_directories(file.parent_path(), error);
  QSettings settings(ToQt(file), QSettings::IniFormat);
  settings.setValue(kPortSettingsSelectedKey, choice.selected);
  settings.setValue(kPortSettingsDeviceKey, QString::fromStdString(choice.device));
  for (std::size_t i = 1; i <= kOtherPortsKept; ++i) {
    // Slots past the list's end are removed, so a shorter list leaves no entries from an earlier,
    // longer one.
    if (i <= choice.others.size())
      settings.setValue(OtherKey(i), QString::fromStdString(choice.others[i - 1]));
    else
      settings.remove(OtherKey(i));
  }
  // Writes now, so that status() reports on this write.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace kesta
