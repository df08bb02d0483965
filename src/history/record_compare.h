#pragma once
// What differs between two records of one intercom type, as the type's page shows them: per
// apartment the code changed (old -> new) and the keys added or removed, then the passwords,
// switches and special keys. The answer to "what will this write change on the chip?".

#include <optional>
#include <string>
#include <vector>

#include "keydb/intercom_type.h"
#include "keydb/key_database.h"

namespace kesta::history {

struct ApartmentChange {
  // The row's number as the page shows it (an apartment, or a key list's first key number).
  std::string number;
  bool keyList = false;  // a plain key list (type 2): `number` is the row's first key number
  std::optional<std::string> codeBefore, codeAfter;  // set (both) when the code changed
  std::vector<std::string> keysAdded;                // "0A 0B 0C"
  std::vector<std::string> keysRemoved;
};

struct FieldChange {
  std::string name;  // "Сервисный пароль", "Переключатель 3", "Охранный ключ 2" ...
  std::string before, after;
};

struct RecordComparison {
  std::vector<ApartmentChange> apartments;
  std::vector<FieldChange> fields;
  bool Equal() const { return apartments.empty() && fields.empty(); }
};

// Compares `before` and `after` as records of `type` (S20 in its DS1995 form when `ds1995`).
RecordComparison CompareRecords(const KeyDatabase& before, const KeyDatabase& after, IntercomType type,
                                bool ds1995 = false);

// The comparison as text, one line a change, in Russian as the window shows it.
std::string ComparisonText(const RecordComparison& comparison);

}  // namespace kesta::history
