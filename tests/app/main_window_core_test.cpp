/*
 * Tests MainWindowCore by driving its menu and toolbar handlers against a ScriptedUi. The
 * ScriptedUi hands out queued answers and open or save choices, and it records every message,
 * proposed file name and viewed file. Each test starts from a core that FormCreate has set up in a
 * fresh temporary directory. The tests then check the caption, the active page, the menu flags,
 * the DataModified and FileOpened flags, the bytes written to disk, the recent-file list and the
 * freshData counter. Questions use up `ui.answers` in order, and each file dialog takes the next
 * queued choice; an empty queue or `std::nullopt` acts as a cancelled dialog.
 */
#include "app/main_window_core.h"

#include <gtest/gtest.h>

#include "edit/grid_editor.h"
#include "keydb/encodings.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using testing::ReadBytes;
using testing::ScriptedUi;
using testing::TempDir;
using testing::WriteBytes;

// Members are built in declaration order (dir, ui, core), so `ui` already exists when `core(ui)`
// binds to it in the initializer list; moving `core` above `ui` would bind it to an unbuilt
// object.
class MainWindowCoreTest : public ::testing::Test {
 protected:
  MainWindowCoreTest() : core(ui) {
    // Set before FormCreate and before any command, so files the core writes by itself, such as
    // report.txt from N4Click, go into the temporary directory.
    core.workingDirectory = dir.path();
    core.FormCreate();
  }

  // New for `type` after choosing it in the selector.
  void NewOf(IntercomType type) {
    // The selector index is changed first so that ANewExecute builds the empty record for that
    // type rather than for the previous one.
    core.CBox2Change(IndexOf(type));
    core.ANewExecute();
  }
  // A dialog result: a path in the temporary directory plus the filter index. In these tests
  // filter 1 writes the record format and filter 2 writes a raw chip image, which is 8194 bytes
  // for Fim72M.
  FileChoice Choice(const std::string& name, int filter = 1) { return {dir / name, filter}; }
  // An edit of the shown data: apartment 0's code typed on the page.
  void Edit(const char* code = "1234") {
    // Looks up the grid rules for the table that the current type shows, so the edit goes through
    // the same path as real typing.
    const GridRules& rules = *GridRulesOf(TableOf());
    // Running the edit through ApplyEdit is what the tests rely on to mark DataModified; writing
    // to `doc.db` directly does not go through this path.
    core.ApplyEdit([&](const EditContext& context) {
      // Column 1, row 1 is the cell that the comment above names as apartment 0's code. The cursor
      // fields are set as well, so the following keys land in that cell.
      GridSelectCell(context, rules, {1, 1});
      (context.form.*rules.geometry->grid).cursorColumn = 1;
      (context.form.*rules.geometry->grid).cursorRow = 1;
      // Each character is sent as a key-down then a key-up, as the grid receives a real keystroke.
      for (const char* c = code; *c; ++c) {
        GridKey(context, rules, *c, KeyPhase::Down);
        GridKey(context, rules, *c, KeyPhase::Up);
      }
    });
  }
  // Maps the selected type to the grid it edits. Every type without its own case, such as Fim72,
  // Fim71, Tev50 and Fim84, uses SGrid1.
  std::string TableOf() const {
    switch (core.doc.selection.type) {
      case IntercomType::Fim86:
        return "SGrid4";
      case IntercomType::S20:
        return "SGrid6";
      case IntercomType::Fim72M:
        return "SGrid9";
      default:
        return "SGrid1";
    }
  }

  TempDir dir;
  ScriptedUi ui;
  MainWindowCore core;
};

// New for Fim86 shows its page (TabSheet4), turns on the conversion and 24C64-write items, and
// leaves the data unmodified and with no file attached.
TEST_F(MainWindowCoreTest, NewSetsTheCaptionPageAndMenus) {
  NewOf(IntercomType::Fim86);
  EXPECT_EQ(core.caption, CaptionText);
  EXPECT_EQ(core.doc.form.activePage, Page::TabSheet4);
  EXPECT_TRUE(core.doc.form.pagesVisible);
  EXPECT_TRUE(core.menu.Conversions);
  EXPECT_TRUE(core.menu.N24c643);
  EXPECT_FALSE(core.DataModified);
  EXPECT_FALSE(core.FileOpened);
  EXPECT_EQ(TypeNamed(core.doc.db), IntercomType::Fim86);
}

