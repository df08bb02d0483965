// The tool's private image folder and its signal handling: folders that killed runs left are
// removed by the next run, the transfer's handlers give back the ones they replaced, and on
// Windows closing the console removes the folder.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "cli/temp_folder.h"
#include "cli/terminal_ui.h"
#include "link/cancel_token.h"
#include "support/temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace kesta::cli {
namespace {

namespace fs = std::filesystem;

// No process has this id (beyond every system's limit, and a multiple of 4 as Windows' ids are).
constexpr long kEndedRun = 999999996;

void MakeFolderWithImage(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "~dev24c16.tmp") << "key database";
}

// The system's temporary folder for this process, set to `folder` while it lives.
class TemporaryFolderIs {
 public:
  explicit TemporaryFolderIs(const fs::path& folder) {
#if defined(_WIN32)
    for (const char* name : {"TMP", "TEMP"}) _putenv_s(name, folder.string().c_str());
#else
    setenv("TMPDIR", folder.c_str(), 1);
#endif
  }
  ~TemporaryFolderIs() {
#if defined(_WIN32)
    for (const char* name : {"TMP", "TEMP"}) _putenv_s(name, "");
#else
    unsetenv("TMPDIR");
#endif
  }
};

TEST(ToolImageFolder, ANewRunRemovesTheFoldersOfKilledRunsAndNothingElse) {
  testing::TempDir dir;
  const fs::path killed = dir / ("kesta-px-" + std::to_string(kEndedRun) + "-Ab12Cd");
  const fs::path running = dir / ("kesta-px-" + std::to_string(CurrentProcessId()) + "-Xy34Zw");
  const fs::path unlike = dir / "kesta-px-notes";
  const fs::path other = dir / ("other-" + std::to_string(kEndedRun) + "-x");
  for (const fs::path& folder : {killed, running, unlike, other}) MakeFolderWithImage(folder);
#if !defined(_WIN32)
  const fs::path init = dir / "kesta-px-1-Qw56Er";  // process 1 always runs
  MakeFolderWithImage(init);
#endif
  {
    const TemporaryFolderIs temporary(dir.path());
    TempFolder images;
    EXPECT_EQ(images.path().parent_path(), dir.path());
    EXPECT_EQ(images.path().filename().string().rfind("kesta-px-" + std::to_string(CurrentProcessId()) + "-", 0), 0u)
        << images.path();
    EXPECT_FALSE(fs::exists(killed)) << "the killed run's key database is still on disk";
  }
  for (const fs::path& folder : {running, unlike, other}) EXPECT_TRUE(fs::exists(folder / "~dev24c16.tmp")) << folder;
#if !defined(_WIN32)
  EXPECT_TRUE(fs::exists(init));
#endif
  EXPECT_EQ(RemoveFoldersOfEndedRuns(dir.path()), 0) << "nothing more of an ended run";
}

#if defined(_WIN32)

TEST(ToolImageFolder, ClosingTheConsoleRemovesTheFolder) {
  testing::TempDir dir;
  const TemporaryFolderIs temporary(dir.path());
  TempFolder images;
  std::ofstream(images.path() / "~dev24c64.tmp") << "key database";
  ASSERT_TRUE(fs::exists(images.path() / "~dev24c64.tmp"));
  EXPECT_EQ(OnConsoleEnd(CTRL_C_EVENT), FALSE);
  EXPECT_TRUE(fs::exists(images.path())) << "Ctrl-C cancels; it does not end the tool here";
  EXPECT_EQ(OnConsoleEnd(CTRL_CLOSE_EVENT), FALSE) << "the process still ends the ordinary way";
  EXPECT_FALSE(fs::exists(images.path()));
}

#else

int gMarks = 0;
extern "C" void MarkSignal(int) { ++gMarks; }

TEST(ToolSignals, TheTransfersHandlersGiveBackTheOnesTheyReplaced) {
  struct sigaction mine {};
  mine.sa_handler = MarkSignal;
  sigemptyset(&mine.sa_mask);
  struct sigaction before[2];
  sigaction(SIGINT, &mine, &before[0]);
  sigaction(SIGTERM, &mine, &before[1]);
  gMarks = 0;
  CancelToken token;
  {
    const TerminalUi::InterruptScope scope(token);
    std::raise(SIGTERM);
    EXPECT_TRUE(token.Cancelled()) << "the signal cancels the transfer";
    EXPECT_EQ(gMarks, 0);
  }
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &MarkSignal) << signal;
  }
  token.Reset();
  std::raise(SIGINT);
  EXPECT_EQ(gMarks, 1);
  EXPECT_FALSE(token.Cancelled()) << "the token of an ended transfer is not reached";
  TerminalUi::interrupted = false;
  sigaction(SIGINT, &before[0], nullptr);
  sigaction(SIGTERM, &before[1], nullptr);
}

#endif

}  // namespace
}  // namespace kesta::cli
