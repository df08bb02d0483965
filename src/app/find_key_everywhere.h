#pragma once
// The key search's "во всех объектах": every object (a label, or a data file without one) whose
// latest entry in the history holds the key, with the apartment and the key's number there. The
// window's search dialog lists these; the history store answers from its index of keys.

#include <set>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "keydb/encodings.h"

namespace kesta {

struct ObjectKeySearch {
  std::vector<history::KeyPlace> places;
  // Why the history could not be asked ("" when it answered).
  std::string problem;

  // How many objects hold the key (one object may hold it in several places).
  std::size_t Objects() const;
};

// Asks `store` where `key` is held. A store that fails is said in `problem`, never thrown.
ObjectKeySearch FindKeyInAllObjects(const history::HistoryStore& store, KeyBytes key);

// "ул. Ленина 5, подъезд 2 — кв. 57, ключ 2 (2026-12-13 09:30:00)": the object (its data file,
// or "(без объекта)", when it has no label), the place and the time of the entry.
std::string ObjectKeyPlaceText(const history::KeyPlace& place);

// "Ключ 0A 0B 0C: мест 3 в объектах: 2" / "Ключ 0A 0B 0C не найден ни в одном объекте".
std::string ObjectKeySearchSummary(KeyBytes key, const ObjectKeySearch& found);

}  // namespace kesta