TEST_F(MainWindowCoreTest, SaveAfterNewThenOpenGivesTheSameRecordAndType) {
  NewOf(IntercomType::Fim84);
  ui.saveChoices.push_back(Choice("a.kst"));
  core.ASaveExecute();
  // The save dialog proposes the type's own name as the file name.
  EXPECT_EQ(ui.proposedNames, std::vector<std::string>{"ФИМ-84"});
  EXPECT_TRUE(core.FileOpened);
  EXPECT_EQ(core.caption, std::string(CaptionText) + "   " + (dir / "a.kst").string());
  const KeyDatabase saved = core.doc.db;

  // The selector is switched away first, so the test proves that Open restores Fim84 and its page
  // from the file itself.
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  ui.openChoices.push_back(Choice("a.kst"));
  core.MFile_OpenClick();
  EXPECT_EQ(core.doc.db, saved);
  EXPECT_EQ(core.selector, IntercomType::Fim84);
  EXPECT_EQ(core.doc.form.activePage, Page::TabSheet3);
  EXPECT_TRUE(ui.messages.empty());
}

// Cancel restores the old selector and keeps the edit. No discards the edit, hides the pages and
// turns off the conversions.
TEST_F(MainWindowCoreTest, TypeChangeWithModifiedDataAsksAndHonoursEachAnswer) {
  NewOf(IntercomType::Fim72M);
  Edit();

  // One answer per question; the save question is the only one asked here.
  ui.answers = {Answer::Cancel};
  core.CBox2Change(IndexOf(IntercomType::Fim86));
  EXPECT_EQ(ui.messages.back().text, kSaveQuestion);
  EXPECT_EQ(ui.messages.back().caption, "Сообщение");
  EXPECT_EQ(ui.messages.back().buttons, Buttons::YesNoCancel);
  EXPECT_EQ(core.selector, IntercomType::Fim72M) << "the selector goes back";
  EXPECT_TRUE(core.DataModified);
  EXPECT_TRUE(core.doc.form.pagesVisible);

  ui.answers = {Answer::No};
  core.CBox2Change(IndexOf(IntercomType::Fim86));
  EXPECT_EQ(core.selector, IntercomType::Fim86);
  EXPECT_FALSE(core.DataModified);
  EXPECT_FALSE(core.doc.form.pagesVisible);
  EXPECT_FALSE(core.menu.Conversions);
}

// Answering Yes saves the data under their own type, Fim72M, whose image is 8194 bytes. The newly
// chosen Fim72 layout is not used, and only after the save does the selector move on.
TEST_F(MainWindowCoreTest, YesAtATypeChangeSavesWithTheDataOwnLayout) {
  NewOf(IntercomType::Fim72M);
  Edit();
  ui.answers = {Answer::Yes};
  ui.saveChoices.push_back(Choice("six.bin", 2));
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  EXPECT_EQ(ReadBytes(dir / "six.bin").size(), 8194u) << "the type 6 layout, not the newly chosen type 0";
  EXPECT_EQ(core.selector, IntercomType::Fim72);
  EXPECT_FALSE(core.DataModified);
}

TEST_F(MainWindowCoreTest, AFailedSaveKeepsTheDataMarkedAndTheCommandWaits) {
  NewOf(IntercomType::Fim72);
  Edit();
  ui.answers = {Answer::Yes};
  // The parent folder does not exist, so creating the file fails and the type change must not go
  // ahead.
  ui.saveChoices.push_back(FileChoice{dir / "missing-folder" / "x.kst", 1});
  core.CBox2Change(IndexOf(IntercomType::Fim86));
  EXPECT_TRUE(core.DataModified);
  EXPECT_EQ(core.selector, IntercomType::Fim72) << "nothing was saved, so nothing is discarded";
  EXPECT_NE(ui.messages.back().text.find("Ошибка создания файла"), std::string::npos);
  EXPECT_FALSE(core.FileOpened);
  EXPECT_FALSE(core.closeRequested);
  // Closing asks again and a failure keeps the window open.
  ui.answers = {Answer::Yes};
  ui.saveChoices.push_back(FileChoice{dir / "missing-folder" / "x.kst", 1});
  // FormClose returns false when the window has to stay open.
  EXPECT_FALSE(core.FormClose());
}

