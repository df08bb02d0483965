/*
 * Loads and saves a chip as a plain file of its bytes. Loading checks first that the file exists,
 * then reads all of it in binary, refuses a file longer than the chip and lays a shorter one over
 * a blank chip. Saving hands the bytes to an atomic file writer and turns its problem into a
 * reason.
 */
#include "sim/chip_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "document/utf8_path.h"
#include "document/data_files.h"
#include "text/system_error_text.h"

namespace kesta::sim {

ChipLoad LoadChipFile(ChipKind kind, const std::filesystem::path& path, bool missingIsBlank) {
  std::error_code ec;
  // A failing check sets `ec`; then even with `missingIsBlank` no blank chip is made, so only a
  // file known to be absent becomes one.
  if (!std::filesystem::exists(path, ec)) {
    if (missingIsBlank && !ec) {
      Chip chip = BlankChip(kind);
      chip.file = path;
      return {std::move(chip), {}};
    }
    return {std::nullopt, "no such file: " + Utf8OfPath(path)};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return {std::nullopt, "не удалось открыть " + Utf8OfPath(path) + ": " + SystemErrorText(errno)};
  const std::vector<std::uint8_t> content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {std::nullopt, "не удалось прочитать " + Utf8OfPath(path)};
  const std::size_t size = ChipSize(kind);
  // For a chip of `size` bytes, a file of `size`+1 bytes is refused, and a 10-byte file fills
  // addresses 0..9 while the rest stay 0xFF.
  if (content.size() > size) {
    return {std::nullopt, Utf8OfPath(path) + " holds " + std::to_string(content.size()) + " bytes, more than the " +
                              std::to_string(size) + " of a " + std::string(ChipName(kind))};
  }
  Chip chip = BlankChip(kind);
  // This stays in bounds because content.size() <= size, which is the length of the blank chip's
  // bytes.
  std::copy(content.begin(), content.end(), chip.bytes.begin());
  chip.file = path;
  return {std::move(chip), {}};
}

bool SaveChipFile(const Chip& chip, const std::filesystem::path& path, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  // An empty result means the write succeeded; the reason is written to `error` only when the
  // caller gave one.
  if (auto problem = WriteFileAtomically(path, chip.bytes))
    return fail("не удалось заменить " + Utf8OfPath(path) + ": " + problem->detail);
  return true;
}

}  // namespace kesta::sim
