#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "app/data_files.h"
#include "app/document.h"
#include "cli/arguments.h"
#include "keydb/encodings.h"
#include "link/exchange.h"
#include "link/open_port.h"
#include "link/posix_serial_port.h"
#include "platform/port_settings.h"
#include "platform/serial_ports.h"
#include "report/fill_codes.h"
#include "report/report.h"

namespace kesta::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsageText =
    "Использование: kesta-px-cli КОМАНДА ...\n"
    "\n"
    "  new --type T ВЫХОД                 новая база данных типа T (New, затем сохранение)\n"
    "  convert ВХОД ВЫХОД [--type T] [--ds1995] [--to-type U]\n"
    "          [--on-integrity-error continue|reject]\n"
    "                                     открыть файл и сохранить его в другом виде или типе\n"
    "  report ВХОД [--type T] [-o ФАЙЛ]   отчёт (по умолчанию в \"report.txt\")\n"
    "  fill-codes ВХОД ВЫХОД [--seed N]   заполнить индивидуальные коды случайными\n"
    "  info ВХОД [--json]                 сведения о базе данных\n"
    "  ports                              последовательные порты (* - выбранный)\n"
    "  probe --port ПОРТ                  проверить связь с адаптером\n"
    "\n"
    "Формат файла определяется расширением: .kst - файл данных, .bin - образ микросхемы\n"
    "типа, заданного --type (тип S20: образ DS1996, или DS1995 с --ds1995).\n"
    "Тип T: номер 0..6 или название, как в списке типов:\n"
    "  0 ФИМ-72_R10_PL10_KESTA-G10, 1 ФИМ-71, 2 ТЕВ 50_51_52, 3 ФИМ-84, 4 ФИМ-86, 5 S20, 6 ФИМ-72M\n"
    "\n"
    "Коды выхода: 0 выполнено, 1 неверный вызов, 2 ошибка файла, 3 нарушена целостность данных,\n"
    "4 ошибка адаптера или порта.\n";

// Raised inside a command to end it with a status and a message.
struct Failure {
  int status;
  std::string message;
};

[[noreturn]] void Fail(int status, std::string message) {
  throw Failure{status, std::move(message)};
}

IntercomType ParseType(const std::string& text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '6') return *IntercomTypeFromIndex(text[0] - '0');
  if (const auto type = IntercomTypeFromText(text)) return *type;
  Fail(kUsage, "неверный тип домофона: " + text + " (нужен номер 0..6 или название типа)");
}

FileFormat FormatOf(const fs::path& path) {
  const auto format = FormatOfName(path);
  if (!format) Fail(kUsage, "неизвестное расширение файла (нужно .kst или .bin): " + path.string());
  return *format;
}

// The input side every command shares: what the program does on Open of a data file, or on a
// chip read of a raw image, followed by the page shown.
struct InputOptions {
  std::optional<IntercomType> type;
  bool ds1995 = false;
  bool continueOnIntegrityError = false;
};

InputOptions ReadInputOptions(const Arguments& args) {
  InputOptions options;
  if (const auto type = args.Value("--type")) options.type = ParseType(*type);
  options.ds1995 = args.Has("--ds1995");
  if (const auto policy = args.Value("--on-integrity-error")) {
    if (*policy == "continue")
      options.continueOnIntegrityError = true;
    else if (*policy != "reject")
      Fail(kUsage, "--on-integrity-error принимает continue или reject, а не " + *policy);
  }
  if (options.ds1995 && options.type != IntercomType::S20)
    Fail(kUsage, "--ds1995 относится только к типу S20 (--type 5)");
  return options;
}

Document OpenInput(const fs::path& path, const InputOptions& options, std::ostream& err) {
  Document doc;
  if (FormatOf(path) == FileFormat::RawImage) {
    if (!options.type) Fail(kUsage, "для образа микросхемы нужен тип (--type): " + path.string());
    const LayoutInfo& layout = LayoutInfoOf(*options.type, options.ds1995);
    RawImageRead read = ReadRawImage(path, std::max(kMaxRawImage, layout.storedSize));
    if (read.problem) Fail(kFileProblem, read.problem->Message());
    doc.selection.type = *options.type;
    const ImageLoad load =
        LoadChipImage(doc, options.ds1995, read.bytes, [&] { return options.continueOnIntegrityError; });
    if (load.result == LoadResult::Rejected)
      Fail(kIntegrityRejected, std::string(kIntegrityQuestionText) + " Нет: " + path.string());
    return doc;
  }

  const DataFileRead read = ReadDataFile(path, doc.db);
  if (read.problem && read.problem->kind != FileProblem::Kind::ShortRead) Fail(kFileProblem, read.problem->Message());
  if (read.problem) err << read.problem->Message() << " (прочитано байт: " << read.bytesRead << ")\n";
  if (options.type) {
    doc.selection.type = *options.type;
  } else if (const auto named = TypeNamed(doc.db)) {
    doc.selection.type = *named;
  } else if (!options.continueOnIntegrityError) {
    Fail(kIntegrityRejected, "Данные повреждены, всё равно открыть? Нет: тип \"" + TypeNameText(doc.db) +
                                 "\" не известен: " + path.string());
  }
  doc.selection.s20OnDs1995 = options.ds1995;
  SetTypeName(doc.db, SelectorText(doc.selection.type));
  doc.form.activePage = PageOf(doc.selection.type);
  doc.form.pagesVisible = true;
  ShowSelectedPage(doc);
  return doc;
}