// The first SaveAs writes an 8194-byte image through filter 2, and the second SaveAs switches the
// current file to the data format. Opening the image with filter 2 must switch it back, so that
// the plain Save writes an image again.
TEST_F(MainWindowCoreTest, SaveWithoutADialogKeepsTheFormatTheFileWasOpenedWith) {
  NewOf(IntercomType::Fim72M);
  ui.saveChoices.push_back(Choice("img.bin", 2));
  core.ASaveAsExecute();
  ASSERT_EQ(ReadBytes(dir / "img.bin").size(), 8194u);
  ui.saveChoices.push_back(Choice("data.kst", 1));
  core.ASaveAsExecute();
  // Open the image (raw filter) and save it again: still an image, not a data file.
  ui.openChoices.push_back(Choice("img.bin", 2));
  core.MFile_OpenClick();
  // 0xFF123456 in KeyTable[0] is written low byte first from offset 8. Offset 8 therefore gets
  // 0x56 and offset 10 gets 0x12.
  core.doc.db.KeyTable[0] = 0xFF123456;
  core.ASaveExecute();
  const auto bytes = ReadBytes(dir / "img.bin");
  ASSERT_EQ(bytes.size(), 8194u);
  EXPECT_EQ(bytes[8], 0x56);
  EXPECT_EQ(bytes[10], 0x12);
}

TEST_F(MainWindowCoreTest, TheCaptionNamesTheOneCurrentFileAfterSavesAndOpens) {
  NewOf(IntercomType::Fim72);
  // The first Save has no file yet, so it shows the dialog and uses up a.kst. SaveAs then uses
  // b.kst, and the caption must name b.kst alone.
  ui.saveChoices = {Choice("a.kst"), Choice("b.kst")};
  core.ASaveExecute();
  core.ASaveAsExecute();
  EXPECT_EQ(core.caption, FileCaption((dir / "b.kst").string()));
  // The same file opened twice must still leave a single name in the caption.
  ui.openChoices = {Choice("a.kst"), Choice("a.kst")};
  core.MFile_OpenClick();
  core.MFile_OpenClick();
  EXPECT_EQ(core.caption, std::string(CaptionText) + "   " + (dir / "a.kst").string());
}

TEST_F(MainWindowCoreTest, UnknownTypeAnsweredNoLeavesThePreviousRecord) {
  NewOf(IntercomType::Fim86);
  core.doc.db.KeyTable[5] = 0xFF000005;
  const KeyDatabase before = core.doc.db;
  WriteBytes(dir / "zero.kst", std::vector<std::uint8_t>(kRecordSize, 0));
  ui.openChoices.push_back(Choice("zero.kst"));
  // The first No answers the save question caused by the changed slot. The second No refuses the
  // file whose type is not recognised.
  ui.answers = {Answer::No, Answer::No};  // the changed slot is not saved; the damaged file not taken
  core.MFile_OpenClick();
  EXPECT_EQ(ui.messages.back().text, kDamagedQuestion);
  EXPECT_EQ(core.doc.db, before);
  EXPECT_FALSE(core.FileOpened);
  EXPECT_EQ(core.selector, IntercomType::Fim86);

  ui.openChoices.push_back(Choice("zero.kst"));
  // This time Yes takes the file's record, and the record is kept under the type in the selector.
  ui.answers = {Answer::No, Answer::Yes};
  core.MFile_OpenClick();
  EXPECT_EQ(core.doc.db.KeyTable[5], 0u) << "Yes takes the file's record";
  EXPECT_EQ(TypeNamed(core.doc.db), IntercomType::Fim86) << "under the selected type";
}

// Straight after FormCreate the Save button is already enabled. The save writes kRecordSize zero
// bytes and proposes no type name.
TEST_F(MainWindowCoreTest, ToolbarSaveRightAfterStartWritesTheZeroRecord) {
  EXPECT_TRUE(core.menu.ToolButton3);
  ui.saveChoices.push_back(Choice("start.kst"));
  core.ASaveExecute();
  EXPECT_EQ(ReadBytes(dir / "start.kst"), std::vector<std::uint8_t>(kRecordSize, 0));
  EXPECT_EQ(ui.proposedNames, std::vector<std::string>{""});
}

