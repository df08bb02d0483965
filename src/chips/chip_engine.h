#pragma once
// The chip commands: read a chip into the editor, write the editor's data to a chip, copy a chip
// onto another. Each opens the port at its start and closes it at its end; the chip image files
// ("~dev24c16.tmp" and the others) live in the working directory from their producer to their
// consumer.

#include <filesystem>
#include <optional>
#include <string>

#include "document/document.h"
#include "document/ui.h"
#include "chips/chip_kind.h"
#include "chips/stop_capture.h"
#include "link/exchange.h"
#include "link/pause_clock.h"
#include "link/serial_port.h"

namespace kesta {

struct ChipContext {
  SerialPort& port;
  MyThreadCOM& exchange;  // works on `port`
  PauseClock& clock;
  Ui& ui;
  std::string portName;
  std::filesystem::path workingDirectory = ".";
  CaptureState* capture = nullptr;  // the key readers, when the caller has them
  bool verifyWrites = false;        // read the chip back after a write and compare
};

enum class ChipResult {
  Done,
  Cancelled,       // the user said Cancel to a question or stopped the transfer
  NotOffered,      // the chip does not go with the selected type
  PortFailed,      // the port could not be opened (the message has been shown)
  FileFailed,      // an image file could not be created
  TransferFailed,  // a block failed, or the adapter did not answer the check
  Rejected,        // the user refused the data after an integrity failure
  VerifyFailed,    // the chip read back differs from what was written
};

// How far the write run of a write or a copy got: the blocks the chip acknowledged before the
// run ended (all of them when it was done; the failed or cancelled block is not counted).
struct WriteProgress {
  int blocksWritten = 0;
  int blocks = 0;
  int blockSize = 0;

  bool Complete() const { return blocksWritten == blocks; }
  // Blocks reached the chip, but not all: the chip holds a mix of new and old data.
  bool Partial() const { return blocksWritten > 0 && blocksWritten < blocks; }
};

struct ChipOutcome {
  ChipOutcome(ChipResult ended = ChipResult::Done, bool modified = false,
              std::optional<WriteProgress> progress = std::nullopt, std::filesystem::path copy = {})
      : result(ended), dataModified(modified), written(progress), keptCopy(std::move(copy)) {}

  ChipResult result = ChipResult::Done;
  bool dataModified = false;  // a successful 24Cxx read marks its data as changed
  // A write, or a copy that reached its write phase: how far the writing got. With Cancelled or
  // TransferFailed this tells "cancelled at block N" and "failed at block N" (N = blocksWritten).
  std::optional<WriteProgress> written;
  // A copy whose write phase failed or was cancelled keeps its copy file here, to write it again.
  std::filesystem::path keptCopy;
};

// Reads `chip` and hands the image to the selected type's layout; on success the type's page is
// active and shown.
ChipOutcome ReadChip(ChipContext& context, ChipKind chip, Document& doc);
// Stores the data with the selected type's layout and writes the image to `chip`.
ChipOutcome WriteChip(ChipContext& context, ChipKind chip, Document& doc);
// Reads the chip in the adapter, asks for the chip to write and writes it there.
ChipOutcome CopyChip(ChipContext& context, ChipKind chip);

// The menu commands, by their handlers' names.
inline ChipOutcome READ24c16Execute(ChipContext& c, Document& d) {
  return ReadChip(c, ChipKind::Chip24C16, d);
}
inline ChipOutcome READ24c64Execute(ChipContext& c, Document& d) {
  return ReadChip(c, ChipKind::Chip24C64, d);
}
inline ChipOutcome ReadDS1995Execute(ChipContext& c, Document& d) {
  return ReadChip(c, ChipKind::DS1995, d);
}
inline ChipOutcome ReadDS1996Execute(ChipContext& c, Document& d) {
  return ReadChip(c, ChipKind::DS1996, d);
}
inline ChipOutcome Write24c16Execute(ChipContext& c, Document& d) {
  return WriteChip(c, ChipKind::Chip24C16, d);
}
inline ChipOutcome Write24c64Execute(ChipContext& c, Document& d) {
  return WriteChip(c, ChipKind::Chip24C64, d);
}
inline ChipOutcome WriteDS1996Execute(ChipContext& c, Document& d) {
  return WriteChip(c, ChipKind::DS1996, d);
}
inline ChipOutcome N24C161Click(ChipContext& c) {
  return CopyChip(c, ChipKind::Chip24C16);
}
inline ChipOutcome N24C321Click(ChipContext& c) {
  return CopyChip(c, ChipKind::Chip24C32);
}
inline ChipOutcome N24C641Click(ChipContext& c) {
  return CopyChip(c, ChipKind::Chip24C64);
}
inline ChipOutcome DS19961Click(ChipContext& c) {
  return CopyChip(c, ChipKind::DS1996);
}

// The commands' own texts.
namespace chip_texts {
inline constexpr const char* kReadFailed = "Ошибка связи при чтении микросхемы";
inline constexpr const char* kNoAnswer = "Нет ответа от адаптера";
inline constexpr const char* kWriteFailed = "Ошибка связи при записи микросхемы";
inline constexpr const char* kWriteDone = "Запись микросхемы завершена";
inline constexpr const char* kInsertSource = "Вставьте микросхему-источник для копирования";
inline constexpr const char* kInsertTarget = "Вставьте микросхему для записи";
inline constexpr const char* kCopyDone = "Копирование микросхемы завершено";
inline constexpr const char* kVerifyPassed = "Проверка записи: прочитанное совпадает с записанным.";
inline constexpr const char* kWriteCancelled = "Запись микросхемы прервана.";
inline constexpr const char* kRewriteCopy = "Записать сохранённую копию на микросхему ещё раз?";
inline constexpr const char* kMessageCaption = "Сообщение";
inline constexpr const char* kErrorCaption = "Ошибка";
inline constexpr const char* kWriteErrorCaption = "ОШИБКА";

// "Микросхема записана не полностью: ..." with the blocks and bytes written of the total.
std::string PartlyWrittenText(const WriteProgress& progress);
// What to check when the adapter does not answer as it should, naming the port.
std::string AdapterCheckText(const std::string& portName);
// Where a failed copy's data were kept.
std::string CopyKeptText(const std::filesystem::path& file);
}  // namespace chip_texts

}  // namespace kesta
