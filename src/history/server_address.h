#pragma once
// Where the shared history server is: a PostgreSQL connection URI,
// "postgresql://user[:password]@host[:port]/database[?host=/socket/folder&port=N&sslmode=...]",
// as libpq takes it. The password may be part of it, so the URI itself is never shown: messages
// use `ServerDisplayName`.

#include <optional>
#include <string>
#include <string_view>

namespace kesta::history {

// True for "postgresql://..." and "postgres://...".
bool IsServerUri(std::string_view text);

// $KESTA_PX_HISTORY when it holds a server URI.
std::optional<std::string> ServerUriFromEnvironment();

// "postgresql://user@host:port/database" (or "postgresql://user@/database?host=FOLDER&port=N"
// for a socket folder) without the password, for messages and `Location()`.
std::string ServerDisplayName(const std::string& uri);

// The fields of the window's connection setting.
struct ServerSettings {
  std::string host;        // a name, an address, or a socket folder ("/run/postgresql")
  int port = 5432;
  std::string database;
  std::string user;
  std::string password;
  std::string sslmode = "prefer";  // "prefer" (TLS when the server offers it) or "require"
};

// The URI of `settings`, every part percent-encoded.
std::string ServerUriOf(const ServerSettings& settings);

}  // namespace kesta::history
