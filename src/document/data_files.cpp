/*
 * Reads the user's two file kinds into memory and writes them back, turning each failure into a
 * FileProblem whose kind picks the fixed message and whose detail carries the system's reason. The
 * format comes from the extension, reads fill a record or a byte vector, and every write goes
 * through ReplaceFileContents, whose failure stage decides between a create and a write problem.
 */
#include "document/data_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "document/file_replace.h"
#include "document/utf8_path.h"
#include "text/plural.h"
#include "text/system_error_text.h"

namespace kesta {
namespace {

// Only ASCII letters are lowered, so ".KST" matches ".kst" while the bytes of a UTF-8 name pass
// through unchanged.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string SystemReason() {
  return SystemErrorText(errno);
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
  // Cleared first so that a reason left over from an earlier call is not reported for this open.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  // A directory is refused as an open failure even when the stream itself opened.
  if (!in || std::filesystem::is_directory(path)) {
    result.problem = FileProblem{FileProblem::Kind::OpenFailed, path, SystemReason()};
    return result;
  }
  std::vector<std::uint8_t> bytes(kRecordSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Reaching the end early is not an error here: only bad() fails the read, and gcount gives how
  // many bytes arrived to be laid over the record.
  result.bytesRead = static_cast<std::size_t>(in.gcount());
  if (in.bad()) {
    result.problem = FileProblem{FileProblem::Kind::OpenFailed, path, SystemReason()};
    return result;
  }
  OverlayRecordBytes(db, std::span(bytes).first(result.bytesRead));
  // The bytes are already overlaid, so ShortRead only warns; a 5000-byte file changes the first
  // 5000 bytes and reports ShortRead since 5000 < 6866.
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
  // With the default limit of 8192, a 9000-byte file yields 8193 bytes and is refused as TooLarge;
  // an 8192-byte file yields 8192 and is kept.
  if (bytes.size() > limit) {
    result.problem = FileProblem{FileProblem::Kind::TooLarge, path, "больше " + std::to_string(limit) + " " + std::string(PluralWord(static_cast<std::int64_t>(limit), kOfBytesWord))};
    return result;
  }
  result.bytes = std::move(bytes);
  return result;
}

std::optional<FileProblem> WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                               NewFileAccess access) {
  const auto failure = ReplaceFileContents(path, bytes, access);
  if (!failure) return std::nullopt;
  // Only the write stage becomes WriteFailed; failing to create or rename the temporary file
  // reports CreateFailed.
  const auto kind =
      failure->stage == ReplaceFailure::Stage::Write ? FileProblem::Kind::WriteFailed : FileProblem::Kind::CreateFailed;
  return FileProblem{kind, path, failure->reason};
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  // A missing file or any other error counts as not the same instead of throwing.
  const bool same = std::filesystem::equivalent(a, b, error);
  return same && !error;
}

std::optional<FileProblem> WriteDataFile(const std::filesystem::path& path, const KeyDatabase& db) {
  const RecordBytes bytes = Serialize(db);
  return WriteFileAtomically(path, bytes);
}

}  // namespace kesta
