#pragma once
// A key as the adapter's readers report it: the contact-key reader answers a poll with it, the
// RFID reader sends it by itself. On the wire a frame is b0 b1 b2 and their 8-bit sum, least
// significant byte first; on screen and in the simulator's control lines the key is written most
// significant byte first, "0A0B0C" being b2 = 0x0A, b1 = 0x0B, b0 = 0x0C.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/adapter_protocol.h"

namespace kesta::sim {

struct ReaderKey {
  std::uint8_t b0 = 0;
  std::uint8_t b1 = 0;
  std::uint8_t b2 = 0;
  bool operator==(const ReaderKey&) const = default;
};

// Six hexadecimal digits, most significant byte first; spaces between the bytes are allowed
// ("0A 0B 0C"). Nothing for any other text.
std::optional<ReaderKey> ParseReaderKey(std::string_view text);

// "0A0B0C" for b2 = 0x0A, b1 = 0x0B, b0 = 0x0C.
std::string ReaderKeyText(ReaderKey key);

// The four bytes of the reader frame: b0 b1 b2 and their sum.
std::array<std::uint8_t, kReaderFrameSize> ReaderFrame(ReaderKey key);

}  // namespace kesta::sim
