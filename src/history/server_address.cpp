#include "history/server_address.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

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

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// libpq's reading of `uri`, and the position its complaint names ("at position 12"), never its
// text: that quotes the URI.
Options Parsed(const std::string& uri, std::size_t* position = nullptr) {
  char* error = nullptr;
  Options options(PQconninfoParse(uri.c_str(), &error), PQconninfoFree);
  if (error) {
    const std::string_view text = error;
    if (const auto at = text.find("at position "); position && at != std::string_view::npos)
      *position = static_cast<std::size_t>(std::strtoul(error + at + 12, nullptr, 10)) + 1;
    PQfreemem(error);
  }
  return options;
}

// The number of the character (from 1) at byte `offset` of UTF-8 `text`.
std::size_t CharacterAt(std::string_view text, std::size_t offset) {
  std::size_t number = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++number;
  return number;
}

bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(list.substr(start, comma - start));
  parts.push_back(list.substr(start));
  return parts;
}

// "host:port" as a URI writes it, for each of a list of hosts ("a,b:6432"); an IPv6 address in
// brackets.
std::string HostsShown(const std::string& hosts, const std::string& ports) {
  const std::vector<std::string> host = Split(hosts);
  std::vector<std::string> port = Split(ports);
  if (port.size() != host.size()) port.assign(host.size(), port.size() == 1 ? port[0] : std::string());
  std::string shown;
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (i) shown += ',';
    const std::string& name = host[i].empty() ? std::string("localhost") : host[i];
    shown += name.find(':') != std::string::npos ? "[" + name + "]" : name;
    if (!port[i].empty()) shown += ":" + port[i];
  }
  return shown;
}

}  // namespace

std::optional<ServerUriFault> ServerUriFaultOf(const std::string& uri) {
  const auto fault = [&uri](std::size_t offset, std::string what) {
    return ServerUriFault{CharacterAt(uri, offset), std::move(what)};
  };
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') continue;
    if (i + 2 >= uri.size() || !IsHex(uri[i + 1]) || !IsHex(uri[i + 2]))
      return fault(i, "после % нет двух шестнадцатеричных цифр (знак % пишется как %25)");
    if (uri[i + 1] == '0' && uri[i + 2] == '0') return fault(i, "код %00 недопустим");
  }
  // The part before the settings: "user:password@host:port/database". A second "@", or a "/"
  // before the "@", belongs to a password (or name) written without its percent code, and the
  // rest of it would be taken for the server's name.
  const std::size_t scheme = uri.find("://");
  const std::size_t from = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t settings = std::min(uri.find('?', from), uri.size());
  const std::size_t at = uri.find('@', from);
  if (at < settings) {
    if (const std::size_t second = uri.find('@', at + 1); second < settings)
      return fault(second, "второй знак @: в имени или пароле он пишется как %40");
    if (const std::size_t slash = uri.find('/', from); slash < at)
      return fault(slash, "знак / до @: в имени или пароле он пишется как %2F");
  }
  std::size_t position = 0;
  const Options options = Parsed(uri, &position);
  if (!options) return ServerUriFault{position, "libpq не разбирает его"};
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (!o->val || std::string_view(o->keyword) != "port") continue;
    // Digits, or nothing (the default), for each host; anything else may be a password's tail.
    const std::string port = o->val;
    if (std::all_of(port.begin(), port.end(), [](char c) { return (c >= '0' && c <= '9') || c == ','; })) continue;
    std::size_t where = uri.find(":" + port, at < settings ? at : from);
    where = where != std::string::npos ? where + 1 : uri.find("port=", settings);
    return where != std::string::npos ? fault(where, "номер порта не число")
                                      : ServerUriFault{0, "номер порта не число"};
  }
  return std::nullopt;
}

std::string ServerUriFaultText(const ServerUriFault& fault) {
  return "адрес сервера истории задан неверно: " + fault.what +
         (fault.position ? ", знак " + std::to_string(fault.position) : std::string());
}

std::string ServerDisplayName(const std::string& uri) {
  if (ServerUriFaultOf(uri)) return "сервер истории (адрес задан неверно)";
  const Options options = Parsed(uri);
  if (!options) return "сервер истории (адрес задан неверно)";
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
  return text + HostsShown(host, port) + "/" + database;
}

std::string ServerUriOf(const ServerSettings& s) {
  std::string uri = "postgresql://" + PercentEncoded(s.user);
  if (!s.password.empty()) uri += ":" + PercentEncoded(s.password);
  uri += "@";
  const bool socketFolder = s.host.starts_with('/');
  // An IPv6 address in brackets (given with them or without); its colons stay as they are.
  std::string_view host = s.host;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!socketFolder && host.find(':') != std::string_view::npos)
    uri += "[" + std::string(host) + "]:" + std::to_string(s.port);
  else if (!socketFolder)
    uri += PercentEncoded(s.host) + ":" + std::to_string(s.port);
  uri += "/" + PercentEncoded(s.database) + "?sslmode=" + PercentEncoded(s.sslmode.empty() ? "prefer" : s.sslmode);
  if (!s.sslrootcert.empty()) uri += "&sslrootcert=" + PercentEncoded(s.sslrootcert);
  if (socketFolder) uri += "&host=" + PercentEncoded(s.host) + "&port=" + std::to_string(s.port);
  return uri;
}

}  // namespace kesta::history