void SaveOutput(Document& doc, const fs::path& path) {
  std::optional<FileProblem> problem;
  if (FormatOf(path) == FileFormat::DataFile) {
    problem = WriteDataFile(path, doc.db);
  } else {
    const Image image = StoreSelectedImage(doc);
    problem = WriteFileAtomically(path, image);
  }
  if (problem) Fail(kFileProblem, problem->Message());
}

Arguments Parse(const std::vector<std::string>& words, const OptionSpec& spec, std::size_t positional) {
  std::string error;
  auto args = ParseArguments(words, spec, error);
  if (!args) Fail(kUsage, error);
  if (args->positional.size() != positional)
    Fail(kUsage,
         "ожидается файлов: " + std::to_string(positional) + ", указано: " + std::to_string(args->positional.size()));
  return *args;
}

const std::set<std::string> kInputOptions = {"--type", "--on-integrity-error"};

int CommandNew(const std::vector<std::string>& words) {
  const Arguments args = Parse(words, {{"--type"}, {}}, 1);
  const auto type = args.Value("--type");
  if (!type) Fail(kUsage, "не указан тип домофона (--type)");
  FormatOf(args.positional[0]);
  Document doc;
  doc.selection.type = ParseType(*type);
  NewDocument(doc);
  SaveOutput(doc, args.positional[0]);
  return kDone;
}

int CommandConvert(const std::vector<std::string>& words, std::ostream& err) {
  OptionSpec spec{kInputOptions, {"--ds1995"}};
  spec.withValue.insert("--to-type");
  const Arguments args = Parse(words, spec, 2);
  const InputOptions options = ReadInputOptions(args);
  FormatOf(args.positional[1]);
  std::optional<Conversion> conversion;
  if (const auto target = args.Value("--to-type")) {
    conversion = ConversionTo(ParseType(*target));
    if (!conversion) Fail(kUsage, "в тип " + std::string(SelectorText(ParseType(*target))) + " преобразования нет");
  }
  Document doc = OpenInput(args.positional[0], options, err);
  if (conversion) ConvertDocument(doc, *conversion);
  SaveOutput(doc, args.positional[1]);
  return kDone;
}

