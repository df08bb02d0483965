/*
 * Implements the verbs that use the adapter. Each verb builds an Adapter (serial port, pause
 * clock, exchange), a terminal UI, and a ChipContext whose images go into a private temp folder.
 * It runs the chip engine through TransferSession::Run, so history entries are recorded only after
 * the port is closed and the gauge is hidden. An InterruptScope ties Ctrl-C to the exchange's
 * cancel handle for the command's lifetime. StatusOf turns a ChipResult into the exit status,
 * throwing Failure for the failing results.
 */
#include "cli/chip_commands.h"

#include <cstdlib>
#include <iostream>
#include <ostream>

#include "chips/chip_backup.h"
#include "chips/chip_engine.h"
#include "chips/chip_table.h"
#include "chips/transfer_session.h"
#include "cli/cli_common.h"
#include "cli/history_commands.h"
#include "history/chip_entries.h"
#include "cli/temp_folder.h"
#include "cli/terminal_ui.h"
#include "link/open_port.h"
#include "link/system_serial_port.h"
#include "platform/port_settings.h"
#include "platform/serial_ports.h"

namespace kesta::cli {
namespace {

namespace fs = std::filesystem;

// The pause of the frame; KESTA_PX_UNIT_DELAY_US shortens it for tests against the simulator.
std::chrono::microseconds UnitDelay() {
  // Only a whole non-negative decimal number counts: "250" gives 250 µs, while "25x" or "-1" fall
  // back to kCharacterTime.
  if (const char* text = std::getenv("KESTA_PX_UNIT_DELAY_US")) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && value >= 0) return std::chrono::microseconds(value);
  }
  return kCharacterTime;
}

// Member order matters here: the exchange is built from the port and the clock, so both must be
// constructed before it and destroyed after it.
struct Adapter {
  SystemSerialPort port;
  RealPauseClock clock{UnitDelay()};
  MyThreadCOM exchange{port, clock};
};

std::string PortOf(const Arguments& args) {
  const auto port = args.Value("--port");
  if (!port) Fail(kUsage, "не указан порт (--port)");
  return *port;
}

ChipKind ChipOf(const Arguments& args) {
  const auto name = args.Value("--chip");
  if (!name) Fail(kUsage, "не указана микросхема (--chip)");
  const auto chip = ChipFromName(*name);
  if (!chip) Fail(kUsage, "неизвестная микросхема: " + *name);
  return *chip;
}

// The command's result as the tool's exit status; the messages have been shown already. An
// adapter or port problem names the port.
int StatusOf(ChipResult result, const TerminalUi& ui, const std::string& port) {
  // The port is added only when the last error text does not already name it. For example, with
  // port "ttyUSB0" and an error that never mentions it, the thrown Failure carries "порт ttyUSB0".
  const std::string portNote = ui.lastError.find(port) == std::string::npos ? " (порт " + port + ")" : "";
  switch (result) {
    case ChipResult::Done:
      return kDone;
    case ChipResult::Cancelled:
      Fail(kCancelled, TerminalUi::interrupted ? "прервано (Ctrl-C)" : "отменено");
    case ChipResult::NotOffered:
      Fail(kUsage, "эта микросхема не подходит к выбранному типу домофона");
    case ChipResult::FileFailed:
      Fail(kFileProblem, ui.lastError);
    case ChipResult::Rejected:
      Fail(kIntegrityRejected, std::string(kIntegrityQuestionText) + " Нет");
    case ChipResult::PortFailed:
    case ChipResult::TransferFailed:
    case ChipResult::VerifyFailed:
      // Shown as it came; only the port is added when it did not name it.
      throw Failure{kAdapterProblem, portNote.empty() ? std::string() : "порт " + port, true};
  }
  return kAdapterProblem;
}

// The chip images go to the tool's private folder, not to the working directory.
ChipContext ContextOf(Adapter& adapter, Ui& ui, const std::string& port, const TempFolder& images) {
  return ChipContext{adapter.port, adapter.exchange, adapter.clock, ui, port, images.path()};
}

}  // namespace

