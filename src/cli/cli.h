#pragma once
// kesta-px-cli: the program's file commands without a window.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::cli {

enum ExitStatus : int {
  kDone = 0,
  kUsage = 1,
  kFileProblem = 2,
  kIntegrityRejected = 3,
  kAdapterProblem = 4,
  kCancelled = 5,
  kKeyNotFound = 6,  // find-key, history find-key: the key is nowhere
  kDiffers = 6,      // history diff: the data differ
  kNothingFound = 6, // history show, export, diff, label: no entry with that id
  kNoTypeFits = 6,   // identify: no intercom type fits the image
  kSeveralTypes = 7,  // identify: several types fit equally
};

// Runs one command; `args` excludes the program name. Errors go to `err` in the program's own
// Russian texts, with the file named.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The value of --seed: a plain decimal number that fits in 64 bits, nothing else.
std::optional<std::uint64_t> ParseSeed(std::string_view text);

}  // namespace kesta::cli
