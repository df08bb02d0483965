/*
 * Dispatches the tool's verbs. RunCli answers help and version itself and hands the remaining
 * words to one verb function. Each verb parses its options, opens its input, and saves with
 * SaveOutput or WriteFileAtomically. A problem reaches RunCli as a Failure exception, whose
 * message goes to err and whose status becomes the exit code. The full help and each verb's own
 * help are built from the same kVerbs lines, so they cannot drift apart.
 */
#include "cli/cli.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "cli/chip_commands.h"
#include "capture/find_key.h"
#include "cli/cli_common.h"
#include "cli/history_commands.h"
#include "cli/identify_command.h"
#include "keydb/encodings.h"
#include "kesta_version.h"
#include "report/fill_codes.h"
#include "report/report.h"

namespace kesta::cli {
namespace {

namespace fs = std::filesystem;

// Each verb's lines of the usage, in the order `--help` lists them.
struct VerbUsage {
  std::string_view verb;
  std::string_view lines;
};
// --help lists the verbs in this order. VerbUsageText matches a verb name exactly, so a verb
// without a row here has no help of its own.
constexpr VerbUsage kVerbs[] = {
    {"new", "  new --type T ВЫХОД                 новая база данных типа T (New, затем сохранение)\n"},
    {"convert",
     "  convert ВХОД ВЫХОД [--type T] [--ds1995] [--to-type U]\n"
     "          [--on-integrity-error continue|reject]\n"
     "                                     открыть файл и сохранить его в другом виде или типе\n"},
    {"report", "  report ВХОД [--type T] [-o ФАЙЛ]   отчёт (по умолчанию в \"report.txt\")\n"},
    {"fill-codes", "  fill-codes ВХОД ВЫХОД [--seed N]   заполнить индивидуальные коды случайными\n"},
    {"info", "  info ВХОД [--json]                 сведения о базе данных\n"},
    {"find-key", "  find-key ВХОД КЛЮЧ [--type T]      где записан ключ (КЛЮЧ как в таблице: 0A0B0C)\n"},
    {"ports", "  ports                              последовательные порты (* - выбранный)\n"},
    {"probe", "  probe --port ПОРТ                  проверить связь с адаптером\n"},
    {"read",
     "  read  --port ПОРТ --chip 24c16|24c64|ds1995|ds1996 --type T ВЫХОД\n"
     "        [--on-integrity-error continue|reject] [--label МЕТКА] [--history ФАЙЛ]\n"
     "                                     прочитать микросхему и сохранить\n"},
    {"write",
     "  write --port ПОРТ --chip 24c16|24c64|ds1996 --type T ВХОД [--verify] [--backup]\n"
     "        [--label МЕТКА] [--history ФАЙЛ]\n"
     "                                     записать файл в микросхему (--verify: прочитать и сверить;\n"
     "                                     --backup: сначала сохранить содержимое микросхемы в истории)\n"},
    {"copy",
     "  copy  --port ПОРТ --chip 24c16|24c32|24c64|ds1996 [--yes] [--label МЕТКА] [--history ФАЙЛ]\n"
     "                                     копировать микросхему на другую (--yes: не спрашивать)\n"},
    {"identify",
     "  identify ВХОД.bin [--chip МИКРОСХЕМА] [--json]\n"
     "  identify --port ПОРТ --chip 24c16|24c64|ds1995|ds1996 [--json]\n"
     "                                     определить тип домофона по образу или микросхеме:\n"
     "                                     строка на каждый тип с оценкой и признаками, лучший первым\n"},
    {"history",
     "  history list [--label L] [--type T] [--operation OP] [--search ТЕКСТ] [--unsent] [--json]\n"
     "                                     (--unsent: записи этого компьютера, ещё не принятые сервером)\n"
     "  history show ЗАПИСЬ                история чтений, записей и файлов; ЗАПИСЬ - номер записи\n"
     "  history export ЗАПИСЬ ВЫХОД        или его начало (не меньше 4 цифр)\n"
     "  history diff ЗАПИСЬ [ЗАПИСЬ2 | ФАЙЛ]\n"
     "  history label ЗАПИСЬ МЕТКА\n"
     "  history find-key КЛЮЧ              где ключ есть в последних данных каждого объекта\n"
     "  history send [--all]               отправить на сервер ждущие записи (--all: и записи,\n"
     "                                     сделанные до подключения сервера)\n"
     "  (OP: read, write, backup, copy-read, copy-write, open, save)\n"},
};

constexpr std::string_view kUsageHead = "Использование: kesta-px-cli КОМАНДА ...\n\n";
constexpr std::string_view kUsageNotes =
    "\n"
    "Формат файла определяется расширением: .kst - файл данных, .bin - образ микросхемы\n"
    "типа, заданного --type (тип S20: образ DS1996, или DS1995 с --ds1995).\n"
    "Тип T: номер 0..6 или название, как в списке типов:\n"
    "  0 ФИМ-72_R10_PL10_KESTA-G10, 1 ФИМ-71, 2 ТЕВ 50_51_52, 3 ФИМ-84, 4 ФИМ-86, 5 S20, 6 ФИМ-72M\n"
    "\n"
    "Коды выхода: 0 выполнено, 1 неверный вызов, 2 ошибка файла, 3 нарушена целостность данных,\n"
    "4 ошибка адаптера или порта, 5 прервано пользователем, 6 ничего не найдено (find-key и\n"
    "history find-key: ключ не найден; history show, export, diff, label: такой записи нет;\n"
    "identify: ни один тип не подходит) или history diff: данные различаются; 7 identify: подходят\n"
    "несколько типов (0: тип определён или микросхема чистая).\n"
    "История хранится в $XDG_DATA_HOME/kesta-px/history.sqlite, или в файле KESTA_PX_HISTORY,\n"
    "или в файле --history. KESTA_PX_HISTORY=postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР[:ПОРТ]/БАЗА: общая история\n"
    "на сервере PostgreSQL; записи сначала пишутся в файл этого компьютера и отправляются,\n"
    "как только сервер доступен (пароль - в ~/.pgpass или PGPASSWORD).\n";

// The full help is the head, every verb's lines, the --version line, and then the notes.
std::string UsageText() {
  std::string text(kUsageHead);
  for (const VerbUsage& verb : kVerbs) text += verb.lines;
  return text + "  --version                          версия программы\n" + std::string(kUsageNotes);
}

// One verb's usage; none for a word that is no verb.
std::optional<std::string> VerbUsageText(std::string_view verb) {
  // A single verb's help keeps the short header and all the notes, but lists only that verb's
  // lines.
  for (const VerbUsage& v : kVerbs)
    if (v.verb == verb) return "Использование: kesta-px-cli\n" + std::string(v.lines) + std::string(kUsageNotes);
  return std::nullopt;
}

bool AsksForHelp(const std::vector<std::string>& words) {
  // Looks at every word, so "read --port X --help" prints read's usage however the other words are
  // written.
  return std::any_of(words.begin(), words.end(), [](const std::string& w) { return w == "--help" || w == "-h"; });
}

}  // namespace

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
  // from_chars takes no sign, no blank and no base prefix: plain decimal digits only.
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters and out-of-range values are refused as well: "42a" and
  // "18446744073709551616" both give nothing, while "42" gives 42.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

int CommandNew(const std::vector<std::string>& words) {
  const Arguments args = Parse(words, {{"--type"}, {}}, 1);
  const auto type = args.Value("--type");
  if (!type) Fail(kUsage, "не указан тип домофона (--type)");
  // The output name is checked before the document is built; the type is parsed only after that.
  FormatOf(FileArg(args.positional[0]));
  RefuseOutputOntoHistory(args, FileArg(args.positional[0]));
  Document doc;
  doc.selection.type = ParseType(*type);
  NewDocument(doc);
  SaveOutput(doc, FileArg(args.positional[0]));
  return kDone;
}

int CommandConvert(const std::vector<std::string>& words, std::ostream& err) {
  OptionSpec optionTable{kInputOptions, {"--ds1995"}};
  optionTable.withValue.insert("--to-type");
  const Arguments args = Parse(words, optionTable, 2);
  const InputOptions options = ReadInputOptions(args);
  FormatOf(FileArg(args.positional[1]));
  RefuseOutputOntoInput(FileArg(args.positional[0]), FileArg(args.positional[1]));
  RefuseOutputOntoHistory(args, FileArg(args.positional[1]));
  std::optional<Conversion> conversion;
  if (const auto target = args.Value("--to-type")) {
    // The conversion is looked up before the input is opened, so an impossible --to-type fails
    // without reading the input file.
    conversion = ConversionTo(ParseType(*target));
    if (!conversion) Fail(kUsage, "в тип " + std::string(SelectorText(ParseType(*target))) + " преобразования нет");
  }
  Document doc = OpenInput(FileArg(args.positional[0]), options, err);
  if (conversion) ConvertDocument(doc, *conversion);
  SaveOutput(doc, FileArg(args.positional[1]));
  return kDone;
}

int CommandReport(const std::vector<std::string>& words, std::ostream& err) {
  OptionSpec optionTable{kInputOptions, {"--ds1995"}};
  optionTable.withValue.insert("-o");
  const Arguments args = Parse(words, optionTable, 1);
  // With no -o, the report goes to kReportFileName. It is checked against the input and the
  // history file like any other output.
  const fs::path output = FileArg(args.Value("-o").value_or(std::string(kReportFileName)));
  RefuseOutputOntoInput(FileArg(args.positional[0]), output);
  RefuseOutputOntoHistory(args, output);
  const Document doc = OpenInput(FileArg(args.positional[0]), ReadInputOptions(args), err);
  const std::string bytes = ReportFileBytes(doc.form, doc.selection.type, doc.db);
  if (auto problem =
          WriteFileAtomically(output, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
    Fail(kFileProblem, problem->Message());
  return kDone;
}

int CommandFillCodes(const std::vector<std::string>& words, std::ostream& err) {
  OptionSpec optionTable{kInputOptions, {"--ds1995"}};
  optionTable.withValue.insert("--seed");
  const Arguments args = Parse(words, optionTable, 2);
  const InputOptions options = ReadInputOptions(args);
  FormatOf(FileArg(args.positional[1]));
  RefuseOutputOntoInput(FileArg(args.positional[0]), FileArg(args.positional[1]));
  RefuseOutputOntoHistory(args, FileArg(args.positional[1]));
  std::optional<std::uint64_t> seed;
  if (const auto text = args.Value("--seed")) {
    seed = ParseSeed(*text);
    // The limit in the message is 2^64 − 1, the largest value ParseSeed accepts.
    if (!seed) Fail(kUsage, "--seed принимает целое неотрицательное число до 18446744073709551615, а не " + *text);
  }
  Document doc = OpenInput(FileArg(args.positional[0]), options, err);
  // A type without individual codes still saves the output, unchanged, and the command reports
  // success.
  if (!FillIndividualCodes(doc.db, doc.form, doc.selection.type, MakeRandomDraw(seed)))
    err << "У типа " << SelectorText(doc.selection.type) << " нет индивидуальных кодов: файл сохранён без изменений\n";
  SaveOutput(doc, FileArg(args.positional[1]));
  return kDone;
}

// A short summary of the database in the input file.
struct Summary {
  std::string typeName;
  std::string servicePassword, systemPassword, commonCode;
  std::string configFlags;
  int keys = 0, keySlots = 0, codes = 0, apartments = 0;
};

// Only the first SlotCount key slots are counted: a key counts when its slot is not kEmptySlot.
// Apartments are zero when the grid has no code column; for example, 100 code rows with 37 filled
// show as "37 из 100".
Summary Summarize(const Document& doc) {
  const LayoutInfo& layout = LayoutInfoOf(doc.selection.type, doc.selection.s20OnDs1995);
  Summary s;
  s.typeName = std::string(SelectorText(doc.selection.type));
  s.servicePassword = CodeText(doc.db.ServicePassword);
  s.systemPassword = CodeText(doc.db.SystemPassword);
  s.commonCode = CodeText(doc.db.CommonCode);
  char flags[8];
  // "0x" plus two hex digits and the terminator take 5 bytes. snprintf cuts anything longer at 8
  // bytes instead of writing past the array.
  std::snprintf(flags, sizeof flags, "0x%02X", doc.db.ConfigFlags);
  s.configFlags = flags;
  s.keySlots = layout.grid->SlotCount();
  for (int i = 0; i < s.keySlots; ++i) s.keys += doc.db.KeyTable[static_cast<std::size_t>(i)] != kEmptySlot;
  s.apartments = layout.grid->codeColumn != 0 ? layout.grid->codeRows : 0;
  for (int i = 0; i < s.apartments; ++i) s.codes += doc.db.CodeTable[static_cast<std::size_t>(i)] != kEmptyCode;
  return s;
}

int CommandInfo(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const Arguments args = Parse(words, {kInputOptions, {"--ds1995", "--json"}}, 1);
  const Document doc = OpenInput(FileArg(args.positional[0]), ReadInputOptions(args), err);
  const Summary s = Summarize(doc);
  if (args.Has("--json")) {
    // The type goes out as its index and the counts as bare numbers; every text value passes
    // through JsonText.
    out << "{\"type\": " << IndexOf(doc.selection.type) << ", \"typeName\": " << JsonText(s.typeName)
        << ", \"servicePassword\": " << JsonText(s.servicePassword)
        << ", \"systemPassword\": " << JsonText(s.systemPassword) << ", \"commonCode\": " << JsonText(s.commonCode)
        << ", \"configFlags\": " << JsonText(s.configFlags) << ", \"keys\": " << s.keys
        << ", \"keySlots\": " << s.keySlots << ", \"codes\": " << s.codes << ", \"apartments\": " << s.apartments
        << "}\n";
  } else {
    out << "Тип: " << s.typeName << "\n"
        << "Пароль сервисный: " << s.servicePassword << "\n"
        << "Пароль системный: " << s.systemPassword << "\n"
        << "Общий код: " << s.commonCode << "\n"
        << "Конфигурация: " << s.configFlags << "\n"
        << "Ключей: " << s.keys << " из " << s.keySlots << "\n";
    // Types whose grid has no code column print no line of individual codes.
    if (s.apartments != 0) out << "Индивидуальных кодов: " << s.codes << " из " << s.apartments << "\n";
  }
  return kDone;
}

// One line per place of the database that holds the key, as the window's search lists them.
int CommandFindKey(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const Arguments args = Parse(words, {kInputOptions, {"--ds1995"}}, 2);
  const auto key = ParseTypedKey(args.positional[1]);
  if (!key) Fail(kUsage, "ключ задаётся шестью шестнадцатеричными цифрами, а не " + args.positional[1]);
  const Document doc = OpenInput(args.positional[0], ReadInputOptions(args), err);
  const std::vector<KeyPlace> places = FindKey(doc.db, doc.selection.type, doc.selection.s20OnDs1995, *key);
  for (const KeyPlace& place : places) out << KeyPlaceText(place) << "\n";
  // When the key is not found, stdout stays empty, err names the key and the status is
  // kKeyNotFound.
  if (places.empty()) {
    err << "Ключ " << KeyBytesText(*key) << " не найден\n";
    return kKeyNotFound;
  }
  return kDone;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // With no words at all, the usage goes to err rather than out, and the status is kUsage.
  if (args.empty()) {
    err << UsageText();
    return kUsage;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    // These help words count only as the first word; placed after a verb, they are handled by
    // AsksForHelp below.
    if (command == "--help" || command == "-h" || command == "help") {
      out << UsageText();
      return kDone;
    }
    if (AsksForHelp(rest)) {
      // A help request after a word that is no verb falls through to the dispatch below and fails
      // as an unknown command.
      if (const auto usage = VerbUsageText(command)) {
        out << *usage;
        return kDone;
      }
    }
    if (command == "--version" || command == "-V") {
      out << "kesta-px-cli " << KESTA_VERSION << "\n";
      return kDone;
    }
    if (command == "new") return CommandNew(rest);
    if (command == "convert") return CommandConvert(rest, err);
    if (command == "report") return CommandReport(rest, err);
    if (command == "fill-codes") return CommandFillCodes(rest, err);
    if (command == "info") return CommandInfo(rest, out, err);
    if (command == "find-key") return CommandFindKey(rest, out, err);
    if (command == "ports") return CommandPorts(rest, out);
    if (command == "probe") return CommandProbe(rest, out);
    if (command == "read") return CommandRead(rest, err);
    if (command == "write") return CommandWrite(rest, err);
    if (command == "copy") return CommandCopy(rest, err);
    if (command == "history") return CommandHistory(rest, out, err);
    if (command == "identify") return CommandIdentify(rest, out, err);
    Fail(kUsage, "неизвестная команда: " + command);
  } catch (const Failure& failure) {
    // A Failure with an empty message prints nothing but still returns its status. Only a usage
    // status adds the hint about --help.
    if (!failure.message.empty()) err << "kesta-px-cli: " << failure.message << "\n";
    if (failure.status == kUsage) err << "Справка: kesta-px-cli --help\n";
    return failure.status;
  }
}

}  // namespace kesta::cli
