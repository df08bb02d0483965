/*
 * Finds every place in a key database that holds a given three-byte key, for the intercom type
 * whose page is shown. TableOf picks the type's grid and slot count. FindKey walks that grid cell
 * by cell through SlotOfCell, then checks the type's master key or special keys, and builds each
 * place with TablePlace or Single. KeyPlaceText turns one place into the status text, and
 * ParseTypedKey and KeyBytesText convert between typed text and key bytes.
 */
#include "capture/find_key.h"

#include <cctype>

namespace kesta {
namespace {

// The table of a type's page and how many of its cells hold key slots.
struct KeyTableOfType {
  const GridGeometry* grid;
  int slots;
};

KeyTableOfType TableOf(IntercomType type, bool ds1995) {
  switch (type) {
    case IntercomType::Fim72:
    case IntercomType::Fim71:
      return {&kSGrid1, 600};
    case IntercomType::Tev50:
      return {&kSGrid2, 670};
    case IntercomType::Fim84:
      return {&kSGrid5, 480};
    case IntercomType::Fim86:
      return {&kSGrid4, 1200};
    case IntercomType::S20:
      // The DS1995 holds 425 keys, four a row.
      return ds1995 ? KeyTableOfType{&kStringGrid2, 425} : KeyTableOfType{&kSGrid6, 1800};
    case IntercomType::Fim72M:
      return {&kSGrid9, 2400};
  }
  // A value outside the listed types falls back to the table of types 0 and 1.
  return {&kSGrid1, 600};
}

KeyPlace Single(KeyPlaceKind kind, const SpecialKeyGrid* grid, int index) {
  KeyPlace place;
  place.kind = kind;
  place.specialGrid = grid;
  // Single keys sit in column 1 of their small table at row index + 1, and are numbered from 1 as
  // well, so SpecialKeys[0] is shown as key 1.
  place.cell = {1, index + 1};
  place.slot = index;
  place.keyNumber = index + 1;
  return place;
}

}  // namespace

KeyPlace TablePlace(const GridGeometry& grid, int slot) {
  KeyPlace place;
  place.grid = &grid;
  place.cell = CellOfSlot(grid, slot);
  place.slot = slot;
  // In a key list the number follows the slot, so slot 56 shows as key 57. An apartment table
  // takes the row's apartment text and counts keys within the row, starting from the first key
  // column.
  if (grid.numbering == RowNumbering::FirstKeyNumber) {
    place.keyNumber = slot + 1;
  } else {
    place.apartment = RowNumberText(grid, place.cell.row);
    place.keyNumber = place.cell.column - grid.firstKeyColumn + 1;
  }
  return place;
}

std::vector<KeyPlace> FindKey(const KeyDatabase& db, IntercomType type, bool ds1995, KeyBytes key) {
  const std::uint32_t wanted = SlotOfKey(key);
  std::vector<KeyPlace> places;
  // FF FF FF is the mark of an empty place, no key.
  if (wanted == kEmptySlot) return places;
  const KeyTableOfType table = TableOf(type, ds1995);
  const GridGeometry& grid = *table.grid;
  // Slots in the order the page shows them: row by row, left to right.
  for (int row = 1; row <= grid.dataRows; ++row) {
    for (int column = grid.firstKeyColumn; column <= grid.lastKeyColumn; ++column) {
      // Each cell from the first to the last key column is expected to give a slot. Cells whose
      // slot lies past the type's count are skipped.
      const int slot = *SlotOfCell(grid, {column, row});
      if (slot >= table.slots || db.KeyTable[static_cast<std::size_t>(slot)] != wanted) continue;
      places.push_back(TablePlace(grid, slot));
    }
  }
  // The master key counts by its three code bytes only.
  const bool masterHolds = (db.MasterKey & 0x00FFFFFFu) == (wanted & 0x00FFFFFFu);
  // Only types 2, 3 and 6 have single keys searched. Every other type returns table places only,
  // so a master-key match counts for types 2 and 3 alone.
  switch (type) {
    case IntercomType::Tev50:
      if (masterHolds) places.push_back(Single(KeyPlaceKind::MasterKey, nullptr, 0));
      for (int i = 0; i < kSGrid3.rows; ++i)
        if (db.SpecialKeys[static_cast<std::size_t>(i)] == wanted)
          places.push_back(Single(KeyPlaceKind::GuardKey, &kSGrid3, i));
      break;
    case IntercomType::Fim84:
      if (masterHolds) places.push_back(Single(KeyPlaceKind::MasterKey, nullptr, 0));
      break;
    case IntercomType::Fim72M:
      for (int i = 0; i < kSGrid10.rows; ++i)
        if (db.SpecialKeys[static_cast<std::size_t>(i)] == wanted)
          places.push_back(Single(KeyPlaceKind::SystemKey, &kSGrid10, i));
      break;
    default:
      break;
  }
  return places;
}

std::string KeyPlaceText(const KeyPlace& place) {
  const std::string number = std::to_string(place.keyNumber);
  switch (place.kind) {
    case KeyPlaceKind::MasterKey:
      return "мастер-ключ";
    case KeyPlaceKind::GuardKey:
      return "ключ охраны " + number;
    case KeyPlaceKind::SystemKey:
      return "системный ключ " + number;
    case KeyPlaceKind::TableCell:
      break;
  }
  if (!place.apartment.empty()) return "кв. " + place.apartment + ", ключ " + number;
  // A place with no apartment, in a grid that does not number by first key, is named by its row
  // instead.
  if (place.grid && place.grid->numbering != RowNumbering::FirstKeyNumber)
    return "строка " + std::to_string(place.cell.row) + ", ключ " + number;
  return "ключ " + number;
}

std::string KeyBytesText(KeyBytes key) { return KeyText(SlotOfKey(key)); }

std::optional<KeyBytes> ParseTypedKey(std::string_view text) {
  std::string digits;
  // Blanks may appear anywhere and are dropped, while any other non-hex character rejects the
  // whole text. "0A 0B 0C" becomes the six digits "0A0B0C"; five or seven digits give nothing.
  for (char c : text) {
    if (c == ' ') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += c;
  }
  if (digits.size() != 6) return std::nullopt;
  return ParseKeyText(digits);
}

}  // namespace kesta
