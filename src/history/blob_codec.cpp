/*
 * Compresses an entry's image or record with zlib at its fastest level, and inflates a stored blob
 * only when it yields exactly the byte count the row recorded, bounded by kLargestImageSize before
 * any buffer is allocated.
 */
#include "history/blob_codec.h"

#include <zlib.h>

#include "chips/chip_kind.h"
#include "keydb/key_database.h"

static_assert(kesta::history::kLargestImageSize >= kesta::kRecordSize);
static_assert(kesta::history::kLargestImageSize >= kesta::ChipSize(kesta::ChipKind::DS1996));

namespace kesta::history {

std::vector<std::uint8_t> CompressBlob(std::span<const std::uint8_t> bytes) {
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(length);
  if (compress2(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK)
    return {};
  out.resize(length);
  return out;
}

std::optional<std::vector<std::uint8_t>> DecompressBlob(std::span<const std::uint8_t> blob, std::size_t size) {
  if (size > kLargestImageSize) return std::nullopt;
  std::vector<std::uint8_t> out(size);
  if (size == 0) return out;
  uLongf length = static_cast<uLongf>(size);
  // A blob that inflates to fewer bytes than `size`, or would need more room than `size` gives it,
  // is refused.
  if (uncompress(out.data(), &length, blob.data(), static_cast<uLong>(blob.size())) != Z_OK || length != size)
    return std::nullopt;
  return out;
}

}  // namespace kesta::history
