#pragma once
// Writing files safely, the only place that talks to the operating system's file calls: a file
// is replaced through a temporary file made beside it with exclusive creation under a name no one
// can guess, which keeps the replaced file's mode (and owner, where the user may set it) and is
// renamed over it only once complete.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kesta {

// Who may read a file the program creates.
enum class NewFileAccess {
  UserDefault,  // the user's umask; a replaced file keeps its own mode
  OwnerOnly,    // 0600 always: the chip images, which hold whole key databases
};

struct ReplaceFailure {
  enum class Stage { Create, Write };
  Stage stage;
  std::string reason;  // the system's own words
};

// Replaces `path` with `bytes` (a symbolic link there is replaced, not followed); on failure the
// old file is untouched and no temporary file is left.
std::optional<ReplaceFailure> ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                                  NewFileAccess access);

// Whether a file of `bytes` bytes can be written into `folder` now: a trial file is written and
// removed again. The reason when it cannot.
std::optional<std::string> ProbeFolderWritable(const std::filesystem::path& folder, std::size_t bytes);

// Makes a new folder only the user can enter (0700) with a unique name starting with `prefix`
// under `parent`; nothing on failure, with the reason in `reason`.
std::optional<std::filesystem::path> MakePrivateFolder(const std::filesystem::path& parent, const std::string& prefix,
                                                       std::string& reason);

}  // namespace kesta
