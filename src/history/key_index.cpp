/*
 * Turns a key database record into the index rows of its keys and renders a key's place as the
 * Russian text users see. KeysOf walks every slot of the type's layout grid, keeps the slots that
 * hold a key and takes the low 24 bits as the key code. In a list layout the key number is the
 * slot's position; otherwise it is the column's position, under the apartment number read from the
 * row's label. Afterwards it adds the special keys of Tev50 and Fim72M and the master key of Tev50
 * and Fim84.
 */
#include "history/key_index.h"

#include <charconv>

#include "keydb/encodings.h"
#include "layouts/type_table.h"

namespace kesta::history {
namespace {

// A slot written by a loader or an editor keeps 0xFF in its top byte; anything else is not a key.
bool HoldsKey(std::uint32_t slot) { return slot != kEmptySlot && (slot >> 24) == 0xFF; }

// The whole text must be a decimal int: empty text, trailing characters or overflow give nothing,
// so a row labelled "12а" yields a key with no apartment.
std::optional<int> NumberOf(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<IndexedKey> KeysOf(const KeyDatabase& db, IntercomType type, bool ds1995) {
  std::vector<IndexedKey> keys;
  const GridGeometry& grid = *LayoutInfoOf(type, ds1995).grid;
  // A list layout has no apartments: each slot is one key, numbered by its slot.
  const bool list = grid.numbering == RowNumbering::FirstKeyNumber;
  for (int slot = 0; slot < grid.SlotCount(); ++slot) {
    const std::uint32_t value = db.KeyTable[static_cast<std::size_t>(slot)];
    if (!HoldsKey(value)) continue;
    const Cell cell = CellOfSlot(grid, slot);
    if (list) {
      // Slot 0 becomes list key 1.
      keys.push_back({value & 0xFFFFFF, std::nullopt, slot + 1, places::kList});
    } else {
      // Key numbers count from the grid's first key column: with firstKeyColumn 2, a key in column
      // 4 is key 3.
      keys.push_back(
          {value & 0xFFFFFF, NumberOf(RowNumberText(grid, cell.row)), cell.column - grid.firstKeyColumn + 1,
           places::kApartment});
    }
  }
  // Special keys sit in the first `count` entries of SpecialKeys and are numbered from 1 in that
  // order.
  const auto specials = [&](int count, std::string_view place) {
    for (int i = 0; i < count; ++i) {
      const std::uint32_t value = db.SpecialKeys[static_cast<std::size_t>(i)];
      if (HoldsKey(value)) keys.push_back({value & 0xFFFFFF, std::nullopt, i + 1, place});
    }
  };
  if (type == IntercomType::Tev50) specials(kSGrid3.rows, places::kGuard);
  if (type == IntercomType::Fim72M) specials(kSGrid10.rows, places::kSystem);
  if (type == IntercomType::Tev50 || type == IntercomType::Fim84) {
    // Only the three code bytes of the master key count.
    const std::uint32_t code = db.MasterKey & 0xFFFFFF;
    // Unlike the table slots, the master key's top byte is not checked; only an all-0xFF code
    // counts as absent.
    if (code != 0xFFFFFF) keys.push_back({code, std::nullopt, 1, places::kMaster});
  }
  return keys;
}

std::string PlaceText(std::string_view place, std::optional<int> apartment, int keyNumber) {
  const std::string number = std::to_string(keyNumber);
  if (place == places::kApartment)
    return (apartment ? "кв. " + std::to_string(*apartment) : std::string("строка без номера")) + ", ключ " + number;
  if (place == places::kList) return "список, ключ " + number;
  if (place == places::kGuard) return "ключ охраны " + number;
  if (place == places::kSystem) return "системный ключ " + number;
  if (place == places::kMaster) return "мастер-ключ";
  // Any other place falls back to its raw name and the number.
  return std::string(place) + " " + number;
}

}  // namespace kesta::history
