#pragma once
// Chip images and records are mostly 0xFF: the history keeps them zlib-compressed.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kesta::history {

std::vector<std::uint8_t> CompressBlob(std::span<const std::uint8_t> bytes);
// The original bytes, or nothing when `blob` does not inflate to exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> DecompressBlob(std::span<const std::uint8_t> blob, std::size_t size);

}  // namespace kesta::history
