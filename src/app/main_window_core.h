#pragma once
// The main window without its widgets: the state flags, the menu states, the caption and every
// command of the menus and the tool bar. The Qt window forwards its events here and draws what
// this decides.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/chip_identification.h"
#include "app/undo_history.h"
#include "capture/find_key.h"
#include "document/data_files.h"
#include "document/document.h"
#include "app/menu_state.h"
#include "app/recent_files.h"
#include "document/ui.h"
#include "chips/chip_engine.h"
#include "chips/stop_capture.h"
#include "chips/transfer_session.h"
#include "edit/editor_state.h"

namespace kesta {

namespace history {
class Recorder;
}

// One caption at start and after New, a type change or a read; a file's path follows it.
inline constexpr const char* CaptionText = "Программа \"KESTA_PX\"";
inline constexpr const char* kDesignCaption = CaptionText;
// The caption of data tied to a file: the one current file, however many were opened before.
inline std::string FileCaption(const std::string& file) { return std::string(CaptionText) + "   " + file; }
inline constexpr const char* kSaveQuestion = "Данные были изменены. Сохранить?";
// "Заполнить инд.коды" over codes already written asks first; the counts follow the text.
inline constexpr const char* kFillCodesQuestion = "Будут перезаписаны индивидуальные коды: ";
inline constexpr const char* kOverwriteQuestion = "Файл с таким именем уже существует. Перезаписать?";
inline constexpr const char* kDamagedQuestion = "Данные повреждены, всё равно открыть?";
inline constexpr const char* kOpenDialogTitle = "Открыть файл для записи в программатор";
// The dialogs' filter: index 1 the data file, index 2 the raw image.
inline constexpr const char* kDataFileFilter = "файл данных(*.kst)";
inline constexpr const char* kRawImageFilter = "бинарный файл(*.bin)";

struct FileChoice {
  std::filesystem::path path;
  int filterIndex = 1;  // 1 data file, 2 raw image
};

// The window's own questions and services besides message boxes and the gauge.
class WindowUi : public Ui {
 public:
  virtual std::optional<FileChoice> ChooseFileToOpen() = 0;
  virtual std::optional<FileChoice> ChooseFileToSave(const std::string& proposedName) = 0;
  // Opens a text file in the desktop's viewer without waiting for it.
  virtual void OpenTextViewer(const std::filesystem::path& file) = 0;
};

// Opens the adapter's port for one chip command; the window supplies the port, the exchange
// thread and the chosen port's name.
using ChipContextFactory = std::function<ChipContext(Ui& ui)>;

class MainWindowCore {
 public:
  explicit MainWindowCore(WindowUi& ui);

  // Events and commands, by the handlers' names.
  void FormCreate();
  // True when the window may close (the save prompt was not cancelled).
  bool FormClose();
  void CBox2Change(int index);
  void ANewExecute();
  void MFile_OpenClick();
  void ASaveExecute();
  void ASaveAsExecute();
  void PageControl1Change();
  void Convert(Conversion conversion);
  void N4Click();  // "Печать"
  void N5Click();  // "Заполнить инд.коды"
  void ReadChipCommand(ChipKind chip, const ChipContextFactory& context);
  void WriteChipCommand(ChipKind chip, const ChipContextFactory& context);
  void CopyChipCommand(ChipKind chip, const ChipContextFactory& context);

  // "Определить тип микросхемы" (chip_identification.cpp): reads the whole chip and recognises its
  // type; nothing when the read failed (its messages have been shown). Nothing is loaded.
  std::optional<IdentifiedChip> IdentifyChipCommand(ChipKind chip, const ChipContextFactory& context);
  // Loads an identified image as `candidate`'s type, after the save prompt, as a read of that type
  // loads it (the integrity question included). False when nothing was loaded.
  bool LoadIdentified(const IdentifiedChip& identified, const TypeCandidate& candidate);
  // A chip read whose integrity question was answered "Определить тип": its image recognised, for
  // the window to offer the candidates. The read itself was refused.
  std::optional<IdentifiedChip> identifyRequest;

  // A file of the recent list under "Файл": opened as Open opens it, without the dialog. False
  // when the file is gone; it then leaves the list.
  bool OpenRecent(const std::string& path);

  // "Данные были изменены. Сохранить?": true to go on, false when cancelled.
  bool AskSaveModified();

  // The data count as changed exactly when the record differs from the state last created,
  // opened, read from a chip or saved (or taken on by a type change): DataModified, the prompt and
  // the caption's mark follow that comparison.
  void RefreshModified();
  // The shown data are now the unchanged state (New, Open, a read, a save, a type change, an entry
  // of the history opened).
  void MarkUnchanged();
  // The caption with the mark of changed data.
  std::string ShownCaption() const;

