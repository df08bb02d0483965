/*
 * Runs control lines against a VirtualAdapter it holds by reference, so the adapter must outlive
 * it. Execute splits a line into words and dispatches on the first word. The chip verbs build a
 * chip with ChipOfLine and hand it to the adapter. Any chip the adapter hands back is saved
 * through SaveLeaving before the answer is made. ParseFault turns a fault line's arguments into an
 * AdapterFault; Status and SaveChipsToTheirFiles only read the adapter's chips and counters.
 */
#include "sim/control_commands.h"

#include <charconv>
#include <sstream>

#include "sim/chip_file.h"
#include "document/utf8_path.h"

namespace kesta::sim {
namespace {

// The stream's >> skips any run of spaces or tabs, so no empty words are produced.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Only plain decimal digits pass. An empty text, a sign, trailing characters such as "12ms" and
// values too big for size_t all give nothing.
std::optional<std::size_t> ParseNumber(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Folds ASCII letters only; other bytes must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A number up to 255 is taken only if some table row has that code, and a larger number falls
// through to the names. A name matches whole or without its first three characters, in any case,
// so "CmdRead24C16" and "read24c16" both work.
std::optional<std::uint8_t> ParseCommand(std::string_view text) {
  if (const auto number = ParseNumber(text); number && *number <= 0xFF) {
    if (FindAdapterCommand(static_cast<std::uint8_t>(*number))) return static_cast<std::uint8_t>(*number);
    return std::nullopt;
  }
  for (const AdapterCommandInfo& info : kAdapterCommands)
    if (SameIgnoringCase(info.name, text) || SameIgnoringCase(info.name.substr(3), text)) return info.code;
  return std::nullopt;
}

std::string ChipText(const std::optional<Chip>& chip) {
  return chip ? std::string(ChipName(chip->kind)) : std::string("none");
}

ControlReply Ok() {
  return {"ok", false};
}
ControlReply Error(const std::string& reason) {
  return {"error: " + reason, false};
}

// The chip a line names: KIND and, optionally, its FILE.
std::optional<Chip> ChipOfLine(const std::vector<std::string>& words, std::string& error) {
  // words[0] exists because Execute passes only non-empty lines.
  if (words.size() < 2 || words.size() > 3) {
    error = "usage: " + words[0] + " KIND [FILE]";
    return std::nullopt;
  }
  const std::optional<ChipKind> kind = ChipFromName(words[1]);
  if (!kind) {
    error = "unknown chip " + words[1] + " (24c16, 24c32, 24c64, ds1995, ds1996)";
    return std::nullopt;
  }
  // A chip without FILE has no file, so it is never saved when it leaves.
  if (words.size() == 2) return BlankChip(*kind);
  // With `true`, a FILE that does not exist yet gives a blank chip that remembers the path.
  ChipLoad load = LoadChipFile(*kind, words[2], true);
  if (!load.chip) error = load.error;
  return std::move(load.chip);
}

// Saves a chip that leaves the adapter; the failure's reason, or empty.
std::string SaveLeaving(const std::optional<Chip>& chip) {
  std::string error;
  // A chip without a file is dropped silently; only a failed save yields a reason.
  if (chip && !chip->file.empty() && !SaveChipFile(*chip, chip->file, &error)) return error;
  return {};
}

}  // namespace

// `words` starts after "fault". One bare number is FROM_BLOCK, and a second is refused. A repeated
// key=value setting overwrites the earlier one. For example, "cut 3 gap=40" gives kind cut, block
// 3 and a 40 ms gap. "none 2" passes the loop and is then refused below.
ParsedFault ParseFault(const std::vector<std::string>& words) {
  if (words.empty()) return {std::nullopt, "usage: fault KIND [FROM_BLOCK] [only=COMMAND] [bytes=N] [gap=MS]"};
  const std::optional<FaultKind> kind = FaultKindFromName(words[0]);
  if (!kind) return {std::nullopt, "unknown fault " + words[0] + " (none, silence, short, wrongsum, wrongack, cut)"};
  AdapterFault fault;
  fault.kind = *kind;
  bool blockGiven = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      const auto block = ParseNumber(word);
      if (!block || blockGiven) return {std::nullopt, "not a block number: " + word};
      fault.fromBlock = *block;
      blockGiven = true;
      continue;
    }
    const std::string_view key = std::string_view(word).substr(0, equals);
    const std::string_view value = std::string_view(word).substr(equals + 1);
    if (key == "only") {
      fault.onlyCommand = ParseCommand(value);
      if (!fault.onlyCommand) return {std::nullopt, "unknown command " + std::string(value)};
    } else if (key == "bytes") {
      fault.keepBytes = ParseNumber(value);
      if (!fault.keepBytes) return {std::nullopt, "not a byte count: " + std::string(value)};
    } else if (key == "gap") {
      const auto ms = ParseNumber(value);
      if (!ms) return {std::nullopt, "not a pause in milliseconds: " + std::string(value)};
      fault.gap = std::chrono::milliseconds(*ms);
    } else {
      return {std::nullopt, "unknown setting " + word};
    }
  }
  if (fault.kind == FaultKind::None && words.size() > 1) return {std::nullopt, "fault none takes nothing more"};
  return {fault, {}};
}