int CommandPorts(const std::vector<std::string>& words, std::ostream& out) {
  Parse(words, {}, 0);
  // The port at SelectedPortIndex, taken from the stored choice, is marked with "* "; every other
  // port is indented to line up.
  const PortChoice choice = ListPorts(ListSerialPorts(), ReadStoredPortChoice(DefaultPortSettingsPath()));
  if (choice.ports.empty()) out << "Последовательных портов нет\n";
  for (std::size_t i = 0; i < choice.ports.size(); ++i)
    out << (static_cast<int>(i) == choice.SelectedPortIndex ? "* " : "  ") << choice.ports[i].Caption() << "\n";
  return kDone;
}

int CommandProbe(const std::vector<std::string>& words, std::ostream& out) {
  const Arguments args = Parse(words, {{"--port"}, {}}, 0);
  const std::string name = PortOf(args);
  Adapter adapter;
  const PortResult opened = OpenPort(adapter.port, name);
  if (!opened.ok()) Fail(kAdapterProblem, TerminalUi::ToolWords(OpenPortFailureMessage(name, opened).text));
  const bool ready = CheckAdapter(adapter.exchange);
  // The port is closed before a failed check is reported, so a refusal never leaves it open.
  adapter.port.Close();
  if (!ready) Fail(kAdapterProblem, std::string(kCheckAdapterFailedText) + " (порт " + name + ")");
  out << "Адаптер отвечает (порт " << name << ")\n";
  return kDone;
}

int CommandRead(const std::vector<std::string>& words, std::ostream& err) {
  const Arguments args =
      Parse(words, {{"--port", "--chip", "--type", "--on-integrity-error", kHistoryOption, kLabelOption}, {}}, 1);
  const InputOptions options = ReadInputOptions(args);
  if (!options.type) Fail(kUsage, "не указан тип домофона (--type)");
  const ChipKind chip = ChipOf(args);
  const std::string port = PortOf(args);
  // The output name is checked (format, not the history file, writable) before the adapter is
  // touched, so a bad name costs no chip read.
  FormatOf(FileArg(args.positional[0]));

  RefuseOutputOntoHistory(args, FileArg(args.positional[0]));
  CheckOutputWritable(args.positional[0], *options.type);

  TempFolder images;
  TerminalUi ui(err, std::cin, "Чтение " + std::string(ChipName(chip)));
  ui.continueOnIntegrityError = options.continueOnIntegrityError;
  const auto recorder = OpenRecorder(args, err);
  Adapter adapter;
  const TerminalUi::InterruptScope interrupts(adapter.exchange.CancelHandle());
  history::ErrorTap tap(ui);
  ChipContext context = ContextOf(adapter, tap, port, images);
  TransferLog log;
  context.log = &log;
  Document doc;
  doc.selection.type = *options.type;
  // The recording step runs after the session has ended and sets the file path only for a
  // completed read, since only then is the output saved.
  const ChipResult result = TransferSession::Run(
      context, [&] { return ReadChip(context, chip, doc).result; },
      [&](ChipResult read) {
        if (auto entry = history::ChipReadEntry(chip, port, read, log, doc, tap.lastMessage)) {
          if (read == ChipResult::Done) entry->filePath = history::FileEntryPath(FileArg(args.positional[0]));
          recorder->Record(std::move(*entry));
        }
      });
  // SaveOutput comes after StatusOf, so a result that StatusOf throws for leaves no output file.
  const int status = StatusOf(result, ui, port);
  SaveOutput(doc, FileArg(args.positional[0]));
  return status;
}

