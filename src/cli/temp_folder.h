#pragma once
// The tool's private folder for chip images ("~dev24c16.tmp" and the others): made with mode 0700
// under the system's temporary folder, never in the working directory, and removed with its
// content on every way out: the end of the command, a failure, and SIGTERM, SIGHUP or SIGINT
// (during a transfer the chip commands turn SIGINT and SIGTERM into a cancel, which ends the
// command through the destructor); on Windows also when the console window is closed. The
// folder's name carries the process id, so that the folders of runs that were killed are
// removed by the next run.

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

// Removes the live folder and its files, if there is one. Safe inside a signal handler (and in
// the Windows console handler, on its own thread): a handler that ends the process calls this
// first.
void RemoveTempFolderNow() noexcept;

// Removes the image folders under `parent` that earlier runs of this user left when they were
// killed (their process is gone); returns how many. Every new folder does this first.
int RemoveFoldersOfEndedRuns(const std::filesystem::path& parent);

#ifdef _WIN32
// The console handler of the folder: closing the console, logging off or shutting down end the
// process once the handlers have run, so the folder goes first. Returns FALSE (the next handler
// runs).
int __stdcall OnConsoleEnd(unsigned long event);
#endif

// What the folder names and their clean-up rest on.
long CurrentProcessId();
bool ProcessRuns(long pid);
bool OwnedByThisUser(const std::filesystem::path& folder);

}  // namespace kesta::cli
