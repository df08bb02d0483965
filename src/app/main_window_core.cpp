#include "app/main_window_core.h"

#include "layouts/type_table.h"
#include "report/fill_codes.h"
#include "report/report.h"

namespace kesta {
namespace {

constexpr const char* kMessageCaption = "Сообщение";
constexpr const char* kFileProblemCaption = "Информация";

}  // namespace

MainWindowCore::MainWindowCore(WindowUi& ui) : ui_(ui) {}

void MainWindowCore::FormCreate() { selector = IntercomType::Fim72; }

bool MainWindowCore::FormClose() {
  if (!AskSaveModified()) return false;
  DataModified = false;
  return true;
}

bool MainWindowCore::AskSaveModified() {
  if (!DataModified) return true;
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
  menu.ToolButton3 = menu.ToolButton5 = menu.ToolButton6 = true;
  doc.selection.type = *selector;
  ResetToDefaults(doc.db, *selector);
  doc.form.activePage = PageOf(*selector);
  doc.form.pagesVisible = true;
  PageControl1Change();
  ApplyNew(menu, *selector);
  ++freshData;
}

void MainWindowCore::MFile_OpenClick() {
  if (!AskSaveModified()) return;
  const std::optional<FileChoice> choice =
      recentChoice_ ? std::exchange(recentChoice_, std::nullopt) : ui_.ChooseFileToOpen();
  if (!choice) return;
  const IntercomType type = doc.selection.type;

  if (choice->filterIndex == 2) {
    if (!selector) return;  // no type chosen: nothing to load the image with
    const LayoutInfo& layout = LayoutInfoOf(type);
    const RawImageRead read = ReadRawImage(choice->path, std::max(kMaxRawImage, layout.storedSize));
    if (read.problem) {
      ui_.ShowMessage(read.problem->Message(), kFileProblemCaption, Buttons::Ok, Icon::None);
      return;
    }
    LoadImage(doc, layout.layout, read.bytes, [this] {
      return ui_.ShowMessage(kIntegrityQuestionText, kIntegrityQuestionCaption, Buttons::OkCancel, Icon::None) ==
             Answer::Ok;
    });
    fileFormat_ = FileFormat::RawImage;
  } else {
    // Read into a copy: the record changes only once the file is accepted.
    KeyDatabase record = doc.db;
    const DataFileRead read = ReadDataFile(choice->path, record);
    if (read.problem && read.problem->kind == FileProblem::Kind::OpenFailed) {
      ui_.ShowMessage(read.problem->Message(), kFileProblemCaption, Buttons::Ok, Icon::None);
      closeRequested = true;
      return;
    }
    if (read.problem) ui_.ShowMessage(read.problem->Message(), kFileProblemCaption, Buttons::Ok, Icon::None);
    if (const auto named = TypeNamed(record)) {
      selector = named;
    } else if (ui_.ShowMessage(kDamagedQuestion, kMessageCaption, Buttons::YesNo, Icon::None) != Answer::Yes) {
      return;
    }
    if (!selector) return;
    doc.db = record;
    doc.selection.type = *selector;
    SetTypeName(doc.db, SelectorText(*selector));
    menu.SetASave(true);
    menu.SetASaveAs(true);
    doc.form.activePage = PageOf(*selector);
    fileFormat_ = FileFormat::DataFile;
  }
  CurrentFileName = choice->path.string();
  FileOpened = true;
  caption += "   " + CurrentFileName;
  doc.form.pagesVisible = true;
  PageControl1Change();
  menu.ToolButton5 = menu.ToolButton6 = true;
  recentFiles.Add(CurrentFileName);
  ++freshData;
}

bool MainWindowCore::OpenRecent(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    recentFiles.Remove(path);
    return false;
  }
  recentChoice_ = FileChoice{path, RecentFileFilterIndex(path)};
  MFile_OpenClick();
  recentChoice_.reset();
  return true;
}

bool MainWindowCore::WriteCurrentFile(FileFormat format) {
  std::optional<FileProblem> problem;
  if (format == FileFormat::DataFile) {
    problem = WriteDataFile(CurrentFileName, doc.db);
  } else {
    // The data's own layout: the type their name records, not a type chosen since.
    const IntercomType type = TypeNamed(doc.db).value_or(doc.selection.type);
    const Image image = LayoutInfoOf(type).store(doc.db);
    problem = WriteFileAtomically(CurrentFileName, image);
  }
  if (!problem) return true;
  ui_.ShowMessage(problem->Message(), kFileProblemCaption, Buttons::Ok, Icon::None);
  return false;
}

