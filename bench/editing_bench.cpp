// What every keystroke of the window now costs on top of its rule (the snapshot of the record
// for undo and the comparison with the unchanged state), an undo, and a key search over the
// largest table, on type 6 with every slot filled.

#include <benchmark/benchmark.h>

#include <random>

#include "app/main_window_core.h"
#include "edit/grid_editor.h"
#include "edit/keys.h"

namespace kesta {
namespace {

class SilentUi final : public WindowUi {
 public:
  Answer ShowMessage(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Yes; }
  void GaugeStart(int) override {}
  void GaugeProgress(int) override {}
  void GaugeHide() override {}
  std::optional<FileChoice> ChooseFileToOpen() override { return std::nullopt; }
  std::optional<FileChoice> ChooseFileToSave(const std::string&) override { return std::nullopt; }
  void OpenTextViewer(const std::filesystem::path&) override {}
};

struct FilledCore {
  FilledCore() : core(ui) {
    core.FormCreate();
    core.CBox2Change(IndexOf(IntercomType::Fim72M));
    core.ANewExecute();
    std::mt19937 random(1);
    for (auto& slot : core.doc.db.KeyTable) slot = 0xFF000000 | (random() & 0xFFFFFF);
    core.doc.db.KeyTable[2399] = 0xFF0A0B0C;
  }
  SilentUi ui;
  MainWindowCore core;
};

// An arrow key in the apartment table: no change, so the cost is the snapshot and comparison.
void BM_EditStepWithoutChange(benchmark::State& state) {
  FilledCore f;
  const GridRules& rules = *GridRulesOf("SGrid9");
  for (auto _ : state) {
    f.core.ApplyEdit([&](const EditContext& context) { GridKey(context, rules, vk::Up, KeyPhase::Down); });
    benchmark::ClobberMemory();
  }
}

// A Delete that empties a key (one undo step) followed by its undo.
void BM_ChangeAndUndo(benchmark::State& state) {
  FilledCore f;
  const GridRules& rules = *GridRulesOf("SGrid9");
  f.core.doc.form.SGrid9.cursorColumn = 5;
  f.core.doc.form.SGrid9.cursorRow = 7;
  for (auto _ : state) {
    f.core.ApplyEdit([&](const EditContext& context) { GridKey(context, rules, vk::Delete, KeyPhase::Down); });
    f.core.Undo();
    benchmark::ClobberMemory();
  }
}

void BM_FindKeyType6(benchmark::State& state) {
  FilledCore f;
  for (auto _ : state) {
    auto places = f.core.FindShownKey({0x0C, 0x0B, 0x0A});
    benchmark::DoNotOptimize(places.data());
  }
}

BENCHMARK(BM_EditStepWithoutChange);
BENCHMARK(BM_ChangeAndUndo);
BENCHMARK(BM_FindKeyType6);

}  // namespace
}  // namespace kesta
