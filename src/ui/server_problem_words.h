#pragma once
// What the history server's failures say, in the window's words: libpq's English and the
// server's whole address are the details, the status bar and the message get a short Russian
// sentence naming the server as "user@host:port/database".

#include <string>

namespace kesta::ui {

struct ServerProblemWords {
  std::string summary;  // "Сервер истории недоступен (kesta@host:5432/db): нет связи"
  std::string details;  // the store's own text; empty when the summary is that text already
};

// `technical`: a store's failure ("сервер истории недоступен: REASON (postgresql://...)"),
// possibly after "История недоступна: ". Other texts are the program's own words already and
// stay as they are.
ServerProblemWords ServerProblemInWords(const std::string& technical);

}  // namespace kesta::ui
