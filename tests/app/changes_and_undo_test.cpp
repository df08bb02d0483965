// The data count as changed exactly when the record differs from the state last created,
// opened, read or saved; every change is one step to undo and redo.

#include <gtest/gtest.h>

#include "app/main_window_core.h"
#include "capture/place_key.h"
#include "edit/field_editor.h"
#include "edit/grid_editor.h"
#include "edit/keys.h"
#include "keydb/encodings.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using testing::ScriptedUi;
using testing::TempDir;

// A main window core driven by a scripted UI, with a temporary working directory. Every grid
// action in the helpers goes through core.ApplyEdit.
class ChangesTest : public ::testing::Test {
 protected:
  // Members are declared in the order dir, ui, core, so dir and ui are built before core takes
  // them.
  ChangesTest() : core(ui) {
    core.workingDirectory = dir.path();
    core.FormCreate();
  }

  // Picks the type in the selector, then runs New to create that type's default data.
  void NewOf(IntercomType type) {
    core.CBox2Change(IndexOf(type));
    core.ANewExecute();
  }
  // Selects the cell through the grid's rules, then sets the cursor fields directly on the grid
  // that the rules' geometry points to.
  void Click(const std::string& grid, int column, int row) {
    core.ApplyEdit([&](const EditContext& context) {
      const GridRules& rules = *GridRulesOf(grid);
      GridSelectCell(context, rules, {column, row});
      (context.form.*rules.geometry->grid).cursorColumn = column;
      (context.form.*rules.geometry->grid).cursorRow = row;
    });
  }
  // Each key is sent as a Down phase and then an Up phase, each in its own ApplyEdit.
  void Press(const std::string& grid, int key) {
    for (KeyPhase phase : {KeyPhase::Down, KeyPhase::Up})
      core.ApplyEdit([&](const EditContext& context) { GridKey(context, *GridRulesOf(grid), key, phase); });
  }
  void Type(const std::string& grid, const std::string& text) {
    // The char goes through unsigned char so that bytes above 127 don't become negative key codes.
    for (char c : text) Press(grid, static_cast<unsigned char>(c));
  }
  // Closing the window: true when it asked about the data (and was told No).
  bool CloseAsks() {
    // Any message added during the close means the close asked. The scripted No answers that
    // question if it comes, and FormClose must return true either way.
    const std::size_t before = ui.messages.size();
    ui.answers = {Answer::No};
    EXPECT_TRUE(core.FormClose());
    // The answers are cleared so that an unused No can't answer a later question.
    ui.answers.clear();
    return ui.messages.size() > before;
  }
  // The whole serialized record, compared byte for byte to tell states apart.
  RecordBytes Record() const { return Serialize(core.doc.db); }

  TempDir dir;
  ScriptedUi ui;
  MainWindowCore core;
};

TEST_F(ChangesTest, NothingEditedAsksNothing) {
  // New, then a type change.
  NewOf(IntercomType::Fim72);
  core.CBox2Change(IndexOf(IntercomType::Fim72M));
  EXPECT_FALSE(CloseAsks());
  // New, then Open.
  NewOf(IntercomType::Fim86);
  // The Fim86 data are saved and then opened again after a New of Fim72. Nothing asks, because the
  // Fim72 data were never edited.
  ui.saveChoices.push_back(FileChoice{dir / "a.kst", 1});
  core.ASaveAsExecute();
  NewOf(IntercomType::Fim72);
  ui.openChoices.push_back(FileChoice{dir / "a.kst", 1});
  core.MFile_OpenClick();
  EXPECT_TRUE(ui.messages.empty());
  // Open, then what a click elsewhere (the adapter panel) does to the page: the table and a field
  // lose the focus, arrows move the cursor.
  Click("SGrid4", 3, 5);
  Press("SGrid4", vk::Down);
  core.ApplyEdit([](const EditContext& context) { GridExit(context, *GridRulesOf("SGrid4")); });
  core.ApplyEdit([](const EditContext& context) { FieldExit(context, *FieldRulesOf("MaskEdit5")); });
  // The caption carries no change mark, and nothing went on the undo stack.
  EXPECT_FALSE(core.DataModified);
  EXPECT_EQ(core.ShownCaption(), core.caption);
  EXPECT_FALSE(CloseAsks());
  EXPECT_FALSE(core.CanUndo());
}

