#include "cli/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cli/cli_common.h"
#include "document/file_replace.h"
#include "text/system_error_text.h"

namespace kesta::cli {

// A folder of this run's own under the system's temporary folder, for the owner alone.
static std::filesystem::path MakeImageFolder() {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
  std::string reason = error ? SystemErrorText(error) : std::string();
  const auto made = error ? std::nullopt : MakePrivateFolder(parent, "kesta-px-", reason);
  if (!made) Fail(kFileProblem, "Ошибка создания временной папки для образа микросхемы (" + reason + ")");
  return *made;
}

}  // namespace kesta::cli

#ifdef _WIN32

namespace kesta::cli {

// Windows: the folder of this run's own under %TEMP%, removed when the command ends; Ctrl-C
// there cancels the transfer, which then ends the command the ordinary way.
TempFolder::TempFolder() : path_(MakeImageFolder()) {}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void RemoveTempFolderNow() noexcept {}

}  // namespace kesta::cli

#else

#include <fcntl.h>
#include <unistd.h>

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
