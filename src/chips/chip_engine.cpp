#include "chips/chip_engine.h"

#include <cstdio>

#include "chips/block_runs.h"
#include "chips/chip_backup.h"
#include "chips/chip_table.h"
#include "chips/transfer_session.h"
#include "document/data_files.h"
#include "text/plural.h"

namespace kesta {

namespace chip_texts {

std::string PartlyWrittenText(const WriteProgress& progress) {
  const int bytes = progress.blocks * progress.blockSize;
  return "Микросхема записана не полностью: записано " + std::to_string(progress.blocksWritten) + " из " +
         std::to_string(progress.blocks) + " " + std::string(PluralWord(progress.blocks, kOfBlocksWord)) + " (" +
         std::to_string(progress.blocksWritten * progress.blockSize) + " из " + std::to_string(bytes) + " " +
         std::string(PluralWord(bytes, kOfBytesWord)) + ").";
}

std::string AdapterCheckText(const std::string& portName) {
  return "Проверьте, что выбран порт " + portName +
         ", что адаптер подключён к нему и включён и что микросхема вставлена правильно.";
}

std::string CopyKeptText(const std::filesystem::path& file) {
  return "Прочитанные данные сохранены в файле " + file.string() + ".";
}

}  // namespace chip_texts

namespace {

using namespace chip_texts;

void ShowError(ChipContext& context, const char* text, const char* caption) {
  context.ui.ShowMessage(text, caption, Buttons::Ok, Icon::Error);
}

// An adapter failure: the command's own text, and under it what to check (and, when given, what
// else the user must know first).
void ShowAdapterError(ChipContext& context, const char* text, const char* caption, const std::string& before = {}) {
  const std::string check = AdapterCheckText(context.portName);
  context.ui.ShowMessageWithDetails(text, before.empty() ? check : before + "\n" + check, caption, Buttons::Ok,
                                    Icon::Error);
}

// The chip image files live in the working directory between producer and consumer.
std::filesystem::path ImagePath(const ChipContext& context, std::string_view name) {
  return context.workingDirectory / std::string(name);
}

// A chip image holds a whole key database, access codes included: only the user may read it.
bool WriteImageFile(ChipContext& context, std::string_view name, std::span<const std::uint8_t> bytes) {
  if (auto problem = WriteFileAtomically(ImagePath(context, name), bytes, NewFileAccess::OwnerOnly)) {
    ShowError(context, problem->Message().c_str(), kErrorCaption);
    return false;
  }
  return true;
}

void DeleteImageFile(const ChipContext& context, std::string_view name) {
  std::error_code ignored;
  std::filesystem::remove(ImagePath(context, name), ignored);
}

void StopReadersIfOn(ChipContext& context, std::uint32_t answerLength) {
  if (context.capture && context.capture->ReaderOn()) StopCapture(context.exchange, *context.capture, answerLength);
}

// The text of a read run that failed.
const char* ReadFailureText(const RunReport& report, bool silenceHasOwnMessage) {
  const bool silent = report.status == BlockStatus::Silent || report.status == BlockStatus::PortFailed;
  return silent && silenceHasOwnMessage ? kNoAnswer : kReadFailed;
}

// The end of a write run that did not get through: the command's own failure text, or for a
// cancel its own; under it, when blocks reached the chip, that it is only partly written.
void ShowWriteEnd(ChipContext& context, const RunReport& report, const WriteProgress& progress,
                  const char* failureText, const std::string& after = {}) {
  std::string partly = progress.Partial() ? PartlyWrittenText(progress) : std::string();
  if (!after.empty()) partly += (partly.empty() ? "" : "\n") + after;
  if (report.status == BlockStatus::Cancelled) {
    if (!partly.empty())
      context.ui.ShowMessageWithDetails(kWriteCancelled, partly, kWriteErrorCaption, Buttons::Ok, Icon::Error);
    return;
  }
  ShowAdapterError(context, failureText, kWriteErrorCaption, partly);
}

WriteProgress ProgressOf(const RunReport& report, int blocks, int blockSize) {
  return {report.acceptedBlocks, blocks, blockSize};
}

// Bytes that reach the port after it was opened and before the first request (the answer to
// the stop that ended the last run, still on its way) are not the chip's: they are read away
// until the line has been quiet for a moment.
void DiscardStrayAnswer(ChipContext& context) {
  std::uint8_t stray[16];
  for (int turn = 0; turn < 8; ++turn)
    if (context.port.Read(stray, {std::chrono::milliseconds(30), std::chrono::milliseconds(30)}) == 0) break;
  context.port.PurgeReceive();
}

// The first differing offset and the number of differing bytes.
struct Difference {
  std::size_t first = 0;
  std::size_t count = 0;
};
Difference Compare(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> read) {
  Difference d;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (i < read.size() && sent[i] == read[i]) continue;
    if (d.count++ == 0) d.first = i;
  }
  return d;
}

// A read run of a whole chip on the session's open port: the gauge, the blocks, the closing stop
// where the chip has one; then the port is closed and the gauge hidden.
RunReport ReadWholeChip(TransferSession& session, ChipContext& context, const ReadSpec& read) {
  session.ShowGauge(read.Size());
  RunReport report = ReadBlocks(context, read.command, read.blocks, read.blockSize, read.waitMode);
  if (read.stopAfterLastBlock && report.status == BlockStatus::Accepted)
    RunCommandExchange(context, CmdStop, {}, 0, WaitMode::Plain);
  session.End();
  return report;
}

// Reads the chip just written back on a port opened afresh (the adapter starts its block count
// again) and compares it with what was sent.
ChipResult VerifyWrite(ChipContext& context, ChipKind chip, std::span<const std::uint8_t> sent) {
  const ReadSpec& read = *ReadSpecOf(chip);
  TransferSession session(context);
  if (session.StopRequested()) return ChipResult::Cancelled;
  if (!session.OpenPort()) return ChipResult::PortFailed;
  DiscardStrayAnswer(context);
  const RunReport report = ReadWholeChip(session, context, read);
  if (report.status == BlockStatus::Cancelled) return ChipResult::Cancelled;
  if (report.status != BlockStatus::Accepted) {
    ShowAdapterError(context, ReadFailureText(report, read.silenceHasOwnMessage), kErrorCaption);
    return ChipResult::TransferFailed;
  }
  const Difference d = Compare(sent, report.bytes);
  if (d.count == 0) return ChipResult::Done;
  constexpr PluralForms kDiffer{"не совпадает", "не совпадают", "не совпадают"};
  const auto count = static_cast<std::int64_t>(d.count);
  char address[16];
  std::snprintf(address, sizeof address, "0x%04zX", d.first);
  const std::string text = "Проверка записи: " + std::string(PluralWord(count, kDiffer)) + " " +
                           CountText(count, kBytesWord) + ", первое расхождение по адресу " + address + ".";
  ShowError(context, text.c_str(), kWriteErrorCaption);
  return ChipResult::VerifyFailed;
}

}  // namespace

