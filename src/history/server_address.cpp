#include "history/server_address.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

namespace kesta::history {
namespace {

std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace

std::string ServerDisplayName(const std::string& uri) {
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconninfoParse(uri.c_str(), &error),
                                                                       PQconninfoFree);
  if (error) PQfreemem(error);
  if (!options) return "сервер истории (адрес не разобран)";
  std::string user, host, port, database;
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (!o->val) continue;
    const std::string_view keyword = o->keyword;
    if (keyword == "user") user = o->val;
    if (keyword == "host" || (keyword == "hostaddr" && host.empty())) host = o->val;
    if (keyword == "port") port = o->val;
    if (keyword == "dbname") database = o->val;
  }
  std::string text = "postgresql://";
  if (!user.empty()) text += user + "@";
  if (host.starts_with('/')) {  // a socket folder, written as the URI takes it
    text += "/" + database + "?host=" + host;
    return port.empty() ? text : text + "&port=" + port;
  }
  text += host.empty() ? "localhost" : host;
  if (!port.empty()) text += ":" + port;
  return text + "/" + database;
}

std::string ServerUriOf(const ServerSettings& s) {
  std::string uri = "postgresql://" + PercentEncoded(s.user);
  if (!s.password.empty()) uri += ":" + PercentEncoded(s.password);
  uri += "@";
  const bool socketFolder = s.host.starts_with('/');
  if (!socketFolder) uri += PercentEncoded(s.host) + ":" + std::to_string(s.port);
  uri += "/" + PercentEncoded(s.database) + "?sslmode=" + PercentEncoded(s.sslmode.empty() ? "prefer" : s.sslmode);
  if (socketFolder) uri += "&host=" + PercentEncoded(s.host) + "&port=" + std::to_string(s.port);
  return uri;
}

}  // namespace kesta::history
