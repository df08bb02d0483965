/*
 * Turns what a chip or file command did into history entries. Each builder starts an Entry with
 * its operation, chip and port, takes the image from the command's TransferLog runs (run 0 is the
 * first transfer, run 1 the read-back or the copy's write), and serializes the document's
 * KeyDatabase as the record where the outcome allows one. SetStopped turns an unfinished run into
 * Failed or Cancelled and keeps the block it stopped at. A NotOffered result leaves no entry.
 */
#include "history/chip_entries.h"

#include "chips/chip_table.h"
#include "document/utf8_path.h"
#include "layouts/type_table.h"

namespace kesta::history {
namespace {

Entry ChipEntry(Operation operation, ChipKind chip, const std::string& port) {
  Entry e;
  e.operation = operation;
  e.chip = chip;
  e.port = port;
  return e;
}

// The outcome of a run that did not finish, and where it stopped.
void SetStopped(Entry& e, const TransferRun* run, ChipResult result) {
  // Cancelled wins if either the command's result or its run says so; anything else that did not
  // finish counts as Failed.
  e.outcome = result == ChipResult::Cancelled || (run && run->end == TransferRun::End::Cancelled) ? Outcome::Cancelled
                                                                                                   : Outcome::Failed;
  // A negative stoppedAtBlock leaves `block` unset.
  if (run && run->stoppedAtBlock >= 0) e.block = run->stoppedAtBlock;
}

const TransferRun* RunAt(const TransferLog& log, std::size_t index) {
  // Null when the log has too few runs, e.g. a copy cancelled before writing has one run, so
  // RunAt(log, 1) is null.
  return index < log.runs.size() ? &log.runs[index] : nullptr;
}

bool Accepted(const TransferRun* run) { return run && run->end == TransferRun::End::Accepted; }

}  // namespace

std::string FileEntryPath(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // When absolute() fails the path is kept as given, still normalised: "a/./b/../c" becomes "a/c".
  return Utf8OfPath((ec ? path : absolute).lexically_normal());
}

// Block 0 reads as "блок 1".
std::string BlockText(int block) { return "блок " + std::to_string(block + 1); }

std::optional<Entry> ChipReadEntry(ChipKind chip, const std::string& port, ChipResult result, const TransferLog& log,
                                   const Document& doc, const std::string& message) {
  if (result == ChipResult::NotOffered) return std::nullopt;
  Entry e = ChipEntry(Operation::ChipRead, chip, port);
  e.type = doc.selection.type;
  const TransferRun* run = RunAt(log, 0);
  // The image is kept for every outcome, so a failed or rejected read still keeps the bytes that
  // came in.
  if (run) e.image = run->bytes;
  switch (result) {
    case ChipResult::Done:
      // Only a finished read keeps a record, serialized from the document the read filled.
      e.record = std::make_shared<const RecordBytes>(Serialize(doc.db));
      break;
    case ChipResult::Rejected:
      e.outcome = Outcome::Rejected;
      break;
    default:
      // Failed, Cancelled and any other unfinished result keep the failure's message.
      SetStopped(e, run, result);
      e.message = message;
      break;
  }
  return e;
}

std::optional<Entry> ChipWriteEntry(ChipKind chip, const std::string& port, ChipResult result, const TransferLog& log,
                                    const Document& doc, bool verify, const std::string& message) {
  if (result == ChipResult::NotOffered) return std::nullopt;
  Entry e = ChipEntry(Operation::ChipWrite, chip, port);
  e.type = doc.selection.type;
  // A write keeps the record it meant to write, whatever its outcome.
  e.record = std::make_shared<const RecordBytes>(Serialize(doc.db));
  const TransferRun* written = RunAt(log, 0);
  const TransferRun* readBack = RunAt(log, 1);
  if (written) {
    e.image = written->bytes;
  } else if (const auto layout = StoreLayoutOf(chip, doc.selection.type)) {
    KeyDatabase db = doc.db;  // a store sets the header CRC: work on a copy
    e.image = InfoOf(*layout).store(db);
  }
  if (result == ChipResult::Done) {
    // Verified needs both a verify request and a read-back run that ended Accepted; otherwise a
    // finished write is just Done.
    e.outcome = verify && Accepted(readBack) ? Outcome::Verified : Outcome::Done;
  } else if (Accepted(written) && verify) {
    // Every block went; the read-back differs, failed or was stopped.
    e.outcome = result == ChipResult::Cancelled ? Outcome::Cancelled : Outcome::VerifyFailed;
    e.message = message;
  } else {
    // The write itself did not get through, or was not verified, so the written run says where it
    // stopped.
    SetStopped(e, written, result);
    e.message = message;
  }
  return e;
}

Entry ChipBackupEntry(ChipKind chip, const std::string& port, IntercomType type, std::span<const std::uint8_t> image) {
  Entry e = ChipEntry(Operation::ChipBackup, chip, port);
  e.type = type;
  e.image.assign(image.begin(), image.end());
  KeyDatabase db;
  ResetToDefaults(db, type);
  const LayoutInfo& layout = LayoutInfoOf(type, chip == ChipKind::DS1995);
  // The loader's callback answers no to every question, so an image that raises one is not
  // accepted and the entry keeps only its image.
  if (layout.load(db, image, [] { return false; }) == LoadResult::Accepted) e.record = std::make_shared<const RecordBytes>(Serialize(db));
  return e;
}

std::vector<Entry> ChipCopyEntries(ChipKind chip, const std::string& port, ChipResult result, const TransferLog& log,
                                   const std::string& message) {
  std::vector<Entry> entries;
  if (result == ChipResult::NotOffered) return entries;
  const TransferRun* read = RunAt(log, 0);
  const TransferRun* written = RunAt(log, 1);
  if (!read) {
    // Cancelled at the first question: nothing was touched, nothing to keep. A port that did not
    // open is worth a line.
    if (result != ChipResult::Cancelled) {
      Entry e = ChipEntry(Operation::CopyRead, chip, port);
      SetStopped(e, nullptr, result);
      e.message = message;
      entries.push_back(std::move(e));
    }
    return entries;
  }
  Entry source = ChipEntry(Operation::CopyRead, chip, port);
  // The source image is kept even when the read stopped part way.
  source.image = read->bytes;
  if (!Accepted(read)) {
    SetStopped(source, read, result);
    source.message = message;
    entries.push_back(std::move(source));
    return entries;
  }
  entries.push_back(std::move(source));
  Entry target = ChipEntry(Operation::CopyWrite, chip, port);
  // The target entry carries the source's image, since that is what the copy writes.
  target.image = read->bytes;
  if (result == ChipResult::Done) {
    target.outcome = Outcome::Done;
  } else {
    SetStopped(target, written, result);
    // With no write run, a cancel means writing never began, so the fixed note replaces the
    // message.
    target.message = written ? message : (result == ChipResult::Cancelled ? "запись не начата" : message);
  }
  entries.push_back(std::move(target));
  return entries;
}

Entry FileEntry(Operation operation, const std::filesystem::path& path, const Document& doc,
                std::span<const std::uint8_t> image, Outcome outcome) {
  Entry e;
  e.operation = operation;
  e.filePath = FileEntryPath(path);
  e.type = doc.selection.type;
  e.outcome = outcome;
  e.image.assign(image.begin(), image.end());
  // Only a Done file operation keeps the document's serialized record.
  if (outcome == Outcome::Done) e.record = std::make_shared<const RecordBytes>(Serialize(doc.db));
  // A file entry names a chip only for S20 data held on a DS1995.
  if (doc.selection.type == IntercomType::S20 && doc.selection.s20OnDs1995) e.chip = ChipKind::DS1995;
  return e;
}

}  // namespace kesta::history
