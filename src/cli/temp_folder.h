#pragma once
// The tool's private folder for chip images ("~dev24c16.tmp" and the others): made with mode 0700
// under the system's temporary folder, never in the working directory, and removed with its
// content on every way out: the end of the command, a failure, and SIGTERM, SIGHUP or SIGINT
// (during a transfer the chip commands turn SIGINT and SIGTERM into a cancel, which ends the
// command through the destructor).

#include <csignal>
#include <filesystem>

namespace kesta::cli {

class TempFolder {
 public:
  // Makes the folder; a failure ends the command with a file problem.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
#ifndef _WIN32
  struct sigaction previous_[3];
#endif
};

// Removes the live folder and its files, if there is one. Safe inside a signal handler: a handler
// that ends the process on a signal of its own calls this first.
void RemoveTempFolderNow() noexcept;

}  // namespace kesta::cli
