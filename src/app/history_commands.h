#pragma once
// The window's commands on the history: an entry opened as the shown data, and the chip compared
// with the shown data without loading it.

#include <optional>
#include <string>

#include "app/history_browser.h"
#include "app/main_window_core.h"
#include "history/recorder.h"

namespace kesta {

inline constexpr const char* kCompareWithChipTitle = "Сравнить с микросхемой";

// Opens `entry` as the shown data, after the save prompt. An entry with a record opens as a data
// file does (its type text chooses the type; an unknown one asks "Данные повреждены, всё равно
// открыть?"); one with only a chip image opens as a raw image of its type does (the layout's
// integrity question). The data have no file afterwards. False when nothing was opened.
bool OpenHistoryEntry(MainWindowCore& core, Ui& ui, const history::Entry& entry);

// The chip the shown data's type is written to: the chip a compare reads.
std::optional<ChipKind> ChipOfShownData(const MainWindowCore& core);

// Reads the chip of the shown type and compares what it holds ("before") with the shown data
// ("after"). The read goes into the history through the core's recorder as it is when the read
// has ended (none: not recorded). Nothing when the
// read failed or was cancelled (its messages have been shown).
std::optional<std::string> CompareWithChip(MainWindowCore& core, Ui& ui, const ChipContextFactory& factory);

// The shown data as a comparison side.
EntryRecord ShownRecord(const MainWindowCore& core);

}  // namespace kesta
