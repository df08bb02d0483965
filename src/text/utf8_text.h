#pragma once
// Text that leaves the program (to the team's server, into the history) is UTF-8. Text typed in a
// terminal arrives in the terminal's encoding (CP1251 or KOI8-R on some machines), and is turned
// into UTF-8 where it enters.

#include <optional>
#include <string>
#include <string_view>

namespace kesta {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsUtf8(std::string_view text);

// `text` with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string RepairedUtf8(std::string_view text);

// Terminal text in UTF-8: converted from the locale's encoding (LC_CTYPE) when that is not UTF-8;
// in a UTF-8 locale (or where conversion fails) the bytes that are not UTF-8 are replaced by
// U+FFFD. `repaired` tells whether anything had to be replaced.
std::string Utf8OfTerminalText(std::string_view text, bool* repaired = nullptr);

}  // namespace kesta
