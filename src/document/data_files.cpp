#include "document/data_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "document/utf8_path.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace kesta {
namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string SystemReason() {
  return errno != 0 ? std::strerror(errno) : std::string();
}

// Flushes the file's data to the disk before it replaces the old file.
bool SyncToDisk(const std::filesystem::path& path) {
#if defined(__unix__) || defined(__APPLE__)
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
#elif defined(_WIN32)
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = FlushFileBuffers(file) != FALSE;
  CloseHandle(file);
  return ok;
#else
  (void)path;
  return true;
#endif
}

std::filesystem::path TemporaryNameBeside(const std::filesystem::path& path) {
  std::random_device device;
  std::filesystem::path temp = path;
  temp += ".tmp-" + std::to_string(device() % 1000000u);
  return temp;
}

}  // namespace

std::optional<FileFormat> FormatOfName(const std::filesystem::path& path) {
  const std::string extension = LowerAscii(Utf8OfPath(path.extension()));
  if (extension == ".kst") return FileFormat::DataFile;
  if (extension == ".bin") return FileFormat::RawImage;
  return std::nullopt;
}

std::string_view FileProblem::Text() const {
  switch (kind) {
    case Kind::OpenFailed:
      return "Ошибка открытия файла";
    case Kind::ShortRead:
      return "Ошибка чтения файла";
    case Kind::TooLarge:
      return "Файл слишком велик для образа микросхемы";
    case Kind::CreateFailed:
      return "Ошибка создания файла";
    case Kind::WriteFailed:
      return "Ошибка записи файла";
  }
  return {};
}

std::string FileProblem::Message() const {
  std::string message(Text());
  message += ": " + Utf8OfPath(path);
  if (!detail.empty()) message += " (" + detail + ")";
  return message;
}

DataFileRead ReadDataFile(const std::filesystem::path& path, KeyDatabase& db) {
  DataFileRead result;
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) {
    result.problem = FileProblem{FileProblem::Kind::OpenFailed, path, SystemReason()};
    return result;
  }
  std::vector<std::uint8_t> bytes(kRecordSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  result.bytesRead = static_cast<std::size_t>(in.gcount());
  if (in.bad()) {
    result.problem = FileProblem{FileProblem::Kind::OpenFailed, path, SystemReason()};
    return result;
  }
  OverlayRecordBytes(db, std::span(bytes).first(result.bytesRead));
  if (result.bytesRead < kShortDataFile) result.problem = FileProblem{FileProblem::Kind::ShortRead, path, {}};
  return result;
}

RawImageRead ReadRawImage(const std::filesystem::path& path, std::size_t limit) {
  RawImageRead result;
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) {
    result.problem = FileProblem{FileProblem::Kind::OpenFailed, path, SystemReason()};
    return result;
  }
  // One byte more than the limit tells an oversized file without reading all of it.
  std::vector<std::uint8_t> bytes(limit + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    result.problem = FileProblem{FileProblem::Kind::OpenFailed, path, SystemReason()};
    return result;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > limit) {
    result.problem = FileProblem{FileProblem::Kind::TooLarge, path, "больше " + std::to_string(limit) + " байт"};
    return result;
  }
  result.bytes = std::move(bytes);
  return result;
}

std::optional<FileProblem> WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path temp = TemporaryNameBeside(path);
  errno = 0;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return FileProblem{FileProblem::Kind::CreateFailed, path, SystemReason()};
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      const std::string reason = SystemReason();
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return FileProblem{FileProblem::Kind::WriteFailed, path, reason};
    }
  }
  std::error_code error;
  if (!SyncToDisk(temp)) {
    const std::string reason = SystemReason();
    std::filesystem::remove(temp, error);
    return FileProblem{FileProblem::Kind::WriteFailed, path, reason};
  }
  std::filesystem::rename(temp, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return FileProblem{FileProblem::Kind::CreateFailed, path, error.message()};
  }
  return std::nullopt;
}

std::optional<FileProblem> WriteDataFile(const std::filesystem::path& path, const KeyDatabase& db) {
  const RecordBytes bytes = Serialize(db);
  return WriteFileAtomically(path, bytes);
}

}  // namespace kesta
