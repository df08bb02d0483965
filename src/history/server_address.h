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
// for a socket folder; an IPv6 address in brackets) without the password, for messages and
// `Location()`. Made from the parsed parts only, never from the text given.
std::string ServerDisplayName(const std::string& uri);

// Where a URI does not parse, told without quoting it (the password may be anywhere in it).
struct ServerUriFault {
  std::size_t position = 0;  // the character (from 1) where it goes wrong; 0 when not known
  std::string what;          // in words, without any of the URI's text
};
// Nothing when `uri` parses as libpq takes it and no part of it can have spilled into another
// (an unencoded "@" or "/" of a password).
std::optional<ServerUriFault> ServerUriFaultOf(const std::string& uri);
// "адрес сервера истории задан неверно: …, знак 27".
std::string ServerUriFaultText(const ServerUriFault& fault);

// The fields of the window's connection setting.
struct ServerSettings {
  std::string host;        // a name, an address, or a socket folder ("/run/postgresql")
  int port = 5432;
  std::string database;
  std::string user;
  std::string password;
  // "prefer" (TLS when the server offers it), "require" (TLS, the server unchecked) or
  // "verify-full" (TLS with the server's certificate checked against `sslrootcert` and its name)
  std::string sslmode = "prefer";
  std::string sslrootcert;  // the root certificate file of verify-full
};

// The URI of `settings`, every part percent-encoded.
std::string ServerUriOf(const ServerSettings& settings);

}  // namespace kesta::history
