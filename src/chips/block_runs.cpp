/*
 * Runs transfers block by block over the exchange. RunCommandExchange performs one command
 * exchange, pumping the Ui while it waits, passing a cancel click on to the port and noting a
 * silent adapter. ReadBlocks and WriteBlocks repeat it for each block and check each block with
 * Sum8. Each run ends at the first block that fails, with failedBlock set to that block and
 * acceptedBlocks to the count before it, and is recorded in the context's transfer log when one is
 * set.
 */
#include "chips/block_runs.h"

#include <algorithm>
#include <chrono>

namespace kesta {

bool StopRequested(ChipContext& context) {
  return context.ui.CancelRequested() || context.exchange.CancelFired();
}

BlockStatus RunCommandExchange(ChipContext& context, std::uint8_t command, std::span<const std::uint8_t> data,
                               std::uint32_t answerLength, WaitMode mode) {
  // A stop asked before the exchange starts means nothing is sent for this block.
  if (StopRequested(context)) return BlockStatus::Cancelled;
  Ui& ui = context.ui;
  MyThreadCOM& exchange = context.exchange;
  // Whatever the wait keeps alive, a click on the cancel button reaches the waiting port at once.
  // An adapter that has not answered for a while is said so beside the gauge.
  const auto started = std::chrono::steady_clock::now();
  bool noted = false;
  // The note is shown at most once per exchange and is cleared again after the exchange returns.
  const auto pump = [&ui, &exchange, mode, started, &noted] {
    if (mode == WaitMode::Pumping)
      ui.Pump();
    else
      ui.PlainWaitTurn();
    if (ui.CancelRequested()) exchange.Cancel();
    if (!noted && std::chrono::steady_clock::now() - started >= kSilentAdapterNoteAfter) {
      noted = true;
      ui.GaugeNote(kSilentAdapterNote);
    }
  };
  exchange.RunExchange(command, data, answerLength, mode, pump);
  if (noted) ui.GaugeNote({});
  switch (exchange.Status()) {
    case ExchangeStatus::Done:
      // A finished exchange counts as cancelled only when a stop was asked and the answer came
      // short; a full answer that arrived despite a late cancel is still Accepted.
      return StopRequested(context) && exchange.RxByteCount() < answerLength ? BlockStatus::Cancelled
                                                                              : BlockStatus::Accepted;
    case ExchangeStatus::Cancelled:
      return BlockStatus::Cancelled;
    case ExchangeStatus::PortFailed:
      return BlockStatus::PortFailed;
  }
  // Reached only for a status outside the three handled cases.
  return BlockStatus::Accepted;
}

namespace {

// Keeps the run in the command's transfer log, when there is one.
RunReport Logged(ChipContext& context, TransferRun::Direction direction, RunReport report,
                 std::span<const std::uint8_t> sent = {}) {
  if (!context.log) return report;
  TransferRun run;
  run.direction = direction;
  switch (report.status) {
    case BlockStatus::Accepted:
      run.end = TransferRun::End::Accepted;
      break;
    case BlockStatus::Silent:
      run.end = TransferRun::End::Silent;
      break;
    case BlockStatus::Cancelled:
      run.end = TransferRun::End::Cancelled;
      break;
    default:
      run.end = TransferRun::End::Bad;
      break;
  }
  // A complete run logs -1; any other end logs the block where it stopped.
  run.stoppedAtBlock = report.status == BlockStatus::Accepted ? -1 : report.failedBlock;
  // A read logs the bytes of its accepted blocks only, while a write logs the whole padded image
  // it set out to send, even when it stopped early.
  if (direction == TransferRun::Direction::Read)
    run.bytes = report.bytes;
  else
    run.bytes.assign(sent.begin(), sent.end());
  context.log->runs.push_back(std::move(run));
  return report;
}

RunReport ReadBlocksUnlogged(ChipContext& context, std::uint8_t command, int blocks, int blockSize,
                             WaitMode waitMode) {
  RunReport report;
  const auto size = static_cast<std::size_t>(blockSize);
  report.bytes.reserve(size * static_cast<std::size_t>(blocks));
  // The lambda moves the report out, so it is only used as the value being returned.
  auto end = [&report](BlockStatus status, int block) {
    report.status = status;
    report.failedBlock = block;
    return std::move(report);
  };
  for (int block = 0; block < blocks; ++block) {
    const BlockStatus exchanged =
        RunCommandExchange(context, command, {}, static_cast<std::uint32_t>(size + 1), waitMode);
    if (exchanged != BlockStatus::Accepted) return end(exchanged, block);
    const auto answer = context.exchange.RxBuffer();
    const std::uint32_t got = context.exchange.RxByteCount();
    // Only an empty answer is Silent; a partial one falls to Bad below.
    if (got == 0) return end(BlockStatus::Silent, block);
    // The sum of the first blockSize bytes must equal the byte after them.
    if (got < size + 1 || Sum8(answer.first(size)) != answer[size]) return end(BlockStatus::Bad, block);
    report.bytes.insert(report.bytes.end(), answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(size));
    report.acceptedBlocks = block + 1;
    // The gauge is given the total bytes accepted so far, not the block number.
    context.ui.GaugeProgress(static_cast<int>(report.bytes.size()));
  }
  return report;
}

RunReport WriteBlocksUnlogged(ChipContext& context, std::uint8_t command, int blocks, int blockSize,
                              std::span<const std::uint8_t> image) {
  RunReport report;
  auto end = [&report](BlockStatus status, int block) {
    report.status = status;
    report.failedBlock = block;
    return std::move(report);
  };
  std::vector<std::uint8_t> block(static_cast<std::size_t>(blockSize));
  for (int b = 0; b < blocks; ++b) {
    for (std::size_t i = 0; i < block.size(); ++i) {
      const std::size_t offset = static_cast<std::size_t>(b) * block.size() + i;
      // Bytes past the image's end go as 0xFF: a 40-byte image in three blocks of 16 sends offsets
      // 40 to 47 as 0xFF.
      block[i] = offset < image.size() ? image[offset] : 0xFF;
    }
    // A write always pumps and waits for a single byte, the adapter's acknowledgement.
    const BlockStatus exchanged = RunCommandExchange(context, command, block, 1, WaitMode::Pumping);
    if (exchanged != BlockStatus::Accepted) return end(exchanged, b);
    if (context.exchange.RxByteCount() == 0) return end(BlockStatus::Silent, b);
    // The acknowledgement must equal the Sum8 of the block just sent.
    if (context.exchange.RxBuffer()[0] != Sum8(block)) return end(BlockStatus::Bad, b);
    report.acceptedBlocks = b + 1;
    context.ui.GaugeProgress((b + 1) * blockSize);
  }
  return report;
}

}  // namespace

RunReport ReadBlocks(ChipContext& context, std::uint8_t command, int blocks, int blockSize, WaitMode waitMode) {
  return Logged(context, TransferRun::Direction::Read,
                ReadBlocksUnlogged(context, command, blocks, blockSize, waitMode));
}

RunReport WriteBlocks(ChipContext& context, std::uint8_t command, int blocks, int blockSize,
                      std::span<const std::uint8_t> image) {
  // What goes to the chip: the image cut or padded with 0xFF to the blocks' size.
  std::vector<std::uint8_t> sent(static_cast<std::size_t>(blocks) * static_cast<std::size_t>(blockSize), 0xFF);
  std::copy_n(image.begin(), std::min(image.size(), sent.size()), sent.begin());
  // The log receives the padded copy, while the unlogged run pads each block from the same image
  // on its own.
  return Logged(context, TransferRun::Direction::Write,
                WriteBlocksUnlogged(context, command, blocks, blockSize, image), sent);
}

}  // namespace kesta