TEST_F(MainWindowCoreTest, OverwriteQuestionNoShowsTheDialogAgain) {
  WriteBytes(dir / "old.kst", {1, 2, 3});
  NewOf(IntercomType::Fim72);
  // After No at the overwrite question the dialog opens again, and here it is cancelled with
  // `std::nullopt`. The two entries in `proposedNames` count the two dialogs.
  ui.saveChoices = {Choice("old.kst"), std::nullopt};
  ui.answers = {Answer::No};
  core.ASaveAsExecute();
  EXPECT_EQ(ui.messages.back().text, kOverwriteQuestion);
  EXPECT_EQ(ui.messages.back().caption, "");
  EXPECT_EQ(ReadBytes(dir / "old.kst"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ui.proposedNames.size(), 2u);
  EXPECT_FALSE(core.FileOpened);

  // Yes at the overwrite question replaces the 3-byte file with a full record.
  ui.saveChoices = {Choice("old.kst")};
  ui.answers = {Answer::Yes};
  core.ASaveAsExecute();
  EXPECT_EQ(ReadBytes(dir / "old.kst").size(), kRecordSize);
}

TEST_F(MainWindowCoreTest, UnreadableDataFileIsReportedAndTheWindowStays) {
  NewOf(IntercomType::Fim72);
  const KeyDatabase before = core.doc.db;
  // No such file exists. The error is reported as information, and the window, the data and
  // FileOpened all stay as they were.
  ui.openChoices.push_back(Choice("nothing.kst"));
  core.MFile_OpenClick();
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_NE(ui.messages.back().text.find("Ошибка открытия файла"), std::string::npos);
  EXPECT_NE(ui.messages.back().text.find("nothing.kst"), std::string::npos);
  EXPECT_EQ(ui.messages.back().caption, "Информация");
  EXPECT_FALSE(core.closeRequested) << "a mistyped name is no reason to lose the window";
  EXPECT_FALSE(core.FileOpened) << "a later Save must not write over the file that failed";
  EXPECT_EQ(core.doc.db, before);
}

TEST_F(MainWindowCoreTest, ShortDataFileIsRefusedAndTheShownDataStay) {
  NewOf(IntercomType::Fim72);
  ui.saveChoices.push_back(Choice("full.kst"));
  core.ASaveExecute();
  auto bytes = ReadBytes(dir / "full.kst");
  // The saved record is cut to 6865 bytes, so the read fails. The shown data, the caption and the
  // current file name must not change.
  bytes.resize(6865);
  WriteBytes(dir / "short.kst", bytes);
  const KeyDatabase before = core.doc.db;
  const std::string caption = core.caption;
  ui.openChoices.push_back(Choice("short.kst"));
  core.MFile_OpenClick();
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_NE(ui.Texts().front().find("Ошибка чтения файла"), std::string::npos);
  EXPECT_EQ(core.doc.db, before);
  EXPECT_EQ(core.caption, caption);
  EXPECT_EQ(core.CurrentFileName, (dir / "full.kst").string());
}

TEST_F(MainWindowCoreTest, ClosingWithModifiedDataCanBeCancelled) {
  NewOf(IntercomType::Fim72);
  Edit();
  ui.answers = {Answer::Cancel};
  // Cancel at the save question keeps the window; No lets it close without saving.
  EXPECT_FALSE(core.FormClose());
  ui.answers = {Answer::No};
  EXPECT_TRUE(core.FormClose());
}

TEST_F(MainWindowCoreTest, FillAndConversionsThatChangeDataMarkThemModified) {
  NewOf(IntercomType::Fim72M);
  // The fill marks the data modified but writes no code over an existing one, so no question is
  // asked.
  core.N5Click();
  EXPECT_TRUE(core.DataModified);
  EXPECT_NE(core.doc.db.CodeTable[0], kEmptyCode);
  EXPECT_TRUE(ui.messages.empty()) << "no code was written: nothing to ask";

  core.Undo();
  EXPECT_FALSE(core.DataModified);
  // A conversion moves the data to Fim86, so the selector, the page and the menus follow it, and
  // the data count as modified.
  core.Convert(Conversion::toFIM86);  // the data now belong to another type
  EXPECT_TRUE(core.DataModified);
  EXPECT_EQ(core.selector, IntercomType::Fim86);
  EXPECT_EQ(core.doc.form.activePage, Page::TabSheet4);
  EXPECT_TRUE(core.menu.N24c643);
}

TEST_F(MainWindowCoreTest, PrintWritesTheReportAndOpensIt) {
  NewOf(IntercomType::Fim72M);
  core.N4Click();
  ASSERT_EQ(ui.viewed.size(), 1u);
  EXPECT_EQ(ui.viewed[0], dir / "report.txt");
  // A real report is expected, so the test only checks that it is larger than 20000 bytes.
  EXPECT_GT(ReadBytes(dir / "report.txt").size(), 200u * 100u);

  // Pointing the working directory at a folder that does not exist makes writing the report fail.
  // No viewer is opened, and the message names the report file.
  core.workingDirectory = dir / "gone";
  core.N4Click();
  EXPECT_EQ(ui.viewed.size(), 1u);
  EXPECT_NE(ui.messages.back().text.find("report.txt"), std::string::npos);
}

TEST_F(MainWindowCoreTest, OpenedAndSavedFilesJoinTheRecentListAndReopenFromIt) {
  NewOf(IntercomType::Fim84);
  ui.saveChoices.push_back(Choice("a.kst"));
  core.ASaveExecute();
  const KeyDatabase fim84 = core.doc.db;
  NewOf(IntercomType::Fim86);
  ui.saveChoices.push_back(Choice("b.bin", 2));
  core.ASaveAsExecute();
  // Both the Save and the SaveAs add their file, and the newest file comes first.
  EXPECT_EQ(core.recentFiles.Paths(), std::vector<std::string>({(dir / "b.bin").string(), (dir / "a.kst").string()}));

  // A recent file opens without the dialog, as Open opens it, and moves to the top.
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  const unsigned before = core.freshData;
  EXPECT_TRUE(core.OpenRecent((dir / "a.kst").string()));
  EXPECT_EQ(core.doc.db, fim84);
  EXPECT_EQ(core.selector, IntercomType::Fim84);
  EXPECT_TRUE(core.FileOpened);
  EXPECT_EQ(core.CurrentFileName, (dir / "a.kst").string());
  // OpenRecent loads the record as Open does, which bumps freshData so the tables start again from
  // their top-left cell.
  EXPECT_NE(core.freshData, before) << "the tables start again from their top-left cell";
  EXPECT_EQ(core.recentFiles.Paths().front(), (dir / "a.kst").string());
  EXPECT_TRUE(ui.messages.empty());

  // A raw image opens with the selected type's layout, as the dialog's second filter does.
  core.CBox2Change(IndexOf(IntercomType::Fim86));
  EXPECT_TRUE(core.OpenRecent((dir / "b.bin").string()));
  EXPECT_EQ(TypeNamed(core.doc.db), IntercomType::Fim86);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainWindowCoreTest, ARecentFileThatIsGoneLeavesTheListAndNothingElseChanges) {
  core.recentFiles.Add((dir / "gone.kst").string());
  NewOf(IntercomType::Fim72M);
  const KeyDatabase shown = core.doc.db;
  // A recent file that is gone returns false and is dropped from the list. The shown data stay,
  // and no close is requested.
  EXPECT_FALSE(core.OpenRecent((dir / "gone.kst").string()));
  EXPECT_TRUE(core.recentFiles.Paths().empty());
  EXPECT_EQ(core.doc.db, shown);
  EXPECT_FALSE(core.TakeCloseRequest()) << "a vanished recent file is no reason to close the window";
}

TEST_F(MainWindowCoreTest, ARecentFileWaitsForTheSavePromptLikeOpen) {
  NewOf(IntercomType::Fim84);
  ui.saveChoices.push_back(Choice("a.kst"));
  core.ASaveExecute();
  NewOf(IntercomType::Fim72M);
  core.doc.db.CodeTable[0] = 0x1234;  // an edit
  ui.answers.push_back(Answer::Cancel);
  // OpenRecent returns true although Cancel at the save question stopped the load; the record
  // keeps the Fim72M type.
  EXPECT_TRUE(core.OpenRecent((dir / "a.kst").string()));
  EXPECT_EQ(TypeNamed(core.doc.db), IntercomType::Fim72M) << "cancelled at the prompt: nothing opened";
  ASSERT_EQ(ui.Texts(), std::vector<std::string>{kSaveQuestion});
  // The next Open asks for its file again.
  core.doc.db.CodeTable[0] = 0xFFFF;  // the edit undone by hand: no change any more
  core.MFile_OpenClick();
  EXPECT_EQ(TypeNamed(core.doc.db), IntercomType::Fim72M);
}

TEST_F(MainWindowCoreTest, NewAndOpenCountAsFreshDataATypeChangeOrAnEditDoesNot) {
  unsigned seen = core.freshData;
  // `std::exchange` stores the current counter in `seen` and returns the old value, so `fresh()`
  // is true only if freshData changed since the last call.
  auto fresh = [&] { return std::exchange(seen, core.freshData) != core.freshData; };
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  EXPECT_FALSE(fresh());
  core.ANewExecute();
  EXPECT_TRUE(fresh());
  core.N5Click();
  core.Convert(Conversion::toFIM72M);
  EXPECT_FALSE(fresh());
  ui.saveChoices.push_back(Choice("c.kst"));
  core.ASaveExecute();
  EXPECT_FALSE(fresh());
  ui.openChoices.push_back(Choice("c.kst"));
  core.MFile_OpenClick();
  EXPECT_TRUE(fresh());
  // No open choice is queued, so the dialog is cancelled and nothing is loaded.
  core.MFile_OpenClick();  // the dialog cancelled
  EXPECT_FALSE(fresh());
}

}  // namespace
}  // namespace kesta
