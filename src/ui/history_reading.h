#pragma once
// How the window reads its history without waiting for the network: a store of the reading's
// own (never the one the window records into, which only its thread uses) and the background
// calls that take turns on it. For a history in a file on this computer the calls run inline.

#include <memory>

#include "history/history_store.h"
#include "ui/background_calls.h"

namespace kesta::ui {

struct HistoryReading {
  std::shared_ptr<history::HistoryStore> store;
  std::shared_ptr<BackgroundCalls> calls;

  explicit operator bool() const { return store && calls; }
};

// The questions the window asks its history; a newer one of a kind replaces the older.
enum HistoryTopic : int {
  kListingTopic,      // the rows of "История"
  kKeySearchTopic,    // "во всех объектах" of "Найти ключ"
  kFileObjectTopic,   // the object of a data file just opened
  kObjectDoubtTopic,  // whether a chip just read looks like its object's latest entry
  kServerStateTopic,  // whether the server answers, as the sending found
};

}  // namespace kesta::ui
