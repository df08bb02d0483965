#pragma once
// The tool's history: `history list|show|export|diff|label|find-key`, and the recorder the chip
// commands record through.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "history/recorder.h"

namespace kesta::cli {

// The options every command that records takes.
inline constexpr const char* kHistoryOption = "--history";
inline constexpr const char* kLabelOption = "--label";

// The history of `--history FILE` (else KESTA_PX_HISTORY, else the user's data folder) for a
// command to record into. Never fails: a history that cannot be opened gives a warning on `err`
// and every entry is then a warning, once.
std::unique_ptr<history::Recorder> OpenRecorder(const Arguments& args, std::ostream& err);

// Ends the command (usage error) when `output` is the history file, or one of its companions:
// writing there would destroy the history.
void RefuseOutputOntoHistory(const Arguments& args, const std::filesystem::path& output);

int CommandHistory(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace kesta::cli
