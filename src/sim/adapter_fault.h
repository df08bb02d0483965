#pragma once
// Faults the virtual adapter can be told to make, so that every failure path of the program can
// be reproduced: a fault holds from a given block of a run on (and, if asked, only for one
// command) until it is cleared. A fault changes only what the adapter sends back; the request is
// still carried out (a block still moves the block position on, a written block is still stored).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kesta::sim {

enum class FaultKind {
  None,
  Silence,      // no answer at all
  ShortAnswer,  // the answer cut to `keepBytes` bytes; the rest never comes
  WrongSum,     // the closing sum of a read block or a reader frame is one too high
  WrongAck,     // the acknowledgement of a written block is one too high
  CutInMiddle,  // the answer stops half-way for `gap`, then the rest follows
};

// What an answer is, which decides the faults that can touch it.
enum class AnswerKind { ReadBlock, WriteAck, ReaderFrame, Ready };

// One byte leaving the adapter, after `gapBefore` of silence on the line.
struct OutputByte {
  std::uint8_t value = 0;
  std::chrono::microseconds gapBefore{0};
  bool operator==(const OutputByte&) const = default;
};

struct AdapterFault {
  FaultKind kind = FaultKind::None;
  // The first block of a run the fault touches, counted from 0. Requests that are no block
  // (CmdStop, CmdPollTouch, the RFID reader's frames) count as block 0.
  std::size_t fromBlock = 0;
  // Only this command's answers; every command when empty (RFID frames go by CmdStartRfid).
  std::optional<std::uint8_t> onlyCommand;
  // ShortAnswer: the bytes that are sent; one fewer than the answer when empty.
  std::optional<std::size_t> keepBytes;
  // CutInMiddle: the pause, well beyond the 20 ms a reader waits between two bytes.
  std::chrono::microseconds gap{std::chrono::milliseconds(100)};

  bool AppliesTo(std::uint8_t command, std::size_t block) const;
};

std::string_view FaultKindName(FaultKind kind);  // "none", "silence", "short", "wrongsum", "wrongack", "cut"
std::optional<FaultKind> FaultKindFromName(std::string_view name);

// The bytes that leave the adapter for `answer` under `fault`. `changed` (may be null) tells
// whether the fault altered the answer.
std::vector<OutputByte> ShapeAnswer(const AdapterFault& fault, AnswerKind kind, std::uint8_t command, std::size_t block,
                                    std::span<const std::uint8_t> answer, bool* changed);

}  // namespace kesta::sim
