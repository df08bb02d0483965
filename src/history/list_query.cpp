/*
 * Builds the listing statement from a filter. Each filter field that is set appends an AND clause,
 * and `add` stores its value as the next numbered parameter; then come the folded-text search, the
 * newest-first ordering and the optional limit.
 */
#include "history/list_query.h"

#include "history/history_sql.h"
#include "history/search_fold.h"

namespace kesta::history {

ListQuery ListQueryOf(const ListFilter& filter, std::string_view searchText) {
  ListQuery q;
  q.sql = "SELECT " KESTA_HISTORY_LIST_COLUMNS " FROM entries WHERE 1 = 1";
  // Appends the value and returns its placeholder: with a label and a type set, the label becomes
  // $1 and the type $2.
  const auto add = [&q](std::variant<std::string, std::int64_t> value) {
    q.parameters.push_back(std::move(value));
    return "$" + std::to_string(q.parameters.size());
  };
  if (filter.label) q.sql += " AND label = " + add(*filter.label);
  if (filter.type) q.sql += " AND intercom_type = " + add(std::int64_t{IndexOf(*filter.type)});
  if (filter.operation) q.sql += " AND operation = " + add(std::string(OperationText(*filter.operation)));
  if (filter.fromUtcMs) q.sql += " AND time_utc_ms >= " + add(*filter.fromUtcMs);
  if (filter.toUtcMs) q.sql += " AND time_utc_ms < " + add(*filter.toUtcMs);
  if (!filter.search.empty()) {
    // A part of the text, in any case: LIKE over the folded text, its own wildcards escaped.
    std::string pattern = "%";
    for (const char c : FoldForSearch(filter.search)) {
      // Escaping keeps LIKE's own wildcards literal: a "%" typed in the search becomes "\%" and
      // matches only itself.
      if (c == '%' || c == '_' || c == '\\') pattern += '\\';
      pattern += c;
    }
    const std::string p = add(pattern + "%");
    q.sql += " AND " + std::string(searchText) + " LIKE " + p + " ESCAPE '\\'";
  }
  q.sql += " ORDER BY time_utc_ms DESC, seq DESC";
  // A limit of 0 lists every entry; the limit is written into the text as a number, not bound.
  if (filter.limit != 0) q.sql += " LIMIT " + std::to_string(filter.limit);
  return q;
}

}  // namespace kesta::history