ChipImageRead ReadChipImage(ChipContext& context, ChipKind chip) {
  const ReadSpec* read = ReadSpecOf(chip);
  if (!read) return {ChipResult::NotOffered, {}};
  TransferSession session(context);
  if (session.StopRequested()) return {ChipResult::Cancelled, {}};
  StopReadersIfOn(context, 0);
  if (!session.OpenPort()) return {ChipResult::PortFailed, {}};
  if (const ChipResult checked = session.CheckAdapter(); checked != ChipResult::Done) return {checked, {}};
  RunReport report = ReadWholeChip(session, context, *read);
  if (report.status == BlockStatus::Cancelled) return {ChipResult::Cancelled, {}};
  if (report.status != BlockStatus::Accepted) {
    ShowAdapterError(context, ReadFailureText(report, read->silenceHasOwnMessage), kErrorCaption);
    return {ChipResult::TransferFailed, {}};
  }
  return {ChipResult::Done, std::move(report.bytes)};
}

ChipOutcome ReadChip(ChipContext& context, ChipKind chip, Document& doc) {
  const ReadSpec* chipRow = ReadSpecOf(chip);
  const auto handOver = HandOverOf(chip, doc.selection.type);
  if (!chipRow || !handOver) return {ChipResult::NotOffered};
  TransferSession session(context);
  if (session.StopRequested()) return {ChipResult::Cancelled};

  StopReadersIfOn(context, 0);
  if (!session.OpenPort()) return {ChipResult::PortFailed};
  if (!WriteImageFile(context, chipRow->imageFile, {})) return {ChipResult::FileFailed};
  if (const ChipResult checked = session.CheckAdapter(); checked != ChipResult::Done) {
    DeleteImageFile(context, chipRow->imageFile);
    return {checked};
  }
  const RunReport report = ReadWholeChip(session, context, *chipRow);
  if (report.status != BlockStatus::Accepted) {
    DeleteImageFile(context, chipRow->imageFile);
    if (report.status == BlockStatus::Cancelled) return {ChipResult::Cancelled};
    ShowAdapterError(context, ReadFailureText(report, chipRow->silenceHasOwnMessage), kErrorCaption);
    return {ChipResult::TransferFailed};
  }
  if (!WriteImageFile(context, chipRow->imageFile, report.bytes)) return {ChipResult::FileFailed};

  const auto ask = [&context] {
    return context.ui.ShowMessage(kIntegrityQuestionText, kIntegrityQuestionCaption, Buttons::OkCancel, Icon::None) ==
           Answer::Ok;
  };
  // A rejected image stays on disk; the page keeps the previous data.
  if (LoadImage(doc, handOver->layout, report.bytes, ask) == LoadResult::Rejected) return {ChipResult::Rejected};
  if (handOver->thenToFim72M) ConvertDocument(doc, Conversion::toFIM72M);
  doc.form.pagesVisible = true;
  ShowSelectedPage(doc);
  DeleteImageFile(context, chipRow->imageFile);
  return {ChipResult::Done, chipRow->setsDataModified};
}

