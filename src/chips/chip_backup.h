#pragma once
// Reading a chip's whole content without loading it anywhere: what a chip held before a write
// replaces it.

#include <cstdint>
#include <vector>

#include "chips/chip_engine.h"

namespace kesta {

struct ChipImageRead {
  ChipResult result = ChipResult::Done;
  std::vector<std::uint8_t> image;  // the whole chip when Done
};

// Reads `chip` (one the read commands offer) block by block; failures show their messages as a
// read's do.
ChipImageRead ReadChipImage(ChipContext& context, ChipKind chip);

}  // namespace kesta
