#pragma once
// Shared helpers of the virtual adapter's tests: request frames as the exchange sends them, chips
// with recognisable contents, and the answers to expect.

#include <cstdint>
#include <span>
#include <vector>

#include "link/adapter_protocol.h"
#include "link/serial_port.h"
#include "sim/chip.h"
#include "sim/virtual_adapter.h"

namespace kesta::sim::testing {

struct WireByte {
  std::uint8_t value = 0;
  bool ninthBit = false;
};

// Command byte (ninth bit 1), the data bytes and their sum when there are any (ninth bit 0), and
// the trailing zero (ninth bit 1).
inline std::vector<WireByte> RequestFrame(std::uint8_t command, std::span<const std::uint8_t> data = {}) {
  std::vector<WireByte> frame{{command, true}};
  for (std::uint8_t byte : data) frame.push_back({byte, false});
  if (!data.empty()) frame.push_back({Sum8(data), false});
  frame.push_back({0x00, true});
  return frame;
}

inline void Send(VirtualAdapter& adapter, const std::vector<WireByte>& bytes) {
  for (const WireByte& byte : bytes) adapter.Receive(byte.value, byte.ninthBit);
}

inline void SendPlain(VirtualAdapter& adapter, const std::vector<WireByte>& bytes) {
  for (const WireByte& byte : bytes) adapter.ReceivePlain(byte.value);
}

// Sends one well-formed request and takes everything the adapter answers.
inline std::vector<std::uint8_t> Request(VirtualAdapter& adapter, std::uint8_t command,
                                         std::span<const std::uint8_t> data = {}) {
  Send(adapter, RequestFrame(command, data));
  return adapter.TakeOutputBytes();
}

// A request through a port, switching the parity for each part of the frame as the exchange does.
inline void SendThroughPort(SerialPort& port, std::uint8_t command, std::span<const std::uint8_t> data = {}) {
  port.SetParity(Parity::Mark);
  port.WriteByte(command);
  port.SetParity(Parity::Space);
  for (std::uint8_t byte : data) port.WriteByte(byte);
  if (!data.empty()) port.WriteByte(Sum8(data));
  port.SetParity(Parity::Mark);
  port.WriteByte(0x00);
}

// Bytes that differ from block to block and from chip to chip: no two 128-byte blocks are alike.
inline std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 128 * 13 + seed);
  return bytes;
}

inline Chip PatternChip(ChipKind kind, std::uint8_t seed) {
  return Chip{kind, PatternBytes(ChipSize(kind), seed), {}};
}

// A read answer: the block's bytes followed by their sum.
inline std::vector<std::uint8_t> ReadAnswer(std::span<const std::uint8_t> chipBytes, std::size_t block,
                                            std::size_t blockSize) {
  std::vector<std::uint8_t> answer(chipBytes.begin() + static_cast<std::ptrdiff_t>(block * blockSize),
                                   chipBytes.begin() + static_cast<std::ptrdiff_t>((block + 1) * blockSize));
  answer.push_back(Sum8(answer));
  return answer;
}

}  // namespace kesta::sim::testing
