#pragma once
// Runs of block requests on an open port: a chip read block by block, an image written block by
// block. The gauge advances by the bytes each block carries.

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "chips/chip_engine.h"

namespace kesta {

enum class BlockStatus {
  Accepted,
  Silent,      // no answer at all
  Bad,         // a short answer, a wrong sum or a wrong acknowledgement
  Cancelled,   // the user stopped the transfer
  PortFailed,  // the port failed under the exchange (the device went away, a write stalled)
};

struct RunReport {
  BlockStatus status = BlockStatus::Accepted;
  int failedBlock = -1;             // the block that failed or was not sent for the cancel
  std::vector<std::uint8_t> bytes;  // the data of the accepted blocks
  int acceptedBlocks = 0;
};

// Said beside the gauge while one exchange has waited this long for the adapter.
inline constexpr std::chrono::seconds kSilentAdapterNoteAfter{2};
inline constexpr const char* kSilentAdapterNote = "Адаптер не отвечает… (Прервать / Ctrl-C)";

// True once the user asked to stop: the cancel button (or Ctrl-C) or the exchange's cancel handle.
bool StopRequested(ChipContext& context);

// One exchange of a command, waiting as `mode` says with the Ui's pump for that mode; Cancelled
// or PortFailed when the exchange ended so, Accepted otherwise (the answer is the caller's).
BlockStatus RunCommandExchange(ChipContext& context, std::uint8_t command, std::span<const std::uint8_t> data,
                               std::uint32_t answerLength, WaitMode mode);

// A read block is accepted only whole (block size plus its sum byte) with a matching sum.
RunReport ReadBlocks(ChipContext& context, std::uint8_t command, int blocks, int blockSize, WaitMode waitMode);

// Sends `image` in blocks (a byte past its end goes as 0xFF); a block is accepted when the
// adapter answers with the block's sum.
RunReport WriteBlocks(ChipContext& context, std::uint8_t command, int blocks, int blockSize,
                      std::span<const std::uint8_t> image);

}  // namespace kesta
