/*
 * Reads and writes the history server setting as an INI file through QSettings, keeping the
 * password apart from it. The password goes to the system's secret store under one fixed key when
 * storing there succeeds, and otherwise to a file beside the INI. Saving writes "password_in" to
 * say which of the two holds it, and loading reads that value to choose where to look, so both
 * functions must agree on the key and its "keychain" value.
 */
#include "ui/history_server_settings.h"

#include <fcntl.h>

#include <QSettings>
#include <fstream>
#include <sstream>

#include "document/utf8_path.h"
#include "platform/port_settings.h"
#include "ui/secret_store.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kesta::ui {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecretKey = "history-server";

// Works on a copy, so the caller's path is untouched: ".../history-server.ini" gives
// ".../history-server.password".
fs::path PasswordFile(const fs::path& settingsFile) {
  fs::path file = settingsFile;
  return file.replace_extension(".password");
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The password file, made readable and writable by its user alone before anything is in it.
bool WritePasswordFile(const fs::path& file, const std::string& password) {
#ifndef _WIN32
  // O_TRUNC empties an existing file, but the 0600 mode applies only when the file is created, so
  // an older, wider file keeps its mode until the fchmod below.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode is narrowed before any byte of the password is written.
  bool ok = ::fchmod(fd, 0600) == 0;
  ok = ok && ::write(fd, password.data(), password.size()) == static_cast<ssize_t>(password.size());
  // close runs even after a failed step, so the descriptor is not left open, and its own failure
  // also makes the write fail.
  ok = ::close(fd) == 0 && ok;
  return ok;
#else
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << password;
  return static_cast<bool>(out);
#endif
}

}  // namespace

fs::path DefaultHistoryServerFile() {
  // Beside the port's and the window's settings.
  return DefaultPortSettingsPath().parent_path() / "history-server.ini";
}

HistoryServerChoice LoadHistoryServer(const fs::path& file) {
  HistoryServerChoice choice;
  // Without a file the struct's defaults stand, with enabled false.
  if (!fs::exists(file)) return choice;
  QSettings s(Q(Utf8OfPath(file)), QSettings::IniFormat);
  choice.enabled = s.value("enabled", false).toBool();
  choice.server.host = s.value("host").toString().toStdString();
  choice.server.port = s.value("port", 5432).toInt();
  choice.server.database = s.value("database").toString().toStdString();
  choice.server.user = s.value("user").toString().toStdString();
  // A mode this program does not offer reads as the default.
  const std::string sslmode = s.value("sslmode", "prefer").toString().toStdString();
  // Any other stored text, such as "disable", reads as "prefer".
  choice.server.sslmode = sslmode == "require" || sslmode == "verify-full" ? sslmode : "prefer";
  choice.server.sslrootcert = s.value("sslrootcert").toString().toStdString();
  // Only the exact value "keychain" reads the secret store, and a missing secret gives an empty
  // password. Any other value, or none, reads the file; a file that cannot be opened leaves the
  // struct's default password.
  if (s.value("password_in").toString() == "keychain") {
    choice.server.password = LoadSecret(kSecretKey).value_or("");
  } else if (std::ifstream in(PasswordFile(file), std::ios::binary); in) {
    std::stringstream text;
    text << in.rdbuf();
    choice.server.password = text.str();
  }
  return choice;
}

bool SaveHistoryServer(const fs::path& file, const HistoryServerChoice& choice, bool keychain) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  const std::string& password = choice.server.password;
  // The secret store is tried only for a non-empty password, and if StoreSecret fails the password
  // goes to the file instead.
  const bool inKeychain = keychain && !password.empty() && StoreSecret(kSecretKey, password);
  bool ok = true;
  // Removes any older password file, so no second copy remains; the error_code keeps a missing
  // file from throwing.
  if (inKeychain || password.empty()) {
    fs::remove(PasswordFile(file), error);
  } else {
    ok = WritePasswordFile(PasswordFile(file), password);
    // Drops the secret store's older copy, so the file is the only place that holds the password.
    if (keychain) ForgetSecret(kSecretKey);
  }
  QSettings s(Q(Utf8OfPath(file)), QSettings::IniFormat);
  s.setValue("enabled", choice.enabled);
  s.setValue("host", Q(choice.server.host));
  s.setValue("port", choice.server.port);
  s.setValue("database", Q(choice.server.database));
  s.setValue("user", Q(choice.server.user));
  s.setValue("sslmode", Q(choice.server.sslmode));
  s.setValue("sslrootcert", Q(choice.server.sslrootcert));
  s.setValue("password_in", inKeychain ? "keychain" : "file");
  s.sync();
  // False when the password file or the INI could not be written; the INI is written in either
  // case.
  return ok && s.status() == QSettings::NoError;
}

}  // namespace kesta::ui
