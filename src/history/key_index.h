#pragma once
// The keys a record holds, each with its place as the type's page shows it: the rows the history
// indexes so that a key is found across buildings without reading any record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keydb/intercom_type.h"
#include "keydb/key_database.h"

namespace kesta::history {

// Where a key sits on its page.
namespace places {
inline constexpr std::string_view kApartment = "apartment";  // an apartment's key column
inline constexpr std::string_view kList = "list";            // a plain key list (type 2), row by key number
inline constexpr std::string_view kGuard = "guard";          // a guard key (type 2)
inline constexpr std::string_view kSystem = "system";        // a system key (type 6)
inline constexpr std::string_view kMaster = "master";        // the master key (types 2 and 3)
}  // namespace places

struct IndexedKey {
  std::uint32_t keyCode = 0;      // 24 bits
  std::optional<int> apartment;   // as the page numbers it
  int keyNumber = 0;              // 1-based within the apartment, the list or the small table
  std::string_view place;
};

// Every key present in `db` read as a record of `type` (S20 in its DS1995 form when `ds1995`).
std::vector<IndexedKey> KeysOf(const KeyDatabase& db, IntercomType type, bool ds1995 = false);

// "кв. 57, ключ 3", "список, ключ 12", "ключ охраны 2", "системный ключ 1", "мастер-ключ".
std::string PlaceText(std::string_view place, std::optional<int> apartment, int keyNumber);

}  // namespace kesta::history
