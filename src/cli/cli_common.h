#pragma once
// What the tool's commands share: failures with their exit status, the type and format of a file,
// and the input and output steps of the program (Open or a chip image read, then Save As).

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/data_files.h"
#include "document/document.h"
#include "document/utf8_path.h"
#include "cli/arguments.h"
#include "cli/cli.h"

namespace kesta::cli {

// Raised inside a command to end it with a status and a message.
struct Failure {
  int status;
  std::string message;
  bool shown = false;  // the message is on the terminal already
};

[[noreturn]] void Fail(int status, std::string message);

IntercomType ParseType(const std::string& text);
// A file named on the command line (UTF-8, as the tool's main hands the arguments over).
inline std::filesystem::path FileArg(const std::string& text) {
  return PathFromUtf8(text);
}
FileFormat FormatOf(const std::filesystem::path& path);

struct InputOptions {
  std::optional<IntercomType> type;
  bool ds1995 = false;
  bool continueOnIntegrityError = false;
};
InputOptions ReadInputOptions(const Arguments& args);

// Open of a data file, or a chip read of a raw image, followed by the page shown.
Document OpenInput(const std::filesystem::path& path, const InputOptions& options, std::ostream& err);
// Save As in the format the name's extension gives.
void SaveOutput(Document& doc, const std::filesystem::path& path);
// Before a transfer: the output's folder takes a file of the size the save of `type` writes.
void CheckOutputWritable(const std::filesystem::path& path, IntercomType type);
// An output that names the input file would destroy it: refused as wrong usage.
void RefuseOutputOntoInput(const std::filesystem::path& input, const std::filesystem::path& output);

// Parses the command's words; `positional` files are expected.
Arguments Parse(const std::vector<std::string>& words, const OptionSpec& optionTable, std::size_t positional);

// `text` as a JSON string, quoted and escaped, always valid UTF-8.
std::string JsonText(const std::string& text);

// `text` as valid UTF-8: every byte that is not part of a character becomes U+FFFD.
std::string ValidUtf8(const std::string& text);

// Text typed in the terminal (a label, a search) in UTF-8, converted from the terminal's encoding;
// bytes that are not text even there are replaced by U+FFFD, which `err` is told.
std::string TerminalText(const std::string& text, std::ostream& err);

// A label or path for the terminal: control characters (escape sequences among them) shown as
// \xNN, never sent to it.
std::string Shown(const std::string& text);

// The options every command that opens an input file takes.
extern const std::set<std::string> kInputOptions;

}  // namespace kesta::cli
