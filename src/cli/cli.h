#pragma once
// kesta-px-cli: the program's file commands without a window.

#include <iosfwd>
#include <string>
#include <vector>

namespace kesta::cli {

enum ExitStatus : int {
  kDone = 0,
  kUsage = 1,
  kFileProblem = 2,
  kIntegrityRejected = 3,
  kAdapterProblem = 4,
  kCancelled = 5,
  kKeyNotFound = 6,  // find-key: the key is nowhere in the database
};

// Runs one command; `args` excludes the program name. Errors go to `err` in the program's own
// Russian texts, with the file named.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kesta::cli
