#pragma once
// The programmer adapter's commands and frames.
//
// A request is the command byte (ninth bit 1), for the write commands a block of data bytes and
// their 8-bit additive sum (ninth bit 0), and a trailing 0x00 (ninth bit 1). The adapter answers
// with a fixed number of bytes. Read and write requests carry no address: the adapter keeps its
// own block position, and the first request of a run addresses the chip's first block.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kesta {

inline constexpr std::uint8_t CmdRead24C16 = 1;
inline constexpr std::uint8_t CmdRead24C32 = 2;
inline constexpr std::uint8_t CmdRead24C64 = 3;
inline constexpr std::uint8_t CmdReadDS = 4;
inline constexpr std::uint8_t CmdWrite24C16 = 5;
inline constexpr std::uint8_t CmdWrite24C32 = 6;
inline constexpr std::uint8_t CmdWrite24C64 = 7;
inline constexpr std::uint8_t CmdWriteDS = 8;
inline constexpr std::uint8_t CmdPollTouch = 9;
inline constexpr std::uint8_t CmdStartRfid = 10;
inline constexpr std::uint8_t CmdStop = 11;

struct AdapterCommandInfo {
  std::uint8_t code;
  std::string_view name;
  std::size_t dataBytes;    // data bytes of the request (a sum byte follows when not 0)
  std::size_t answerBytes;  // what the callers ask for (CmdStop: 0 or 1)
  std::size_t blockSize;    // chip bytes a read answer or a write request carries
};

inline constexpr AdapterCommandInfo kAdapterCommands[] = {
    {CmdRead24C16, "CmdRead24C16", 0, 129, 128},
    {CmdRead24C32, "CmdRead24C32", 0, 129, 128},
    {CmdRead24C64, "CmdRead24C64", 0, 129, 128},
    {CmdReadDS, "CmdReadDS", 0, 257, 256},
    {CmdWrite24C16, "CmdWrite24C16", 16, 1, 16},
    {CmdWrite24C32, "CmdWrite24C32", 32, 1, 32},
    {CmdWrite24C64, "CmdWrite24C64", 32, 1, 32},
    {CmdWriteDS, "CmdWriteDS", 32, 1, 32},
    {CmdPollTouch, "CmdPollTouch", 0, 4, 0},
    {CmdStartRfid, "CmdStartRfid", 0, 4, 0},
    {CmdStop, "CmdStop", 0, 1, 0},
};

// The command's row, or null for a byte that is no command.
constexpr const AdapterCommandInfo* FindAdapterCommand(std::uint8_t code) {
  for (const AdapterCommandInfo& info : kAdapterCommands)
    if (info.code == code) return &info;
  return nullptr;
}

// The 8-bit additive sum that closes data blocks, read answers and reader frames.
constexpr std::uint8_t Sum8(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint8_t>(sum);
}

// The answer of CmdStop with one answer byte when the adapter is ready.
inline constexpr std::uint8_t kAdapterReady = 0x80;
// A reader frame: three key bytes b0 b1 b2 and their sum.
inline constexpr std::size_t kReaderFrameSize = 4;
// The answer buffer, cleared before every exchange; the longest answer is 257 bytes.
inline constexpr std::size_t kRxBufferSize = 330;

}  // namespace kesta
