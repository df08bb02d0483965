#pragma once
// Where a key is kept in a database: every table cell, master key, guard key or system key of
// one intercom type that holds the code. The window's search, the tool's find-key and the key
// placing's refusal all ask here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keydb/encodings.h"
#include "keydb/intercom_type.h"
#include "keydb/key_database.h"
#include "layouts/grid_geometry.h"

namespace kesta {

enum class KeyPlaceKind {
  TableCell,  // a cell of the type's apartment table or key list
  MasterKey,  // types 2 and 3
  GuardKey,   // type 2, SpecialKeys[0..6]
  SystemKey,  // type 6, SpecialKeys[0..4]
};

struct KeyPlace {
  KeyPlaceKind kind = KeyPlaceKind::TableCell;
  // TableCell: the table, the cell that shows the key and its KeyTable slot. Guard and system
  // keys: the small table, its row (column 1) and the SpecialKeys index.
  const GridGeometry* grid = nullptr;
  const SpecialKeyGrid* specialGrid = nullptr;
  Cell cell;
  int slot = 0;
  // The apartment as the page numbers its row; empty for a key list and rows without apartment.
  std::string apartment;
  // The key's number: within its row for an apartment table, in the list for a key list, the
  // guard or system key's number.
  int keyNumber = 0;

  bool operator==(const KeyPlace&) const = default;
};

// Every place of the database shown as `type` (type 5 on its DS1995 page when `ds1995`) that
// holds `key`, in the order of the page: the table row by row, then the single keys.
std::vector<KeyPlace> FindKey(const KeyDatabase& db, IntercomType type, bool ds1995, KeyBytes key);

// The place of KeyTable slot `slot` in `grid`.
KeyPlace TablePlace(const GridGeometry& grid, int slot);

// "кв. 12, ключ 3", "ключ 57", "строка 201, ключ 2", "мастер-ключ", "ключ охраны 2",
// "системный ключ 1".
std::string KeyPlaceText(const KeyPlace& place);

// The key as "0A 0B 0C".
std::string KeyBytesText(KeyBytes key);

// A key as a person types it: six hexadecimal digits, most significant byte first, blanks
// between them allowed ("0a0b0c", "0A 0B 0C"). Nothing for anything else.
std::optional<KeyBytes> ParseTypedKey(std::string_view text);

}  // namespace kesta
