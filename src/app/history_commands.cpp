/*
 * Runs the window's history commands on a MainWindowCore: opening a history entry as the shown
 * data, and reading the chip to compare it with what is shown. Opening rebuilds the record the way
 * a data file or raw image is opened, then resets the window's file state, caption, undo steps and
 * unchanged mark. The compare reads through the core's RunTransfer and records the read into the
 * history, leaving the shown data as they are.
 */
#include "app/history_commands.h"

#include "chips/chip_backup.h"
#include "history/chip_entries.h"
#include "history/entry_identity.h"
#include "layouts/type_table.h"

namespace kesta {
namespace {

constexpr const char* kMessageCaption = "Сообщение";
constexpr const char* kFileProblemCaption = "Информация";

// Only S20 has the DS1995 form; for any other type the flag is ignored.
bool Ds1995Form(IntercomType type, bool ds1995) { return type == IntercomType::S20 && ds1995; }

}  // namespace

bool OpenHistoryEntry(MainWindowCore& core, Ui& ui, const history::Entry& entry) {
  if (core.busy || !core.AskSaveModified()) return false;
  KeyDatabase record;
  IntercomType type = IntercomType::Fim72;
  if (entry.record) {
    record = Deserialize(*entry.record);
    std::optional<IntercomType> named = TypeNamed(record);
    if (!named) {
      if (ui.ShowMessage(kDamagedQuestion, kMessageCaption, Buttons::YesNo, Icon::None) != Answer::Yes) return false;
      // Once the user accepts damaged data, the entry's type is used, or else the type selected in
      // the window. With neither, nothing opens.
      named = entry.type ? entry.type : core.selector;
      if (!named) return false;
    }
    type = *named;
  } else if (!entry.image.empty() && (entry.type || core.selector)) {
    // Only the chip's bytes: read them as a raw image of the entry's type, on that type's defaults
    // so that nothing of the data shown before stays behind.
    type = entry.type ? *entry.type : *core.selector;
    ResetToDefaults(record, type);
    const LayoutInfo& layout = LayoutInfoOf(type, Ds1995Form(type, entry.chip == ChipKind::DS1995));
    const auto ask = [&ui] {
      return ui.ShowMessage(kIntegrityQuestionText, kIntegrityQuestionCaption, Buttons::OkCancel, Icon::None) ==
             Answer::Ok;
    };
    if (layout.load(record, entry.image, ask) == LoadResult::Rejected) return false;
  } else {
    ui.ShowMessage("В этой записи нет данных, которые можно открыть", kFileProblemCaption, Buttons::Ok, Icon::None);
    return false;
  }
  const bool ds1995 = Ds1995Form(type, entry.chip == ChipKind::DS1995);
  // From here on the open cannot turn back, so the core is changed only now. Every earlier return
  // leaves the shown data as they were.
  core.doc.db = record;
  core.selector = type;
  core.doc.selection.type = type;
  core.doc.selection.s20OnDs1995 = ds1995;
  SetTypeName(core.doc.db, SelectorText(type));
  core.menu.SetASave(true);
  core.menu.SetASaveAs(true);
  core.doc.form.activePage = LayoutInfoOf(type, ds1995).page;
  // The data come from the history, not from a file: Save asks for a name.
  core.FileOpened = false;
  core.LoadRejected = false;
  core.caption = std::string(CaptionText) + "   История: " + history::LocalTimeText(entry.timeUtcMs) +
                 (entry.label.empty() ? "" : ", " + entry.label);
  core.doc.form.pagesVisible = true;
  core.editor.DropEntries();
  core.PageControl1Change();
  core.menu.ToolButton5 = core.menu.ToolButton6 = true;
  // What the entry held, as shown, is what the mark and the save prompt compare with from now on.
  core.undoSteps.Clear();
  core.MarkUnchanged();
  core.objectDoubt.reset();
  ++core.freshData;
  return true;
}

std::optional<ChipKind> ChipOfShownData(const MainWindowCore& core) {
  if (!core.doc.form.pagesVisible || !core.selector) return std::nullopt;
  const Selection& selection = core.doc.selection;
  // The chip comes from the layout of the shown type and form. With no pages shown or no type
  // chosen, there is nothing to compare.
  return LayoutInfoOf(selection.type, Ds1995Form(selection.type, selection.s20OnDs1995)).chip;
}

EntryRecord ShownRecord(const MainWindowCore& core) {
  EntryRecord shown;
  shown.db = core.doc.db;
  shown.type = core.doc.selection.type;
  shown.ds1995 = Ds1995Form(shown.type, core.doc.selection.s20OnDs1995);
  return shown;
}

std::optional<std::string> CompareWithChip(MainWindowCore& core, Ui& ui, const ChipContextFactory& factory) {
  const std::optional<ChipKind> chip = ChipOfShownData(core);
  if (core.busy || !chip) return std::nullopt;
  history::ErrorTap tap(ui);
  ChipContext context = factory(tap);
  context.workingDirectory = core.workingDirectory;
  context.capture = &core.capture;
  TransferLog log;
  context.log = &log;
  // What the chip holds goes into the history as a read; the shown data stay as they are.
  std::optional<EntryRecord> onChip;
  // Runs when the transfer ends. A read that did not finish is recorded only if ChipReadEntry
  // builds an entry, titled with the compare when it carries no message of its own. A finished
  // read is stored as a chip image entry marked as a read, and that same entry becomes the
  // "before" side.
  const auto record = [&](const ChipImageRead& read) {
    if (read.result != ChipResult::Done) {
      if (!core.recorder) return;
      if (auto entry = history::ChipReadEntry(*chip, context.portName, read.result, log, core.doc, tap.lastMessage)) {
        entry->message = entry->message.empty() ? kCompareWithChipTitle : entry->message;
        core.recorder->Record(std::move(*entry));
      }
      return;
    }
    history::Entry entry = history::ChipBackupEntry(*chip, context.portName, ShownRecord(core).type, read.image);
    entry.operation = history::Operation::ChipRead;
    entry.message = kCompareWithChipTitle;
    // The record is built before the entry is moved into the recorder.
    onChip = RecordOfEntry(entry);
    if (core.recorder) core.recorder->Record(std::move(entry));
  };
  const ChipImageRead read = core.RunTransfer(context, [&] { return ReadChipImage(context, *chip); }, record);
  // A port failure asks the window to close, as the other chip commands do.
  if (read.result == ChipResult::PortFailed) core.closeRequested = true;
  // Without a finished read there is no "before" side, so there is nothing to compare.
  if (!onChip) return std::nullopt;
  const EntryRecord shown = ShownRecord(core);
  return "Было: микросхема " + std::string(ChipName(*chip)) + "\nСтало: данные в окне\n\n" +
         ComparisonReport(*onChip, shown);
}

}  // namespace kesta
