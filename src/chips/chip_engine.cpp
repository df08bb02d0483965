#include "chips/chip_engine.h"

#include <cstdio>

#include "document/data_files.h"
#include "document/port_opening.h"
#include "chips/block_runs.h"
#include "chips/chip_table.h"

namespace kesta {
namespace {

using namespace chip_texts;

// Opens the chosen port; a failure shows its message.
bool OpenChosenPort(ChipContext& context) { return OpenPortOrShow(context.port, context.portName, context.ui); }

void ShowError(ChipContext& context, const char* text, const char* caption) {
  context.ui.ShowMessage(text, caption, Buttons::Ok, Icon::Error);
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

// Reads the chip just written back on a port opened afresh (the adapter starts its block count
// again) and compares it with what was sent.
ChipResult VerifyWrite(ChipContext& context, ChipKind chip, std::span<const std::uint8_t> sent) {
  const ReadSpec& read = *ReadSpecOf(chip);
  if (!OpenChosenPort(context)) return ChipResult::PortFailed;
  context.ui.GaugeStart(read.Size());
  const RunReport report = ReadBlocks(context, read.command, read.blocks, read.blockSize, read.waitMode);
  if (read.stopAfterLastBlock && report.status == BlockStatus::Accepted)
    context.exchange.RunExchange(CmdStop, {}, 0, WaitMode::Plain);
  context.port.Close();
  context.ui.GaugeHide();
  if (report.status == BlockStatus::Cancelled) return ChipResult::Cancelled;
  if (report.status != BlockStatus::Accepted) {
    ShowError(context, report.status == BlockStatus::Silent && read.silenceHasOwnMessage ? kNoAnswer : kReadFailed,
              kErrorCaption);
    return ChipResult::TransferFailed;
  }
  const Difference d = Compare(sent, report.bytes);
  if (d.count == 0) return ChipResult::Done;
  char text[200];
  std::snprintf(text, sizeof text, "Проверка записи: не совпадают %zu байт, первое расхождение по адресу 0x%04zX.",
                d.count, d.first);
  ShowError(context, text, kWriteErrorCaption);
  return ChipResult::VerifyFailed;
}

}  // namespace

ChipOutcome ReadChip(ChipContext& context, ChipKind chip, Document& doc) {
  const ReadSpec* chipRow = ReadSpecOf(chip);
  const auto handOver = HandOverOf(chip, doc.selection.type);
  if (!chipRow || !handOver) return {ChipResult::NotOffered};

  StopReadersIfOn(context, 0);
  if (!OpenChosenPort(context)) return {ChipResult::PortFailed};
  const std::filesystem::path image = ImagePath(context, chipRow->imageFile);
  if (!WriteImageFile(context, chipRow->imageFile, {})) {
    context.port.Close();
    return {ChipResult::FileFailed};
  }
  context.ui.GaugeStart(chipRow->Size());
  const RunReport report =
      ReadBlocks(context, chipRow->command, chipRow->blocks, chipRow->blockSize, chipRow->waitMode);
  if (report.status != BlockStatus::Accepted) {
    DeleteImageFile(context, chipRow->imageFile);
    context.port.Close();
    context.ui.GaugeHide();
    if (report.status == BlockStatus::Cancelled) return {ChipResult::Cancelled};
    ShowError(context, report.status == BlockStatus::Silent && chipRow->silenceHasOwnMessage ? kNoAnswer : kReadFailed,
              kErrorCaption);
    return {ChipResult::TransferFailed};
  }
  if (chipRow->stopAfterLastBlock) context.exchange.RunExchange(CmdStop, {}, 0, WaitMode::Plain);
  context.port.Close();
  context.ui.GaugeHide();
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

  const Image image = InfoOf(*layout).store(doc.db);
  if (!WriteImageFile(context, chipRow->imageFile, image)) return {ChipResult::FileFailed};
  if (chipRow->alwaysStopCapture) {
    CaptureState none;
    StopCapture(context.exchange, context.capture ? *context.capture : none, chipRow->stopAnswerLength);
  } else {
    StopReadersIfOn(context, chipRow->stopAnswerLength);
  }
  if (chipRow->pauseAfterStop.count() > 0) context.clock.Sleep(chipRow->pauseAfterStop);
  if (!OpenChosenPort(context)) return {ChipResult::PortFailed};
  if (chipRow->checkAdapter) {
    if (!CheckAdapter(context.exchange)) {
      context.port.Close();
      ShowError(context, kCheckAdapterFailedText, kCheckAdapterFailedCaption);
      DeleteImageFile(context, chipRow->imageFile);
      return {ChipResult::TransferFailed};
    }
    if (chipRow->pauseAfterCheck.count() > 0) context.clock.Sleep(chipRow->pauseAfterCheck);
  }

  context.ui.GaugeStart(chipRow->Size());
  const RunReport report = WriteBlocks(context, chipRow->command, chipRow->blocks, chipRow->blockSize, image);
  if (report.status != BlockStatus::Accepted) {
    if (!chipRow->keepImageAfterFailure) DeleteImageFile(context, chipRow->imageFile);
    context.port.Close();
    context.ui.GaugeHide();
    if (report.status == BlockStatus::Cancelled) return {ChipResult::Cancelled};
    ShowError(context, report.status == BlockStatus::Silent ? kNoAnswer : kWriteFailed, kWriteErrorCaption);
    return {ChipResult::TransferFailed};
  }
  context.exchange.RunExchange(CmdStop, {}, 0, WaitMode::Plain);
  context.port.Close();

  // What went to the chip: the image cut or padded with 0xFF to the chip's size.
  std::vector<std::uint8_t> sent(static_cast<std::size_t>(chipRow->Size()), 0xFF);
  std::copy_n(image.begin(), std::min(image.size(), sent.size()), sent.begin());
  if (context.verifyWrites) {
    context.ui.GaugeHide();
    const ChipResult verified = VerifyWrite(context, chip, sent);
    DeleteImageFile(context, chipRow->imageFile);
    if (verified != ChipResult::Done) return {verified};
    context.ui.ShowMessage(std::string(kWriteDone) + "\n" + kVerifyPassed, kMessageCaption, Buttons::Ok, Icon::None);
    return {ChipResult::Done};
  }
  context.ui.ShowMessage(kWriteDone, kMessageCaption, Buttons::Ok, Icon::None);
  context.ui.GaugeHide();
  DeleteImageFile(context, chipRow->imageFile);
  return {ChipResult::Done};
}

ChipOutcome CopyChip(ChipContext& context, ChipKind chip) {
  const CopySpec* chipRow = CopySpecOf(chip);
  if (!chipRow) return {ChipResult::NotOffered};
  if (context.ui.ShowMessage(kInsertSource, kMessageCaption, Buttons::OkCancel, Icon::None) != Answer::Ok)
    return {ChipResult::Cancelled};
  if (context.capture && context.capture->ReaderOn()) {
    StopCapture(context.exchange, *context.capture, 0);
    context.clock.Sleep(std::chrono::milliseconds(100));
  }
  if (!OpenChosenPort(context)) return {ChipResult::PortFailed};
  auto fail = [&](ChipResult result, const char* text, const char* caption) {
    DeleteImageFile(context, chipRow->copyFile);
    context.ui.GaugeHide();
    context.port.Close();
    if (text) ShowError(context, text, caption);
    return ChipOutcome{result};
  };
  if (!WriteImageFile(context, chipRow->copyFile, {})) {
    context.port.Close();
    return {ChipResult::FileFailed};
  }
  context.ui.GaugeStart(chipRow->Size());
  const RunReport read =
      ReadBlocks(context, chipRow->readCommand, chipRow->readBlocks, chipRow->readBlockSize, WaitMode::Pumping);
  if (read.status == BlockStatus::Cancelled) return fail(ChipResult::Cancelled, nullptr, nullptr);
  if (read.status != BlockStatus::Accepted) return fail(ChipResult::TransferFailed, kReadFailed, kErrorCaption);
  if (!WriteImageFile(context, chipRow->copyFile, read.bytes)) return fail(ChipResult::FileFailed, nullptr, nullptr);
  if (chipRow->reopenPortToWrite) context.port.Close();

  if (context.ui.ShowMessage(kInsertTarget, kMessageCaption, Buttons::OkCancel, Icon::None) != Answer::Ok)
    return fail(ChipResult::Cancelled, nullptr, nullptr);
  if (chipRow->reopenPortToWrite && !OpenChosenPort(context)) return fail(ChipResult::PortFailed, nullptr, nullptr);
  context.ui.GaugeProgress(0);
  const RunReport written =
      WriteBlocks(context, chipRow->writeCommand, chipRow->writeBlocks, chipRow->writeBlockSize, read.bytes);
  if (written.status == BlockStatus::Cancelled) return fail(ChipResult::Cancelled, nullptr, nullptr);
  if (written.status != BlockStatus::Accepted)
    return fail(ChipResult::TransferFailed, kWriteFailed, kWriteErrorCaption);

  context.ui.ShowMessage(kCopyDone, kMessageCaption, Buttons::Ok, Icon::None);
  context.ui.GaugeHide();
  context.port.Close();
  DeleteImageFile(context, chipRow->copyFile);
  return {ChipResult::Done};
}

}  // namespace kesta
