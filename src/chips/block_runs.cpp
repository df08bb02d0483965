#include "chips/block_runs.h"

#include <algorithm>

namespace kesta {
namespace {

std::function<void()> PumpOf(ChipContext& context) {
  return [&context] { context.ui.Pump(); };
}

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
  run.stoppedAtBlock = report.status == BlockStatus::Accepted ? -1 : report.failedBlock;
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
  for (int block = 0; block < blocks; ++block) {
    if (context.ui.CancelRequested()) return {BlockStatus::Cancelled, block, std::move(report.bytes)};
    context.exchange.RunExchange(command, {}, static_cast<std::uint32_t>(size + 1), waitMode, PumpOf(context));
    const auto answer = context.exchange.RxBuffer();
    const std::uint32_t got = context.exchange.RxByteCount();
    if (got == 0) return {BlockStatus::Silent, block, std::move(report.bytes)};
    if (got < size + 1 || Sum8(answer.first(size)) != answer[size])
      return {BlockStatus::Bad, block, std::move(report.bytes)};
    report.bytes.insert(report.bytes.end(), answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(size));
    context.ui.GaugeProgress(static_cast<int>(report.bytes.size()));
  }
  return report;
}

RunReport WriteBlocksUnlogged(ChipContext& context, std::uint8_t command, int blocks, int blockSize,
                              std::span<const std::uint8_t> image) {
  RunReport report;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(blockSize));
  for (int b = 0; b < blocks; ++b) {
    if (context.ui.CancelRequested()) return {BlockStatus::Cancelled, b, {}};
    for (std::size_t i = 0; i < block.size(); ++i) {
      const std::size_t offset = static_cast<std::size_t>(b) * block.size() + i;
      block[i] = offset < image.size() ? image[offset] : 0xFF;
    }
    context.exchange.RunExchange(command, block, 1, WaitMode::Pumping, PumpOf(context));
    if (context.exchange.RxByteCount() == 0) return {BlockStatus::Silent, b, {}};
    if (context.exchange.RxBuffer()[0] != Sum8(block)) return {BlockStatus::Bad, b, {}};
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
  return Logged(context, TransferRun::Direction::Write,
                WriteBlocksUnlogged(context, command, blocks, blockSize, image), sent);
}

}  // namespace kesta