ChipOutcome WriteChip(ChipContext& context, ChipKind chip, Document& doc) {
  const WriteSpec* chipRow = WriteSpecOf(chip);
  const auto layout = StoreLayoutOf(chip, doc.selection.type);
  if (!chipRow || !layout) return {ChipResult::NotOffered};
  TransferSession session(context);
  if (session.StopRequested()) return {ChipResult::Cancelled};

  const Image image = InfoOf(*layout).store(doc.db);
  if (!WriteImageFile(context, chipRow->imageFile, image)) return {ChipResult::FileFailed};
  if (chipRow->alwaysStopCapture) {
    CaptureState none;
    StopCapture(context.exchange, context.capture ? *context.capture : none, chipRow->stopAnswerLength);
  } else {
    StopReadersIfOn(context, chipRow->stopAnswerLength);
  }
  if (chipRow->pauseAfterStop.count() > 0) context.clock.Sleep(chipRow->pauseAfterStop);
  if (!session.OpenPort()) return {ChipResult::PortFailed};
  // The chips that always had their adapter checked keep that check's own message.
  const ChipResult checked = chipRow->checkAdapter
                                 ? session.CheckAdapter(kCheckAdapterFailedText, kCheckAdapterFailedCaption)
                                 : session.CheckAdapter();
  if (checked != ChipResult::Done) {
    DeleteImageFile(context, chipRow->imageFile);
    return {checked};
  }
  if (chipRow->checkAdapter && chipRow->pauseAfterCheck.count() > 0) context.clock.Sleep(chipRow->pauseAfterCheck);

  session.ShowGauge(chipRow->Size());
  const RunReport report = WriteBlocks(context, chipRow->command, chipRow->blocks, chipRow->blockSize, image);
  const WriteProgress progress = ProgressOf(report, chipRow->blocks, chipRow->blockSize);
  if (report.status != BlockStatus::Accepted) {
    if (!chipRow->keepImageAfterFailure) DeleteImageFile(context, chipRow->imageFile);
    session.End();
    const bool silent = report.status == BlockStatus::Silent || report.status == BlockStatus::PortFailed;
    ShowWriteEnd(context, report, progress, silent ? kNoAnswer : kWriteFailed);
    return {report.status == BlockStatus::Cancelled ? ChipResult::Cancelled : ChipResult::TransferFailed, false,
            progress};
  }
  // A read-back follows on a fresh port: the stop's answer is taken here, so that however late it
  // comes it can never reach the reading that follows.
  RunCommandExchange(context, CmdStop, {}, context.verifyWrites ? 1 : 0, WaitMode::Plain);
  session.ClosePort();

  // What went to the chip: the image cut or padded with 0xFF to the chip's size.
  std::vector<std::uint8_t> sent(static_cast<std::size_t>(chipRow->Size()), 0xFF);
  std::copy_n(image.begin(), std::min(image.size(), sent.size()), sent.begin());
  if (context.verifyWrites) {
    session.HideGauge();
    const ChipResult verified = VerifyWrite(context, chip, sent);
    DeleteImageFile(context, chipRow->imageFile);
    if (verified != ChipResult::Done) return {verified, false, progress};
    context.ui.ShowMessage(std::string(kWriteDone) + "\n" + kVerifyPassed, kMessageCaption, Buttons::Ok, Icon::None);
    return {ChipResult::Done, false, progress};
  }
  context.ui.ShowMessage(kWriteDone, kMessageCaption, Buttons::Ok, Icon::None);
  session.HideGauge();
  DeleteImageFile(context, chipRow->imageFile);
  return {ChipResult::Done, false, progress};
}

