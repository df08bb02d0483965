#include "chips/block_runs.h"

namespace kesta {

bool StopRequested(ChipContext& context) {
  return context.ui.CancelRequested() || context.exchange.CancelFired();
}

BlockStatus RunCommandExchange(ChipContext& context, std::uint8_t command, std::span<const std::uint8_t> data,
                               std::uint32_t answerLength, WaitMode mode) {
  if (StopRequested(context)) return BlockStatus::Cancelled;
  Ui& ui = context.ui;
  MyThreadCOM& exchange = context.exchange;
  // Whatever the wait keeps alive, a click on the cancel button reaches the waiting port at once.
  const auto pump = [&ui, &exchange, mode] {
    if (mode == WaitMode::Pumping)
      ui.Pump();
    else
      ui.PlainWaitTurn();
    if (ui.CancelRequested()) exchange.Cancel();
  };
  exchange.RunExchange(command, data, answerLength, mode, pump);
  switch (exchange.Status()) {
    case ExchangeStatus::Done:
      return StopRequested(context) && exchange.RxByteCount() < answerLength ? BlockStatus::Cancelled
                                                                              : BlockStatus::Accepted;
    case ExchangeStatus::Cancelled:
      return BlockStatus::Cancelled;
    case ExchangeStatus::PortFailed:
      return BlockStatus::PortFailed;
  }
  return BlockStatus::Accepted;
}

RunReport ReadBlocks(ChipContext& context, std::uint8_t command, int blocks, int blockSize, WaitMode waitMode) {
  RunReport report;
  const auto size = static_cast<std::size_t>(blockSize);
  report.bytes.reserve(size * static_cast<std::size_t>(blocks));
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
    if (got == 0) return end(BlockStatus::Silent, block);
    if (got < size + 1 || Sum8(answer.first(size)) != answer[size]) return end(BlockStatus::Bad, block);
    report.bytes.insert(report.bytes.end(), answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(size));
    report.acceptedBlocks = block + 1;
    context.ui.GaugeProgress(static_cast<int>(report.bytes.size()));
  }
  return report;
}

RunReport WriteBlocks(ChipContext& context, std::uint8_t command, int blocks, int blockSize,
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
      block[i] = offset < image.size() ? image[offset] : 0xFF;
    }
    const BlockStatus exchanged = RunCommandExchange(context, command, block, 1, WaitMode::Pumping);
    if (exchanged != BlockStatus::Accepted) return end(exchanged, b);
    if (context.exchange.RxByteCount() == 0) return end(BlockStatus::Silent, b);
    if (context.exchange.RxBuffer()[0] != Sum8(block)) return end(BlockStatus::Bad, b);
    report.acceptedBlocks = b + 1;
    context.ui.GaugeProgress((b + 1) * blockSize);
  }
  return report;
}

}  // namespace kesta
