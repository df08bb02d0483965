#pragma once
// Dallas/Maxim 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, processed least significant bit first).

#include <cstdint>
#include <span>

namespace kesta {

// One step: the running CRC after feeding `data`.
constexpr std::uint8_t Crc8Update(std::uint8_t crc, std::uint8_t data) {
  crc = static_cast<std::uint8_t>(crc ^ data);
  for (int bit = 0; bit < 8; ++bit)
    crc = (crc & 0x01) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
  return crc;
}

// The CRC of `bytes` fed in order, starting from 0.
constexpr std::uint8_t Crc8(std::span<const std::uint8_t> bytes) {
  std::uint8_t crc = 0;
  for (std::uint8_t b : bytes) crc = Crc8Update(crc, b);
  return crc;
}

}  // namespace kesta
