#include "chips/block_runs.h"

namespace kesta {
namespace {

std::function<void()> PumpOf(ChipContext& context) {
  return [&context] { context.ui.Pump(); };
}

}  // namespace

RunReport ReadBlocks(ChipContext& context, std::uint8_t command, int blocks, int blockSize, WaitMode waitMode) {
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

RunReport WriteBlocks(ChipContext& context, std::uint8_t command, int blocks, int blockSize,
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

}  // namespace kesta
