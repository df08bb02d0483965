#pragma once
// The memory chips the adapter reads and writes.

#include <cstddef>
#include <optional>
#include <string_view>

namespace kesta {

enum class ChipKind { Chip24C16, Chip24C32, Chip24C64, DS1995, DS1996 };

inline constexpr ChipKind kAllChipKinds[] = {ChipKind::Chip24C16, ChipKind::Chip24C32, ChipKind::Chip24C64,
                                             ChipKind::DS1995, ChipKind::DS1996};

constexpr std::size_t ChipSize(ChipKind chip) {
  switch (chip) {
    case ChipKind::Chip24C16:
      return 2048;
    case ChipKind::Chip24C32:
      return 4096;
    case ChipKind::Chip24C64:
      return 8192;
    case ChipKind::DS1995:
      return 2048;
    case ChipKind::DS1996:
      return 8192;
  }
  return 0;
}

// The menus' names: "24C16", "24C32", "24C64", "DS1995", "DS1996".
constexpr std::string_view ChipName(ChipKind chip) {
  switch (chip) {
    case ChipKind::Chip24C16:
      return "24C16";
    case ChipKind::Chip24C32:
      return "24C32";
    case ChipKind::Chip24C64:
      return "24C64";
    case ChipKind::DS1995:
      return "DS1995";
    case ChipKind::DS1996:
      return "DS1996";
  }
  return {};
}

// The chip named on a command line: "24c16", "DS1996" and the like, any case.
constexpr std::optional<ChipKind> ChipFromName(std::string_view name) {
  for (ChipKind chip : kAllChipKinds) {
    const std::string_view own = ChipName(chip);
    if (own.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < own.size(); ++i) {
      char c = name[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = same && c == own[i];
    }
    if (same) return chip;
  }
  return std::nullopt;
}

}  // namespace kesta
