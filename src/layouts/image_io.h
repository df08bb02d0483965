#pragma once
// Sequential access to a chip image, as the layouts read and write it: a byte past the end of the
// image reads as 0xFF.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "keydb/crc8.h"
#include "keydb/encodings.h"
#include "keydb/key_database.h"

namespace kesta {

class ImageReader {
 public:
  explicit ImageReader(std::span<const std::uint8_t> image) : image_(image) {}
  std::uint8_t Next() { return pos_ < image_.size() ? image_[pos_++] : (++pos_, std::uint8_t{0xFF}); }
  void Skip(std::size_t count) { pos_ += count; }
  // A key slot from three bytes b0 b1 b2.
  std::uint32_t NextKeySlot() {
    KeyBytes key;
    key.b0 = Next();
    key.b1 = Next();
    key.b2 = Next();
    return SlotOfKey(key);
  }
  std::size_t Position() const { return pos_; }

 private:
  std::span<const std::uint8_t> image_;
  std::size_t pos_ = 0;
};

class ImageWriter {
 public:
  explicit ImageWriter(std::size_t reserve = 0) { bytes_.reserve(reserve); }
  void Put(std::uint8_t b) { bytes_.push_back(b); }
  void Fill(std::size_t count, std::uint8_t b = 0xFF) { bytes_.insert(bytes_.end(), count, b); }
  void PutKeySlot(std::uint32_t slot) {
    const KeyBytes key = KeyOfSlot(slot);
    Put(key.b0);
    Put(key.b1);
    Put(key.b2);
  }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Runs of key slots (three bytes each) and of code words (two digit bytes each), as the layouts
// without per-record CRCs keep them.
inline void ReadKeySlots(ImageReader& in, std::span<std::uint32_t> keySlots) {
  for (std::uint32_t& slot : keySlots) slot = in.NextKeySlot();
}
inline void WriteKeySlots(ImageWriter& out, std::span<const std::uint32_t> keySlots) {
  for (std::uint32_t slot : keySlots) out.PutKeySlot(slot);
}
inline void ReadCodeWords(ImageReader& in, std::span<std::uint16_t> words) {
  for (std::uint16_t& word : words) {
    const std::uint8_t low = in.Next();
    word = LoadCodeWord(low, in.Next()).word;
  }
}
inline void WriteCodeWords(ImageWriter& out, std::span<const std::uint16_t> words) {
  for (std::uint16_t word : words)
    for (std::uint8_t b : StoreCodeWord(word)) out.Put(b);
}

// A two-byte digit field of a header: the word, with its bytes fed to the running CRC as the
// code-word rule lets them count.
inline std::uint16_t ReadHeaderWord(ImageReader& in, std::uint8_t& crc) {
  const std::uint8_t first = in.Next();
  const LoadedCodeWord word = LoadCodeWord(first, in.Next());
  for (std::uint8_t b : word.crcBytes) crc = Crc8Update(crc, b);
  return word.word;
}

// The header of the 24Cxx layouts with passwords (types 0, 1 and 6): service password, system
// password, the common code's low byte, the switches, its high byte, the CRC. Its fields and the
// CRC as the load computes it, beside the stored one.
struct PasswordHeader {
  std::uint16_t service = kEmptyCode;
  std::uint16_t system = kEmptyCode;
  std::uint16_t common = kEmptyCode;
  std::uint8_t flags = 0xFF;
  std::uint8_t crc = 0;
  std::uint8_t stored = 0xFF;
};
// How the common code's bytes count in the CRC: by the code-word rule, or always as stored.
enum class CommonCodeCrc { CodeWordRule, AsStored };

inline PasswordHeader ReadPasswordHeader(ImageReader& in, CommonCodeCrc rule) {
  PasswordHeader h;
  h.service = ReadHeaderWord(in, h.crc);
  h.system = ReadHeaderWord(in, h.crc);
  const std::uint8_t commonLow = in.Next();
  h.flags = in.Next();
  const std::uint8_t commonHigh = in.Next();
  const LoadedCodeWord common = LoadCodeWord(commonLow, commonHigh);
  h.common = common.word;
  const bool asStored = rule == CommonCodeCrc::AsStored;
  for (std::uint8_t b : {asStored ? commonLow : common.crcBytes[0], h.flags, asStored ? commonHigh : common.crcBytes[1]})
    h.crc = Crc8Update(h.crc, b);
  h.stored = in.Next();
  return h;
}

// The seven header bytes of the 24Cxx layouts: the first field's two bytes, the system password,
// the common code's low byte, the switches, the common code's high byte.
inline std::array<std::uint8_t, 7> I2cHeaderBytes(std::array<std::uint8_t, 2> first, const KeyDatabase& db) {
  const auto system = StoreCodeWord(db.SystemPassword);
  const auto common = StoreCodeWord(db.CommonCode);
  return {first[0], first[1], system[0], system[1], common[0], db.ConfigFlags, common[1]};
}

}  // namespace kesta
