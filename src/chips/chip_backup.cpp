/*
 * Reads a chip's whole content into memory without loading it into the editor. The steps are to
 * look up the chip's read spec, stop any running key readers, open the port, read the blocks under
 * the gauge, then close the port and hide the gauge. The bytes are returned only when every block
 * was accepted.
 */
#include "chips/chip_backup.h"

#include "chips/block_runs.h"
#include "chips/chip_table.h"
#include "document/port_opening.h"

namespace kesta {

ChipImageRead ReadChipImage(ChipContext& context, ChipKind chip) {
  using namespace chip_texts;
  const ReadSpec* read = ReadSpecOf(chip);
  if (!read) return {ChipResult::NotOffered, {}};
  // The readers are stopped before the port opens, without waiting for an answer.
  if (context.capture && context.capture->ReaderOn()) StopCapture(context.exchange, *context.capture, 0);
  if (!OpenPortOrShow(context.port, context.portName, context.ui)) return {ChipResult::PortFailed, {}};
  context.ui.GaugeStart(read->Size());
  RunReport report = ReadBlocks(context, read->command, read->blocks, read->blockSize, read->waitMode);
  // The closing stop is sent only after a complete read, and only for chips whose spec asks for
  // it; no answer is awaited.
  if (read->stopAfterLastBlock && report.status == BlockStatus::Accepted)
    context.exchange.RunExchange(CmdStop, {}, 0, WaitMode::Plain);
  context.port.Close();
  context.ui.GaugeHide();
  if (report.status == BlockStatus::Cancelled) return {ChipResult::Cancelled, {}};
  if (report.status != BlockStatus::Accepted) {
    // Silence gets the no-answer text only where the spec gives it its own message; every other
    // failure shows the read-failed text, and a cancel shows nothing.
    context.ui.ShowMessage(report.status == BlockStatus::Silent && read->silenceHasOwnMessage ? kNoAnswer : kReadFailed,
                           kErrorCaption, Buttons::Ok, Icon::Error);
    return {ChipResult::TransferFailed, {}};
  }
  return {ChipResult::Done, std::move(report.bytes)};
}

}  // namespace kesta
