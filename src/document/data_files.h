#pragma once
// The two kinds of file the user keeps: the data file ("*.kst", the whole key database record)
// and the raw chip image ("*.bin", the bytes a type's layout stores).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/file_replace.h"
#include "keydb/key_database.h"

namespace kesta {

// A data file shorter than this ends before the type's name: "Ошибка чтения файла". The window
// refuses it and keeps what it shows; the tool warns and goes on with the bytes read.
inline constexpr std::size_t kShortDataFile = 6866;
// The largest chip; a raw image must not be longer.
inline constexpr std::size_t kMaxRawImage = 8192;

enum class FileFormat { DataFile, RawImage };

// The format a file name's extension names (".kst" or ".bin", any case).
std::optional<FileFormat> FormatOfName(const std::filesystem::path& path);

struct FileProblem {
  enum class Kind { OpenFailed, ShortRead, TooLarge, CreateFailed, WriteFailed };
  Kind kind;
  std::filesystem::path path;
  std::string detail;  // the system's own reason, if any

  // The message as the program shows it: its fixed text and the file's name.
  std::string Message() const;
  // The fixed text alone ("Ошибка открытия файла" and the like).
  std::string_view Text() const;
};

struct DataFileRead {
  std::size_t bytesRead = 0;
  std::optional<FileProblem> problem;  // OpenFailed (record untouched) or ShortRead (record used)
};
// Reads at most 11120 bytes over the start of the record; the rest keeps its content.
DataFileRead ReadDataFile(const std::filesystem::path& path, KeyDatabase& db);

struct RawImageRead {
  std::vector<std::uint8_t> bytes;
  std::optional<FileProblem> problem;  // OpenFailed or TooLarge: no bytes
};
// Reads a whole raw image of at most `limit` bytes: the largest chip, or the longer image a
// layout stores itself (type 6 writes 8194 bytes, the last two beyond the chip).
RawImageRead ReadRawImage(const std::filesystem::path& path, std::size_t limit = kMaxRawImage);

// Every file the program writes goes through here: a temporary file beside the target, made
// exclusively under an unguessable name, renamed over the target when complete, so that a failure
// never leaves half a file behind and a replaced file keeps its mode (file_replace.h).
std::optional<FileProblem> WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                               NewFileAccess access = NewFileAccess::UserDefault);
std::optional<FileProblem> WriteDataFile(const std::filesystem::path& path, const KeyDatabase& db);

// True when both names lead to one existing file (links and different spellings included).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kesta
