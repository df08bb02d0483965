/*
 * Runs the simulator as a child process for end-to-end tests, with pipes on its standard input and
 * output. The first line the child prints is taken as its device path. Command writes one line and
 * reads exactly one answer line. Answers are matched to commands only by order, through the
 * pending_ buffer, which keeps any bytes read past a line end for the next ReadLine. Terminate and
 * the destructor end and reap the child. CpuTime reads its counters from /proc. RawDevice opens
 * the device path in raw, non-blocking mode at 19200 baud, writes with retries, and reads until a
 * count or a deadline.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kesta::sim::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, clamped at zero. poll treats a negative timeout as "wait
// forever", so a passed deadline must become 0 to return at once.
int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& arguments) {
  int in[2];
  int out[2];
  // If either pipe fails, the constructor returns with device_ empty, so Started reports false.
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads the write pipe as its standard input and writes its output into the read pipe.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The child must not hold the parent's ends. If it kept in[1], it would never see end of input
  // after CloseInput.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // argv[0] also serves as the path given to posix_spawn, which does no PATH search.
  std::vector<std::string> all{KESTA_ADAPTER_SIM};
  all.insert(all.end(), arguments.begin(), arguments.end());
  // A host on a busy machine may stall inside a frame for longer than the real line's quiet
  // time; the tests give it a second unless they set their own.
  if (std::find(arguments.begin(), arguments.end(), "--frame-idle") == arguments.end())
    all.insert(all.end(), {"--frame-idle", "1000"});
  std::vector<char*> argv;
  // argv points into the strings held by `all`, which stay alive until after the spawn.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends. Otherwise its own copy of out[1] would keep the pipe open,
  // and reads would never see end of file.
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  output_ = out[0];
  // Close-on-exec keeps these ends out of any later child, which would otherwise hold the pipes
  // open.
  fcntl(input_, F_SETFD, FD_CLOEXEC);
  fcntl(output_, F_SETFD, FD_CLOEXEC);
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  // The simulator's first output line is its device path. If nothing comes within kGuard, device_
  // stays empty.
  if (const std::optional<std::string> line = ReadLine(kGuard)) device_ = *line;
}

// SIGKILL followed by waitpid, so the child is reaped and no zombie is left behind.
SimProcess::~SimProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) close(input_);
  if (output_ >= 0) close(output_);
}

// Returns a complete line already buffered if there is one. Otherwise it polls for the time
// remaining and appends up to 256 bytes, then looks again. It gives nullopt on timeout, end of
// file or read error, leaving any partial line in pending_.
std::optional<std::string> SimProcess::ReadLine(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd p{output_, POLLIN, 0};
    if (poll(&p, 1, Remaining(deadline)) <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string SimProcess::Command(const std::string& line) {
  const std::string text = line + "\n";
  // A short write returns an empty answer without reading, so no answer line is consumed.
  if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
  return ReadLine(kGuard).value_or("");
}

bool SimProcess::WaitForStatus(const std::string& text) {
  const Clock::time_point deadline = Clock::now() + kGuard;
  while (Clock::now() < deadline) {
    // The status command is resent every 5 ms until its answer contains the text or kGuard runs
    // out.
    if (Command("status").find(text) != std::string::npos) return true;
    usleep(5000);
  }
  return false;
}

void SimProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

// Polls waitpid without blocking every 2 ms. A normal exit gives its code; a death by signal gives
// 128 plus the signal number, e.g. 143 for SIGTERM (15). On timeout pid_ is left set, so the
// destructor still kills the child.
int SimProcess::Terminate() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const Clock::time_point deadline = Clock::now() + kGuard;
  int status = 0;
  while (Clock::now() < deadline) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    usleep(2000);
  }
  return -1;
}

std::chrono::milliseconds SimProcess::CpuTime() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
  std::istringstream fields(content.substr(content.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index)
    if (index >= 14) ticks += std::stol(field);
  // utime plus stime, in clock ticks, converted to ms: 250 ticks at 100 ticks a second gives 2500
  // ms.
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

RawDevice::RawDevice(const std::string& path) {
  // O_NOCTTY keeps the device from becoming a controlling terminal. O_NONBLOCK makes Read and
  // Write wait through poll instead of blocking.
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  termios settings{};
  tcgetattr(fd_, &settings);
  // Raw mode turns off line editing and character translation, so bytes pass through unchanged.
  cfmakeraw(&settings);
  cfsetispeed(&settings, B19200);
  cfsetospeed(&settings, B19200);
  tcsetattr(fd_, TCSANOW, &settings);
}

RawDevice::~RawDevice() {
  Close();
}

void RawDevice::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// Loops until every byte is written. EAGAIN waits up to 100 ms for room and retries; EINTR retries
// at once. A zero write or any other error returns silently with the rest unsent.
void RawDevice::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

std::vector<std::uint8_t> RawDevice::Read(std::size_t count, std::chrono::milliseconds timeout) {
  std::vector<std::uint8_t> bytes;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (bytes.size() < count) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, Remaining(deadline)) <= 0) break;
    std::uint8_t buffer[512];
    // Each read asks for at most the bytes still missing, so the result never exceeds count. It
    // may fall short on timeout, end of file or a hard error.
    const ssize_t n = read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n > 0)
      bytes.insert(bytes.end(), buffer, buffer + n);
    else if (!(n < 0 && (errno == EAGAIN || errno == EINTR)))
      break;
  }
  return bytes;
}

}  // namespace kesta::sim::testing
