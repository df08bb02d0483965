#pragma once
// Search that ignores case the same way in every store: Latin and Cyrillic letters folded to
// lowercase and "ё" to "е", everything else (digits, signs, other scripts, invalid bytes) kept.
// Each store keeps the folded text of an entry in its `search_text` column and folds what is
// searched for, since neither SQLite's LIKE nor a server in the "C" locale folds Cyrillic.

#include <string>
#include <string_view>

namespace kesta::history {

std::string FoldForSearch(std::string_view text);

// The folded text an entry is found by: its label, file, port and message.
std::string SearchTextOf(std::string_view label, std::string_view filePath, std::string_view port,
                         std::string_view message);

}  // namespace kesta::history
