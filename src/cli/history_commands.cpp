/*
 * Runs the history subcommands (list, show, export, diff, label, find-key, send) and opens the
 * history that other commands use to record what they did. CommandHistory parses the words against
 * one option table, picks the handler by the first positional word and checks how many positionals
 * follow it. Each handler opens the store through OpenStore and runs its store calls inside
 * Guarded, which maps history errors to exit statuses. Results go to out as aligned text or JSON;
 * server news and warnings go to err. OpenRecorder opens the same store for writing, but lets the
 * command go on when the store cannot be opened.
 */
#include "cli/history_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <ostream>

#include "app/history_browser.h"
#include "cli/cli_common.h"
#include "history/chip_entries.h"
#include "history/entry_identity.h"
#include "history/key_index.h"
#include "history/record_compare.h"
#include "history/server_address.h"
#include "history/sqlite_history_store.h"
#include "history/synced_history_store.h"
#include "document/utf8_path.h"
#include "keydb/encodings.h"
#include "text/plural.h"
#include "text/system_error_text.h"

namespace kesta::cli {
namespace {

namespace fs = std::filesystem;
using namespace history;

// Returns only the value given with --history; the path actually used comes from HistoryPath.
std::optional<fs::path> ExplicitHistory(const Arguments& args) {
  if (const auto file = args.Value(kHistoryOption)) return fs::path(*file);
  return std::nullopt;
}

// What the team's server says (not reached, entries waiting) goes to stderr, each news once.
SyncedHistoryStore::Notify ServerNotice(std::ostream& err) {
  // The lambda owns `last` and compares each message with the one before it, so news the server
  // repeats is printed once, until the news changes. err is captured by reference and must outlive
  // the store that holds this callback.
  return [&err, last = std::string()](const std::string& message) mutable {
    if (message == last) return;
    last = message;
    // Every line the tool's: a server's own text under its message too.
    for (std::size_t start = 0, end = 0; start <= message.size(); start = end + 1) {
      end = std::min(message.find('\n', start), message.size());
      err << "kesta-px-cli: " << (start ? "  " : "") << std::string_view(message).substr(start, end - start) << "\n";
    }
  };
}

enum class Access { Read, Write };

// How the history of these arguments is opened: a file named with --history that is not the
// usual one is only read by the verbs that read, and never set aside; the program's own folder
// is kept private.
HistoryOpenOptions OpenOptionsOf(const Arguments& args, const fs::path& path, Access access, std::ostream& err) {
  HistoryOpenOptions options;
  // A history counts as usual when --history is absent or names the default file. Only an unusual
  // history opened for reading is read-only, and only a usual one may be moved aside.
  const bool usual = !ExplicitHistory(args) || IsDefaultHistory(path);
  options.readOnly = access == Access::Read && !usual;
  options.mayMoveAside = usual;
  // The folder is kept private only for the default file when it sits in a folder named kesta-px.
  options.privateFolder = IsDefaultHistory(path) && path.parent_path().filename() == "kesta-px";
  options.notice = [&err](const std::string& message) { err << "kesta-px-cli: " << message << "\n"; };
  return options;
}

// The history for the history commands: one that cannot be opened ends the command.
std::unique_ptr<HistoryStore> OpenStore(const Arguments& args, std::ostream& err, Access access = Access::Read) {
  const fs::path path = HistoryPath(ExplicitHistory(args));
  try {
    // OpenHistory receives the server address from the environment, the deduplicating notice and
    // the options above. Only a HistoryError is turned into exit status 2 here; other exceptions
    // pass on unchanged.
    return OpenHistory(path, ServerUriFromEnvironment(), ServerNotice(err), OpenOptionsOf(args, path, access, err));
  } catch (const HistoryError& error) {
    Fail(kFileProblem, std::string("история недоступна: ") + error.what());
  }
}

// Runs a store call; a missing entry is nothing found, an ambiguous id a usage error, anything
// else a file one.
template <typename F>
auto Guarded(F&& call) {
  // Returns whatever the call returns, so callers that need no value pass a lambda that returns 0.
  // Every branch ends in Fail, which throws, so no case falls through. A missing entry gives 6, an
  // ambiguous id gives 1, and any other kind gives 2. Exceptions that are not HistoryError pass
  // through untouched.
  try {
    return call();
  } catch (const HistoryError& error) {
    switch (error.kind()) {
      case HistoryError::Kind::NotFound:
        Fail(kNothingFound, error.what());
      case HistoryError::Kind::Ambiguous:
        Fail(kUsage, error.what());
      default:
        Fail(kFileProblem, error.what());
    }
  }
}

std::string ChipText(const Entry& e) { return e.chip ? std::string(ChipName(*e.chip)) : "-"; }
std::string TypeText(const Entry& e) { return e.type ? std::string(SelectorText(*e.type)) : "-"; }

// The words the history window shows.
std::string ResultText(const Entry& e) { return ResultCaption(e); }
std::string OperationWords(const Entry& e) { return OperationCaption(e.operation); }

// What waits in this computer's file for the server: entry id -> "" while it waits, or why the
// server (or the check before sending) refused it.
using Unsent = std::map<std::string, std::string>;

// Writes a JSON array with one object per line, and an empty list prints "[]". A missing chip,
// type or block prints as null; type is the numeric index, with its text in typeName. With
// `unsent`, every entry must be in the map, because at() throws otherwise. An empty reason prints
// as waiting, and any other reason as refused with that reason.
void PrintJson(const std::vector<Entry>& entries, std::ostream& out, const Unsent* unsent = nullptr) {
  out << "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    out << (i ? ",\n " : "\n ") << "{\"id\": " << JsonText(e.id) << ", \"time\": " << JsonText(UtcTimeText(e.timeUtcMs))
        << ", \"operation\": " << JsonText(std::string(OperationText(e.operation)))
        << ", \"chip\": " << (e.chip ? JsonText(std::string(ChipName(*e.chip))) : "null")
        << ", \"type\": " << (e.type ? std::to_string(IndexOf(*e.type)) : "null")
        << ", \"typeName\": " << (e.type ? JsonText(std::string(SelectorText(*e.type))) : "null")
        << ", \"label\": " << JsonText(e.label) << ", \"result\": " << JsonText(std::string(OutcomeText(e.outcome)))
        << ", \"block\": " << (e.block ? std::to_string(*e.block) : "null") << ", \"file\": " << JsonText(e.filePath)
        << ", \"port\": " << JsonText(e.port) << ", \"message\": " << JsonText(e.message)
        << ", \"computer\": " << JsonText(e.computer) << ", \"user\": " << JsonText(e.user)
        << ", \"imageSize\": " << e.imageSize << ", \"hasRecord\": " << (e.hasRecord ? "true" : "false");
    if (unsent) {
      const std::string& reason = unsent->at(e.id);
      out << ", \"unsent\": " << JsonText(reason.empty() ? "waiting" : "refused") << ", \"reason\": " << JsonText(reason);
    }
    out << "}";
  }
  out << (entries.empty() ? "]\n" : "\n]\n");
}

// The entries of this computer's file not on the server yet, waiting or refused, and the label
// changes refused (a waiting one goes with the next sending, and shows in the entry's label).
int HistoryListUnsent(const HistoryStore& store, const ListFilter& filter, bool json, std::ostream& out) {
  // Only this computer's local file knows which entries wait or were refused, so a store without
  // one cannot answer.
  const LocalHistory* local = LocalHistoryOf(store);
  if (!local) Fail(kFileProblem, "история этого компьютера недоступна: неотправленных записей в ней не узнать");
  Unsent unsent;
  std::vector<LocalHistory::WaitingLabel> refusedLabels;
  Guarded([&] {
    // Refused entries are read after waiting ones, so an id found in both lists ends up with its
    // refusal reason.
    for (const auto& w : local->WaitingEntries()) unsent[w.id] = "";
    for (const auto& w : local->RefusedEntries()) unsent[w.id] = w.refused;
    refusedLabels = local->RefusedLabels();
    return 0;
  });
  std::vector<Entry> entries = Guarded([&] { return local->List(filter); });
  // The filtered list is narrowed to the ids collected above, so every at() call below finds its
  // entry.
  std::erase_if(entries, [&](const Entry& e) { return !unsent.contains(e.id); });
  if (json) {
    PrintJson(entries, out, &unsent);
    return kDone;
  }
  for (const Entry& e : entries) {
    const std::string& reason = unsent.at(e.id);
    out << e.id.substr(0, 12) << "  " << LocalTimeText(e.timeUtcMs) << "  " << OperationWords(e) << "  "
        << (e.label.empty() ? "(без метки)" : Shown(e.label)) << "  "
        << (reason.empty() ? std::string("ждёт отправки") : "не принята сервером: " + Shown(reason)) << "\n";
  }
  // Refused label changes are listed after the entries, whether or not the filter matched the
  // entries they belong to.
  for (const auto& w : refusedLabels)
    out << w.change.entryId.substr(0, 12) << "  " << LocalTimeText(w.change.timeUtcMs) << "  метка \"" << Shown(w.change.label)
        << "\"  не принята сервером: " << Shown(w.refused) << "\n";
  return kDone;
}

int HistoryList(const Arguments& args, std::ostream& out, std::ostream& err) {
  ListFilter filter;
  // The label and search are converted from the terminal's encoding, so they are compared as
  // UTF-8.
  if (const auto label = args.Value(kLabelOption)) filter.label = TerminalText(*label, err);
  if (const auto type = args.Value("--type")) filter.type = ParseType(*type);
  if (const auto op = args.Value("--operation")) {
    filter.operation = OperationFromText(*op);
    if (!filter.operation)
      Fail(kUsage, "неизвестная операция: " + *op + " (read, write, backup, copy-read, copy-write, open, save)");
  }
  if (const auto search = args.Value("--search")) filter.search = TerminalText(*search, err);
  const auto store = OpenStore(args, err);
  // --unsent switches to the local listing, and --json applies to that listing as well.
  if (args.Has("--unsent")) return HistoryListUnsent(*store, filter, args.Has("--json"), out);
  const std::vector<Entry> entries = Guarded([&] { return store->List(filter); });
  if (args.Has("--json")) {
    PrintJson(entries, out);
    return kDone;
  }
  for (const Entry& e : entries) {
    out << e.id.substr(0, 12) << "  " << LocalTimeText(e.timeUtcMs) << "  " << OperationWords(e) << "  "
        << ChipText(e) << "  " << TypeText(e) << "  " << ResultText(e) << "  "
        << (e.label.empty() ? "(без метки)" : Shown(e.label));
    if (!e.filePath.empty()) out << "  " << Shown(e.filePath);
    out << "\n";
  }
  return kDone;
}

int HistoryShow(const Arguments& args, std::ostream& out, std::ostream& err) {
  const auto store = OpenStore(args, err);
  // positional[1] is the entry id that follows the subcommand word. An unknown id exits with 6,
  // and an ambiguous one with 1.
  const Entry e = Guarded([&] { return store->Get(args.positional[1]); });
  out << "Запись: " << e.id << "\n"
      << "Время: " << LocalTimeText(e.timeUtcMs) << " (UTC " << UtcTimeText(e.timeUtcMs) << ")\n"
      << "Операция: " << OperationWords(e) << "\n"
      << "Результат: " << ResultText(e) << "\n"
      << "Метка: " << Shown(e.label) << "\n"
      << "Микросхема: " << ChipText(e) << "\n"
      << "Тип домофона: " << TypeText(e) << "\n";
  if (!e.filePath.empty()) out << "Файл: " << Shown(e.filePath) << "\n";
  if (!e.port.empty()) out << "Порт: " << Shown(e.port) << "\n";
  if (!e.message.empty()) out << "Сообщение: " << Shown(e.message) << "\n";
  out << "Компьютер: " << Shown(e.computer) << ", пользователь: " << Shown(e.user) << "\n"
      << "Образ: " << CountText(static_cast<std::int64_t>(e.image.size()), kBytesWord) << "\n"
      << "Данные: " << (e.record ? "есть (" + CountText(kRecordSize, kBytesWord) + ")" : std::string("нет")) << "\n";
  // Keys are counted only when the entry has both data and a type, because the count depends on
  // the type and on whether the chip is a DS1995.
  if (e.record && e.type) {
    const auto keys = KeysOf(Deserialize(*e.record), *e.type, e.chip == ChipKind::DS1995);
    out << "Ключей: " << keys.size() << "\n";
  }
  return kDone;
}

// The document an entry's record makes, as Open of a data file would.
Document DocumentOf(const Entry& e) {
  Document doc;
  doc.db = Deserialize(*e.record);
  // The type is taken from the entry, or else from the name stored in the data, or else Fim72 is
  // used.
  doc.selection.type = e.type.value_or(TypeNamed(doc.db).value_or(IntercomType::Fim72));
  doc.selection.s20OnDs1995 = e.chip == ChipKind::DS1995;
  return doc;
}

int HistoryExport(const Arguments& args, std::ostream& err) {
  const fs::path output = FileArg(args.positional[2]);
  // The output is checked against the history file and its companion files before the store is
  // opened, so an export cannot overwrite the history.
  RefuseOutputOntoHistory(args, output);
  const FileFormat format = FormatOf(output);
  const auto store = OpenStore(args, err);
  const Entry e = Guarded([&] { return store->Get(args.positional[1]); });
  std::optional<FileProblem> problem;
  // A data-file export writes the stored record bytes unchanged and needs a record. An image
  // export writes the stored image if there is one; otherwise it builds an image from the record
  // for the entry's type. An entry with neither ends the command.
  if (format == FileFormat::DataFile) {
    if (!e.record) Fail(kFileProblem, "в записи " + e.id + " нет данных, только образ микросхемы: сохраните его в .bin");
    problem = WriteFileAtomically(output, *e.record);
  } else if (!e.image.empty()) {
    problem = WriteFileAtomically(output, e.image);  // exactly the bytes read or sent
  } else if (e.record) {
    Document doc = DocumentOf(e);
    problem = WriteFileAtomically(output, StoreSelectedImage(doc));
  } else {
    Fail(kFileProblem, "в записи " + e.id + " нет ни образа, ни данных");
  }
  if (problem) Fail(kFileProblem, problem->Message());
  return kDone;
}

// The record an entry holds; one without a record ends the command.
const RecordBytes& RecordOf(const Entry& e) {
  if (!e.record) Fail(kFileProblem, "в записи " + e.id + " нет данных для сравнения (" + ResultText(e) + ")");
  return *e.record;
}

int HistoryDiff(const Arguments& args, std::ostream& out, std::ostream& err) {
  // diff checks its own count of arguments: one or two may follow the subcommand word.
  if (args.positional.size() < 2 || args.positional.size() > 3)
    Fail(kUsage, "history diff ЗАПИСЬ [ЗАПИСЬ2 | ФАЙЛ]");
  const auto store = OpenStore(args, err);
  const Entry first = Guarded([&] { return store->Get(args.positional[1]); });
  KeyDatabase before, after;
  // Fim72 is assumed when no type was recorded. The first entry's type and chip decide how both
  // sides are compared.
  IntercomType type = first.type.value_or(IntercomType::Fim72);
  bool ds1995 = first.chip == ChipKind::DS1995;
  std::string afterName;
  // With one id, the entry is compared with an earlier entry that has the same label and holds
  // data. When the entry has no label, the earlier entry must also have the same file path. The
  // first such entry in the list order is the one taken.
  if (args.positional.size() == 2) {
    // The entry against the one before it for the same object.
    after = Deserialize(RecordOf(first));
    ListFilter filter;
    filter.label = first.label;
    std::optional<Entry> previous;
    for (const Entry& e : Guarded([&] { return store->List(filter); })) {
      if (e.timeUtcMs < first.timeUtcMs && e.hasRecord && (!first.label.empty() || e.filePath == first.filePath)) {
        previous = Guarded([&] { return store->Get(e.id); });
        break;
      }
    }
    if (!previous) Fail(kUsage, "у записи " + first.id.substr(0, 12) + " нет предыдущей записи того же объекта");
    before = Deserialize(RecordOf(*previous));
    out << "Сравнение " << previous->id.substr(0, 12) << " -> " << first.id.substr(0, 12) << "\n";
  } else {
    before = Deserialize(RecordOf(first));
    const std::string& other = args.positional[2];
    // A name with a data file's or an image's extension is a file, there or not.
    if (FormatOfName(other)) {
      std::error_code problem;
      const bool exists = fs::exists(FileArg(other), problem);
      // A missing file is reported as not found; any other error from exists() is reported as an
      // inaccessible file.
      if (problem && problem != std::errc::no_such_file_or_directory)
        Fail(kFileProblem, "файл недоступен: " + Shown(other) + " (" + SystemErrorText(problem) + ")");
      if (!exists) Fail(kFileProblem, "Файл не найден: " + Shown(other));
      InputOptions options;
      options.type = type;
      options.ds1995 = ds1995;
      // Integrity errors are tolerated so that damaged data can still be compared. An image is
      // read with the first entry's type and chip. A data file is opened without a type, so its
      // own stored name applies; if the types differ, this is reported and the comparison still
      // uses the first entry's type.
      options.continueOnIntegrityError = true;
      if (*FormatOfName(other) == FileFormat::DataFile) options.type.reset();
      const Document doc = OpenInput(FileArg(other), options, err);
      after = doc.db;
      if (doc.selection.type != type)
        err << "Типы различаются: " << SelectorText(type) << " и " << SelectorText(doc.selection.type)
            << "; сравнение по типу " << SelectorText(type) << "\n";
    } else {
      const Entry second = Guarded([&] { return store->Get(other); });
      after = Deserialize(RecordOf(second));
      if (second.type && *second.type != type)
        err << "Типы различаются: " << SelectorText(type) << " и " << SelectorText(*second.type)
            << "; сравнение по типу " << SelectorText(type) << "\n";
    }
  }
  const RecordComparison comparison = CompareRecords(before, after, type, ds1995);
  out << ComparisonText(comparison);
  // Exit status 0 means the data are equal and 6 means they differ.
  return comparison.Equal() ? kDone : kDiffers;
}

int HistoryLabel(const Arguments& args, std::ostream& err) {
  const auto store = OpenStore(args, err, Access::Write);
  Guarded([&] {
    // The label typed in the terminal is converted to UTF-8 first. The lambda returns 0 only so
    // that Guarded has a value to return.
    store->SetLabel(args.positional[1], TerminalText(args.positional[2], err));
    return 0;
  });
  return kDone;
}

// Sends what waits; with --all also the entries recorded in this file before a server was set,
// whose label changes would otherwise reach the server without them.
int HistorySend(const Arguments& args, std::ostream& out, std::ostream& err) {
  const auto store = OpenStore(args, err, Access::Write);
  // SendNow returns nothing when no server is configured, which is treated as a usage error.
  // Entries still waiting after the attempt mean the server did not answer, giving status 2.
  // Refused entries do not fail the command; the message points to history list --unsent.
  const std::optional<SendResult> sent = Guarded([&] { return SendNow(*store, args.Has("--all")); });
  if (!sent) Fail(kUsage, "history send: сервер истории не задан (KESTA_PX_HISTORY=postgresql://...)");
  if (args.Has("--all")) out << "Записей, сделанных до подключения сервера: " << sent->earlier << "\n";
  if (sent->waiting != 0)
    Fail(kFileProblem, WaitingText(sent->waiting) + ": сервер истории не отвечает, они будут отправлены позже");
  out << "Все записи на сервере"
      << (sent->refused ? "; " + RefusedText(sent->refused) + " (history list --unsent)" : std::string()) << "\n";
  return kDone;
}

// A key as the pages show it: up to six hex digits, blanks allowed ("0A 0B 0C").
std::uint32_t ParseKey(const std::string& text) {
  // Spaces are dropped, then 1 to 6 hex digits are required, so "0A 0B 0C" becomes 0x0A0B0C. Seven
  // digits, or any other character, is a usage error, so the value fits in 24 bits.
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  const bool hex = !digits.empty() && digits.size() <= 6 && std::all_of(digits.begin(), digits.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (!hex) Fail(kUsage, "неверный ключ: " + text + " (до шести шестнадцатеричных цифр, например \"0A 0B 0C\")");
  return static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
}

int HistoryFindKey(const Arguments& args, std::ostream& out, std::ostream& err) {
  const std::uint32_t key = ParseKey(args.positional[1]);
  const auto store = OpenStore(args, err);
  const std::vector<KeyPlace> places = Guarded([&] { return store->FindKey(key); });
  for (const KeyPlace& p : places) {
    // One tab-separated line per place: the label, or else the file path, or else "(без метки)",
    // followed by the short id, the local time and the place.
    out << (p.label.empty() ? (p.filePath.empty() ? std::string("(без метки)") : Shown(p.filePath)) : Shown(p.label)) << "\t"
        << p.entryId.substr(0, 12) << "\t" << LocalTimeText(p.timeUtcMs) << "\t"
        << PlaceText(p.where, p.apartment, p.keyNumber) << "\n";
  }
  if (places.empty()) {
    // The high byte 0xFF is ORed in before KeyText formats the key. No match exits with 6, the
    // value that kDiffers shares with kKeyNotFound.
    err << "Ключ " << KeyText(0xFF000000u | key) << " не найден ни в одном объекте\n";
    return kDiffers;
  }
  return kDone;
}

}  // namespace

std::unique_ptr<Recorder> OpenRecorder(const Arguments& args, std::ostream& err) {
  // One warning a command is enough, however many entries it records.
  auto warned = std::make_shared<bool>(false);
  Recorder::Warn warn = [&err, warned](const std::string& message) {
    if (*warned) return;
    *warned = true;
    err << "kesta-px-cli: " << message << "\n";
  };
  std::shared_ptr<HistoryStore> store;
  std::string reason;
  // Any exception while opening is caught and kept as the reason, and the Recorder is given a null
  // store along with that reason. Unlike OpenStore, a history that cannot be opened does not end
  // the command.
  try {
    const fs::path path = HistoryPath(ExplicitHistory(args));
    store = OpenHistory(path, ServerUriFromEnvironment(), ServerNotice(err), OpenOptionsOf(args, path, Access::Write, err));
  } catch (const std::exception& error) {
    reason = error.what();
  }
  auto recorder = std::make_unique<Recorder>(std::move(store), std::move(warn), reason);
  // --label is converted from the terminal's encoding and then handed to the recorder.
  if (const auto label = args.Value(kLabelOption)) recorder->setLabel(TerminalText(*label, err));
  return recorder;
}

void RefuseOutputOntoHistory(const Arguments& args, const fs::path& output) {
  const fs::path history = HistoryPath(ExplicitHistory(args));
  // An empty path means there is no history file to protect.
  if (history.empty()) return;
  // Where a name leads, for a file that may not exist yet; never throws.
  const auto resolved = [](const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const fs::path canonical = fs::weakly_canonical(ec ? path : absolute, ec);
    return ec ? path : canonical;
  };
  // The history file and every companion named by these suffixes are checked, so for a history at
  // H an output of H-wal is refused too. equivalent() catches existing files reached by another
  // name, and comparing resolved paths catches files not yet created.
  for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"}) {
    fs::path companion = history;
    companion += suffix;
    std::error_code ec;
    const bool same = fs::equivalent(output, companion, ec) || resolved(output) == resolved(companion);
    if (same)
      Fail(kUsage, "выходной файл совпадает с файлом истории: " + Utf8OfPath(output) + " (история не изменена)");
  }
}

int CommandHistory(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  std::string error;
  // All subcommands share one option table, so an option that a subcommand does not use is still
  // accepted.
  const OptionSpec optionTable{{kHistoryOption, kLabelOption, "--type", "--operation", "--search"},
                               {"--json", "--unsent", "--all"}};
  const auto parsed = ParseArguments(words, optionTable, error);
  if (!parsed) Fail(kUsage, error);
  const Arguments& args = *parsed;
  if (args.positional.empty())
    Fail(kUsage, "history: нужна подкоманда (list, show, export, diff, label, find-key, send)");
  const std::string& sub = args.positional[0];
  // Checks how many positionals follow the subcommand word. For example, show without an id fails
  // with "history show ЗАПИСЬ".
  const auto expect = [&args, &sub](std::size_t count, const char* usage) {
    if (args.positional.size() != count + 1) Fail(kUsage, "history " + sub + " " + usage);
  };
  if (sub == "list") {
    expect(0, "[--label L] [--type T] [--operation OP] [--search TEXT] [--unsent] [--json]");
    return HistoryList(args, out, err);
  }
  if (sub == "show") {
    expect(1, "ЗАПИСЬ");
    return HistoryShow(args, out, err);
  }
  if (sub == "export") {
    expect(2, "ЗАПИСЬ ВЫХОД");
    return HistoryExport(args, err);
  }
  // diff checks its own argument count, because it takes either one or two.
  if (sub == "diff") return HistoryDiff(args, out, err);
  if (sub == "label") {
    expect(2, "ЗАПИСЬ МЕТКА");
    return HistoryLabel(args, err);
  }
  if (sub == "find-key") {
    expect(1, "КЛЮЧ");
    return HistoryFindKey(args, out, err);
  }
  if (sub == "send") {
    expect(0, "[--all]");
    return HistorySend(args, out, err);
  }
  Fail(kUsage, "history: неизвестная подкоманда " + sub);
}

}  // namespace kesta::cli
