// Load, store, page fill and report of the two largest layouts (type 5 on a DS1996, type 6 on a
// 24C64), on a database with every key and code filled.

#include <benchmark/benchmark.h>

#include <random>

#include "document/document.h"
#include "report/report.h"

namespace kesta {
namespace {

// The type is set before NewDocument. Seed 1 gives the same keys on every run: each slot gets the
// 0xFF top byte with random low 24 bits, and every code is 0x1357.
Document FilledDocument(IntercomType type) {
  Document doc;
  doc.selection.type = type;
  NewDocument(doc);
  std::mt19937 random(1);
  for (auto& slot : doc.db.KeyTable) slot = 0xFF000000 | (random() & 0xFFFFFF);
  for (auto& code : doc.db.CodeTable) code = 0x1357;
  return doc;
}

// The image is stored once outside the loop. Each iteration loads into a fresh database, so
// nothing carries over. Throughput is iterations × image size bytes.
void BM_Load(benchmark::State& state, IntercomType type) {
  Document doc = FilledDocument(type);
  const Image image = StoreSelectedImage(doc);
  const LayoutInfo& layout = LayoutInfoOf(type);
  for (auto _ : state) {
    KeyDatabase db;
    benchmark::DoNotOptimize(layout.load(db, image, [] { return true; }));
    benchmark::DoNotOptimize(db);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// Each iteration builds and returns a new image from the same filled document.
void BM_Store(benchmark::State& state, IntercomType type) {
  Document doc = FilledDocument(type);
  for (auto _ : state) {
    Image image = StoreSelectedImage(doc);
    benchmark::DoNotOptimize(image.data());
  }
}

void BM_ShowPage(benchmark::State& state, IntercomType type) {
  Document doc = FilledDocument(type);
  for (auto _ : state) {
    ShowSelectedPage(doc);
    benchmark::ClobberMemory();
  }
}

void BM_Report(benchmark::State& state, IntercomType type) {
  const Document doc = FilledDocument(type);
  for (auto _ : state) {
    std::string bytes = ReportFileBytes(doc.form, type, doc.db);
    benchmark::DoNotOptimize(bytes.data());
  }
}

// Each operation runs for both layouts: S20 on a DS1996 and Fim72M on a 24C64, named by type and
// chip.
BENCHMARK_CAPTURE(BM_Load, type5_ds1996, IntercomType::S20);
BENCHMARK_CAPTURE(BM_Load, type6_24c64, IntercomType::Fim72M);
BENCHMARK_CAPTURE(BM_Store, type5_ds1996, IntercomType::S20);
BENCHMARK_CAPTURE(BM_Store, type6_24c64, IntercomType::Fim72M);
BENCHMARK_CAPTURE(BM_ShowPage, type5_ds1996, IntercomType::S20);
BENCHMARK_CAPTURE(BM_ShowPage, type6_24c64, IntercomType::Fim72M);
BENCHMARK_CAPTURE(BM_Report, type5_ds1996, IntercomType::S20);
BENCHMARK_CAPTURE(BM_Report, type6_24c64, IntercomType::Fim72M);

}  // namespace
}  // namespace kesta