bool MainWindowCore::Save(bool chooseName) {
  if (FileOpened && !chooseName) {
    if (!WriteCurrentFile(fileFormat_)) return false;
    DataModified = false;
    return true;
  }
  std::optional<FileChoice> choice;
  for (;;) {
    choice = ui_.ChooseFileToSave(TypeNameText(doc.db));
    if (!choice) return false;
    SavedFilterIndex = choice->filterIndex;
    if (!std::filesystem::exists(choice->path)) break;
    if (ui_.ShowMessage(kOverwriteQuestion, "", Buttons::YesNo, Icon::None) == Answer::Yes) break;
  }
  const std::string previousName = CurrentFileName;
  CurrentFileName = choice->path.string();
  const FileFormat format = SavedFilterIndex == 2 ? FileFormat::RawImage : FileFormat::DataFile;
  if (!WriteCurrentFile(format)) {
    CurrentFileName = previousName;
    return false;
  }
  DataModified = false;
  caption += "   " + CurrentFileName;
  FileOpened = true;
  fileFormat_ = format;
  recentFiles.Add(CurrentFileName);
  return true;
}

void MainWindowCore::ASaveExecute() { Save(false); }

void MainWindowCore::ASaveAsExecute() { Save(true); }

void MainWindowCore::Convert(Conversion conversion) {
  const ConversionResult result = ConvertDocument(doc, conversion);
  selector = doc.selection.type;
  if (result.dataChanged) DataModified = true;
  if (!result.relabelled) return;
  menu.MCmd_Write = true;
  menu.MFile_Save = true;
  ApplyShownType(menu, doc.selection.type, doc.selection.s20OnDs1995);
}

void MainWindowCore::N4Click() {
  if (!selector) return;
  const std::string bytes = ReportFileBytes(doc.form, *selector);
  const std::filesystem::path file = workingDirectory / std::string(kReportFileName);
  if (auto problem =
          WriteFileAtomically(file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
    ui_.ShowMessage(problem->Message(), kFileProblemCaption, Buttons::Ok, Icon::None);
    return;
  }
  ui_.OpenTextViewer(file);
}

void MainWindowCore::N5Click() {
  if (!selector) return;
  if (FillIndividualCodes(doc.db, doc.form, *selector, MakeRandomDraw(std::nullopt))) DataModified = true;
}

EditContext MainWindowCore::MakeEditContext() {
  return {doc.db, doc.form, editor, doc.selection.type, doc.selection.s20OnDs1995, DataModified, SoundEnabled, sounds};
}

ChipContext MainWindowCore::MakeChipContext(const ChipContextFactory& factory) {
  ChipContext context = factory(ui_);
  context.workingDirectory = workingDirectory;
  context.capture = &capture;
  context.verifyWrites = verifyWrites;
  return context;
}

void MainWindowCore::ReadChipCommand(ChipKind chip, const ChipContextFactory& factory) {
  if (busy || !AskSaveModified()) return;
  FileOpened = false;
  caption = CaptionText;
  ChipContext context = MakeChipContext(factory);
  const ChipOutcome outcome = WhileBusy([&] { return ReadChip(context, chip, doc); });
  LoadRejected = outcome.result == ChipResult::Rejected;
  switch (outcome.result) {
    case ChipResult::Done:
      ApplyShownType(menu, doc.selection.type, doc.selection.s20OnDs1995);
      menu.Conversions = true;
      if (outcome.dataModified) DataModified = true;
      ++freshData;
      break;
    case ChipResult::Rejected:
      ApplyRejectedLoad(menu);
      break;
    case ChipResult::PortFailed:
      closeRequested = true;
      break;
    default:
      break;
  }
}

void MainWindowCore::WriteChipCommand(ChipKind chip, const ChipContextFactory& factory) {
  if (busy) return;
  ChipContext context = MakeChipContext(factory);
  const ChipOutcome outcome = WhileBusy([&] { return WriteChip(context, chip, doc); });
  if (outcome.result == ChipResult::PortFailed) closeRequested = true;
}

void MainWindowCore::CopyChipCommand(ChipKind chip, const ChipContextFactory& factory) {
  if (busy) return;
  ChipContext context = MakeChipContext(factory);
  const ChipOutcome outcome = WhileBusy([&] { return CopyChip(context, chip); });
  if (outcome.result == ChipResult::PortFailed) closeRequested = true;
}

}  // namespace kesta
