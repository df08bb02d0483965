#include "ui/server_problem_words.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace kesta::ui {
namespace {

constexpr std::string_view kUnreachable = "сервер истории недоступен: ";
constexpr std::string_view kScheme = "postgresql://";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// libpq's reason in a few Russian words; anything not known is the plain "нет связи".
std::string ReasonWords(const std::string& reason) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kReasons{{
      {"password authentication failed", "неверное имя пользователя или пароль"},
      {"no password supplied", "не задан пароль"},
      {"role", "нет такого пользователя"},
      {"database", "нет такой базы данных"},
      {"could not translate host name", "имя сервера не найдено"},
      {"name or service not known", "имя сервера не найдено"},
      {"temporary failure in name resolution", "имя сервера не найдено"},
      {"timeout expired", "сервер не отвечает"},
      {"timed out", "сервер не отвечает"},
      // verify-full: the server's certificate checked against the root certificate and the name.
      {"certificate verify failed", "сертификат сервера не заверен указанным корневым сертификатом"},
      {"does not match host name", "сертификат сервера выдан на другое имя"},
      {"root certificate file", "нет файла корневого сертификата"},
      {"ssl", "не удалось установить защищённое соединение"},
      {"certificate", "не удалось установить защищённое соединение"},
      {"libpq", "не установлена библиотека PostgreSQL (libpq)"},
  }};
  const std::string lower = Lower(reason);
  for (const auto& [english, words] : kReasons) {
    // "role ... does not exist", "database ... does not exist"
    const bool missing = english == "role" || english == "database";
    if (lower.find(english) != std::string::npos && (!missing || lower.find("does not exist") != std::string::npos))
      return std::string(words);
  }
  return "нет связи";
}

}  // namespace

ServerProblemWords ServerProblemInWords(const std::string& technical) {
  // A server's own words under the first line (its warning) are for the details only.
  const std::string firstLine = technical.substr(0, technical.find('\n'));
  const ServerProblemWords asItCame{firstLine, firstLine == technical ? std::string() : technical};
  std::string text = firstLine;
  for (std::string_view prefix : {std::string_view("История недоступна: ")})
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
  std::string reason, server;
  const bool reached = !text.starts_with(kUnreachable);
  if (!reached) {
    // Not reached: "сервер истории недоступен: REASON (postgresql://kesta@host:5432/db)".
    reason = text.substr(kUnreachable.size());
    if (const std::size_t open = reason.rfind(" (" + std::string(kScheme));
        open != std::string::npos && reason.ends_with(')')) {
      server = reason.substr(open + 2 + kScheme.size(), reason.size() - open - 3 - kScheme.size());
      reason.erase(open);
    }
  } else if (const std::string lost = "сервер истории " + std::string(kScheme); text.starts_with(lost)) {
    // Lost or refused during a call: "сервер истории postgresql://kesta@host:5432/db: REASON".
    const std::size_t colon = text.find(": ", lost.size());
    if (colon == std::string::npos) return asItCame;
    server = text.substr(lost.size(), colon - lost.size());
    reason = text.substr(colon + 2);
  } else {
    return asItCame;
  }
  const std::string where = server.empty() ? std::string() : " (" + server + ")";
  // A reason of the program's own (a newer schema) is Russian already and says it best.
  const bool ownWords = std::any_of(reason.begin(), reason.end(), [](char c) { return (c & 0x80) != 0; });
  if (ownWords) return {(reached ? "Сервер истории" : "Сервер истории недоступен") + where + ": " + reason, technical};
  return {"Сервер истории недоступен" + where + ": " + ReasonWords(reason), technical};
}

}  // namespace kesta::ui
