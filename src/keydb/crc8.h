#pragma once
// Dallas/Maxim 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, processed least significant bit first).

#include <array>
#include <cstdint>
#include <span>

namespace kesta {

namespace detail {
// The bit-by-bit step, from which the table is made.
constexpr std::uint8_t Crc8Bits(std::uint8_t crc) {
  for (int bit = 0; bit < 8; ++bit)
    crc = (crc & 0x01) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
  return crc;
}
constexpr std::array<std::uint8_t, 256> MakeCrc8Table() {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = Crc8Bits(static_cast<std::uint8_t>(i));
  return table;
}
inline constexpr std::array<std::uint8_t, 256> kCrc8Table = MakeCrc8Table();
}  // namespace detail

// One step: the running CRC after feeding `data`.
constexpr std::uint8_t Crc8Update(std::uint8_t crc, std::uint8_t data) {
  return detail::kCrc8Table[static_cast<std::uint8_t>(crc ^ data)];
}

// The CRC of `bytes` fed in order, starting from 0.
constexpr std::uint8_t Crc8(std::span<const std::uint8_t> bytes) {
  std::uint8_t crc = 0;
  for (std::uint8_t b : bytes) crc = Crc8Update(crc, b);
  return crc;
}

}  // namespace kesta
