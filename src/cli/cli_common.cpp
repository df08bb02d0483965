/*
 * Turns command-line words into typed inputs and carries out the file steps that every command
 * shares: reading an intercom type, a file format and the input options, opening an input as a
 * Document, and saving it again. Any step that cannot go on calls Fail. Fail throws a Failure that
 * carries an exit status and a Russian message, so a command only returns when it succeeds, and
 * its caller catches the Failure. OpenInput takes the options that ReadInputOptions produced.
 * SaveOutput, CheckOutputWritable and RefuseOutputOntoInput guard and perform the output side.
 * Shown, JsonText and TerminalText make text fit to print on the terminal or in JSON.
 */
#include "cli/cli_common.h"

#include "text/utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <ostream>

namespace kesta::cli {

namespace fs = std::filesystem;

// Throws and never returns, so a caller may use it as the last statement of a function that
// returns a value, as ParseType does. The message is moved into the Failure.
[[noreturn]] void Fail(int status, std::string message) {
  throw Failure{status, std::move(message)};
}

namespace {

// The Cyrillic letters that look like Latin ones, as the Latin: a name typed on either keyboard
// layout ("ФИМ-72М" with a Cyrillic or a Latin "М") is the same name.
std::string FoldLookalikes(std::string text) {
  // Each Cyrillic entry is a two-byte UTF-8 letter and is replaced by one Latin byte, so the
  // string shrinks by one byte for each match.
  static constexpr std::pair<std::string_view, char> kLookalikes[] = {
      {"А", 'A'}, {"В", 'B'}, {"Е", 'E'}, {"К", 'K'}, {"М", 'M'}, {"Н", 'H'}, {"О", 'O'}, {"Р", 'P'},
      {"С", 'C'}, {"Т", 'T'}, {"Х", 'X'}, {"а", 'a'}, {"е", 'e'}, {"о", 'o'}, {"р", 'p'}, {"с", 'c'},
      {"у", 'y'}, {"х", 'x'}};
  // The next search starts at at + 1, just past the Latin byte that was written. For example,
  // "ФИМ-72М" with a Cyrillic М becomes "ФИМ-72M", while Ф and И stay as they are because they are
  // not in the table.
  for (const auto& [cyrillic, latin] : kLookalikes)
    for (std::size_t at = text.find(cyrillic); at != std::string::npos; at = text.find(cyrillic, at + 1))
      text.replace(at, cyrillic.size(), 1, latin);
  return text;
}

}  // namespace

IntercomType ParseType(const std::string& text) {
  // A single digit 0..6 is taken as the type's index, so "5" gives the type at index 5. Input such
  // as "7" or "05" falls through to the lookups by name.
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '6') return *IntercomTypeFromIndex(text[0] - '0');
  if (const auto type = IntercomTypeFromText(text)) return *type;
  // The exact text is tried first. Only when it fails are both sides folded, so a name typed with
  // a Latin M matches a selector text spelled with a Cyrillic М, and the reverse.
  const std::string folded = FoldLookalikes(text);
  for (int index = 0; index <= 6; ++index) {
    const IntercomType type = *IntercomTypeFromIndex(index);
    if (FoldLookalikes(std::string(SelectorText(type))) == folded) return type;
  }
  // Reached only when no index, no exact text and no folded selector text matched.
  Fail(kUsage, "неверный тип домофона: " + text + " (нужен номер 0..6 или название типа)");
}

FileFormat FormatOf(const fs::path& path) {
  const auto format = FormatOfName(path);
  if (!format) Fail(kUsage, "неизвестное расширение файла (нужно .kst или .bin): " + Utf8OfPath(path));
  return *format;
}

InputOptions ReadInputOptions(const Arguments& args) {
  InputOptions options;
  // --type is parsed before the --ds1995 check below, because that check needs the parsed type.
  if (const auto type = args.Value("--type")) options.type = ParseType(*type);
  options.ds1995 = args.Has("--ds1995");
  // Only "continue" and "reject" are accepted. "reject" keeps the default of false, and leaving
  // the option out also means reject.
  if (const auto policy = args.Value("--on-integrity-error")) {
    if (*policy == "continue")
      options.continueOnIntegrityError = true;
    else if (*policy != "reject")
      Fail(kUsage, "--on-integrity-error принимает continue или reject, а не " + *policy);
  }
  // Leaving out --type also fails here, because an empty optional never equals S20.
  if (options.ds1995 && options.type != IntercomType::S20)
    Fail(kUsage, "--ds1995 относится только к типу S20 (--type 5)");
  return options;
}

