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

}  // namespace

std::filesystem::path DefaultPortSettingsPath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return std::filesystem::path(folder.toStdString()) / "kesta-px" / kPortSettingsFile;
}

StoredPortChoice ReadStoredPortChoice(const std::filesystem::path& file) {
  StoredPortChoice choice;
  if (!std::filesystem::exists(file)) return choice;
  QSettings settings(ToQt(file), QSettings::IniFormat);
  bool ok = false;
  const int selected = settings.value(kPortSettingsSelectedKey, 0).toInt(&ok);
  choice.selected = ok ? selected : 0;
  choice.device = settings.value(kPortSettingsDeviceKey).toString().toStdString();
  return choice;
}

bool WriteStoredPortChoice(const std::filesystem::path& file, const StoredPortChoice& choice) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  QSettings settings(ToQt(file), QSettings::IniFormat);
  settings.setValue(kPortSettingsSelectedKey, choice.selected);
  settings.setValue(kPortSettingsDeviceKey, QString::fromStdString(choice.device));
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace kesta
