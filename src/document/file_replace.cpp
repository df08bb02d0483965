#include "document/file_replace.h"
#include "text/system_error_text.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "document/utf8_path.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define KESTA_POSIX_FILES 1
#else
#include <fstream>
#endif

namespace kesta {
namespace {

namespace fs = std::filesystem;

// Twelve letters and digits from the system's random source: 62^12 names.
std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix += kAlphabet[device() % (sizeof kAlphabet - 1)];
  return suffix;
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

constexpr int kNameAttempts = 100;

#ifdef KESTA_POSIX_FILES

std::string Reason(int error) {
  return SystemErrorText(error);
}

// A new file that did not exist under a fresh name beside `target`; a link planted under that
// name is never followed.
int CreateExclusive(const fs::path& folder, const std::string& stem, mode_t mode, fs::path& created) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path candidate = folder / (stem + ".tmp-" + RandomSuffix());
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      created = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// The folder's entry of a renamed file reaches the disk as well (best effort).
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

#endif

}  // namespace

#ifdef KESTA_POSIX_FILES

std::optional<ReplaceFailure> ReplaceFileContents(const fs::path& path, std::span<const std::uint8_t> bytes,
                                                  NewFileAccess access) {
  // A symbolic link under the name is replaced itself, like any other entry: it is neither
  // written through nor asked for a mode, so a link planted there cannot lead the data elsewhere.
  const fs::path& target = path;
  const fs::path folder = FolderOf(target);
  struct stat old {};
  const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  // A new file gets the umask's mode from the start; a replacement starts private and takes the
  // old file's owner and mode before any data go in.
  const mode_t createMode = access == NewFileAccess::OwnerOnly || replacing ? 0600 : 0666;
  fs::path temp;
  const int fd = CreateExclusive(folder, target.filename().string(), createMode, temp);
  if (fd < 0) return ReplaceFailure{ReplaceFailure::Stage::Create, Reason(errno)};

  auto fail = [&](ReplaceFailure::Stage stage, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return ReplaceFailure{stage, Reason(error)};
  };
  if (replacing && access == NewFileAccess::UserDefault) {
    // The owner only where the user may set it (root); the group where the user belongs to it.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(ReplaceFailure::Stage::Create, errno);
  } else if (access == NewFileAccess::OwnerOnly && ::fchmod(fd, 0600) != 0) {
    return fail(ReplaceFailure::Stage::Create, errno);
  }
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) return fail(ReplaceFailure::Stage::Write, errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return ReplaceFailure{ReplaceFailure::Stage::Write, Reason(error)};
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return ReplaceFailure{ReplaceFailure::Stage::Create, Reason(error)};
  }
  SyncFolder(folder);
  return std::nullopt;
}

std::optional<std::string> ProbeFolderWritable(const fs::path& folder, std::size_t bytes) {
  fs::path temp;
  const int fd = CreateExclusive(folder, ".kesta-px-probe", 0600, temp);
  if (fd < 0) return Reason(errno);
  const std::vector<std::uint8_t> zeros(bytes, 0);
  const bool written = WriteAll(fd, zeros) && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  ::unlink(temp.c_str());
  if (!written) return Reason(error);
  return std::nullopt;
}

std::optional<fs::path> MakePrivateFolder(const fs::path& parent, const std::string& prefix, std::string& reason) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {  // mkdtemp makes the folder 0700
    reason = Reason(errno);
    return std::nullopt;
  }
  return fs::path(pattern);
}

#else

// Without POSIX file calls: the same steps on the standard library, without owner and mode.
std::optional<ReplaceFailure> ReplaceFileContents(const fs::path& path, std::span<const std::uint8_t> bytes,
                                                  NewFileAccess) {
  const fs::path& target = path;
  // Built on the path itself: a name outside the system's code page (Cyrillic on a Western
  // Windows) takes no detour through narrow text.
  fs::path temp = FolderOf(target) / target.filename();
  temp += ".tmp-" + RandomSuffix();
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return ReplaceFailure{ReplaceFailure::Stage::Create, "не удалось создать " + Utf8OfPath(temp)};
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(temp, ignored);
      return ReplaceFailure{ReplaceFailure::Stage::Write, "не удалось записать " + Utf8OfPath(temp)};
    }
  }
  std::error_code error;
  fs::rename(temp, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return ReplaceFailure{ReplaceFailure::Stage::Create, SystemErrorText(error)};
  }
  return std::nullopt;
}

std::optional<std::string> ProbeFolderWritable(const fs::path& folder, std::size_t bytes) {
  const fs::path temp = folder / (".kesta-px-probe.tmp-" + RandomSuffix());
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::vector<char> zeros(bytes, 0);
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    out.flush();
    written = static_cast<bool>(out);
  }
  std::error_code ignored;
  fs::remove(temp, ignored);
  if (!written) return "не удалось записать в папку " + Utf8OfPath(folder);
  return std::nullopt;
}

std::optional<fs::path> MakePrivateFolder(const fs::path& parent, const std::string& prefix, std::string& reason) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path candidate = parent / (prefix + RandomSuffix());
    std::error_code error;
    if (fs::create_directory(candidate, error)) return candidate;
    if (error) {
      reason = SystemErrorText(error);
      return std::nullopt;
    }
  }
  reason = "нет свободного имени";
  return std::nullopt;
}

#endif

}  // namespace kesta
