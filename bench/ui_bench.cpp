// Drawing the largest table, SGrid9 of the FIM-72M page (200 rows of 14 columns), on Qt's
// offscreen platform: the page shown by ShowType6Page, then the window rendered and the table
// painted. And the program's start: from its launch to the window's first paint.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

extern "C" char** environ;

// Launches the program with its own configuration and data folders (kept from run to run, so that
// every start after the first opens an existing history, as a user's does) and waits for the
// "painted" it prints after its first paint; the time from the launch to that line, and the
// processor time the whole run took (which a busy machine does not inflate).
struct Start {
  std::chrono::duration<double> toFirstPaint{};
  std::chrono::duration<double> processorTime{};
};
Start StartToFirstPaint(const std::string& home) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> variables{"KESTA_PX_FIRST_PAINT=quit", "XDG_CONFIG_HOME=" + home + "/config",
                                     "XDG_DATA_HOME=" + home + "/data"};
  for (char** v = environ; *v; ++v) {
    const std::string variable = *v;
    if (variable.rfind("XDG_CONFIG_HOME=", 0) != 0 && variable.rfind("XDG_DATA_HOME=", 0) != 0)
      variables.push_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  char program[] = KESTA_PX_PROGRAM;
  char* argv[] = {program, nullptr};
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string seen;
  char buffer[64];
  ssize_t got = 0;
  while (spawned == 0 && seen.find("painted\n") == std::string::npos && (got = read(out[0], buffer, sizeof buffer)) > 0)
    seen.append(buffer, static_cast<std::size_t>(got));
  const auto painted = std::chrono::steady_clock::now();
  close(out[0]);
  rusage usage{};
  if (spawned == 0) wait4(pid, nullptr, 0, &usage);
  const auto seconds = [](const timeval& t) {
    return std::chrono::duration<double>(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6);
  };
  return {painted - start, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// A real start of kesta-px, a fresh process each time: the shared libraries it loads, the window
// built and shown, up to its first paint (on the platform QT_QPA_PLATFORM names; under Xvfb or a
// desktop, xcb).
void BM_StartToFirstPaint(benchmark::State& state) {
  const std::string home = (std::filesystem::temp_directory_path() / "kesta-px-start-bench").string();
  StartToFirstPaint(home);  // the first start makes the settings and the history
  double processor = 0;
  for (auto _ : state) {
    const Start run = StartToFirstPaint(home);
    state.SetIterationTime(run.toFirstPaint.count());
    processor += run.processorTime.count();
  }
  state.counters["cpu_ms"] = benchmark::Counter(processor * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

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
