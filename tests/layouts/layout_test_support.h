#pragma once
// Helpers shared by the layout tests: random records and data, blank chips and a scripted answer
// to the integrity question.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "keydb/crc8.h"
#include "keydb/encodings.h"
#include "keydb/key_database.h"
#include "layouts/layouts.h"

namespace kesta::test {

inline std::uint8_t RandomByte(std::mt19937& rng) {
  return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
}

// A record whose every byte is random: the previous content that a load replaces or keeps.
inline KeyDatabase RandomRecord(std::mt19937& rng) {
  RecordBytes bytes{};
  for (auto& b : bytes) b = RandomByte(rng);
  return Deserialize(bytes);
}

// Two decimal digits in one byte; the digit 0 comes up often.
inline std::uint8_t RandomBcdByte(std::mt19937& rng) {
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> zero(0, 3);
  const int high = zero(rng) == 0 ? 0 : digit(rng);
  const int low = zero(rng) == 0 ? 0 : digit(rng);
  return static_cast<std::uint8_t>((high << 4) | low);
}

// Four decimal digits, or now and then no code at all.
inline std::uint16_t RandomCodeWord(std::mt19937& rng, bool allowEmpty = true) {
  if (allowEmpty && std::uniform_int_distribution<int>(0, 9)(rng) == 0) return kEmptyCode;
  return static_cast<std::uint16_t>((RandomBcdByte(rng) << 8) | RandomBcdByte(rng));
}

// A key slot with random code bytes (fourth byte 0xFF), or now and then an empty slot.
inline std::uint32_t RandomKeySlot(std::mt19937& rng, bool allowEmpty = true) {
  if (allowEmpty && std::uniform_int_distribution<int>(0, 9)(rng) == 0) return kEmptySlot;
  return SlotOfKey({RandomByte(rng), RandomByte(rng), RandomByte(rng)});
}

// A record whose chip-carried fields hold valid random content; the rest is random bytes.
inline KeyDatabase RandomValidData(std::mt19937& rng) {
  KeyDatabase db = RandomRecord(rng);
  for (auto& slot : db.KeyTable) slot = RandomKeySlot(rng);
  for (auto& slot : db.SpecialKeys) slot = RandomKeySlot(rng);
  db.MasterKey = RandomKeySlot(rng);
  for (auto& word : db.CodeTable) word = RandomCodeWord(rng);
  db.ServicePassword = RandomCodeWord(rng);
  db.SystemPassword = RandomCodeWord(rng);
  db.CommonCode = RandomCodeWord(rng);
  for (auto& b : db.Type4Area) b = std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? 0xFF : RandomBcdByte(rng);
  return db;
}

inline Image Blank(std::size_t size) {
  return Image(size, 0xFF);
}

// A scripted user at the integrity question: counts the questions and gives a fixed answer.
struct ScriptedAnswer {
  bool ok = true;
  int asked = 0;
  IntegrityQuestion Question() {
    return [this] {
      ++asked;
      return ok;
    };
  }
};

// An answer for loads that must not ask at all.
inline IntegrityQuestion NeverAsked() {
  return [] {
    ADD_FAILURE() << "the integrity question was asked";
    return true;
  };
}

// Little-endian 32-bit slot from three image bytes at `offset` (the fourth byte 0xFF).
inline std::uint32_t SlotAt(const Image& image, std::size_t offset) {
  return SlotOfKey({image.at(offset), image.at(offset + 1), image.at(offset + 2)});
}

inline std::vector<std::uint8_t> BytesAt(const Image& image, std::size_t offset, std::size_t count) {
  return {image.begin() + static_cast<std::ptrdiff_t>(offset),
          image.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

// True when every byte of image[from, to) is 0xFF.
inline ::testing::AssertionResult AllFF(const Image& image, std::size_t from, std::size_t to) {
  if (to > image.size()) return ::testing::AssertionFailure() << "image has only " << image.size() << " bytes";
  for (std::size_t i = from; i < to; ++i)
    if (image[i] != 0xFF) return ::testing::AssertionFailure() << "byte " << i << " is 0x" << std::hex << int{image[i]};
  return ::testing::AssertionSuccess();
}

// The packed-BCD word whose text is the four decimal digits of n (0..9999).
constexpr std::uint16_t Bcd(int n) {
  return static_cast<std::uint16_t>(((n / 1000) << 12) | (((n / 100) % 10) << 8) | (((n / 10) % 10) << 4) | (n % 10));
}

// A DS1995 image (there is no store in that form): 100 code records, 8 unread bytes, the header,
// 8 unread bytes, 425 key records, 24 unread bytes. `filler` goes into the unread bytes.
inline Image Ds1995ImageOf(const KeyDatabase& db, std::uint8_t filler = 0xFF) {
  Image out;
  for (std::size_t i = 0; i < 100; ++i) {
    const auto bytes = StoreCodeWord(db.CodeTable[i]);
    out.insert(out.end(), {bytes[0], bytes[1], Crc8(bytes)});
  }
  out.insert(out.end(), 8, filler);
  const auto service = StoreCodeWord(db.ServicePassword);
  const auto system = StoreCodeWord(db.SystemPassword);
  const auto common = StoreCodeWord(db.CommonCode);
  const std::array<std::uint8_t, 7> header{service[0],     service[1], system[0], system[1],
                                           db.ConfigFlags, common[0],  common[1]};
  out.insert(out.end(), header.begin(), header.end());
  out.push_back(Crc8(header));
  out.insert(out.end(), 8, filler);
  for (std::size_t i = 0; i < 425; ++i) {
    const KeyBytes key = KeyOfSlot(db.KeyTable[i]);
    const std::array<std::uint8_t, 3> bytes{key.b0, key.b1, key.b2};
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.push_back(Crc8(bytes));
  }
  out.insert(out.end(), 24, filler);
  return out;
}

}  // namespace kesta::test
