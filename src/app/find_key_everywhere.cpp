/*
 * Answers the key search over every object from the history store's key index and turns the answer
 * into texts: a line per place and a summary. FindKeyInAllObjects turns the store's exceptions
 * into `problem`. The summary shows `problem` before anything else, and it counts distinct objects
 * through Objects.
 */
#include "app/find_key_everywhere.h"

#include "app/history_browser.h"
#include "capture/find_key.h"
#include "history/entry_identity.h"
#include "history/key_index.h"
#include "text/plural.h"

namespace kesta {

std::size_t ObjectKeySearch::Objects() const {
  std::set<std::pair<std::string, std::string>> objects;
  // An object is its label, or, for a place without a label, its file path. Pairing each label
  // with an empty path means several files under one label count once. Files without a label each
  // count apart.
  for (const history::KeyPlace& p : places) objects.emplace(p.label, p.label.empty() ? p.filePath : std::string());
  return objects.size();
}

ObjectKeySearch FindKeyInAllObjects(const history::HistoryStore& store, KeyBytes key) {
  ObjectKeySearch found;
  try {
    // The index keeps the 24-bit code, most significant byte as typed first.
    found.places = store.FindKey(SlotOfKey(key) & 0x00FFFFFFu);
  } catch (const std::exception& error) {
    found.problem = error.what();
  }
  return found;
}

std::string ObjectKeyPlaceText(const history::KeyPlace& place) {
  const std::string object = !place.label.empty()      ? place.label
                             : !place.filePath.empty() ? place.filePath
                                                       : std::string(kNoLabelText);
  return object + " — " + history::PlaceText(place.where, place.apartment, place.keyNumber) + " (" +
         history::LocalTimeText(place.timeUtcMs) + ")";
}

std::string ObjectKeySearchSummary(KeyBytes key, const ObjectKeySearch& found) {
  const std::string shown = KeyBytesText(key);
  if (!found.problem.empty()) return "История недоступна: " + found.problem;
  if (found.places.empty()) return "Ключ " + shown + " не найден ни в одном объекте";
  constexpr PluralForms kInObjects{"объекте", "объектах", "объектах"};
  const auto objects = static_cast<std::int64_t>(found.Objects());
  return "Ключ " + shown + ": " + CountText(static_cast<std::int64_t>(found.places.size()), kPlacesWord) + " в " +
         std::to_string(objects) + " " + std::string(PluralWord(objects, kInObjects));
}

}  // namespace kesta