TEST_F(ChangesTest, AnEditAsksAndAnEditUndoneByHandOrByUndoDoesNot) {
  NewOf(IntercomType::Fim72);
  Click("SGrid1", 1, 3);
  Type("SGrid1", "1234");
  EXPECT_TRUE(core.DataModified);
  EXPECT_EQ(core.ShownCaption(), core.caption + " *");
  EXPECT_TRUE(CloseAsks());

  NewOf(IntercomType::Fim72);
  Click("SGrid1", 1, 3);
  Type("SGrid1", "1234");
  core.Undo();
  EXPECT_FALSE(CloseAsks());

  // By hand: a key typed and deleted again, a code typed and deleted (the counters moved on).
  NewOf(IntercomType::Fim72);
  // The comparison is with the created state, not a count of edits. After a key and a code are
  // each typed and deleted again, DataModified is false again.
  Click("SGrid1", 2, 1);
  Type("SGrid1", "0A0B0C");
  Click("SGrid1", 2, 1);
  Press("SGrid1", vk::Delete);
  Click("SGrid1", 1, 3);
  Type("SGrid1", "1234");
  Click("SGrid1", 1, 3);
  Press("SGrid1", vk::Delete);
  EXPECT_FALSE(core.DataModified);
  EXPECT_FALSE(CloseAsks());

  // The type 3 lock time counts as a change too.
  NewOf(IntercomType::Fim84);
  core.ApplyEdit([](const EditContext& context) { SpinChange(context, "CSpinEdit1", 5); });
  EXPECT_TRUE(CloseAsks());
}

// A save becomes the new reference state. Undoing the typed code now counts as a change, and
// redoing back to the saved state doesn't.
TEST_F(ChangesTest, ASaveIsTheNewUnchangedState) {
  NewOf(IntercomType::S20);
  Click("SGrid6", 1, 1);
  Type("SGrid6", "4321");
  ui.saveChoices.push_back(FileChoice{dir / "s.kst", 1});
  core.ASaveExecute();
  EXPECT_FALSE(core.DataModified);
  core.Undo();
  EXPECT_TRUE(core.DataModified) << "the saved file holds the code";
  core.Redo();
  EXPECT_FALSE(CloseAsks());
}

// Each of eight different kinds of step must change the record. Every undo must restore the exact
// bytes, the apartment table's cursor from before that step, the Fim72M type and its page. This
// holds even though the last step converts the data to Fim86.
TEST_F(ChangesTest, UndoAndRedoOverAMixedSequenceRestoreTheRecordByteForByte) {
  NewOf(IntercomType::Fim72M);
  std::vector<RecordBytes> states{Record()};
  std::vector<Cell> cursors;  // the apartment table's cursor before each step
  // `prepare` puts the cursor where the change is made; undoing it puts the cursor back there.
  auto step = [&](const std::function<void()>& prepare, const std::function<void()>& change) {
    prepare();
    // The cursor is recorded after prepare because undo is expected to put it back where the
    // change was made.
    cursors.push_back({core.doc.form.SGrid9.cursorColumn, core.doc.form.SGrid9.cursorRow});
    change();
    states.push_back(Record());
    // A step that left the record as it was would make no undo step, and states would no longer
    // line up with the undo stack.
    ASSERT_NE(states.back(), states[states.size() - 2]);
  };
  core.ApplyEdit([](const EditContext& context) { GridEnter(context, *GridRulesOf("SGrid9")); });
  const auto stay = [] {};
  step([&] { Click("SGrid9", 1, 3); }, [&] { Type("SGrid9", "1234"); });
  step([&] { Click("SGrid9", 10, 58); }, [&] { Type("SGrid9", "0A0B0C"); });
  step([&] { Click("SGrid9", 10, 58); }, [&] { Press("SGrid9", vk::Delete); });
  // The checkbox is flipped first, and SwitchClick then handles the new state.
  step(stay, [&] {
    core.ApplyEdit([](const EditContext& context) {
      context.form.CB70.checked = !context.form.CB70.checked;
      SwitchClick(context, *SwitchSpecOf("CB70"));
    });
  });
  step(stay, [&] { core.ApplyEdit([](const EditContext& context) { SpinChange(context, "CSpinEdit3", 42); }); });
  step([&] { Click("SGrid9", 4, 7); },
       [&] { core.ApplyEdit([](const EditContext& context) { PlaceKey(context, {0x03, 0x02, 0x01}); }); });
  step(stay, [&] {
    // Yes is scripted in case the code fill asks about overwriting the code typed in the first
    // step.
    ui.answers = {Answer::Yes};
    core.N5Click();
  });
  // The conversion changes the type and the page, so undoing it must bring back both.
  step(stay, [&] { core.Convert(Conversion::toFIM86); });
  EXPECT_EQ(core.selector, IntercomType::Fim86);

  // states holds the starting record plus one record per step, so the number of steps is its size
  // less one.
  const std::size_t steps = states.size() - 1;
  for (std::size_t i = steps; i > 0; --i) {
    SCOPED_TRACE("undo to state " + std::to_string(i - 1));
    ASSERT_TRUE(core.CanUndo());
    core.Undo();
    EXPECT_EQ(Record(), states[i - 1]);
    EXPECT_EQ((Cell{core.doc.form.SGrid9.cursorColumn, core.doc.form.SGrid9.cursorRow}), cursors[i - 1]);
    EXPECT_EQ(core.selector, IntercomType::Fim72M);
    EXPECT_EQ(core.doc.form.activePage, Page::TabSheet7);
  }
  EXPECT_FALSE(core.CanUndo());
  EXPECT_FALSE(core.DataModified);
  // The page shows the record again.
  EXPECT_EQ(core.doc.form.SGrid9.Cell(1, 3), "FFFF");
  for (std::size_t i = 1; i <= steps; ++i) {
    SCOPED_TRACE("redo to state " + std::to_string(i));
    ASSERT_TRUE(core.CanRedo());
    core.Redo();
    EXPECT_EQ(Record(), states[i]);
  }
  EXPECT_FALSE(core.CanRedo());
  EXPECT_EQ(core.selector, IntercomType::Fim86);
  EXPECT_EQ(core.doc.form.activePage, Page::TabSheet4);

  // A new change after an undo forgets what was undone.
  core.Undo();
  Click("SGrid9", 1, 5);
  Type("SGrid9", "5555");
  EXPECT_FALSE(core.CanRedo());
}

