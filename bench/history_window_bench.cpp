// The "История" window at 100,000 entries of 2,000 buildings: listing them all with the object
// choices, narrowing to one object, searching, and the window listing them again (Qt offscreen).
// KESTA_HISTORY_WINDOW_BENCH_FOLDER keeps the filled history there for the next run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "app/history_browser.h"
#include "history/sqlite_history_store.h"
#include "layouts/layouts.h"
#include "ui/history_window.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

// 100,000 entries over 2,000 labels gives 50 rows for each building.
constexpr int kEntries = 100'000;
constexpr int kBuildings = 2'000;

// The same label and time scheme as the store benchmark, but without filling the code table.
history::Entry MakeEntry(std::mt19937& random, int n) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  for (int k = 0; k < 30; ++k) db.KeyTable[random() % 600] = 0xFF000000u | (random() & 0xFFFFFF);
  history::Entry e;
  e.operation = n % 3 == 0 ? history::Operation::ChipWrite : history::Operation::ChipRead;
  e.chip = ChipKind::Chip24C16;
  e.type = IntercomType::Fim72;
  e.port = "/dev/ttyUSB0";
  e.label = "ул. Ленина " + std::to_string(n % kBuildings) + ", подъезд 1";
  e.timeUtcMs = 1'700'000'000'000 + std::int64_t{n} * 60'000;
  e.image = StoreType01Image(db);
  e.record = std::make_shared<const RecordBytes>(Serialize(db));
  return e;
}

// The store is a shared_ptr because the window's HistoryReading holds a second owner of it.
struct BigHistory {
  BigHistory() {
    const char* kept = std::getenv("KESTA_HISTORY_WINDOW_BENCH_FOLDER");
    keep = kept && *kept;
    folder = keep ? fs::path(kept)
                  : fs::temp_directory_path() / ("kesta-history-window-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const bool filled = keep && fs::exists(folder / "history.sqlite");
    store = history::OpenSqliteHistory(folder / "history.sqlite");
    std::mt19937 random(7);
    for (int done = filled ? kEntries : 0; done < kEntries;) {
      std::vector<history::Entry> batch;
      for (int i = 0; i < 5'000 && done < kEntries; ++i, ++done) batch.push_back(MakeEntry(random, done));
      store->AddAll(std::move(batch));
    }
  }
  ~BigHistory() {
    store.reset();
    std::error_code ignored;
    if (!keep) fs::remove_all(folder, ignored);
  }
  bool keep = false;
  fs::path folder;
  std::shared_ptr<history::HistoryStore> store;
};

BigHistory& History() {
  static BigHistory history;
  return history;
}

// Every entry with the list of objects, as the window opens.
void BM_ListAllWithObjects(benchmark::State& state) {
  // Rows() after the loop gives the count from the last refresh.
  HistoryBrowser browser(*History().store);
  for (auto _ : state) benchmark::DoNotOptimize(browser.Refresh(true));
  state.counters["rows"] = static_cast<double>(browser.Rows().size());
}
BENCHMARK(BM_ListAllWithObjects)->Unit(benchmark::kMillisecond);

// One object's entries.
void BM_ListOneObject(benchmark::State& state) {
  HistoryBrowser browser(*History().store);
  browser.label = "ул. Ленина 17, подъезд 1";
  for (auto _ : state) benchmark::DoNotOptimize(browser.Refresh(false));
  state.counters["rows"] = static_cast<double>(browser.Rows().size());
}
BENCHMARK(BM_ListOneObject)->Unit(benchmark::kMillisecond);

// A keystroke in the search box.
void BM_Search(benchmark::State& state) {
  HistoryBrowser browser(*History().store);
  // The trailing comma makes the text part of "ул. Ленина 17, подъезд 1" but not of the 110 labels
  // for buildings 170–179 and 1700–1799, which also start with "Ленина 17".
  browser.search = "Ленина 17,";
  for (auto _ : state) benchmark::DoNotOptimize(browser.Refresh(false));
  state.counters["rows"] = static_cast<double>(browser.Rows().size());
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);

// Answers Cancel to every message and chooses no file, so no dialog can block a run.
class QuietUi final : public WindowUi {
 public:
  Answer ShowMessage(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Cancel; }
  void GaugeStart(int) override {}
  void GaugeProgress(int) override {}
  void GaugeHide() override {}
  std::optional<FileChoice> ChooseFileToOpen() override { return std::nullopt; }
  std::optional<FileChoice> ChooseFileToSave(const std::string&) override { return std::nullopt; }
  void OpenTextViewer(const std::filesystem::path&) override {}
};

// The window listing everything again and drawing the first screenful (a history on this
// computer is listed inline, as the window does).
void BM_WindowReload(benchmark::State& state) {
  QuietUi ui;
  // The reading shares the same store as the window, and its background calls run in the calling
  // thread.
  const ui::HistoryReading reading{History().store,
                                   std::make_shared<ui::BackgroundCalls>(ui::BackgroundCalls::Mode::Inline)};
  ui::HistoryWindow window(nullptr, *History().store, reading, ui, {});
  // The window is shown so that repaint() actually draws. Qt's repaint() paints at once instead of
  // queuing, so the draw falls inside the timed loop.
  window.show();
  for (auto _ : state) {
    window.Reload();
    window.repaint();
  }
  state.counters["rows"] = window.RowCount();
}
BENCHMARK(BM_WindowReload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kesta

// The offscreen platform is set only when QT_QPA_PLATFORM is empty, so a caller's choice is kept.
// The QApplication must exist before any widget and takes its own options out of argc/argv first.
// The benchmark library then removes its flags, and any argument left over ends the run with 1.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