ChipOutcome CopyChip(ChipContext& context, ChipKind chip) {
  const CopySpec* chipRow = CopySpecOf(chip);
  if (!chipRow) return {ChipResult::NotOffered};
  if (context.ui.ShowMessage(kInsertSource, kMessageCaption, Buttons::OkCancel, Icon::None) != Answer::Ok)
    return {ChipResult::Cancelled};
  TransferSession session(context);
  if (context.capture && context.capture->ReaderOn()) {
    StopCapture(context.exchange, *context.capture, 0);
    context.clock.Sleep(std::chrono::milliseconds(100));
  }
  if (!session.OpenPort()) return {ChipResult::PortFailed};
  auto fail = [&](ChipResult result, const char* text, const char* caption) {
    DeleteImageFile(context, chipRow->copyFile);
    session.End();
    if (text) ShowAdapterError(context, text, caption);
    return ChipOutcome{result};
  };
  if (!WriteImageFile(context, chipRow->copyFile, {})) return {ChipResult::FileFailed};
  if (const ChipResult checked = session.CheckAdapter(); checked != ChipResult::Done) return fail(checked, nullptr, nullptr);
  session.ShowGauge(chipRow->Size());
  const RunReport read =
      ReadBlocks(context, chipRow->readCommand, chipRow->readBlocks, chipRow->readBlockSize, WaitMode::Pumping);
  if (read.status == BlockStatus::Cancelled) return fail(ChipResult::Cancelled, nullptr, nullptr);
  if (read.status != BlockStatus::Accepted) return fail(ChipResult::TransferFailed, kReadFailed, kErrorCaption);
  if (!WriteImageFile(context, chipRow->copyFile, read.bytes)) return {ChipResult::FileFailed};
  if (chipRow->reopenPortToWrite) session.ClosePort();

  // A cancel given while the question waited stops the copy too.
  if (context.ui.ShowMessage(kInsertTarget, kMessageCaption, Buttons::OkCancel, Icon::None) != Answer::Ok ||
      session.StopRequested())
    return fail(ChipResult::Cancelled, nullptr, nullptr);
  bool reopen = chipRow->reopenPortToWrite;
  for (;;) {
    if (reopen && !session.OpenPort()) {
      session.HideGauge();
      return {ChipResult::PortFailed, false, std::nullopt, ImagePath(context, chipRow->copyFile)};
    }
    session.ShowGauge(chipRow->Size());
    const RunReport written =
        WriteBlocks(context, chipRow->writeCommand, chipRow->writeBlocks, chipRow->writeBlockSize, read.bytes);
    const WriteProgress progress = ProgressOf(written, chipRow->writeBlocks, chipRow->writeBlockSize);
    if (written.status == BlockStatus::Accepted) {
      context.ui.ShowMessage(kCopyDone, kMessageCaption, Buttons::Ok, Icon::None);
      session.End();
      DeleteImageFile(context, chipRow->copyFile);
      return {ChipResult::Done, false, progress};
    }
    // The data read stay in the copy file: the chip can be written again without the source.
    session.End();
    const std::filesystem::path kept = ImagePath(context, chipRow->copyFile);
    ShowWriteEnd(context, written, progress, kWriteFailed, CopyKeptText(kept));
    const ChipResult result =
        written.status == BlockStatus::Cancelled ? ChipResult::Cancelled : ChipResult::TransferFailed;
    // A fresh port starts the adapter's block count again for the next try.
    if (context.ui.ShowMessage(kRewriteCopy, kMessageCaption, Buttons::OkCancel, Icon::None) != Answer::Ok)
      return {result, false, progress, kept};
    // The user asked for another try: the cancel that ended this one is spent.
    context.exchange.ResetCancel();
    reopen = true;
  }
}

}  // namespace kesta
