#pragma once
// Chip images and records are mostly 0xFF: the history keeps them zlib-compressed.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kesta::history {

// The most bytes an entry's image or record can hold: the largest chip's image, or a data file's
// record. A size read from a row is checked against it before any memory is taken.
inline constexpr std::size_t kLargestImageSize = 11120;  // > 8192, the largest chip

std::vector<std::uint8_t> CompressBlob(std::span<const std::uint8_t> bytes);
// The original bytes, or nothing when `blob` does not inflate to exactly `size` bytes (or `size`
// is beyond kLargestImageSize).
std::optional<std::vector<std::uint8_t>> DecompressBlob(std::span<const std::uint8_t> blob, std::size_t size);

}  // namespace kesta::history
