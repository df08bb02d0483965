#pragma once
// What every SQL store reads the same way: an entry from the listing columns of a row, and the
// id or start of one that a user typed.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "history/history_store.h"

namespace kesta::history {

// The listing columns (KESTA_HISTORY_LIST_COLUMNS) of one row, from column 0 (`seq`), through any
// store's row reader with IsNull(column), Int(column) and Text(column).
template <typename Row>
Entry ListedEntry(const Row& r) {
  Entry e;
  e.id = r.Text(1);
  e.timeUtcMs = r.Int(2);
  e.operation = OperationFromText(r.Text(3)).value_or(Operation::ChipRead);
  if (!r.IsNull(4)) e.chip = ChipFromName(r.Text(4));
  if (!r.IsNull(5)) e.type = IntercomTypeFromIndex(static_cast<int>(r.Int(5)));
  e.filePath = r.Text(6);
  e.port = r.Text(7);
  e.outcome = OutcomeFromText(r.Text(8)).value_or(Outcome::Failed);
  if (!r.IsNull(9)) e.block = static_cast<int>(r.Int(9));
  e.message = r.Text(10);
  e.label = r.Text(11);
  e.computer = r.Text(12);
  e.user = r.Text(13);
  e.imageSize = static_cast<std::size_t>(r.Int(14));
  e.hasRecord = r.Int(15) != 0;
  return e;
}

// A row of the key search (sql::kFindKey): the listing columns, then apartment, key number and
// place.
template <typename Row>
KeyPlace ListedKeyPlace(const Row& r) {
  const Entry e = ListedEntry(r);
  KeyPlace place;
  place.entryId = e.id;
  place.timeUtcMs = e.timeUtcMs;
  place.label = e.label;
  place.filePath = e.filePath;
  place.type = e.type;
  if (!r.IsNull(16)) place.apartment = static_cast<int>(r.Int(16));
  place.keyNumber = static_cast<int>(r.Int(17));
  place.where = r.Text(18);
  return place;
}

// The lowercase hex digits of an id or its start as typed (a UUID's dashes dropped). Throws
// NotFound unless that is 4 to 32 hex digits.
inline std::string IdPrefixOf(std::string_view idOrPrefix) {
  std::string prefix;
  for (const char c : idOrPrefix) {
    if (c == '-') continue;
    prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const bool hex = std::all_of(prefix.begin(), prefix.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  if (!hex || prefix.size() < 4 || prefix.size() > 32)
    throw HistoryError(HistoryError::Kind::NotFound, "нет записи " + std::string(idOrPrefix) +
                                                         " (номер записи: не меньше 4 шестнадцатеричных цифр)");
  return prefix;
}

}  // namespace kesta::history
