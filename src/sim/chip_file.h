#pragma once
// Chips kept in files: the file holds the chip's bytes from address 0, nothing else.

#include <filesystem>
#include <optional>
#include <string>

#include "sim/chip.h"

namespace kesta::sim {

struct ChipLoad {
  std::optional<Chip> chip;
  std::string error;  // why there is no chip
};

// Loads a chip of `kind` from `path`. A file shorter than the chip fills its first bytes (the
// rest stays 0xFF, as on a blank chip); a longer file is refused. With `missingIsBlank`, a file
// that does not exist yet gives a blank chip that will be saved there. The chip remembers `path`.
ChipLoad LoadChipFile(ChipKind kind, const std::filesystem::path& path, bool missingIsBlank = false);

// Writes the chip's bytes to `path` through a temporary file beside it, so that a failure never
// leaves half a file. False with the reason in `error` when it fails.
bool SaveChipFile(const Chip& chip, const std::filesystem::path& path, std::string* error);

}  // namespace kesta::sim