int CommandReport(const std::vector<std::string>& words, std::ostream& err) {
  OptionSpec spec{kInputOptions, {"--ds1995"}};
  spec.withValue.insert("-o");
  const Arguments args = Parse(words, spec, 1);
  const Document doc = OpenInput(args.positional[0], ReadInputOptions(args), err);
  const fs::path output = args.Value("-o").value_or(std::string(kReportFileName));
  const std::string bytes = ReportFileBytes(doc.form, doc.selection.type);
  if (auto problem =
          WriteFileAtomically(output, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
    Fail(kFileProblem, problem->Message());
  return kDone;
}

int CommandFillCodes(const std::vector<std::string>& words, std::ostream& err) {
  OptionSpec spec{kInputOptions, {"--ds1995"}};
  spec.withValue.insert("--seed");
  const Arguments args = Parse(words, spec, 2);
  const InputOptions options = ReadInputOptions(args);
  FormatOf(args.positional[1]);
  std::optional<std::uint64_t> seed;
  if (const auto text = args.Value("--seed")) {
    try {
      std::size_t used = 0;
      seed = std::stoull(*text, &used);
      if (used != text->size()) throw std::invalid_argument(*text);
    } catch (const std::exception&) {
      Fail(kUsage, "--seed принимает целое неотрицательное число, а не " + *text);
    }
  }
  Document doc = OpenInput(args.positional[0], options, err);
  if (!FillIndividualCodes(doc.db, doc.form, doc.selection.type, MakeRandomDraw(seed)))
    err << "У типа " << SelectorText(doc.selection.type) << " нет индивидуальных кодов: файл сохранён без изменений\n";
  SaveOutput(doc, args.positional[1]);
  return kDone;
}

// A short summary of the database in the input file.
struct Summary {
  std::string typeName;
  std::string servicePassword, systemPassword, commonCode;
  std::string configFlags;
  int keys = 0, keySlots = 0, codes = 0, apartments = 0;
};

Summary Summarize(const Document& doc) {
  const LayoutInfo& layout = LayoutInfoOf(doc.selection.type, doc.selection.s20OnDs1995);
  Summary s;
  s.typeName = std::string(SelectorText(doc.selection.type));
  s.servicePassword = CodeText(doc.db.ServicePassword);
  s.systemPassword = CodeText(doc.db.SystemPassword);
  s.commonCode = CodeText(doc.db.CommonCode);
  char flags[8];
  std::snprintf(flags, sizeof flags, "0x%02X", doc.db.ConfigFlags);
  s.configFlags = flags;
  s.keySlots = layout.grid->SlotCount();
  for (int i = 0; i < s.keySlots; ++i) s.keys += doc.db.KeyTable[static_cast<std::size_t>(i)] != kEmptySlot;
  s.apartments = layout.grid->codeColumn != 0 ? layout.grid->codeRows : 0;
  for (int i = 0; i < s.apartments; ++i) s.codes += doc.db.CodeTable[static_cast<std::size_t>(i)] != kEmptyCode;
  return s;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

int CommandInfo(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const Arguments args = Parse(words, {kInputOptions, {"--ds1995", "--json"}}, 1);
  const Document doc = OpenInput(args.positional[0], ReadInputOptions(args), err);
  const Summary s = Summarize(doc);
  if (args.Has("--json")) {
    out << "{\"type\": " << IndexOf(doc.selection.type) << ", \"typeName\": " << JsonString(s.typeName)
        << ", \"servicePassword\": " << JsonString(s.servicePassword)
        << ", \"systemPassword\": " << JsonString(s.systemPassword) << ", \"commonCode\": " << JsonString(s.commonCode)
        << ", \"configFlags\": " << JsonString(s.configFlags) << ", \"keys\": " << s.keys
        << ", \"keySlots\": " << s.keySlots << ", \"codes\": " << s.codes << ", \"apartments\": " << s.apartments
        << "}\n";
  } else {
    out << "Тип: " << s.typeName << "\n"
        << "Пароль сервисный: " << s.servicePassword << "\n"
        << "Пароль системный: " << s.systemPassword << "\n"
        << "Общий код: " << s.commonCode << "\n"
        << "Конфигурация: " << s.configFlags << "\n"
        << "Ключей: " << s.keys << " из " << s.keySlots << "\n";
    if (s.apartments != 0) out << "Индивидуальных кодов: " << s.codes << " из " << s.apartments << "\n";
  }
  return kDone;
}

int CommandPorts(const std::vector<std::string>& words, std::ostream& out) {
  Parse(words, {}, 0);
  const PortChoice choice = ListPorts(ListSerialPorts(), ReadStoredPortChoice(DefaultPortSettingsPath()));
  if (choice.ports.empty()) out << "Последовательных портов нет\n";
  for (std::size_t i = 0; i < choice.ports.size(); ++i)
    out << (static_cast<int>(i) == choice.SelectedPortIndex ? "* " : "  ") << choice.ports[i].Caption() << "\n";
  return kDone;
}

int CommandProbe(const std::vector<std::string>& words, std::ostream& out) {
  const Arguments args = Parse(words, {{"--port"}, {}}, 0);
  const auto name = args.Value("--port");
  if (!name) Fail(kUsage, "не указан порт (--port)");
  PosixSerialPort port;
  const PortResult opened = OpenPort(port, *name);
  if (!opened.ok()) Fail(kAdapterProblem, OpenPortFailureMessage(*name, opened).text);
  RealPauseClock clock;
  MyThreadCOM exchange(port, clock);
  const bool ready = CheckAdapter(exchange);
  port.Close();
  if (!ready) Fail(kAdapterProblem, std::string(kCheckAdapterFailedText) + " (порт " + *name + ")");
  out << "Адаптер отвечает (порт " << *name << ")\n";
  return kDone;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsageText;
    return kUsage;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    if (command == "--help" || command == "-h" || command == "help") {
      out << kUsageText;
      return kDone;
    }
    if (command == "new") return CommandNew(rest);
    if (command == "convert") return CommandConvert(rest, err);
    if (command == "report") return CommandReport(rest, err);
    if (command == "fill-codes") return CommandFillCodes(rest, err);
    if (command == "info") return CommandInfo(rest, out, err);
    if (command == "ports") return CommandPorts(rest, out);
    if (command == "probe") return CommandProbe(rest, out);
    Fail(kUsage, "неизвестная команда: " + command);
  } catch (const Failure& failure) {
    err << "kesta-px-cli: " << failure.message << "\n";
    if (failure.status == kUsage) err << "Справка: kesta-px-cli --help\n";
    return failure.status;
  }
}

}  // namespace kesta::cli
