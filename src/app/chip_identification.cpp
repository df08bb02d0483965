/*
 * Reads a chip to find out which intercom type its image belongs to, and loads that image as a
 * chosen candidate. Identify pairs the image with its recognition. IdentifyOffer wraps a Ui and
 * adds an Identify choice to the integrity question. IdentifyChipCommand reads the chip and
 * records the read in the history. LoadIdentified loads the image under the candidate's layout and
 * puts the selection back if the load is rejected.
 */
#include "app/chip_identification.h"

#include <utility>

#include "app/main_window_core.h"
#include "chips/chip_backup.h"
#include "history/chip_entries.h"
#include "history/recorder.h"
#include "layouts/type_table.h"

namespace kesta {

IdentifiedChip Identify(ChipKind chip, std::vector<std::uint8_t> image) {
  IdentifiedChip identified{chip, std::move(image), {}};
  // The image has been moved into the struct, so recognition must read identified.image.
  identified.recognition = RecogniseImage(identified.image, chip);
  return identified;
}

Answer IdentifyOffer::ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) {
  // Only the OkCancel integrity question is changed; every other message goes to the inner Ui
  // unchanged.
  if (text != kIntegrityQuestionText || buttons != Buttons::OkCancel) return inner_.ShowMessage(text, caption, buttons, icon);
  const Answer answer = inner_.ShowMessage(text, caption, Buttons::OkCancelIdentify, icon);
  if (answer != Answer::Identify) return answer;
  identifyChosen = true;
  // Choosing Identify answers Cancel, so the caller rejects the image, and the flag tells it to
  // identify the chip instead.
  return Answer::Cancel;
}

std::optional<IdentifiedChip> MainWindowCore::IdentifyChipCommand(ChipKind chip, const ChipContextFactory& factory) {
  if (busy) return std::nullopt;
  history::ErrorTap tap(ui_);
  ChipContext context = MakeChipContext(factory, tap);
  TransferLog log;
  context.log = &log;
  // The read goes into the history as it ended; a read done under the type it was recognised as,
  // when there is one.
  std::optional<IdentifiedChip> identified;
  const auto record = [&](const ChipImageRead& read) {
    // identified is set before the recorder check, so the result does not depend on whether a
    // recorder exists.
    if (read.result == ChipResult::Done) identified = Identify(chip, read.image);
    if (!recorder) return;
    if (!identified) {
      // A read that did not finish is logged as a plain chip read, if ChipReadEntry gives an entry
      // for it.
      if (auto entry = history::ChipReadEntry(chip, context.portName, read.result, log, doc, tap.lastMessage)) {
        entry->message = kIdentifyCommandText;
        recorder->Record(std::move(*entry));
      }
      return;
    }
    const auto possible = identified->recognition.Possible();
    // Only a single-type verdict names the type; otherwise the entry uses the current selection.
    const IntercomType type =
        identified->recognition.verdict == Verdict::OneType ? possible.front()->type : doc.selection.type;
    history::Entry entry = history::ChipBackupEntry(chip, context.portName, type, identified->image);
    entry.operation = history::Operation::ChipRead;
    entry.message = kIdentifyCommandText;
    recorder->Record(std::move(entry));
  };
  const ChipImageRead read = RunTransfer(context, [&] { return ReadChipImage(context, chip); }, record);
  if (read.result == ChipResult::PortFailed) closeRequested = true;
  return identified;
}

bool MainWindowCore::LoadIdentified(const IdentifiedChip& identified, const TypeCandidate& candidate) {
  if (busy || !AskSaveModified()) return false;
  // Types 0 and 1 share the layout: the selector keeps the one of them it shows.
  const IntercomType type = selector && LayoutOf(*selector) == candidate.layout ? *selector : candidate.type;
  // The view, selection and page are saved first so that a rejected load can be undone and
  // TakeChipData gets the earlier view.
  const bool dataShown = doc.form.pagesVisible;
  ViewState before = CaptureView(doc);
  const Selection previousSelection = doc.selection;
  const Page previousPage = doc.form.activePage;
  doc.selection.type = type;
  // Here the question goes to ui_ itself, so only Ok accepts a failed integrity check.
  const LoadResult loaded = LoadImage(doc, candidate.layout, identified.image, [this] {
    return ui_.ShowMessage(kIntegrityQuestionText, kIntegrityQuestionCaption, Buttons::OkCancel, Icon::None) ==
           Answer::Ok;
  });
  if (loaded == LoadResult::Rejected) {
    doc.selection = previousSelection;
    doc.form.activePage = previousPage;
    return false;
  }
  // From here the load has succeeded: the selector follows the type, the pages become visible and
  // the page is shown again.
  selector = type;
  LoadRejected = false;
  doc.form.pagesVisible = true;
  editor.DropEntries();
  PageControl1Change();
  menu.ToolButton5 = menu.ToolButton6 = true;
  TakeChipData(std::move(before), dataShown);
  return true;
}

}  // namespace kesta
