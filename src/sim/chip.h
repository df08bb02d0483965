#pragma once
// A chip in the virtual adapter: its kind, its bytes and the file it is kept in between runs.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "chips/chip_kind.h"

namespace kesta::sim {

struct Chip {
  ChipKind kind = ChipKind::Chip24C16;
  std::vector<std::uint8_t> bytes;  // always ChipSize(kind) bytes
  std::filesystem::path file;       // where it was loaded from and is saved to; empty for none
};

// A chip straight from the factory: every byte 0xFF.
inline Chip BlankChip(ChipKind kind) {
  return Chip{kind, std::vector<std::uint8_t>(ChipSize(kind), 0xFF), {}};
}

}  // namespace kesta::sim
