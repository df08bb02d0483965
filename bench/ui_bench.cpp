// Drawing the largest table, SGrid9 of the FIM-72M page (200 rows of 14 columns), on Qt's
// offscreen platform: the page shown by ShowType6Page, then the window rendered and the table
// painted.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <random>

#include "link/pause_clock.h"
#include "ui/form1.h"
#include "ui/grid_view.h"

namespace kesta::ui {
namespace {

FormOptions QuietOptions() {
  FormOptions options;
  options.listPorts = [] { return std::vector<PortInfo>{}; };
  options.portSettingsFile = std::filesystem::temp_directory_path() / "kesta-px-bench-port.ini";
  options.workingDirectory = std::filesystem::temp_directory_path();
  options.hooks.message = [](QMessageBox&) { return Answer::Cancel; };
  options.hooks.fileDialog = [](QFileDialog&) { return false; };
  options.hooks.modalDialog = [](QDialog&) {};
  options.hooks.openUrl = [](const QUrl&) {};
  options.virtualClock = [] { return std::make_unique<CountingPauseClock>(); };
  return options;
}

// A window on the FIM-72M page with every key and code filled.
struct Type6Window {
  Type6Window() : form(QuietOptions()) {
    form.show();
    QComboBox* selector = form.Tools().CBox2;
    selector->setCurrentIndex(6);
    emit selector->activated(6);
    form.Menu().ANew->trigger();
    std::mt19937 random(1);
    for (auto& slot : form.Core().doc.db.KeyTable) slot = 0xFF000000 | (random() & 0xFFFFFF);
    for (auto& code : form.Core().doc.db.CodeTable) code = 0x1357;
    grid = dynamic_cast<GridView*>(form.Control("SGrid9"));
    QApplication::processEvents();
  }
  TForm1 form;
  GridView* grid = nullptr;
};

// The show routine fills the page model, the window draws it, the table paints its visible cells.
void BM_ShowType6PageAndPaintSGrid9(benchmark::State& state) {
  Type6Window window;
  for (auto _ : state) {
    window.form.Core().PageControl1Change();
    window.form.Render();
    window.grid->viewport()->repaint();
  }
}
BENCHMARK(BM_ShowType6PageAndPaintSGrid9)->Unit(benchmark::kMillisecond);

// The window's part alone: rendering the filled model and painting the table.
void BM_RenderAndPaintSGrid9(benchmark::State& state) {
  Type6Window window;
  window.form.Core().PageControl1Change();
  for (auto _ : state) {
    window.form.Render();
    window.grid->viewport()->repaint();
  }
}
BENCHMARK(BM_RenderAndPaintSGrid9)->Unit(benchmark::kMillisecond);

// One typed key in SGrid9, pressed and released, each event through the editing rules and the
// window drawn again, then the table painted: what a user waits for per keystroke.
void BM_KeystrokeInSGrid9(benchmark::State& state) {
  Type6Window window;
  window.form.Core().PageControl1Change();
  window.form.Render();
  window.grid->setFocus();
  const QModelIndex cell = window.grid->Model().index(99, 5);
  QTest::mouseClick(window.grid->viewport(), Qt::LeftButton, {}, window.grid->visualRect(cell).center());
  for (auto _ : state) {
    QTest::keyClick(window.grid, Qt::Key_Right);
    QTest::keyClick(window.grid, Qt::Key_Left);
    window.grid->viewport()->repaint();
  }
}
BENCHMARK(BM_KeystrokeInSGrid9)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kesta::ui

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