ControlReply ControlCommands::Execute(std::string_view line) {
  const std::vector<std::string> words = SplitWords(line);
  // words[0] is non-empty, so [0] is in range. An ignored line gets an empty reply text and does
  // not quit.
  if (words.empty() || words[0][0] == '#') return {};
  const std::string& verb = words[0];
  std::string error;

  if (verb == "insert" || verb == "aside") {
    std::optional<Chip> chip = ChipOfLine(words, error);
    if (!chip) return Error(error);
    const std::optional<Chip> replaced =
        verb == "insert" ? adapter_.Insert(std::move(*chip)) : adapter_.SetAside(std::move(*chip));
    // The new chip is already in place when this runs; a failed save only changes the answer.
    error = SaveLeaving(replaced);
    return error.empty() ? Ok() : Error("the replaced chip was not saved: " + error);
  }
  if (verb == "remove") {
    if (words.size() != 1) return Error("usage: remove");
    const std::optional<Chip> removed = adapter_.Remove();
    if (!removed) return Error("no chip inserted");
    error = SaveLeaving(removed);
    return error.empty() ? Ok() : Error("the removed chip was not saved: " + error);
  }
  if (verb == "swap") {
    if (words.size() != 1) return Error("usage: swap");
    return adapter_.Swap() ? Ok() : Error("no chip inserted and none set aside");
  }
  if (verb == "save") {
    if (words.size() > 2) return Error("usage: save [FILE]");
    const std::optional<Chip> chip = adapter_.InsertedChip();
    if (!chip) return Error("no chip inserted");
    // The adapter's chip keeps its remembered file, so a later save without FILE, or a removal,
    // still writes to the old path.
    const std::filesystem::path path = words.size() == 2 ? PathFromUtf8(words[1]) : chip->file;
    if (path.empty()) return Error("the chip has no file: save FILE");
    return SaveChipFile(*chip, path, &error) ? Ok() : Error(error);
  }
  if (verb == "touch" || verb == "card") {
    if (words.size() < 2) return Error("usage: " + verb + " HEX6");
    std::string text;
    // The remaining words are joined, so "0A 0B 0C" and "0A0B0C" give the same key.
    for (std::size_t i = 1; i < words.size(); ++i) text += words[i];
    const std::optional<ReaderKey> key = ParseReaderKey(text);
    if (!key) return Error("a key is six hexadecimal digits, most significant byte first: " + text);
    if (verb == "touch") {
      adapter_.TouchKey(*key);
      return Ok();
    }
    // A card that the switched-off reader misses still gets an answer starting with "ok".
    return adapter_.PresentCard(*key) ? Ok() : ControlReply{"ok card not seen: the RFID reader is off", false};
  }
  if (verb == "fault") {
    const ParsedFault parsed = ParseFault({words.begin() + 1, words.end()});
    if (!parsed.fault) return Error(parsed.error);
    adapter_.SetFault(*parsed.fault);
    return Ok();
  }
  if (verb == "status") return {"ok " + Status(), false};
  // Only the quit flag is set here; this branch saves no chips.
  if (verb == "quit") return {"ok", true};
  return Error("unknown command " + verb);
}

std::vector<std::string> ControlCommands::SaveChipsToTheirFiles() {
  std::vector<std::string> errors;
  // The inserted chip is saved first and the one set aside second. A failure does not stop the
  // other save.
  for (const std::optional<Chip>& chip : {adapter_.InsertedChip(), adapter_.AsideChip()}) {
    const std::string error = SaveLeaving(chip);
    if (!error.empty()) errors.push_back(error);
  }
  return errors;
}

// Writes space-separated key=value pairs; last= appears only when the adapter has a rejection
// text.
std::string ControlCommands::Status() const {
  const AdapterCounters counters = adapter_.Counters();
  const AdapterFault fault = adapter_.Fault();
  std::ostringstream out;
  out << "chip=" << ChipText(adapter_.InsertedChip()) << " aside=" << ChipText(adapter_.AsideChip())
      << " rfid=" << (adapter_.RfidOn() ? "on" : "off") << " keys=" << adapter_.WaitingKeys()
      << " block=" << adapter_.BlockPosition() << " fault=" << FaultKindName(fault.kind)
      << " accepted=" << counters.framesAccepted << " rejected=" << counters.framesRejected
      << " silent=" << counters.silentFrames << " opens=" << counters.portOpens << " closes=" << counters.portCloses;
  const std::string last = adapter_.LastRejectionText();
  if (!last.empty()) out << " last=" << last;
  return out.str();
}

}  // namespace kesta::sim
