// The built kesta-px-cli against the simulator on a pseudo-terminal, stopped the ways a
// technician stops it: Ctrl-C during a silent read, in the middle of a write and at a copy's
// question, and the adapter gone in the middle of a write.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "sim/sim_process.h"
#include "support/silent_line.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using sim::testing::SimProcess;
using testing::SilentLine;

// kesta-px-cli as a child: its standard error goes to a file, its standard input is a pipe that
// stays open (a terminal nobody types on) until the tool ends.
class ToolProcess {
 public:
  ToolProcess(const testing::TempDir& dir, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = {})
      : errFile_(dir / "stderr.txt") {
    int in[2];
    if (pipe(in) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      close(in[1]);
      const int err = open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, STDERR_FILENO);
      dup2(err, STDOUT_FILENO);
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
      std::vector<std::string> all{KESTA_PX_CLI};
      all.insert(all.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (std::string& argument : all) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    input_ = in[1];
  }
  ~ToolProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
  }

  std::string Err() const {
    std::ifstream file(errFile_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Waits until standard error matches `pattern`; false if it did not within `guard`.
  bool WaitForErr(const std::string& pattern, std::chrono::milliseconds guard = 10s) const {
    const std::regex wanted(pattern);
    const auto end = Clock::now() + guard;
    while (Clock::now() < end) {
      if (std::regex_search(Err(), wanted)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  void Signal(int signal) const { kill(pid_, signal); }
  // The exit status, or nothing if the tool did not end within `guard`.
  std::optional<int> Wait(std::chrono::milliseconds guard) {
    const auto end = Clock::now() + guard;
    while (!status_ && Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    return status_;
  }

 private:
  std::filesystem::path errFile_;
  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> status_;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(ToolInterrupted, SilentReadEndsAtOnceOnCtrlCOrSigterm) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    testing::TempDir dir;
    SimProcess sim({});  // no chip: the adapter stays silent
    ASSERT_TRUE(sim.Started());
    ToolProcess tool(dir, {"read", "--port", sim.Device(), "--chip", "24c16", "--type", "0", "out.kst"});
    std::this_thread::sleep_for(1s);
    const auto sent = Clock::now();
    tool.Signal(signal);
    const std::optional<int> status = tool.Wait(10s);  // a silent block alone waits 78 s
    ASSERT_TRUE(status) << "still waiting " << SecondsSince(sent) << " s after the signal";
    EXPECT_EQ(*status, 5) << tool.Err();
    EXPECT_EQ(tool.Err().find("Ошибка связи"), std::string::npos) << "a cancel is no adapter error: " << tool.Err();
    EXPECT_FALSE(std::filesystem::exists(dir / "out.kst"));
  }
}

TEST(ToolInterrupted, WriteStoppedInTheMiddleSaysHowFarTheChipIsWritten) {
  testing::TempDir dir;
  SimProcess sim({"--chip", "24c64", "--fast"});
  ASSERT_TRUE(sim.Started());
  {
    ToolProcess made(dir, {"new", "--type", "6", "x.kst"});
    ASSERT_EQ(made.Wait(10s), std::optional<int>(0)) << made.Err();
  }
  ToolProcess tool(dir, {"write", "--port", sim.Device(), "--chip", "24c64", "--type", "6", "x.kst"},
                   {"KESTA_PX_UNIT_DELAY_US=200"});
  ASSERT_TRUE(tool.WaitForErr("Запись 24C64: [1-9][0-9]* / 8192")) << tool.Err();
  tool.Signal(SIGINT);
  ASSERT_EQ(tool.Wait(10s), std::optional<int>(5)) << tool.Err();
  std::smatch match;
  const std::string err = tool.Err();
  ASSERT_TRUE(std::regex_search(err, match,
                                std::regex("Микросхема записана не полностью: записано ([0-9]+) из 256 блоков "
                                           "\\(([0-9]+) из 8192 байт\\)")))
      << err;
  const int blocks = std::stoi(match[1]);
  EXPECT_GT(blocks, 0);
  EXPECT_LT(blocks, 256);
  EXPECT_EQ(std::stoi(match[2]), blocks * 32);
}

TEST(ToolInterrupted, CtrlCAtACopyQuestionEndsTheTool) {
  testing::TempDir dir;
  SimProcess sim({"--chip", "24c16", "--fast"});
  ASSERT_TRUE(sim.Started());
  ToolProcess tool(dir, {"copy", "--port", sim.Device(), "--chip", "24c16"});
  ASSERT_TRUE(tool.WaitForErr("Вставьте микросхему-источник для копирования \\[д/н\\]")) << tool.Err();
  const auto sent = Clock::now();
  tool.Signal(SIGINT);
  const std::optional<int> status = tool.Wait(10s);  // the question waits for ever
  ASSERT_TRUE(status) << "still asking " << SecondsSince(sent) << " s after Ctrl-C";
  EXPECT_EQ(*status, 5);
}

TEST(ToolAdapterGone, SimulatorKilledDuringAWriteEndsWithTheAdapterStatusNamingThePort) {
  testing::TempDir dir;
  SimProcess sim({"--chip", "24c64"});
  ASSERT_TRUE(sim.Started());
  {
    ToolProcess made(dir, {"new", "--type", "6", "x.kst"});
    ASSERT_EQ(made.Wait(10s), std::optional<int>(0)) << made.Err();
  }
  ToolProcess tool(dir, {"write", "--port", sim.Device(), "--chip", "24c64", "--type", "6", "x.kst"});
  ASSERT_TRUE(tool.WaitForErr("Запись 24C64: [1-9][0-9]* / 8192")) << tool.Err();
  const auto killed = Clock::now();
  kill(sim.Pid(), SIGKILL);
  const std::optional<int> status = tool.Wait(10s);  // every block would wait 1.4 s
  ASSERT_TRUE(status) << "still running " << SecondsSince(killed) << " s after the adapter went";
  EXPECT_EQ(*status, 4);
  const std::string err = tool.Err();
  EXPECT_NE(err.find(sim.Device()), std::string::npos) << err;
  EXPECT_NE(err.find("записана не полностью"), std::string::npos) << err;
  EXPECT_EQ(err.find("записана не полностью"), err.rfind("записана не полностью")) << "said once: " << err;
}

TEST(ToolSilentAdapter, NoAnswerIsKnownBeforeTheFirstBlockAndASilentChipIsSaidWhileWaiting) {
  testing::TempDir dir;
  {
    // Nothing on the line: the quick check before the first block reports it, naming the port.
    SilentLine line;
    ToolProcess tool(dir, {"read", "--port", line.Device(), "--chip", "24c16", "--type", "0", "out.kst"});
    const auto started = Clock::now();
    const std::optional<int> status = tool.Wait(10s);
    ASSERT_TRUE(status) << tool.Err();
    EXPECT_EQ(*status, 4) << tool.Err();
    const std::string err = tool.Err();
    // Said once, with the port named.
    const std::size_t said = err.find("Нет ответа от адаптера");
    ASSERT_NE(said, std::string::npos) << err;
    EXPECT_EQ(err.find("Нет ответа от адаптера", said + 1), std::string::npos) << err;
    EXPECT_NE(err.find(line.Device()), std::string::npos) << err;
    EXPECT_EQ(err.find("байт"), std::string::npos) << "no block was asked for: " << err;
    RecordProperty("seconds to the report", std::to_string(SecondsSince(started)));
  }
  {
    // The adapter answers its check, then no block: the progress line says so, and Ctrl-C ends it.
    SimProcess sim({});  // no chip
    ASSERT_TRUE(sim.Started());
    ToolProcess tool(dir, {"read", "--port", sim.Device(), "--chip", "24c16", "--type", "0", "out.kst"});
    ASSERT_TRUE(tool.WaitForErr("Чтение 24C16: Адаптер не отвечает… \\(Прервать / Ctrl-C\\)")) << tool.Err();
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(10s), std::optional<int>(5)) << tool.Err();
  }
}

TEST(ToolVerify, ReadBackAfterAWriteIsNotFooledByTheLastStopsAnswer) {
  testing::TempDir dir;
  SimProcess sim({"--chip", "24c16"});  // paced: the answer to the closing stop comes late
  ASSERT_TRUE(sim.Started());
  {
    ToolProcess made(dir, {"new", "--type", "0", "x.kst"});
    ASSERT_EQ(made.Wait(10s), std::optional<int>(0)) << made.Err();
  }
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    ToolProcess tool(dir, {"write", "--port", sim.Device(), "--chip", "24c16", "--type", "0", "x.kst", "--verify"},
                     {"KESTA_PX_UNIT_DELAY_US=20"});
    ASSERT_EQ(tool.Wait(30s), std::optional<int>(0)) << tool.Err();
    EXPECT_NE(tool.Err().find("Проверка записи: прочитанное совпадает с записанным."), std::string::npos);
    // The progress of each pass under its own name.
    EXPECT_NE(tool.Err().find("Запись 24C16: "), std::string::npos) << tool.Err();
    EXPECT_NE(tool.Err().find("Проверка 24C16: "), std::string::npos) << tool.Err();
  }
}

TEST(ToolMessages, EveryAdapterOrPortFailureSaysItsReasonOnce) {
  testing::TempDir dir;
  ToolProcess missing(dir, {"read", "--port", "/dev/ttyNOPE", "--chip", "24c16", "--type", "0", "out.kst"});
  ASSERT_EQ(missing.Wait(10s), std::optional<int>(4));
  // Once, with the tool's own advice rather than the window's.
  const std::string said = missing.Err();
  const std::string reason = "Этот порт занят или отсутствует (порт /dev/ttyNOPE). Укажите другой порт (--port; "
                             "список портов: kesta-px-cli ports).";
  EXPECT_NE(said.find(reason), std::string::npos) << said;
  EXPECT_EQ(said.find("Этот порт занят"), said.rfind("Этот порт занят")) << said;
  EXPECT_EQ(said.find("Выберите другой"), std::string::npos) << said;
  ToolProcess probe(dir, {"probe", "--port", "/dev/ttyNOPE"});
  ASSERT_EQ(probe.Wait(10s), std::optional<int>(4));
  EXPECT_NE(probe.Err().find(reason), std::string::npos) << probe.Err();

  SimProcess sim({});  // no chip: the adapter answers its check, then no block
  ASSERT_TRUE(sim.Started());
  {
    ToolProcess made(dir, {"new", "--type", "0", "x.kst"});
    ASSERT_EQ(made.Wait(10s), std::optional<int>(0)) << made.Err();
  }
  ToolProcess silent(dir, {"write", "--port", sim.Device(), "--chip", "24c16", "--type", "0", "x.kst"},
                     {"KESTA_PX_UNIT_DELAY_US=100"});
  ASSERT_TRUE(silent.Wait(10s)) << silent.Err();
  const std::string err = silent.Err();
  EXPECT_NE(err.find("Нет ответа от адаптера"), std::string::npos) << err;
  EXPECT_EQ(err.find("Нет ответа от адаптера"), err.rfind("Нет ответа от адаптера")) << "said once: " << err;
  EXPECT_NE(err.find(sim.Device()), std::string::npos) << err;
}

}  // namespace
}  // namespace kesta