  // One editing step of the pages (typing, Delete, a switch, a spin box, a placed key); when it
  // changed the record it becomes one step to undo.
  void ApplyEdit(const std::function<void(const EditContext&)>& step);
  // Undo and redo: the record as it was, its page shown again with the cursor where it was.
  void Undo();
  void Redo();
  bool CanUndo() const { return !busy && undoSteps.CanUndo(); }
  bool CanRedo() const { return !busy && undoSteps.CanRedo(); }

  // Find a key: every place of the shown data that holds it; ShowPlace moves the cursor (and the
  // focus) there.
  std::vector<KeyPlace> FindShownKey(KeyBytes key) const;
  void ShowPlace(const KeyPlace& place);

  // State the window draws.
  Document doc;
  MenuState menu = StartMenuState();
  std::optional<IntercomType> selector = IntercomType::Fim72;  // nothing: no item selected
  std::string caption = kDesignCaption;
  bool DataModified = false;
  bool FileOpened = false;
  std::string CurrentFileName;
  bool LoadRejected = false;
  int SavedFilterIndex = 0;
  // A port or file failure asks the window to close through its ordinary close path.
  bool closeRequested = false;
  std::filesystem::path workingDirectory = ".";
  bool busy = false;  // a chip transfer runs: commands that start another or change the data wait
  // "Звук" in the "Конфигурация" menu: off at every start, not stored.
  bool SoundEnabled = false;
  void N2Click() { SoundEnabled = !SoundEnabled; }
  // "Проверять запись" in the "Конфигурация" menu: a chip write reads the chip back and compares.
  bool verifyWrites = false;

  // The history every chip read, write, copy and file open or save is recorded into (none:
  // nothing is recorded). Recording never stops a command; its warnings go where the window says.
  history::Recorder* recorder = nullptr;
  // "Сохранять содержимое микросхемы перед записью": a write first reads the chip and records
  // what it held.
  bool backupBeforeWrite = false;

  // The editors' memory between events, and where the placing sounds go (none: silent).
  EditorState editor;
  SoundSink* sounds = nullptr;
  // What the page editors and PlaceKey work on: the record, the page, the selected type.
  EditContext MakeEditContext();

  // The key readers' switches; the chip commands stop a running capture before they use the port.
  CaptureState capture;

  // The files opened and saved lately, newest first.
  RecentFiles recentFiles;
  // Counts New, Open and chip reads: fresh data show their tables from the top-left cell.
  unsigned freshData = 0;
  UndoHistory undoSteps;

  // A word for the status bar that the last command leaves (a read done or stopped, a write
  // stopped); the window shows it for a while and takes it.
  std::string note;
  // Set by a read whose chip differs from the latest entry of the object the entries are labelled
  // with: the object field is marked (with `why`) while the object stays `label`. Nothing is asked.
  struct ObjectDoubt {
    std::string label;
    std::string why;
  };
  std::optional<ObjectDoubt> objectDoubt;

  // The close request of a port or file failure, taken once.
  bool TakeCloseRequest() { return std::exchange(closeRequested, false); }

  // Runs a chip command as one transfer with `busy` set (cleared however it ends, an exception
  // too), then hands what it returned to `record`, which takes `recorder` as it is by then.
  template <typename Command, typename Record>
  auto RunTransfer(ChipContext& context, Command command, Record record) {
    return TransferSession::Run(
        context,
        [&] {
          struct Clear {
            bool& flag;
            ~Clear() { flag = false; }
          } clear{busy};
          busy = true;
          return command();
        },
        record);
  }

 private:
  void ShowTypePage();
  // A command changed the data from `before`: one step to undo when the record differs.
  void RecordChange(ViewState before);
  // The shown data came from a chip: no file behind them any more, one undo step from `before`
  // when data were shown, and the unchanged state taken anew.
  void TakeChipData(ViewState before, bool dataShown);
  void RestoreView(const ViewState& view);
  // Writes the data to CurrentFileName in `format`; false (reported) when that failed.
  bool WriteCurrentFile(FileFormat format);
  bool Save(bool chooseName);
  // The command's context from the window's factory, with the core's own settings.
  ChipContext MakeChipContext(const ChipContextFactory& factory, Ui& ui);
  WindowUi& ui_;
  FileFormat fileFormat_ = FileFormat::DataFile;
  std::optional<FileChoice> recentChoice_;  // the file OpenRecent opens in place of the dialog
  KeyDatabase unchanged_;  // all zero, as the record starts
};

}  // namespace kesta
