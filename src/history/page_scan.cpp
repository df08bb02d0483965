/*
 * Reads the rows of a SQLite file straight from its pages, without SQLite. ScanTableLeaves checks
 * the 100-byte header, derives the page size and the usable size, and for each table leaf page
 * walks the cell pointer array. For each cell it reads the payload size and rowid varints, then
 * hands the payload to Record, which reads the serial types of the record header and then the
 * body. Bad pointers, spilled payloads and undecodable records are skipped without a word, and
 * each row that decodes goes to the callback.
 */
#include "history/page_scan.h"

#include <fstream>

namespace kesta::history {
namespace {

// Reads a SQLite varint at `at` (moved past it); nothing when it runs past `end`.
std::optional<std::uint64_t> Varint(const std::string& page, std::size_t& at, std::size_t end) {
  // Each of the first 8 bytes adds 7 bits while its high bit is set; a 9th byte adds all 8 bits.
  // Bytes 0x81 0x00 give 128.
  std::uint64_t value = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= end) return std::nullopt;
    const auto byte = static_cast<unsigned char>(page[at++]);
    if (i == 8) return (value << 8) | byte;
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return value;
  }
  return value;
}

std::int64_t BigEndian(const std::string& bytes, std::size_t at, std::size_t length) {
  // The value starts as all ones when the top bit is set, which sign-extends it: one byte 0xFF
  // gives -1, while 0x01 0x00 gives 256.
  std::uint64_t value = (static_cast<unsigned char>(bytes[at]) & 0x80) ? ~std::uint64_t{0} : 0;
  for (std::size_t i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int64_t>(value);
}

// The values of a record (`payload`); nothing when it does not decode.
std::optional<std::vector<PageValue>> Record(const std::string& payload) {
  std::size_t at = 0;
  const auto headerSize = Varint(payload, at, payload.size());
  // The header size counts its own varint, so it can be neither smaller than what was just read
  // nor larger than the payload.
  if (!headerSize || *headerSize > payload.size() || *headerSize < at) return std::nullopt;
  std::vector<std::uint64_t> types;
  while (at < *headerSize) {
    const auto type = Varint(payload, at, *headerSize);
    if (!type) return std::nullopt;
    types.push_back(*type);
  }
  std::vector<PageValue> values;
  std::size_t body = *headerSize;
  // Byte widths of serial types 1 to 6, indexed by the type.
  static constexpr std::size_t kIntLength[] = {0, 1, 2, 3, 4, 6, 8};
  for (const std::uint64_t type : types) {
    PageValue v;
    if (type == 0) {
    } else if (type <= 6) {
      const std::size_t length = kIntLength[type];
      if (body + length > payload.size()) return std::nullopt;
      v.null = false;
      v.number = BigEndian(payload, body, length);
      body += length;
    } else if (type == 8 || type == 9) {
      v.null = false;
      v.number = type == 9 ? 1 : 0;
    } else if (type >= 12) {
      // Blobs (even types) and text (odd types) share this length: type 23 is 5 bytes of text.
      const std::uint64_t length = (type - 12) / 2;
      // Compared with the bytes left, so that body + length cannot overflow.
      if (length > payload.size() - body) return std::nullopt;
      v.null = false;
      v.text = payload.substr(body, static_cast<std::size_t>(length));
      body += static_cast<std::size_t>(length);
    } else {
      return std::nullopt;  // a float, or a reserved type: no column of ours
    }
    values.push_back(std::move(v));
  }
  return values;
}

}  // namespace

bool ScanTableLeaves(const std::filesystem::path& path, const std::function<void(const PageRow&)>& row) {
  std::ifstream in(path, std::ios::binary);
  std::string header(100, '\0');
  if (!in.read(header.data(), 100) || header.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0) return false;
  // The page size is big-endian at offset 16; the value 1 stands for 65536.
  std::size_t pageSize = (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return false;
  // Reserved bytes at the end of each page, counted at offset 20, hold no cells.
  const std::size_t usable = pageSize - static_cast<unsigned char>(header[20]);
  // Reading again from offset 0 keeps page numbers aligned; page 1's b-tree header follows the
  // 100-byte file header.
  in.seekg(0);
  std::string page(pageSize, '\0');
  for (std::size_t number = 1; in.read(page.data(), static_cast<std::streamsize>(pageSize)); ++number) {
    const std::size_t start = number == 1 ? 100 : 0;
    if (static_cast<unsigned char>(page[start]) != 0x0D) continue;  // not a table leaf
    // The cell count is at offsets 3 and 4 of the leaf's 8-byte header, and the 2-byte cell
    // pointers follow it.
    const std::size_t cells = (static_cast<unsigned char>(page[start + 3]) << 8) | static_cast<unsigned char>(page[start + 4]);
    for (std::size_t c = 0; c < cells && start + 8 + 2 * c + 1 < usable; ++c) {
      std::size_t at = (static_cast<unsigned char>(page[start + 8 + 2 * c]) << 8) |
                       static_cast<unsigned char>(page[start + 9 + 2 * c]);
      if (at < start + 8 || at >= usable) continue;
      const auto size = Varint(page, at, usable);
      const auto rowid = Varint(page, at, usable);
      // Whole cells only: a payload that spills onto overflow pages is passed over.
      if (!size || !rowid || *size > usable - 35 || *size > usable - at) continue;
      const auto values = Record(page.substr(at, static_cast<std::size_t>(*size)));
      if (!values) continue;
      row(PageRow{static_cast<std::int64_t>(*rowid), *values});
    }
  }
  // True even when no leaf page held a row.
  return true;
}

}  // namespace kesta::history
