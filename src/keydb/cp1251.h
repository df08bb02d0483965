#pragma once
// Windows-1251, the single-byte Cyrillic code page of the data files and the report.

#include <string>
#include <string_view>

namespace kesta {

// Bytes in Windows-1251 to UTF-8. Every byte has a meaning except 0x98, which becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1251. A character the code page lacks, or a broken UTF-8 sequence, becomes '?'.
std::string Utf8ToCp1251(std::string_view utf8);

}  // namespace kesta