// 1111 and 2222 are typed with no click between them. The expected message counts 2 codes, so the
// entry moved on to the next cell after the first code.
TEST_F(ChangesTest, FillingCodesOverWrittenOnesAsksFirst) {
  NewOf(IntercomType::Fim72);
  Click("SGrid1", 1, 1);
  Type("SGrid1", "1111");
  Type("SGrid1", "2222");
  const RecordBytes before = Record();
  ui.answers = {Answer::No};
  core.N5Click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Будут перезаписаны индивидуальные коды: 2 из 100. Продолжить?");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  // Answering No leaves the record byte for byte as it was.
  EXPECT_EQ(Record(), before);
  ui.answers = {Answer::Yes};
  core.N5Click();
  EXPECT_NE(core.doc.db.CodeTable[0], 0x1111);
  core.Undo();
  EXPECT_EQ(Record(), before) << "one step";
}

// A code 7777 is finished, and "12" is half a key when New, a type change or Undo runs.
// Afterwards, typing 345678 must fill only slot 6 with nothing left of "12", and all other 600
// slots must stay empty.
TEST_F(ChangesTest, NewOpenTypeChangeAndUndoDropAnEntryInProgress) {
  for (const char* how : {"New", "type change", "undo"}) {
    SCOPED_TRACE(how);
    NewOf(IntercomType::Fim72);
    Click("SGrid1", 1, 9);
    Type("SGrid1", "7777");
    Click("SGrid1", 2, 1);
    Type("SGrid1", "12");
    ui.answers = {Answer::No};  // the code typed before is not saved
    if (std::string(how) == "New") core.ANewExecute();
    if (std::string(how) == "type change") {
      core.CBox2Change(IndexOf(IntercomType::Fim71));
      core.ANewExecute();
    }
    if (std::string(how) == "undo") core.Undo();
    // EntryInProgress is checked for empty first, because operator[] on it would insert an entry.
    EXPECT_TRUE(core.editor.EntryInProgress.empty() || !core.editor.EntryInProgress["SGrid1"]);
    Click("SGrid1", 2, 2);
    Type("SGrid1", "345678");
    for (int i = 0; i < 600; ++i)
      EXPECT_EQ(core.doc.db.KeyTable[static_cast<std::size_t>(i)], i == 6 ? 0xFF345678u : kEmptySlot) << i;
  }
}

// Tev50 key slot 56 and special key 3 hold the same key. The search bytes are given low byte
// first, so 0C 0B 0A matches 0xFF0A0B0C. ShowPlace moves cursor and focus to each place's own
// table in turn.
TEST_F(ChangesTest, FindAKeyAndGoToItsPlaces) {
  NewOf(IntercomType::Tev50);
  core.doc.db.KeyTable[56] = 0xFF0A0B0C;
  core.doc.db.SpecialKeys[3] = 0xFF0A0B0C;
  const std::vector<KeyPlace> places = core.FindShownKey({0x0C, 0x0B, 0x0A});
  ASSERT_EQ(places.size(), 2u);
  core.ShowPlace(places[0]);
  EXPECT_EQ((Cell{core.doc.form.SGrid2.cursorColumn, core.doc.form.SGrid2.cursorRow}), (Cell{2, 12}));
  EXPECT_EQ(core.doc.form.focus, "SGrid2");
  core.ShowPlace(places[1]);
  EXPECT_EQ(core.doc.form.SGrid3.cursorRow, 4);
  EXPECT_EQ(core.doc.form.focus, "SGrid3");
  ui.answers = {Answer::No};
  // The scripted No answers whatever the type change asks.
  core.CBox2Change(IndexOf(IntercomType::Fim72));
  EXPECT_TRUE(core.FindShownKey({0x0C, 0x0B, 0x0A}).empty()) << "no data shown";
}

}  // namespace
}  // namespace kesta
