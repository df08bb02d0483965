// Exchanges and whole-chip transfers over a pseudo-terminal against the simulator, which paces
// its answers at the line's speed (12 bit times a byte at 19200 baud). Each run reports its wall
// time beside the protocol's minimum for the same frames, and the processor time it used.
//
// The minimum counts every pause the frame mandates (one character time each) and the character
// time of every byte the adapter sends back, plus the fixed pauses of the commands. Bytes the
// program sends cost nothing on a pseudo-terminal, so they are left out of the minimum; on a
// real line they add one character time each (reported as "line_minimum_ms").

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "chips/chip_engine.h"
#include "chips/chip_table.h"
#include "link/exchange.h"
#include "line_model_port.h"
#include "link/posix_serial_port.h"
#include "sim_process.h"

namespace kesta {
namespace {

using namespace std::chrono;

constexpr double kCharMs = 0.625;
constexpr int kFramePauses = 28;  // unit delays of a frame without data

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

class QuietUi final : public Ui {
 public:
  Answer ShowMessage(std::string_view text, std::string_view, Buttons buttons, Icon) override {
    if (buttons == Buttons::Ok) last = text;
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
  }
  std::string last;  // the last message: what a failed run says
  void GaugeStart(int) override {}
  void GaugeProgress(int) override {}
  void GaugeHide() override {}
};

// One simulator per chip, paced, for the run of a benchmark.
struct Rig {
  explicit Rig(const char* chip) : sim({"--chip", chip}) {}
  sim::testing::SimProcess sim;
  PosixSerialPort port;
  RealPauseClock clock;
  MyThreadCOM exchange{port, clock};
  QuietUi ui;
};

void Report(benchmark::State& state, double wallMs, double cpuMs, double minimumMs, double lineMinimumMs) {
  state.counters["wall_ms"] = wallMs;
  state.counters["minimum_ms"] = minimumMs;
  state.counters["over_minimum_%"] = (wallMs / minimumMs - 1) * 100;
  state.counters["line_minimum_ms"] = lineMinimumMs;
  state.counters["cpu_ms"] = cpuMs;
  state.counters["cpu_of_wall_%"] = cpuMs / wallMs * 100;
}

template <typename Body>
void Measure(benchmark::State& state, double minimumMs, double lineMinimumMs, Body body) {
  for (auto _ : state) {
    const auto start = steady_clock::now();
    const double cpuStart = CpuMs();
    body();
    const double wall = duration<double, std::milli>(steady_clock::now() - start).count();
    state.SetIterationTime(wall / 1e3);
    Report(state, wall, CpuMs() - cpuStart, minimumMs, lineMinimumMs);
  }
}

void BM_HundredStopExchanges(benchmark::State& state) {
  Rig rig("24c16");
  if (!rig.port.Open(rig.sim.Device()).ok()) return state.SkipWithError("no simulator");
  const double minimum = 100 * (kFramePauses + 1) * kCharMs;
  Measure(state, minimum, minimum + 100 * 2 * kCharMs, [&] {
    for (int i = 0; i < 100; ++i) rig.exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
  });
}

void BM_ReadBlockExchange(benchmark::State& state) {
  Rig rig("24c16");
  if (!rig.port.Open(rig.sim.Device()).ok()) return state.SkipWithError("no simulator");
  const double minimum = (kFramePauses + 129) * kCharMs;
  Measure(state, minimum, minimum + 2 * kCharMs, [&] {
    rig.exchange.RunExchange(CmdRead24C16, {}, 129, WaitMode::Plain);
    if (rig.exchange.RxByteCount() != 129) state.SkipWithError("short answer");
  });
}

// A whole-chip read through the chip engine, as the window runs it.
void BM_ChipRead(benchmark::State& state, ChipKind chip, IntercomType type, const char* simChip) {
  Rig rig(simChip);
  const ReadSpec& chipRow = *ReadSpecOf(chip);
  // The quick check of the adapter, then the blocks.
  double minimum = (kFramePauses + 1) * kCharMs + chipRow.blocks * (kFramePauses + chipRow.blockSize + 1) * kCharMs;
  if (chipRow.stopAfterLastBlock) minimum += kFramePauses * kCharMs;
  const double line = minimum + (chipRow.blocks + (chipRow.stopAfterLastBlock ? 1 : 0)) * 2 * kCharMs;
  Measure(state, minimum, line, [&] {
    ChipContext context{rig.port, rig.exchange,     rig.clock,
                        rig.ui,   rig.sim.Device(), std::filesystem::temp_directory_path()};
    Document doc;
    doc.selection.type = type;
    if (ReadChip(context, chip, doc).result != ChipResult::Done) state.SkipWithError(("read failed: " + rig.ui.last).c_str());
  });
}

// A whole-chip write: the reader stop and adapter check with their pauses, then the blocks.
void BM_ChipWrite(benchmark::State& state, ChipKind chip, IntercomType type, const char* simChip) {
  Rig rig(simChip);
  const WriteSpec& chipRow = *WriteSpecOf(chip);
  const int perBlock = kFramePauses + chipRow.blockSize + 3;  // a pause after each data byte, three after the sum
  double minimum = chipRow.blocks * (perBlock + 1) * kCharMs + kFramePauses * kCharMs;  // blocks, closing stop
  if (chipRow.alwaysStopCapture) minimum += (kFramePauses + chipRow.stopAnswerLength) * kCharMs;
  minimum += (kFramePauses + 1) * kCharMs;  // the check of the adapter, before every write
  minimum += static_cast<double>(chipRow.pauseAfterStop.count() + chipRow.pauseAfterCheck.count());
  const double line = minimum + chipRow.blocks * (chipRow.blockSize + 3) * kCharMs;
  Measure(state, minimum, line, [&] {
    ChipContext context{rig.port, rig.exchange,     rig.clock,
                        rig.ui,   rig.sim.Device(), std::filesystem::temp_directory_path()};
    Document doc;
    doc.selection.type = type;
    NewDocument(doc);
    if (WriteChip(context, chip, doc).result != ChipResult::Done) state.SkipWithError(("write failed: " + rig.ui.last).c_str());
  });
}

// Whole-chip transfers on the model of a real line (bench/line_model_port.h), the exchange as it
// is (each pause from its byte's write, a drain only before a parity switch) or draining every
// byte as it used to. The line's minimum lets each pause start at its byte's write: a frame
// without data takes 27 + n character times for an answer of n bytes, one with k data bytes
// 30 + k + n; the fixed sleeps of the commands come on top.
struct LineRig {
  LineRig(const char* chip, bool drainEveryByte) : sim({"--chip", chip}), line(port, drainEveryByte) {}
  sim::testing::SimProcess sim;
  PosixSerialPort port;
  bench::LineModelPort line;
  RealPauseClock clock;
  MyThreadCOM exchange{line, clock};
  QuietUi ui;
};

double FrameChars(int dataBytes, int answerBytes) {
  return dataBytes == 0 ? 27 + answerBytes : 30 + dataBytes + answerBytes;
}

void ReportLine(benchmark::State& state, double lineMinimumMs) {
  state.counters["line_minimum_ms"] = lineMinimumMs;
  state.counters["over_line_minimum_%"] = (state.counters["wall_ms"] / lineMinimumMs - 1) * 100;
}

void BM_LineChipRead(benchmark::State& state, ChipKind chip, IntercomType type, const char* simChip,
                     bool drainEveryByte) {
  LineRig rig(simChip, drainEveryByte);
  const ReadSpec& chipRow = *ReadSpecOf(chip);
  double chars = FrameChars(0, 1) + chipRow.blocks * FrameChars(0, chipRow.blockSize + 1);  // the check, the blocks
  if (chipRow.stopAfterLastBlock) chars += FrameChars(0, 0);
  const double minimum = chars * kCharMs;
  Measure(state, minimum, minimum, [&] {
    ChipContext context{rig.line, rig.exchange,     rig.clock,
                        rig.ui,   rig.sim.Device(), std::filesystem::temp_directory_path()};
    Document doc;
    doc.selection.type = type;
    if (ReadChip(context, chip, doc).result != ChipResult::Done)
      state.SkipWithError(("read failed: " + rig.ui.last + " (" + std::to_string(rig.exchange.RxByteCount()) +
                           " bytes of the last answer)")
                              .c_str());
  });
  ReportLine(state, minimum);
}

void BM_LineChipWrite(benchmark::State& state, ChipKind chip, IntercomType type, const char* simChip,
                      bool drainEveryByte) {
  LineRig rig(simChip, drainEveryByte);
  const WriteSpec& chipRow = *WriteSpecOf(chip);
  double chars = chipRow.blocks * FrameChars(chipRow.blockSize, 1) + FrameChars(0, 0);  // blocks, closing stop
  if (chipRow.alwaysStopCapture) chars += FrameChars(0, static_cast<int>(chipRow.stopAnswerLength));
  chars += FrameChars(0, 1);  // the check of the adapter, before every write
  const double minimum =
      chars * kCharMs + static_cast<double>(chipRow.pauseAfterStop.count() + chipRow.pauseAfterCheck.count());
  Measure(state, minimum, minimum, [&] {
    ChipContext context{rig.line, rig.exchange,     rig.clock,
                        rig.ui,   rig.sim.Device(), std::filesystem::temp_directory_path()};
    Document doc;
    doc.selection.type = type;
    NewDocument(doc);
    if (WriteChip(context, chip, doc).result != ChipResult::Done) state.SkipWithError(("write failed: " + rig.ui.last).c_str());
  });
  ReportLine(state, minimum);
}

#define LINE_BENCH(kind, name, chip, type, simChip)                                                               \
  BENCHMARK_CAPTURE(BM_Line##kind, name##_paced, chip, type, simChip, false)                                      \
      ->UseManualTime()                                                                                           \
      ->Iterations(1)                                                                                             \
      ->Unit(benchmark::kMillisecond);                                                                            \
  BENCHMARK_CAPTURE(BM_Line##kind, name##_drain_every_byte, chip, type, simChip, true)                            \
      ->UseManualTime()                                                                                           \
      ->Iterations(1)                                                                                             \
      ->Unit(benchmark::kMillisecond)

LINE_BENCH(ChipRead, 24c16, ChipKind::Chip24C16, IntercomType::Fim72, "24c16");
LINE_BENCH(ChipRead, 24c64, ChipKind::Chip24C64, IntercomType::Fim72M, "24c64");
LINE_BENCH(ChipRead, ds1996, ChipKind::DS1996, IntercomType::S20, "ds1996");
LINE_BENCH(ChipWrite, 24c16, ChipKind::Chip24C16, IntercomType::Fim72, "24c16");
LINE_BENCH(ChipWrite, 24c64, ChipKind::Chip24C64, IntercomType::Fim72M, "24c64");
LINE_BENCH(ChipWrite, ds1996, ChipKind::DS1996, IntercomType::S20, "ds1996");

BENCHMARK(BM_HundredStopExchanges)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBlockExchange)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChipRead, 24c16, ChipKind::Chip24C16, IntercomType::Fim72, "24c16")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChipRead, 24c64, ChipKind::Chip24C64, IntercomType::Fim72M, "24c64")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChipRead, ds1995, ChipKind::DS1995, IntercomType::S20, "ds1995")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChipRead, ds1996, ChipKind::DS1996, IntercomType::S20, "ds1996")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChipWrite, 24c16, ChipKind::Chip24C16, IntercomType::Fim72, "24c16")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChipWrite, 24c64, ChipKind::Chip24C64, IntercomType::Fim72M, "24c64")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChipWrite, ds1996, ChipKind::DS1996, IntercomType::S20, "ds1996")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kesta
