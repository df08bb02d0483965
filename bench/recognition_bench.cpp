// Recognising the type of a full DS1996 image: with the chip kind given (the S20 layout alone) and
// without it (every layout whose sizes the image could have is examined).

#include <benchmark/benchmark.h>

#include <random>

#include "document/document.h"
#include "layouts/type_recognition.h"

namespace kesta {
namespace {

Image FilledDs1996Image() {
  Document doc;
  doc.selection.type = IntercomType::S20;
  NewDocument(doc);
  std::mt19937 random(1);
  for (auto& slot : doc.db.KeyTable) slot = 0xFF000000 | (random() & 0xFFFFFF);
  for (auto& code : doc.db.CodeTable) code = 0x1357;
  return StoreSelectedImage(doc);
}

void BM_RecogniseDs1996(benchmark::State& state, std::optional<ChipKind> chip) {
  const Image image = FilledDs1996Image();
  for (auto _ : state) {
    TypeRecognition recognition = RecogniseImage(image, chip);
    benchmark::DoNotOptimize(recognition);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

BENCHMARK_CAPTURE(BM_RecogniseDs1996, chip_given, std::optional<ChipKind>(ChipKind::DS1996))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RecogniseDs1996, any_chip, std::optional<ChipKind>())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kesta
