#pragma once
// One row per chip for each chip command: commands, blocks, answers, wait modes, image files,
// gauge maxima, pauses and the rules that accept a block.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "chips/chip_kind.h"
#include "keydb/intercom_type.h"
#include "layouts/type_table.h"
#include "link/exchange.h"

namespace kesta {

struct ReadSpec {
  ChipKind chip;
  std::uint8_t command;
  int blocks;
  int blockSize;
  WaitMode waitMode;
  std::string_view imageFile;
  bool stopAfterLastBlock;  // CmdStop once the chip is read
  bool setsDataModified;    // the read data count as changed (the 24Cxx reads)
  // A DS1996 block without any answer says "Нет ответа от адаптера"; other failures do not.
  bool silenceHasOwnMessage;

  int Size() const { return blocks * blockSize; }
  std::uint32_t AnswerLength() const { return static_cast<std::uint32_t>(blockSize + 1); }
};

struct WriteSpec {
  ChipKind chip;
  std::uint8_t command;
  int blocks;
  int blockSize;
  std::string_view imageFile;
  bool alwaysStopCapture;          // CmdStop before opening, even with no reader on
  std::uint32_t stopAnswerLength;  // answer length of that CmdStop
  std::chrono::milliseconds pauseAfterStop;
  bool checkAdapter;
  std::chrono::milliseconds pauseAfterCheck;
  bool keepImageAfterFailure;

  int Size() const { return blocks * blockSize; }
};

struct CopySpec {
  ChipKind chip;
  std::uint8_t readCommand;
  int readBlocks;
  int readBlockSize;
  std::uint8_t writeCommand;
  int writeBlocks;
  int writeBlockSize;
  std::string_view copyFile;
  bool reopenPortToWrite;  // the DS1996 copy closes the port while the chips are swapped

  int Size() const { return readBlocks * readBlockSize; }
};

const ReadSpec* ReadSpecOf(ChipKind chip);    // null: the chip cannot be read into the editor
const WriteSpec* WriteSpecOf(ChipKind chip);  // null: the chip cannot be written from the editor
const CopySpec* CopySpecOf(ChipKind chip);    // null: the chip cannot be copied

// The layout a read of `chip` hands its image to for the selected type, and whether the data are
// then converted to type 6 (a 24C16 of the FIM-72 family read for a FIM-72M).
struct HandOver {
  Layout layout;
  bool thenToFim72M = false;
};
std::optional<HandOver> HandOverOf(ChipKind chip, IntercomType type);

// The layout whose store a write of `chip` sends for the selected type.
std::optional<Layout> StoreLayoutOf(ChipKind chip, IntercomType type);

}  // namespace kesta
