#pragma once
// The window's setting of the team's history server: "history-server.ini" beside "port.ini"
// (host, port, database, user, TLS mode and root certificate file), and the password in the
// system's secret store (secret_store.h) where there is one, otherwise in
// "history-server.password" beside it, which only
// its user may read (0600). The password is never written anywhere else, logged or shown.

#include <filesystem>
#include <string>

#include "history/server_address.h"

namespace kesta::ui {

struct HistoryServerChoice {
  bool enabled = false;  // off: the history stays in this computer's file only
  history::ServerSettings server;
};

// <configuration folder>/kesta-px/history-server.ini.
std::filesystem::path DefaultHistoryServerFile();

// Reads the setting; a missing file gives a disabled one.
HistoryServerChoice LoadHistoryServer(const std::filesystem::path& file);

// Writes the setting; false when it could not be written. `keychain`: try the desktop's secret
// store for the password first (the tests pass false to keep it in the file).
bool SaveHistoryServer(const std::filesystem::path& file, const HistoryServerChoice& choice, bool keychain = true);

}  // namespace kesta::ui