int CommandWrite(const std::vector<std::string>& words, std::ostream& err) {
  OptionSpec optionTable{{"--port", "--chip", "--type", "--on-integrity-error", kHistoryOption, kLabelOption},
                         {"--verify", "--ds1995", "--backup"}};
  const Arguments args = Parse(words, optionTable, 1);
  const InputOptions options = ReadInputOptions(args);
  const ChipKind chip = ChipOf(args);
  const std::string port = PortOf(args);
  Document doc = OpenInput(FileArg(args.positional[0]), options, err);

  TempFolder images;
  TerminalUi ui(err, std::cin, "Запись " + std::string(ChipName(chip)));
  // The passes in turn: the backup's read, the write, the verifying read.
  const std::string chipName(ChipName(chip));
  std::vector<std::string> passes{"Запись " + chipName, "Проверка " + chipName};
  // The same condition guards the backup at the command below, so the stage list matches the
  // passes actually run: with --backup, a 24C16 selected for FIM-72 gets three stages, and a 24C32
  // gets two.
  if (args.Has("--backup") && StoreLayoutOf(chip, doc.selection.type)) passes.insert(passes.begin(), "Чтение " + chipName);
  ui.SetStages(std::move(passes));
  const auto recorder = OpenRecorder(args, err);
  const std::string input = history::FileEntryPath(FileArg(args.positional[0]));
  // A data file remembers its object.
  if (!args.Has(kLabelOption) && recorder->store()) {
    try {
      recorder->setLabel(recorder->store()->LabelOfFile(input));
    } catch (const std::exception&) {
    }
  }
  Adapter adapter;
  const TerminalUi::InterruptScope interrupts(adapter.exchange.CancelHandle());
  history::ErrorTap tap(ui);
  ChipContext context = ContextOf(adapter, tap, port, images);
  TransferLog log;
  // This starts true so that a write without a backup is still recorded. It turns false only when
  // the backup read fails, which skips the write and its history entry.
  bool backupRead = true;
  // The backup read and the write are one transfer: Ctrl-C between them stops the write.
  const auto command = [&] {
    if (args.Has("--backup") && StoreLayoutOf(chip, doc.selection.type)) {
      // What the chip holds now goes into the history before anything overwrites it.
      const ChipImageRead backup = ReadChipImage(context, chip);
      if (backup.result != ChipResult::Done) {
        backupRead = false;
        return backup.result;
      }
      const std::string id = recorder->Record(history::ChipBackupEntry(chip, port, doc.selection.type, backup.image));
      // The report shows only the first 12 characters of the recorded id; an empty id prints
      // nothing.
      if (!id.empty()) err << "Содержимое микросхемы сохранено в истории: " << id.substr(0, 12) << "\n";
    }
    // The log and the verify switch are set only after the backup read, so the write entry's log
    // holds the write's own block runs.
    context.log = &log;
    context.verifyWrites = args.Has("--verify");
    return WriteChip(context, chip, doc).result;
  };
  const ChipResult result = TransferSession::Run(context, command, [&](ChipResult written) {
    if (!backupRead) return;
    if (auto entry = history::ChipWriteEntry(chip, port, written, log, doc, context.verifyWrites, tap.lastMessage)) {
      entry->filePath = input;
      recorder->Record(std::move(*entry));
    }
  });
  // Printed before StatusOf, which may end the command with the backup read's result.
  if (!backupRead) err << "Содержимое микросхемы не прочитано: запись не выполнена\n";
  return StatusOf(result, ui, port);
}

int CommandCopy(const std::vector<std::string>& words, std::ostream& err) {
  const Arguments args = Parse(words, {{"--port", "--chip", kHistoryOption, kLabelOption}, {"--yes"}}, 0);
  const ChipKind chip = ChipOf(args);
  const std::string port = PortOf(args);
  TempFolder images;
  TerminalUi ui(err, std::cin, "Копирование " + std::string(ChipName(chip)));
  ui.assumeYes = args.Has("--yes");
  const auto recorder = OpenRecorder(args, err);
  Adapter adapter;
  const TerminalUi::InterruptScope interrupts(adapter.exchange.CancelHandle());
  history::ErrorTap tap(ui);
  ChipContext context = ContextOf(adapter, tap, port, images);
  TransferLog log;
  context.log = &log;
  // The copy can yield several history entries, and each one is recorded in turn.
  const ChipResult result =
      TransferSession::Run(context, [&] { return CopyChip(context, chip).result; }, [&](ChipResult copied) {
        for (history::Entry& entry : history::ChipCopyEntries(chip, port, copied, log, tap.lastMessage))
          recorder->Record(std::move(entry));
      });
  return StatusOf(result, ui, port);
}

// Runs without a TransferSession and without history. StatusOf ends the command for a failed read,
// so only a completed read's image is returned.
std::vector<std::uint8_t> ReadWholeChip(const std::string& port, ChipKind chip, std::ostream& err) {
  TempFolder images;
  TerminalUi ui(err, std::cin, "Чтение " + std::string(ChipName(chip)));
  Adapter adapter;
  const TerminalUi::InterruptScope interrupts(adapter.exchange.CancelHandle());
  ChipContext context = ContextOf(adapter, ui, port, images);
  ChipImageRead read = ReadChipImage(context, chip);
  StatusOf(read.result, ui, port);
  return std::move(read.image);
}

}  // namespace kesta::cli
