#pragma once
// The statement of a `List` with its filter: every value is a bound parameter, never part of the
// SQL text. Standard SQL that SQLite and PostgreSQL both take.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "history/history_store.h"

namespace kesta::history {

struct ListQuery {
  std::string sql;  // selects KESTA_HISTORY_LIST_COLUMNS, newest first
  std::vector<std::variant<std::string, std::int64_t>> parameters;  // $1, $2 ... in order
};

// `searchText`: the expression of an entry's folded search text (its `search_text` column, or
// a function of its fields where an older file has no such column).
ListQuery ListQueryOf(const ListFilter& filter, std::string_view searchText = "search_text");

}  // namespace kesta::history
