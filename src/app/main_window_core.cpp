/*
 * Holds the main window's state and commands apart from its widgets: the document, the unchanged
 * copy that decides DataModified, the undo steps, the file name and format, and the chip
 * transfers. Commands that replace the data follow one order: AskSaveModified, then the new
 * record, the page shown through PageControl1Change, cleared undo steps, MarkUnchanged and
 * ++freshData. Edits capture a ViewState first and keep it as an undo step only when the record
 * changed. Chip commands run through RunTransfer with a history::ErrorTap in front of the UI, and
 * record their outcome through the recorder when there is one.
 */
#include "app/main_window_core.h"

#include "edit/field_editor.h"
#include "edit/grid_editor.h"
#include "chips/chip_backup.h"
#include "chips/chip_table.h"
#include "chips/transfer_session.h"
#include "history/chip_entries.h"
#include "history/entry_identity.h"
#include "history/recorder.h"
#include "history/record_compare.h"
#include "app/history_browser.h"
#include "layouts/type_table.h"
#include "report/fill_codes.h"
#include "report/report.h"
#include "document/utf8_path.h"
#include "text/plural.h"

namespace kesta {
namespace {

constexpr const char* kMessageCaption = "Сообщение";
constexpr const char* kFileProblemCaption = "Информация";

// "из 1 блока", "из 8 блоков", "из 21 блока".
std::string OfBlocks(int count) {
  return "из " + std::to_string(count) + " " + std::string(PluralWord(count, kOfBlocksWord));
}

// The status bar's word on a write the user stopped: how many blocks reached the chip.
std::string WriteCancelledNote(ChipKind chip, const TransferLog& log) {
  // Only the first write run in the log counts. An accepted write means only the check after it
  // was stopped. Otherwise the run's stopped block, floored at zero, is the number written. For
  // example, stoppedAtBlock 5 on an 8-block chip gives "записано 5 из 8 блоков". A chip with no
  // WriteSpec reports a total of 0.
  const WriteSpec* chipWrite = WriteSpecOf(chip);
  const int total = chipWrite ? chipWrite->blocks : 0;
  for (const TransferRun& run : log.runs) {
    if (run.direction != TransferRun::Direction::Write) continue;
    if (run.end == TransferRun::End::Accepted) return "Проверка записи прервана: микросхема записана";
    const int written = std::max(0, run.stoppedAtBlock);
    return "Запись прервана: записано " + std::to_string(written) + " " + OfBlocks(total);
  }
  return "Запись прервана: записано 0 " + OfBlocks(total);
}

}  // namespace

// Tells whether the data just read differ from the object's latest usable history entry before
// `beforeUtcMs`. Listed entries without content, and those that failed, were cancelled or were
// rejected, are skipped. The first entry that yields a record decides: the same type and equal
// records give nothing, anything else gives the warning. Store exceptions are not caught here;
// callers catch them.
std::optional<std::string> DoubtOfObject(const history::HistoryStore& store, const std::string& label,
                                         const Document& doc, std::optional<std::int64_t> beforeUtcMs) {
  history::ListFilter filter;
  filter.label = label;
  filter.toUtcMs = beforeUtcMs;
  for (const history::Entry& listed : store.List(filter)) {
    if (!listed.hasRecord && listed.imageSize == 0) continue;
    if (listed.outcome == history::Outcome::Failed || listed.outcome == history::Outcome::Cancelled ||
        listed.outcome == history::Outcome::Rejected)
      continue;
    // The listed entry is fetched whole with Get, because RecordOfEntry works from the record or
    // image it carries.
    const std::optional<EntryRecord> latest = RecordOfEntry(store.Get(listed.id));
    if (!latest) continue;
    // A type that differs from the shown type counts as a difference without comparing any fields.
    if (latest->type == doc.selection.type &&
        history::CompareRecords(latest->db, doc.db, doc.selection.type, doc.selection.s20OnDs1995).Equal())
      return std::nullopt;
    return "Прочитанная микросхема отличается от последней записи объекта «" + label + "» (" +
           EntryTitle(listed) + "). Проверьте объект.";
  }
  return std::nullopt;
}

MainWindowCore::MainWindowCore(WindowUi& ui) : ui_(ui) {}

void MainWindowCore::FormCreate() { selector = IntercomType::Fim72; }

bool MainWindowCore::FormClose() {
  if (!AskSaveModified()) return false;
  DataModified = false;
  return true;
}

// RefreshModified compares against this copy. Calling it makes the current data the baseline.
void MainWindowCore::MarkUnchanged() {
  unchanged_ = doc.db;
  DataModified = false;
}

void MainWindowCore::RefreshModified() { DataModified = !SameData(doc.db, unchanged_); }

std::string MainWindowCore::ShownCaption() const { return DataModified ? caption + " *" : caption; }

// An undo step is recorded only when the record itself changed. A change of page or selection
// alone leaves no step.
void MainWindowCore::RecordChange(ViewState before) {
  if (!SameData(before.db, doc.db)) undoSteps.Record(std::move(before));
  RefreshModified();
}

// Takes in a chip read. The data then belong to no file. The read is one undo step when earlier
// data were shown; otherwise the undo steps start afresh.
void MainWindowCore::TakeChipData(ViewState before, bool dataShown) {
  FileOpened = false;
  caption = CaptionText;
  editor.DropEntries();
  if (dataShown)
    RecordChange(std::move(before));
  else
    undoSteps.Clear();
  MarkUnchanged();
  ++freshData;
}

void MainWindowCore::ApplyEdit(const std::function<void(const EditContext&)>& step) {
  ViewState before = CaptureView(doc);
  // Digits typed over a whole value store it at every key: one entry of a field is one step.
  const std::string field = FieldRulesOf(doc.form.focus) ? doc.form.focus : std::string();
  const bool entryBefore = !field.empty() && editor.FieldEdited[field];
  step(MakeEditContext());
  const bool entryAfter = !field.empty() && editor.FieldEdited[field];
  if (!SameData(before.db, doc.db))
    undoSteps.Record(std::move(before), entryBefore || entryAfter ? field : std::string(), entryBefore);
  RefreshModified();
}

// Restores the whole view, type and page included. Entries in progress are dropped before the page
// is redrawn, and the cursors are put back after it.
void MainWindowCore::RestoreView(const ViewState& view) {
  doc.db = view.db;
  doc.selection = view.selection;
  selector = view.selection.type;
  doc.form.activePage = view.activePage;
  doc.form.pagesVisible = view.pagesVisible;
  editor.DropEntries();
  if (view.pagesVisible) PageControl1Change();
  RestoreCursors(view, doc.form);
  RefreshModified();
}

void MainWindowCore::Undo() {
  if (busy) return;
  // Undo and Redo hand the current view to the step list so that the opposite direction can return
  // to it.
  if (auto previous = undoSteps.Undo(CaptureView(doc))) RestoreView(*previous);
}

void MainWindowCore::Redo() {
  if (busy) return;
  if (auto next = undoSteps.Redo(CaptureView(doc))) RestoreView(*next);
}

std::vector<KeyPlace> MainWindowCore::FindShownKey(KeyBytes key) const {
  // With no pages shown there is nothing to point at, so no search is made.
  if (!doc.form.pagesVisible) return {};
  return FindKey(doc.db, doc.selection.type, doc.selection.s20OnDs1995, key);
}

void MainWindowCore::ShowPlace(const KeyPlace& place) {
  switch (place.kind) {
    case KeyPlaceKind::TableCell:
      // A table cell is shown only when its grid has selection rules; otherwise the place is
      // ignored.
      if (const GridRules* rules = GridRulesOf(place.grid->name)) {
        // Through the selection rules, so that an entry in progress is dropped as on a click.
        GridSelectCell(MakeEditContext(), *rules, place.cell);
        GridModel& grid = doc.form.*place.grid->grid;
        grid.cursorColumn = place.cell.column;
        grid.cursorRow = place.cell.row;
        doc.form.focus = std::string(place.grid->name);
      }
      break;
    case KeyPlaceKind::MasterKey:
      // The master key's box is Edit2 for Tev50 and Edit3 for every other type.
      doc.form.focus = doc.selection.type == IntercomType::Tev50 ? "Edit2" : "Edit3";
      break;
    case KeyPlaceKind::GuardKey:
    case KeyPlaceKind::SystemKey: {
      GridModel& grid = doc.form.*place.specialGrid->grid;
      // Guard and system keys sit in column 1 of their special grid, at the place's row.
      grid.cursorColumn = 1;
      grid.cursorRow = place.cell.row;
      doc.form.focus = std::string(place.specialGrid->name);
      break;
    }
  }
}

bool MainWindowCore::AskSaveModified() {
  RefreshModified();
  if (!DataModified) return true;
  // Yes saves, under the current file when there is one. No drops the changes. Any other answer
  // stops the command.
  switch (ui_.ShowMessage(kSaveQuestion, kMessageCaption, Buttons::YesNoCancel, Icon::None)) {
    case Answer::Yes:
      // A save that failed (or whose dialog was cancelled) keeps the data and the command waits.
      if (!Save(false)) return false;
      DataModified = false;
      return true;
    case Answer::No:
      DataModified = false;
      return true;
    default:
      return false;
  }
}

// On refusal the selector goes back to the type the record names, which may be none. On a valid
// index the record keeps its content but takes the new type's name. The pages hide until shown
// again, and this state becomes the unchanged baseline.
void MainWindowCore::CBox2Change(int index) {
  if (!AskSaveModified()) {
    selector = TypeNamed(doc.db);
    return;
  }
  DataModified = false;
  FileOpened = false;
  caption = CaptionText;
  doc.form.focus = "Edit1";
  selector = IntercomTypeFromIndex(index);
  if (!selector) return;
  doc.selection.type = *selector;
  ApplyTypeChange(menu, *selector);
  doc.form.pagesVisible = false;
  SetTypeName(doc.db, SelectorText(*selector));
  editor.DropEntries();
  undoSteps.Clear();
  MarkUnchanged();
}

void MainWindowCore::ShowTypePage() {
  if (!selector) return;
  ShowSelectedPage(doc);
  ApplyShownType(menu, *selector, doc.selection.s20OnDs1995);
}

void MainWindowCore::PageControl1Change() {
  if (!selector) return;
  ShowTypePage();
  menu.Conversions = true;
}

void MainWindowCore::ANewExecute() {
  if (!AskSaveModified() || !selector) return;
  FileOpened = false;
  caption = CaptionText;
  // New data belong to no object yet.
  if (recorder) recorder->setLabel({});
  objectDoubt.reset();
  menu.ToolButton3 = menu.ToolButton5 = menu.ToolButton6 = true;
  doc.selection.type = *selector;
  ResetToDefaults(doc.db, *selector);
  doc.form.activePage = PageOf(*selector);
  doc.form.pagesVisible = true;
  editor.DropEntries();
  PageControl1Change();
  ApplyNew(menu, *selector);
  undoSteps.Clear();
  MarkUnchanged();
  ++freshData;
}

void MainWindowCore::MFile_OpenClick() {
  if (!AskSaveModified()) return;
  std::vector<std::uint8_t> openedImage;
  bool openedRejected = false;
  // OpenRecent plants its choice in recentChoice_. The exchange takes that choice once, so the
  // next open asks through the dialog again.
  const std::optional<FileChoice> choice =
      recentChoice_ ? std::exchange(recentChoice_, std::nullopt) : ui_.ChooseFileToOpen();
  if (!choice) return;
  const IntercomType type = doc.selection.type;

  // Filter index 2 is the raw image, the same index Save maps to RawImage.
  if (choice->filterIndex == 2) {
    if (!selector) return;  // no type chosen: nothing to load the image with
    const LayoutInfo& layout = LayoutInfoOf(type);
    // The read is capped at the larger of kMaxRawImage and the layout's stored size. An empty file
    // is treated as a short read.
    RawImageRead read = ReadRawImage(choice->path, std::max(kMaxRawImage, layout.storedSize));
    if (!read.problem && read.bytes.empty()) read.problem = FileProblem{FileProblem::Kind::ShortRead, choice->path, {}};
    if (read.problem) {
      ui_.ShowMessage(read.problem->Message(), kFileProblemCaption, Buttons::Ok, Icon::None);
      return;
    }
    // A rejected image still goes on as opened: the file name, caption and history entry follow,
    // and the entry is marked Rejected.
    const LoadResult loaded = LoadImage(doc, layout.layout, read.bytes, [this] {
      return ui_.ShowMessage(kIntegrityQuestionText, kIntegrityQuestionCaption, Buttons::OkCancel, Icon::None) ==
             Answer::Ok;
    });
    fileFormat_ = FileFormat::RawImage;
    openedImage = read.bytes;
    openedRejected = loaded == LoadResult::Rejected;
  } else {
    // Read into a copy: the record changes only once the file is accepted. A file that could not be
    // read whole (missing, unreadable, a folder, too short to hold the type's name) is no data
    // file: the shown data, the caption, the history and the recent list stay as they were.
    KeyDatabase record = doc.db;
    const DataFileRead read = ReadDataFile(choice->path, record);
    if (read.problem) {
      ui_.ShowMessage(read.problem->Message(), kFileProblemCaption, Buttons::Ok, Icon::None);
      return;
    }
    if (const auto named = TypeNamed(record)) {
      // A known type name chooses the type. An unknown one asks the damaged-data question, and on
      // Yes the currently selected type stays.
      selector = named;
    } else if (ui_.ShowMessage(kDamagedQuestion, kMessageCaption, Buttons::YesNo, Icon::None) != Answer::Yes) {
      return;
    }
    // Damaged data accepted with no type selected cannot be shown, so the read copy is dropped.
    if (!selector) return;
    doc.db = record;
    doc.selection.type = *selector;
    SetTypeName(doc.db, SelectorText(*selector));
    menu.SetASave(true);
    menu.SetASaveAs(true);
    doc.form.activePage = PageOf(*selector);
    fileFormat_ = FileFormat::DataFile;
  }
  CurrentFileName = Utf8OfPath(std::filesystem::path(choice->path).make_preferred());  // the system's own separators
  FileOpened = true;
  caption = FileCaption(CurrentFileName);
  doc.form.pagesVisible = true;
  editor.DropEntries();
  PageControl1Change();
  menu.ToolButton5 = menu.ToolButton6 = true;
  undoSteps.Clear();
  MarkUnchanged();
  objectDoubt.reset();
  if (recorder) {
    // The file's object comes back with it; a file of no object leaves none. Where asking takes
    // the network the file is shown at once and its object follows (fileObjectLookup).
    std::string label;
    // Finding the file's object is best effort: a store failure leaves the label empty and the
    // open goes on.
    try {
      if (recorder->store() && !fileObjectLookup)
        label = recorder->store()->LabelOfFile(history::FileEntryPath(PathFromUtf8(CurrentFileName)));
    } catch (const std::exception&) {
    }
    recorder->setLabel(label);
    history::Entry entry = history::FileEntry(history::Operation::FileOpen, PathFromUtf8(CurrentFileName), doc, openedImage,
                                              openedRejected ? history::Outcome::Rejected : history::Outcome::Done);
    const std::string id = recorder->Record(std::move(entry));
    // The file name and the new entry's id go to the later lookup.
    if (fileObjectLookup) fileObjectLookup(CurrentFileName, id);
  }
  recentFiles.Add(CurrentFileName);
  ++freshData;
}

bool MainWindowCore::OpenRecent(const std::string& path) {
  std::error_code error;
  // A path that is no longer a regular file is dropped from the list and nothing opens. The
  // error_code overload keeps a filesystem error from throwing.
  if (!std::filesystem::is_regular_file(path, error)) {
    recentFiles.Remove(path);
    return false;
  }
  recentChoice_ = FileChoice{path, RecentFileFilterIndex(path)};
  MFile_OpenClick();
  // Reset again because MFile_OpenClick may return before taking the choice, for example when the
  // save prompt is cancelled.
  recentChoice_.reset();
  return true;
}

// A data file is written from the record. A raw image is stored through the layout of the type the
// record names, or the selected type when it names none. Only a write that succeeded is recorded
// in the history, with the image bytes for a raw save and an empty image for a data file.
bool MainWindowCore::WriteCurrentFile(FileFormat format) {
  std::optional<FileProblem> problem;
  Image image;
  if (format == FileFormat::DataFile) {
    problem = WriteDataFile(PathFromUtf8(CurrentFileName), doc.db);
  } else {
    // The data's own layout: the type their name records, not a type chosen since.
    const IntercomType type = TypeNamed(doc.db).value_or(doc.selection.type);
    image = LayoutInfoOf(type).store(doc.db);
    problem = WriteFileAtomically(PathFromUtf8(CurrentFileName), image);
  }
  if (!problem) {
    if (recorder)
      recorder->Record(history::FileEntry(history::Operation::FileSave, PathFromUtf8(CurrentFileName), doc, image));
    return true;
  }
  ui_.ShowMessage(problem->Message(), kFileProblemCaption, Buttons::Ok, Icon::None);
  return false;
}

bool MainWindowCore::Save(bool chooseName) {
  if (FileOpened && !chooseName) {
    if (!WriteCurrentFile(fileFormat_)) return false;
    MarkUnchanged();
    return true;
  }
  // The dialog repeats until a new path is chosen or overwriting is confirmed. Cancelling it ends
  // the save with false.
  std::optional<FileChoice> choice;
  for (;;) {
    choice = ui_.ChooseFileToSave(TypeNameText(doc.db));
    if (!choice) return false;
    SavedFilterIndex = choice->filterIndex;
    if (!std::filesystem::exists(choice->path)) break;
    if (ui_.ShowMessage(kOverwriteQuestion, "", Buttons::YesNo, Icon::None) == Answer::Yes) break;
  }
  // If the write fails the old name comes back, so a failed Save As leaves Save aimed at the old
  // file.
  const std::string previousName = CurrentFileName;
  CurrentFileName = Utf8OfPath(std::filesystem::path(choice->path).make_preferred());  // the system's own separators
  const FileFormat format = SavedFilterIndex == 2 ? FileFormat::RawImage : FileFormat::DataFile;
  if (!WriteCurrentFile(format)) {
    CurrentFileName = previousName;
    return false;
  }
  MarkUnchanged();
  caption = FileCaption(CurrentFileName);
  FileOpened = true;
  fileFormat_ = format;
  recentFiles.Add(CurrentFileName);
  return true;
}

void MainWindowCore::ASaveExecute() { Save(false); }

void MainWindowCore::ASaveAsExecute() { Save(true); }

// A conversion is one undo step. The write and save commands and the type's menu items change only
// when the record was relabelled.
void MainWindowCore::Convert(Conversion conversion) {
  ViewState before = CaptureView(doc);
  editor.DropEntries();
  const ConversionResult result = ConvertDocument(doc, conversion);
  selector = doc.selection.type;
  RecordChange(std::move(before));
  if (!result.relabelled) return;
  menu.MCmd_Write = true;
  menu.MFile_Save = true;
  ApplyShownType(menu, doc.selection.type, doc.selection.s20OnDs1995);
}

void MainWindowCore::N4Click() {
  if (!selector) return;
  const std::string bytes = ReportFileBytes(doc.form, *selector, doc.db);
  const std::filesystem::path file = workingDirectory / std::string(kReportFileName);
  // The report goes to a fixed name in the working directory, replaced each time, and then opens
  // in the text viewer.
  if (auto problem =
          WriteFileAtomically(file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
    ui_.ShowMessage(problem->Message(), kFileProblemCaption, Buttons::Ok, Icon::None);
    return;
  }
  ui_.OpenTextViewer(file);
}

void MainWindowCore::N5Click() {
  if (!selector) return;
  // A type with no individual codes gives no count, and the command does nothing.
  const std::optional<int> apartments = FilledApartments(*selector);
  if (!apartments) return;
  int written = 0;
  // Counts the codes that are not kEmptyCode among the first `apartments` entries, for example 3
  // of 80, for the question.
  for (int i = 0; i < *apartments; ++i) written += doc.db.CodeTable[static_cast<std::size_t>(i)] != kEmptyCode;
  // Codes already written are lost to the fill: the user says so first.
  if (written > 0 &&
      ui_.ShowMessage(std::string(kFillCodesQuestion) + std::to_string(written) + " из " +
                          std::to_string(*apartments) + ". Продолжить?",
                      kMessageCaption, Buttons::YesNo, Icon::None) != Answer::Yes)
    return;
  ViewState before = CaptureView(doc);
  editor.DropEntries();
  FillIndividualCodes(doc.db, doc.form, *selector, MakeRandomDraw(std::nullopt));
  RecordChange(std::move(before));
}

EditContext MainWindowCore::MakeEditContext() {
  return {doc.db, doc.form, editor, doc.selection.type, doc.selection.s20OnDs1995, DataModified, SoundEnabled, sounds};
}

ChipContext MainWindowCore::MakeChipContext(const ChipContextFactory& factory, Ui& ui) {
  ChipContext context = factory(ui);
  context.workingDirectory = workingDirectory;
  context.capture = &capture;
  context.verifyWrites = verifyWrites;
  return context;
}

void MainWindowCore::ReadChipCommand(ChipKind chip, const ChipContextFactory& factory) {
  if (busy || !AskSaveModified()) return;
  // A read over shown data is one step to undo; the first data of a type are not.
  const bool dataShown = doc.form.pagesVisible;
  ViewState before = CaptureView(doc);
  history::ErrorTap tap(ui_);
  // The offer sits between the tap and the chip code. The integrity question gains the identify
  // answer, and every message still passes through the tap.
  IdentifyOffer offer(tap);
  ChipContext context = MakeChipContext(factory, offer);
  TransferLog log;
  context.log = &log;
  std::optional<std::string> doubt;
  bool askDoubt = false;
  std::int64_t beforeRead = 0;
  const ChipOutcome outcome = RunTransfer(
      context, [&] { return ReadChip(context, chip, doc); },
      [&](const ChipOutcome& read) {
        if (!recorder) return;
        // Asked before this read goes in: the object's latest entry before it (or, where asking
        // may wait for the network, asked afterwards about the entries older than this read).
        askDoubt = read.result == ChipResult::Done && recorder->store() && !recorder->label().empty();
        // Taken now, before the read's own entry goes in, so that the later lookup weighs only
        // entries older than this read.
        beforeRead = history::NowUtcMs();
        if (askDoubt && !objectDoubtLookup) {
          try {
            doubt = DoubtOfObject(*recorder->store(), recorder->label(), doc);
          } catch (const std::exception&) {
          }
        }
        if (auto entry = history::ChipReadEntry(chip, context.portName, read.result, log, doc, tap.lastMessage))
          recorder->Record(std::move(*entry));
      });
  LoadRejected = outcome.result == ChipResult::Rejected;
  switch (outcome.result) {
    case ChipResult::Done:
      // The data are the chip's now; a cancelled or failed read leaves them tied to their file.
      ApplyShownType(menu, doc.selection.type, doc.selection.s20OnDs1995);
      menu.Conversions = true;
      TakeChipData(std::move(before), dataShown);
      // The read keeps the object (the same site, most often) and says which it is.
      note = "Микросхема " + std::string(ChipName(chip)) + " прочитана";
      if (recorder)
        note += recorder->label().empty() ? "; объект не указан" : "; объект: " + recorder->label();
      objectDoubt.reset();
      // The doubt attaches only to a finished read, under the object label the read kept.
      if (doubt) objectDoubt = ObjectDoubt{recorder->label(), *doubt};
      if (askDoubt && objectDoubtLookup) objectDoubtLookup(recorder->label(), doc, beforeRead);
      break;
    case ChipResult::Cancelled:
      note = "Чтение прервано";
      break;
    case ChipResult::Rejected:
      ApplyRejectedLoad(menu);
      // Identification uses the bytes of the first transfer run. With no run logged there is
      // nothing to identify.
      if (offer.identifyChosen && !log.runs.empty()) identifyRequest = Identify(chip, log.runs.front().bytes);
      break;
    case ChipResult::PortFailed:
      closeRequested = true;
      break;
    default:
      break;
  }
  RefreshModified();
}

void MainWindowCore::WriteChipCommand(ChipKind chip, const ChipContextFactory& factory) {
  if (busy) return;
  history::ErrorTap tap(ui_);
  ChipContext context = MakeChipContext(factory, tap);
  TransferLog log;
  bool backupFailed = false;
  const KeyDatabase beforeWrite = doc.db;
  // The backup read and the write are one transfer: a cancel between them stops the write.
  const ChipOutcome outcome = RunTransfer(
      context,
      [&]() -> ChipOutcome {
        // The backup read happens only when it is enabled and the chip has a store layout for the
        // shown type.
        if (backupBeforeWrite && StoreLayoutOf(chip, doc.selection.type)) {
          // What the chip holds goes into the history before the write replaces it; a chip that
          // cannot be read is not written.
          const ChipImageRead backup = ReadChipImage(context, chip);
          if (backup.result != ChipResult::Done) {
            backupFailed = true;
            // A failed backup stops before the write, and the write's history entry is skipped as
            // well.
            return {backup.result};
          }
          if (recorder)
            recorder->Record(history::ChipBackupEntry(chip, context.portName, doc.selection.type, backup.image));
        }
        // The log is attached only now, so it holds the write's runs and not the backup read's.
        context.log = &log;
        return WriteChip(context, chip, doc);
      },
      [&](const ChipOutcome& written) {
        if (!recorder || backupFailed) return;
        if (auto entry = history::ChipWriteEntry(chip, context.portName, written.result, log, doc,
                                                 context.verifyWrites, tap.lastMessage)) {
          // A write of data opened from a file carries that file's path in its entry.
          if (FileOpened) entry->filePath = history::FileEntryPath(PathFromUtf8(CurrentFileName));
          recorder->Record(std::move(*entry));
        }
      });
  // The image's store put the header check it derives into the record: a value of the program's,
  // not a change of the user's. The unchanged state takes the same derived value.
  if (!(doc.db == beforeWrite))
    if (const auto layout = StoreLayoutOf(chip, doc.selection.type)) InfoOf(*layout).store(unchanged_);
  RefreshModified();
  if (outcome.result == ChipResult::Cancelled) note = WriteCancelledNote(chip, log);
  if (outcome.result == ChipResult::PortFailed) closeRequested = true;
}

void MainWindowCore::CopyChipCommand(ChipKind chip, const ChipContextFactory& factory) {
  if (busy) return;
  history::ErrorTap tap(ui_);
  ChipContext context = MakeChipContext(factory, tap);
  TransferLog log;
  context.log = &log;
  const ChipOutcome outcome =
      RunTransfer(context, [&] { return CopyChip(context, chip); }, [&](const ChipOutcome& copied) {
        if (!recorder) return;
        for (history::Entry& entry :
             history::ChipCopyEntries(chip, context.portName, copied.result, log, tap.lastMessage))
          recorder->Record(std::move(entry));
      });
  if (outcome.result == ChipResult::PortFailed) closeRequested = true;
}

}  // namespace kesta