Document OpenInput(const fs::path& path, const InputOptions& options, std::ostream& err) {
  Document doc;
  // A raw image carries no type name, so --type is required before a layout can be chosen.
  if (FormatOf(path) == FileFormat::RawImage) {
    if (!options.type) Fail(kUsage, "для образа микросхемы нужен тип (--type): " + Utf8OfPath(path));
    const LayoutInfo& layout = LayoutInfoOf(*options.type, options.ds1995);
    // The read limit is kMaxRawImage, or the layout's stored size when that is larger.
    RawImageRead read = ReadRawImage(path, std::max(kMaxRawImage, layout.storedSize));
    if (read.problem) Fail(kFileProblem, read.problem->Message());
    doc.selection.type = *options.type;
    const ImageLoad load =
        LoadChipImage(doc, options.ds1995, read.bytes, [&] { return options.continueOnIntegrityError; });
    if (load.result == LoadResult::Rejected)
      Fail(kIntegrityRejected, std::string(kIntegrityQuestionText) + " Нет: " + Utf8OfPath(path));
    return doc;
  }

  const DataFileRead read = ReadDataFile(path, doc.db);
  // A short read does not end the command: the data read so far are kept, and the shortfall is
  // reported on err with the byte count. Any other file problem ends the command.
  if (read.problem && read.problem->kind != FileProblem::Kind::ShortRead) Fail(kFileProblem, read.problem->Message());
  if (read.problem) err << read.problem->Message() << " (прочитано байт: " << read.bytesRead << ")\n";
  // The type comes from --type first, then from the type name stored in the data. A file whose
  // name is unknown is rejected unless continue was chosen; in that case the Document keeps its
  // default type.
  if (options.type) {
    doc.selection.type = *options.type;
  } else if (const auto named = TypeNamed(doc.db)) {
    doc.selection.type = *named;
  } else if (!options.continueOnIntegrityError) {
    Fail(kIntegrityRejected, "Данные повреждены, всё равно открыть? Нет: тип \"" + TypeNameText(doc.db) +
                                 "\" не известен: " + Utf8OfPath(path));
  }
  doc.selection.s20OnDs1995 = options.ds1995;
  // The stored type name is rewritten to the chosen type's selector text, so a later save records
  // the type that was actually used.
  SetTypeName(doc.db, SelectorText(doc.selection.type));
  doc.form.activePage = PageOf(doc.selection.type);
  doc.form.pagesVisible = true;
  ShowSelectedPage(doc);
  return doc;
}

void SaveOutput(Document& doc, const fs::path& path) {
  std::optional<FileProblem> problem;
  // A data file is written from the whole database. A raw image is first built for the selected
  // type and then written atomically.
  if (FormatOf(path) == FileFormat::DataFile) {
    problem = WriteDataFile(path, doc.db);
  } else {
    const Image image = StoreSelectedImage(doc);
    problem = WriteFileAtomically(path, image);
  }
  if (problem) Fail(kFileProblem, problem->Message());
}

void CheckOutputWritable(const fs::path& path, IntercomType type) {
  // Probes with the size the save will write: a full record for a data file, or the layout's
  // stored size for an image. A path with no folder part is probed in the current folder.
  const std::size_t size = FormatOf(path) == FileFormat::DataFile ? kRecordSize : LayoutInfoOf(type).storedSize;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (const auto reason = ProbeFolderWritable(folder, size))
    Fail(kFileProblem, "Ошибка создания файла: " + path.string() + " (" + *reason + ")");
}

void RefuseOutputOntoInput(const fs::path& input, const fs::path& output) {
  if (SameFile(input, output))
    Fail(kUsage, "выходной файл совпадает с входным: " + output.string() + " (входной файл не изменён)");
}

Arguments Parse(const std::vector<std::string>& words, const OptionSpec& optionTable, std::size_t positional) {
  std::string error;
  auto args = ParseArguments(words, optionTable, error);
  if (!args) Fail(kUsage, error);
  // Exactly `positional` files must remain after the options. For example, expecting 2 with 3
  // given fails with "ожидается файлов: 2, указано: 3".
  if (args->positional.size() != positional)
    Fail(kUsage,
         "ожидается файлов: " + std::to_string(positional) + ", указано: " + std::to_string(args->positional.size()));
  return *args;
}

std::string ValidUtf8(const std::string& text) { return RepairedUtf8(text); }

std::string TerminalText(const std::string& text, std::ostream& err) {
  bool repaired = false;
  std::string utf8 = Utf8OfTerminalText(text, &repaired);
  // The warning shows the converted text through Shown, so control bytes in it never reach the
  // terminal.
  if (repaired)
    err << "kesta-px-cli: текст \"" << Shown(utf8)
        << "\" набран не в кодировке терминала: непонятные байты заменены знаком \xEF\xBF\xBD\n";
  return utf8;
}

// A label or path for the terminal: control characters (escape sequences among them) shown as
// \xNN, never sent to it.
std::string Shown(const std::string& text) {
  std::string out;
  // The text is repaired to valid UTF-8 first. Bytes 0x00..0x1F and 0x7F then become
  // four-character escapes, so ESC (0x1B) is written as \x1B. The bytes of multi-byte characters
  // are all 0x80 or above, so they pass unchanged.
  for (const char c : ValidUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string JsonText(const std::string& raw) {
  const std::string text = ValidUtf8(raw);
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

const std::set<std::string> kInputOptions = {"--type", "--on-integrity-error"};

}  // namespace kesta::cli
