#include "cli/temp_folder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "cli/cli_common.h"
#include "document/file_replace.h"
#include "text/system_error_text.h"

namespace kesta::cli {

namespace {

// "kesta-px-<process id>-XXXXXX": the process id tells a later run whether the folder's owner is
// gone (a run killed with SIGKILL, or by Task Manager, leaves its folder behind).
constexpr const char* kFolderPrefix = "kesta-px-";

std::optional<long> OwnerProcess(const std::string& name) {
  const std::string prefix = kFolderPrefix;
  if (name.rfind(prefix, 0) != 0) return std::nullopt;
  std::size_t at = prefix.size();
  long pid = 0;
  const std::size_t digitsStart = at;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digitsStart < 10)
    pid = pid * 10 + (name[at++] - '0');
  if (at == digitsStart || at >= name.size() || name[at] != '-' || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

// A folder of this run's own under the system's temporary folder, for the owner alone.
static std::filesystem::path MakeImageFolder() {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
  std::string reason = error ? SystemErrorText(error) : std::string();
  if (!error) RemoveFoldersOfEndedRuns(parent);
  const std::string prefix = std::string(kFolderPrefix) + std::to_string(CurrentProcessId()) + "-";
  const auto made = error ? std::nullopt : MakePrivateFolder(parent, prefix, reason);
  if (!made) Fail(kFileProblem, "Ошибка создания временной папки для образа микросхемы (" + reason + ")");
  return *made;
}

int RemoveFoldersOfEndedRuns(const std::filesystem::path& parent) {
  int removed = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
    const std::optional<long> owner = OwnerProcess(it->path().filename().string());
    if (!owner || *owner == CurrentProcessId() || ProcessRuns(*owner)) continue;
    std::error_code kind;
    if (!it->is_directory(kind) || it->is_symlink(kind) || !OwnedByThisUser(it->path())) continue;
    std::error_code ignored;
    if (std::filesystem::remove_all(it->path(), ignored) > 0) ++removed;
  }
  return removed;
}

}  // namespace kesta::cli

#ifdef _WIN32

#include <windows.h>

namespace kesta::cli {

namespace {

// The live folder's path for the console handler, which runs on a thread of its own.
wchar_t gFolder[MAX_PATH + 1];
std::atomic<bool> gFolderLive{false};

}  // namespace

BOOL WINAPI OnConsoleEnd(DWORD event) {
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) RemoveTempFolderNow();
  return FALSE;
}

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessRuns(long pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // another user's: leave it be
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

bool OwnedByThisUser(const std::filesystem::path&) { return true; }  // %TEMP% is the user's own

// Windows: the folder of this run's own under %TEMP%, removed when the command ends and when the
// console closes; Ctrl-C there cancels the transfer, which then ends the command the ordinary way.
TempFolder::TempFolder() : path_(MakeImageFolder()) {
  const std::wstring wide = path_.wstring();
  if (wide.size() < MAX_PATH) {
    wide.copy(gFolder, wide.size());
    gFolder[wide.size()] = L'\0';
    gFolderLive = true;
  }
  SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
}

TempFolder::~TempFolder() {
  SetConsoleCtrlHandler(OnConsoleEnd, FALSE);
  gFolderLive = false;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void RemoveTempFolderNow() noexcept {
  if (!gFolderLive.exchange(false)) return;
  // Only Win32 calls: the folder's files one by one, then the folder.
  wchar_t pattern[MAX_PATH + 3];
  const std::size_t length = wcslen(gFolder);
  wmemcpy(pattern, gFolder, length);
  wmemcpy(pattern + length, L"\\*", 3);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern, &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      wchar_t file[MAX_PATH * 2 + 2];
      const std::size_t name = wcslen(found.cFileName);
      if (length + 1 + name >= sizeof file / sizeof file[0]) continue;
      wmemcpy(file, gFolder, length);
      file[length] = L'\\';
      wmemcpy(file + length + 1, found.cFileName, name + 1);
      DeleteFileW(file);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(gFolder);
}

}  // namespace kesta::cli

#else

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace kesta::cli {
namespace {

// The live folder's path for the signal handlers, which may not allocate.
char gFolder[4096];
volatile sig_atomic_t gFolderLive = 0;

constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};
// A type 6 image is two bytes longer than its 8192-byte chip.
constexpr std::size_t kLargestChipImage = 8194;

extern "C" void OnTerminatingSignal(int signal) {
  RemoveTempFolderNow();
  // The signal's own ending: the default action, so the parent sees how the tool ended.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

#ifdef __linux__
struct DirectoryEntry {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};
#endif

}  // namespace

long CurrentProcessId() { return static_cast<long>(::getpid()); }

bool ProcessRuns(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool OwnedByThisUser(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

void RemoveTempFolderNow() noexcept {
  if (!gFolderLive) return;
  gFolderLive = 0;
#ifdef __linux__
  // Only system calls here: the folder's entries read with getdents64 and unlinked one by one.
  const int fd = ::open(gFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    for (;;) {
      const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
        const char* name = buffer + at + offsetof(DirectoryEntry, name);
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) ::unlinkat(fd, name, 0);
        at += entry->length;
      }
    }
    ::close(fd);
  }
#endif
  ::rmdir(gFolder);
}

TempFolder::TempFolder() : path_(MakeImageFolder()) {
  std::error_code error;
  const std::string text = path_.string();
  if (text.size() >= sizeof gFolder) {
    std::filesystem::remove(path_, error);
    Fail(kFileProblem, "Слишком длинный путь временной папки: " + text);
  }
  std::memcpy(gFolder, text.c_str(), text.size() + 1);
  gFolderLive = 1;
  // A folder that cannot take the largest chip image fails now, not after a whole transfer.
  if (const auto full = ProbeFolderWritable(path_, kLargestChipImage)) {
    RemoveTempFolderNow();
    Fail(kFileProblem, "Ошибка записи во временную папку " + text + " (" + *full + ")");
  }

  // Until the chip commands put their own handler on SIGINT and SIGTERM (which cancels the
  // transfer, so that the command ends through the destructor), these signals end the tool here;
  // SIGINT keeps a handler installed before.
  struct sigaction action {};
  action.sa_handler = OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) {
    ::sigaction(kSignals[i], nullptr, &previous_[i]);
    if (kSignals[i] == SIGINT && previous_[i].sa_handler != SIG_DFL) continue;
    ::sigaction(kSignals[i], &action, nullptr);
  }
}

TempFolder::~TempFolder() {
  // A handler installed since (the chip commands' Ctrl-C and SIGTERM cancel) stays.
  for (int i = 0; i < 3; ++i) {
    struct sigaction current {};
    ::sigaction(kSignals[i], nullptr, &current);
    if (current.sa_handler == OnTerminatingSignal) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  RemoveTempFolderNow();
}

}  // namespace kesta::cli

#endif
