// The history at the size a busy technician reaches: 100,000 entries of 2,000 buildings, each
// with a chip image and a record holding 30 keys. Recording one more entry, listing them all,
// finding a key, and the file's size per entry.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "history/sqlite_history_store.h"
#include "layouts/layouts.h"

namespace kesta::history {
namespace {

namespace fs = std::filesystem;

// Labels repeat every kBuildings entries, so each building gets 100,000 / 2,000 = 50 entries of
// the fill.
constexpr int kEntries = 100'000;
constexpr int kBuildings = 2'000;
constexpr int kKeysPerRecord = 30;

// Each call draws a fixed number of values from `random`, so replaying the same seed rebuilds the
// same entries in the same order. Two keys may land on the same slot, so a record holds at most 30
// new keys.
Entry MakeEntry(std::mt19937& random, int n) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  for (int k = 0; k < kKeysPerRecord; ++k) db.KeyTable[random() % 600] = 0xFF000000u | (random() & 0xFFFFFF);
  // Sets the codes at a = 0, 3, …, 99, which is 34 entries of the code table.
  for (int a = 0; a < 100; a += 3) db.CodeTable[static_cast<std::size_t>(a)] = 0x1234;
  Entry e;
  // Entries 0, 3, 6, … are writes and the rest are reads.
  e.operation = n % 3 == 0 ? Operation::ChipWrite : Operation::ChipRead;
  e.chip = ChipKind::Chip24C16;
  e.type = IntercomType::Fim72;
  e.port = "/dev/ttyUSB0";
  e.label = "ул. Ленина " + std::to_string(n % kBuildings) + ", подъезд 1";
  // Entry n is timed n minutes after a fixed base, so a later n is always newer.
  e.timeUtcMs = 1'700'000'000'000 + std::int64_t{n} * 60'000;
  e.image = StoreType01Image(db);
  e.record = std::make_shared<const RecordBytes>(Serialize(db));
  return e;
}

// Built once for every benchmark of the run.
// KESTA_HISTORY_BENCH_FOLDER keeps the filled history there for the next run.
struct BigHistory {
  // With a kept folder that already holds the file, `filled` starts the loop at kEntries and
  // nothing is added. Otherwise the 100,000 entries go in as 20 batches of 5,000.
  BigHistory() {
    const char* kept = std::getenv("KESTA_HISTORY_BENCH_FOLDER");
    keep = kept && *kept;
    folder = keep ? fs::path(kept) : fs::temp_directory_path() / ("kesta-history-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    // The check comes before the store is opened, so it tells whether the file was left by an
    // earlier run.
    const bool filled = keep && fs::exists(folder / "history.sqlite");
    store = OpenSqliteHistory(folder / "history.sqlite");
    std::mt19937 random(7);
    for (int done = filled ? kEntries : 0; done < kEntries;) {
      std::vector<Entry> batch;
      for (int i = 0; i < 5'000 && done < kEntries; ++i, ++done) batch.push_back(MakeEntry(random, done));
      store->AddAll(std::move(batch));
    }
    // A key known to be in the newest entry of its building.
    std::mt19937 again(7);
    // Replays seed 7 over all 100,000 entries so that the last one, n = 99,999 (the newest of
    // building 1,999), equals the stored one. Its first slot other than 0xFFFFFFFF, masked to 24
    // bits, becomes presentKey. This also runs when the file was already filled.
    for (int n = 0; n < kEntries; ++n) {
      Entry e = MakeEntry(again, n);
      if (n == kEntries - 1) {
        for (auto slot : Deserialize(*e.record).KeyTable)
          if (slot != 0xFFFFFFFF) {
            presentKey = slot & 0xFFFFFF;
            break;
          }
      }
    }
  }
  // The store is released first, so the database is closed before its folder is removed. A removal
  // error is ignored.
  ~BigHistory() {
    store.reset();
    std::error_code ignored;
    if (!keep) fs::remove_all(folder, ignored);
  }
  bool keep = false;
  fs::path folder;
  std::unique_ptr<HistoryStore> store;
  std::uint32_t presentKey = 0;
};

// A function-local static, so the history is built once, on the first benchmark that asks for it,
// and torn down at exit.
BigHistory& History() {
  static BigHistory history;
  return history;
}

// Building the entry is paused out, so only Add is timed. n continues from kEntries and the
// entries stay in the store, so benchmarks that run later, and later runs with a kept folder, see
// the extra rows.
void BM_RecordOneEntry(benchmark::State& state) {
  HistoryStore& store = *History().store;
  std::mt19937 random(99);
  int n = kEntries;
  for (auto _ : state) {
    state.PauseTiming();
    Entry e = MakeEntry(random, n++);
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.Add(std::move(e)));
  }
}
BENCHMARK(BM_RecordOneEntry)->Unit(benchmark::kMillisecond)->Iterations(200);

// The returned store is a temporary destroyed inside the loop, so each iteration times both
// opening and closing the file.
void BM_OpenHistory(benchmark::State& state) {
  const fs::path file = History().folder / "history.sqlite";
  for (auto _ : state) benchmark::DoNotOptimize(OpenSqliteHistory(file));
}
BENCHMARK(BM_OpenHistory)->Unit(benchmark::kMillisecond);

void BM_ListAllEntries(benchmark::State& state) {
  HistoryStore& store = *History().store;
  std::size_t count = 0;
  // Default filter: every entry. The counter keeps the size of the last listing.
  for (auto _ : state) count = store.List({}).size();
  state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_ListAllEntries)->Unit(benchmark::kMillisecond);

void BM_ListOneLabel(benchmark::State& state) {
  HistoryStore& store = *History().store;
  ListFilter filter;
  // Building 17 is entries 17, 2,017, …, 98,017 (50 of them), plus entry 100,017 if
  // BM_RecordOneEntry already ran.
  filter.label = "ул. Ленина 17, подъезд 1";
  std::size_t count = 0;
  for (auto _ : state) count = store.List(filter).size();
  state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_ListOneLabel)->Unit(benchmark::kMillisecond);

void BM_FindKey(benchmark::State& state) {
  HistoryStore& store = *History().store;
  const std::uint32_t key = History().presentKey;
  std::size_t count = 0;
  for (auto _ : state) count = store.FindKey(key).size();
  state.counters["places"] = static_cast<double>(count);
}
BENCHMARK(BM_FindKey)->Unit(benchmark::kMillisecond);

void BM_FindAbsentKey(benchmark::State& state) {
  HistoryStore& store = *History().store;
  for (auto _ : state) benchmark::DoNotOptimize(store.FindKey(0xFFFFFE));
}
BENCHMARK(BM_FindAbsentKey)->Unit(benchmark::kMillisecond);

// Only a one-row listing is timed. The size is read afterwards, and the "-wal" file is added when
// present because committed pages may still sit there. The entry count includes anything
// BM_RecordOneEntry added.
void BM_FileSizePerEntry(benchmark::State& state) {
  const fs::path file = History().folder / "history.sqlite";
  ListFilter one;
  one.limit = 1;
  for (auto _ : state) benchmark::DoNotOptimize(History().store->List(one));
  const std::size_t entries = History().store->List({}).size();
  std::error_code ec;
  auto bytes = fs::file_size(file, ec);
  fs::path wal = file;
  wal += "-wal";
  if (fs::exists(wal)) bytes += fs::file_size(wal, ec);
  state.counters["bytes_per_entry"] = static_cast<double>(bytes) / static_cast<double>(entries);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_FileSizePerEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kesta::history
