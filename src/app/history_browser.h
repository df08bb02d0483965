#pragma once
// The "История" window without its widgets: the filter (object, type, operation, dates, search),
// the rows it lists newest first with their texts, and what can be done with an entry: compare it
// with the shown data or with another entry, export it, give it an object.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/data_files.h"
#include "history/history_store.h"
#include "keydb/key_database.h"

namespace kesta {

inline constexpr const char* kHistoryTitle = "История";
inline constexpr const char* kNoLabelText = "(без объекта)";

// A calendar day in local time.
struct LocalDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// Milliseconds since 1970 UTC at the local midnight that starts `date`.
std::int64_t LocalDayStartUtcMs(const LocalDate& date);

// The texts people read for an entry's operation and result.
std::string OperationCaption(history::Operation operation);
std::string ResultCaption(const history::Entry& entry);

// The columns of the table, in their order.
enum class HistoryColumn { Time, Operation, Chip, Type, Label, Result, Place, Count };
std::string HistoryColumnTitle(HistoryColumn column);
std::string HistoryCell(const history::Entry& entry, HistoryColumn column);

// The record an entry stands for: its own record, or what its type's layout makes of its image
// (an image the layout found damaged is still compared; `damaged` says so).
struct EntryRecord {
  KeyDatabase db;
  IntercomType type = IntercomType::Fim72;
  bool ds1995 = false;
  bool damaged = false;
};
std::optional<EntryRecord> RecordOfEntry(const history::Entry& entry);

// "Запись от 2026-12-13 04:05:06 (чтение, ул. Ленина 5)": an entry named for people.
std::string EntryTitle(const history::Entry& entry);

// What differs from `before` to `after`, compared as `after`'s type shows it; a line first when
// the types differ.
std::string ComparisonReport(const EntryRecord& before, const EntryRecord& after);

// Writes an entry as a data file (its record) or a raw image (the bytes read or sent, or its
// record as its type's layout stores it). Returns the problem to show, or nothing when written.
std::optional<std::string> ExportEntry(const history::Entry& entry, const std::filesystem::path& path,
                                       FileFormat format);

// What one listing found: the rows newest first, the objects known (when asked for) and why the
// history could not be read ("" when it was).
struct HistoryListing {
  std::vector<history::Entry> rows;
  std::optional<std::vector<std::string>> labels;
  std::string problem;
};

// Lists the entries `filter` lets through and (`labelsToo`) every object some entry carries,
// sorted. Never throws: a store that fails is said in `problem`. Safe to run on any thread that
// has `store` to itself.
HistoryListing ListHistory(const history::HistoryStore& store, const history::ListFilter& filter, bool labelsToo);

class HistoryBrowser {
 public:
  explicit HistoryBrowser(history::HistoryStore& store) : store_(store) {}

  // The filter. `label`: none = every object; "" = entries without one.
  std::optional<std::string> label;
  std::optional<IntercomType> type;
  std::optional<history::Operation> operation;
  std::optional<LocalDate> from, to;  // both days included
  std::string search;

  // Lists the entries the filter lets through, newest first, and (`labelsToo`) the objects known
  // so far. False (with `Problem()`) when the history could not be read.
  bool Refresh(bool labelsToo = true);
  // Takes a listing made elsewhere (on another thread, from another store on the same history).
  bool Show(HistoryListing listing);
  const std::vector<history::Entry>& Rows() const { return rows_; }
  // Every object some entry carries, sorted, for the object filter.
  const std::vector<std::string>& Labels() const { return labels_; }
  const std::string& Problem() const { return problem_; }

  // The whole entry with its content; nothing (with `Problem()`) when it cannot be read.
  std::optional<history::Entry> Load(const std::string& id);
  // Two entries compared, the older one as "before".
  std::optional<std::string> CompareEntries(const std::string& first, const std::string& second);
  // Gives an entry its object; false (with `Problem()`) when it could not be stored.
  bool SetLabel(const std::string& id, const std::string& label);

  history::ListFilter Filter() const;

 private:
  history::HistoryStore& store_;
  std::vector<history::Entry> rows_;
  std::vector<std::string> labels_;
  std::string problem_;
};

}  // namespace kesta
