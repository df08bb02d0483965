/*
 * The history window's logic without widgets. It builds caption and cell texts for entries, turns
 * an entry back into a record for comparing or exporting, and runs the HistoryBrowser that holds
 * the filter and the last listing. A listing is made by ListHistory, which may run elsewhere, and
 * is taken in by Show; Refresh does both on the caller's thread. Browser calls that reach the
 * store turn its exceptions into `problem_`, which Problem() reads.
 */
#include "app/history_browser.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "chips/chip_table.h"
#include "document/data_files.h"
#include "history/chip_entries.h"
#include "history/entry_identity.h"
#include "history/record_compare.h"
#include "layouts/type_table.h"

namespace kesta {

using history::Entry;
using history::Operation;
using history::Outcome;

// mktime reads the fields as local time and normalises values out of range, so a day past the
// month's end rolls into the next month. The seconds it returns become milliseconds. For example,
// 2024-03-01 in a UTC+3 zone gives the instant of 2024-02-29 21:00 UTC.
std::int64_t LocalDayStartUtcMs(const LocalDate& date) {
  std::tm local{};
  local.tm_year = date.year - 1900;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  local.tm_isdst = -1;  // the zone's own rule for that day
  return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
}

std::string OperationCaption(Operation operation) {
  switch (operation) {
    case Operation::ChipRead:
      return "чтение микросхемы";
    case Operation::ChipWrite:
      return "запись микросхемы";
    case Operation::ChipBackup:
      return "содержимое перед записью";
    case Operation::CopyRead:
      return "копирование: чтение";
    case Operation::CopyWrite:
      return "копирование: запись";
    case Operation::FileOpen:
      return "открытие файла";
    case Operation::FileSave:
      return "сохранение файла";
  }
  return {};
}

std::string ResultCaption(const Entry& entry) {
  std::string text;
  switch (entry.outcome) {
    case Outcome::Done:
      text = "выполнено";
      break;
    case Outcome::Verified:
      text = "записано и проверено";
      break;
    case Outcome::VerifyFailed:
      text = "проверка не прошла";
      break;
    case Outcome::Failed:
      text = "ошибка";
      break;
    case Outcome::Cancelled:
      text = "прервано";
      break;
    case Outcome::Rejected:
      text = "данные отвергнуты";
      break;
  }
  if (entry.block) text += " (" + history::BlockText(*entry.block) + ")";
  return text;
}

std::string HistoryColumnTitle(HistoryColumn column) {
  switch (column) {
    case HistoryColumn::Time:
      return "Время";
    case HistoryColumn::Operation:
      return "Операция";
    case HistoryColumn::Chip:
      return "Микросхема";
    case HistoryColumn::Type:
      return "Тип домофона";
    case HistoryColumn::Label:
      return "Объект";
    case HistoryColumn::Result:
      return "Результат";
    case HistoryColumn::Place:
      return "Файл или порт";
    // Count only marks how many columns there are. It has no title and no cell, so it falls
    // through to the empty text.
    case HistoryColumn::Count:
      break;
  }
  return {};
}

std::string HistoryCell(const Entry& entry, HistoryColumn column) {
  switch (column) {
    case HistoryColumn::Time:
      return history::LocalTimeText(entry.timeUtcMs);
    case HistoryColumn::Operation:
      return OperationCaption(entry.operation);
    case HistoryColumn::Chip:
      return entry.chip ? std::string(ChipName(*entry.chip)) : std::string();
    case HistoryColumn::Type:
      return entry.type ? std::string(SelectorText(*entry.type)) : std::string();
    case HistoryColumn::Label:
      return entry.label;
    case HistoryColumn::Result:
      return ResultCaption(entry);
    case HistoryColumn::Place:
      // A file entry shows its path; an entry without a path shows the port it went through.
      return entry.filePath.empty() ? entry.port : entry.filePath;
    case HistoryColumn::Count:
      break;
  }
  return {};
}

// Builds the record from the stored record bytes when there are any, and otherwise by loading the
// image through the layout of the entry's type. The type comes from the entry first, then from the
// type name inside the record, then Fim72. The DS1995 form holds only when the chip was a DS1995
// and the type is S20.
std::optional<EntryRecord> RecordOfEntry(const Entry& entry) {
  EntryRecord out;
  out.ds1995 = entry.chip == ChipKind::DS1995;
  if (entry.record) {
    out.db = Deserialize(*entry.record);
    out.type = entry.type.value_or(TypeNamed(out.db).value_or(IntercomType::Fim72));
    out.ds1995 = out.ds1995 && out.type == IntercomType::S20;
    return out;
  }
  // A copy carries no type, and an image without one cannot be read as anybody's data.
  if (entry.image.empty() || !entry.type) return std::nullopt;
  out.type = *entry.type;
  out.ds1995 = out.ds1995 && out.type == IntercomType::S20;
  ResetToDefaults(out.db, out.type);
  // The layout's integrity question is answered "go on" and remembered.
  bool asked = false;
  // The image is loaded over the type's defaults. The question always answers yes, so the load
  // goes on past a failed check, and `damaged` records only that the question was asked.
  LayoutInfoOf(out.type, out.ds1995).load(out.db, entry.image, [&asked] {
    asked = true;
    return true;
  });
  out.damaged = asked;
  SetTypeName(out.db, SelectorText(out.type));
  return out;
}

std::string EntryTitle(const Entry& entry) {
  std::string text = "запись от " + history::LocalTimeText(entry.timeUtcMs) + " (" + OperationCaption(entry.operation);
  if (!entry.label.empty()) text += ", " + entry.label;
  return text + ")";
}

std::string ComparisonReport(const EntryRecord& before, const EntryRecord& after) {
  std::string text;
  // A difference in the DS1995 form alone also writes this line, even though both type names may
  // then read the same.
  if (before.type != after.type || before.ds1995 != after.ds1995)
    text += "Типы домофона различаются: " + std::string(SelectorText(before.type)) + " и " +
            std::string(SelectorText(after.type)) + "; сравнение по типу " + std::string(SelectorText(after.type)) +
            "\n";
  if (before.damaged || after.damaged) text += "Целостность данных образа нарушена: сравнение по прочитанному\n";
  return text + history::ComparisonText(history::CompareRecords(before.db, after.db, after.type, after.ds1995));
}

// A data file needs the stored record. A raw image takes the entry's own bytes first, and only
// without them stores the record through its layout. A write problem comes back as its message
// text.
std::optional<std::string> ExportEntry(const Entry& entry, const std::filesystem::path& path, FileFormat format) {
  std::optional<FileProblem> problem;
  if (format == FileFormat::DataFile) {
    if (!entry.record) return "В этой записи нет данных, только образ микросхемы: сохраните его как .bin";
    problem = WriteFileAtomically(path, *entry.record);
  } else if (!entry.image.empty()) {
    problem = WriteFileAtomically(path, entry.image);  // exactly the bytes read or sent
  } else if (const auto record = RecordOfEntry(entry)) {
    KeyDatabase db = record->db;  // a store sets the header CRC: work on a copy
    const LayoutInfo& layout = LayoutInfoOf(record->type);  // type 5 always in its DS1996 form
    problem = WriteFileAtomically(path, layout.store(db));
  } else {
    return "В этой записи нет ни образа, ни данных";
  }
  if (problem) return problem->Message();
  return std::nullopt;
}

history::ListFilter HistoryBrowser::Filter() const {
  history::ListFilter filter;
  filter.label = label;
  filter.type = type;
  filter.operation = operation;
  if (from) filter.fromUtcMs = LocalDayStartUtcMs(*from);
  // The whole last day: up to the midnight that starts the next one (the day after the 31st is
  // the next month's first).
  if (to) filter.toUtcMs = LocalDayStartUtcMs({to->year, to->month, to->day + 1});
  filter.search = search;
  return filter;
}

HistoryListing ListHistory(const history::HistoryStore& store, const history::ListFilter& filter, bool labelsToo) {
  HistoryListing listing;
  try {
    listing.rows = store.List(filter);
    if (!labelsToo) return listing;
    // Every object of the history: the listing itself when nothing narrows it.
    const bool narrowed = filter.label || filter.type || filter.operation || filter.fromUtcMs || filter.toUtcMs ||
                          !filter.search.empty();
    // The std::set sorts the labels and drops duplicates. Entries without a label add nothing.
    std::set<std::string> labels;
    for (const Entry& entry : narrowed ? store.List(history::ListFilter{}) : listing.rows)
      if (!entry.label.empty()) labels.insert(entry.label);
    listing.labels.emplace(labels.begin(), labels.end());
  } catch (const std::exception& error) {
    // On failure the rows and labels are cleared, so no half-filled listing goes out beside the
    // problem. With labels reset, Show keeps the labels it already had.
    listing.rows.clear();
    listing.labels.reset();
    listing.problem = error.what();
  }
  return listing;
}

bool HistoryBrowser::Refresh(bool labelsToo) { return Show(ListHistory(store_, Filter(), labelsToo)); }

bool HistoryBrowser::Show(HistoryListing listing) {
  rows_ = std::move(listing.rows);
  // A listing without labels leaves the earlier labels in place, so Refresh(false) keeps the
  // object filter's choices.
  if (listing.labels) labels_ = std::move(*listing.labels);
  problem_ = std::move(listing.problem);
  return problem_.empty();
}

std::optional<Entry> HistoryBrowser::Load(const std::string& id) {
  problem_.clear();
  try {
    return store_.Get(id);
  } catch (const std::exception& error) {
    problem_ = error.what();
    return std::nullopt;
  }
}

std::optional<std::string> HistoryBrowser::CompareEntries(const std::string& first, const std::string& second) {
  std::optional<Entry> a = Load(first);
  // The second entry is loaded only if the first one was, so `problem_` names the first failure.
  std::optional<Entry> b = a ? Load(second) : std::nullopt;
  if (!a || !b) return std::nullopt;
  // Ordering by time makes the older entry "before", whatever order the ids came in. Equal times
  // keep the given order.
  if (a->timeUtcMs > b->timeUtcMs) std::swap(a, b);
  const auto before = RecordOfEntry(*a);
  const auto after = RecordOfEntry(*b);
  if (!before || !after) {
    // Names the entry that gave no record: `*a` when it gave none, otherwise `*b`.
    problem_ = "В записи нет данных для сравнения: " + EntryTitle(before ? *b : *a);
    return std::nullopt;
  }
  return "Было: " + EntryTitle(*a) + "\nСтало: " + EntryTitle(*b) + "\n\n" + ComparisonReport(*before, *after);
}

bool HistoryBrowser::SetLabel(const std::string& id, const std::string& text) {
  problem_.clear();
  try {
    store_.SetLabel(id, text);
    return true;
  } catch (const std::exception& error) {
    problem_ = error.what();
    return false;
  }
}

}  // namespace kesta
