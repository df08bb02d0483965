// Editing on the pages with the keyboard and the mouse, through the real widgets: the tables,
// the masked edits, the switches, the spin boxes and the master-key field.

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include "edit/field_editor.h"
#include "form_fixture.h"
#include "ui/grid_view.h"
#include "ui/masked_edit.h"

namespace kesta::ui::testing {
namespace {

using Editing = FormTest;

QString Shown(GridView* view, int column, int row) {
  return view->Model().index(row - 1, column - 1).data().toString();
}

std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

TEST_F(Editing, TypedCodeAndKeyAreSavedInTheDataFile) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* grid = Control<GridView>("SGrid1");
  ClickCell(grid, 1, 5);
  EXPECT_EQ(form.focusWidget(), grid);
  QTest::keyClicks(grid, "1234");
  EXPECT_EQ(form.Core().doc.db.CodeTable[4], 0x1234);
  EXPECT_EQ(Shown(grid, 1, 5), QStringLiteral("1234"));
  EXPECT_EQ(grid->currentIndex(), grid->Model().index(5, 0)) << "the cursor moves down to row 6";
  EXPECT_TRUE(form.Core().DataModified);

  ClickCell(grid, 2, 5);
  QTest::keyClicks(grid, "0A0B0C");
  EXPECT_EQ(form.Core().doc.db.KeyTable[24], 0xFF0A0B0Cu);
  EXPECT_EQ(Shown(grid, 2, 5), QStringLiteral("0A 0B 0C"));
  EXPECT_EQ(grid->currentIndex(), grid->Model().index(4, 2)) << "the cursor moves to the next key cell";

  const std::filesystem::path file = dir / "typed.kst";
  dialogs.files = {FileChoice{file, 1}};
  form.Menu().N3->trigger();
  EXPECT_FALSE(form.Core().DataModified);
  const std::vector<std::uint8_t> bytes = kesta::testing::ReadBytes(file);
  ASSERT_GT(bytes.size(), 9600u + 10u);
  EXPECT_EQ(Word(bytes, 9600 + 8), 0x1234);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 96, bytes.begin() + 100),
            (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A, 0xFF}));
}

TEST_F(Editing, TheTableMovesOnlyWhereTheRulesLetIt) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* grid = Control<GridView>("SGrid1");
  ClickCell(grid, 1, 3);
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(grid->currentIndex(), grid->Model().index(2, 0)) << "the code column keeps the cursor";
  ClickCell(grid, 3, 3);
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->currentIndex(), grid->Model().index(3, 3));
  EXPECT_EQ(form.Core().doc.form.SGrid1.cursorColumn, 4);
  EXPECT_EQ(form.Core().doc.form.SGrid1.cursorRow, 4);
}

TEST_F(Editing, LeavingAnUnfinishedCodeByMouseShowsTheStoredCodeAgain) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* grid = Control<GridView>("SGrid1");
  ClickCell(grid, 1, 3);
  QTest::keyClicks(grid, "12");
  EXPECT_EQ(Shown(grid, 1, 3), QStringLiteral("12"));
  ClickCell(grid, 4, 7);
  EXPECT_EQ(Shown(grid, 1, 3), QStringLiteral("FFFF"));
  EXPECT_EQ(form.Core().doc.db.CodeTable[2], 0xFFFF);
  EXPECT_EQ(grid->currentIndex(), grid->Model().index(6, 3));
}

TEST_F(Editing, KeypadDigitsTypeCodesToo) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* grid = Control<GridView>("SGrid1");
  ClickCell(grid, 1, 2);
  for (Qt::Key key : {Qt::Key_9, Qt::Key_8, Qt::Key_7, Qt::Key_6}) QTest::keyClick(grid, key, Qt::KeypadModifier);
  EXPECT_EQ(form.Core().doc.db.CodeTable[1], 0x9876);
}

TEST_F(Editing, PasswordIsStoredAndEnterMovesTheFocusToTheCommonCode) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* password = Control<MaskedEdit>("MaskEdit1");
  password->setFocus();
  EXPECT_EQ(form.focusWidget(), password);
  password->setCursorPosition(0);
  QTest::keyClicks(password, "4321");
  EXPECT_EQ(password->text(), QStringLiteral("4321"));
  EXPECT_EQ(form.Core().doc.db.ServicePassword, 0x4321);
  EXPECT_EQ(form.Core().doc.form.MaskEdit1.text, "4321");
  QTest::keyClick(password, Qt::Key_Return);
  EXPECT_EQ(form.focusWidget(), form.Control("MaskEdit3"));
  EXPECT_TRUE(form.Core().DataModified);
}

TEST_F(Editing, DeleteEmptiesAFieldAndAnUnfinishedEntryShowsTheStoredValueAgain) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* code = Control<MaskedEdit>("MaskEdit3");
  code->setFocus();
  QTest::keyClick(code, Qt::Key_Delete);
  EXPECT_EQ(code->text(), QStringLiteral("FFFF"));
  QTest::keyClicks(code, "12");
  EXPECT_EQ(code->text(), QStringLiteral("12FF"));
  QTest::keyClick(code, Qt::Key_Return);
  EXPECT_EQ(code->text(), QStringLiteral("6583"));
  EXPECT_EQ(form.Core().doc.db.CommonCode, 0x6583);
  EXPECT_EQ(form.focusWidget(), code) << "an entry put back keeps the focus";
}

TEST_F(Editing, SwitchClickChangesItsBitAndCaption) {
  TForm1& form = ShownForm();
  NewOfType(0);
  const SwitchSpec& switchRow = *SwitchSpecOf("CB5");
  auto* box = Control<QCheckBox>("CB5");
  const bool before = box->isChecked();
  const std::uint8_t flags = form.Core().doc.db.ConfigFlags;
  box->click();
  EXPECT_EQ(box->isChecked(), !before);
  EXPECT_EQ(form.Core().doc.form.CB5.checked, !before);
  EXPECT_EQ(form.Core().doc.db.ConfigFlags, static_cast<std::uint8_t>(flags ^ switchRow.mask));
  EXPECT_EQ(box->text().toStdString(), std::string(switchRow.ClickCaption(!before)));
  EXPECT_TRUE(form.Core().DataModified);
}

TEST_F(Editing, Type6SpinBoxesStoreTheUsersValues) {
  TForm1& form = ShownForm();
  NewOfType(6);
  EXPECT_FALSE(form.Core().DataModified) << "showing the values is no change";
  const KeyDatabase& db = form.Core().doc.db;
  const int lock = db.LockOpenTime, concierge = db.ConciergeApartment, volume = db.VolumeLevel;
  QTest::keyClick(Control<QSpinBox>("CSpinEdit2"), Qt::Key_Up);
  QTest::keyClick(Control<QSpinBox>("CSpinEdit3"), Qt::Key_Up);
  QTest::keyClick(Control<QSpinBox>("CSpinEdit4"), Qt::Key_Down);
  EXPECT_EQ(db.LockOpenTime, lock + 1);
  EXPECT_EQ(db.ConciergeApartment, concierge + 1);
  EXPECT_EQ(db.VolumeLevel, volume - 1);
  EXPECT_EQ(Control<QSpinBox>("CSpinEdit3")->value(), concierge + 1);
  EXPECT_TRUE(form.Core().DataModified);
}

TEST_F(Editing, SystemKeysAreTypedIntoTheirTable) {
  TForm1& form = ShownForm();
  NewOfType(6);
  auto* keys = Control<GridView>("SGrid10");
  ClickCell(keys, 1, 2);
  QTest::keyClicks(keys, "010203");
  EXPECT_EQ(form.Core().doc.db.SpecialKeys[1] & 0xFFFFFFu, 0x010203u);
  EXPECT_EQ(Shown(keys, 1, 2), QStringLiteral("01 02 03"));
}

TEST_F(Editing, DeleteInTheMasterKeyFieldEmptiesTheMasterKey) {
  TForm1& form = ShownForm();
  NewOfType(2);
  form.Core().doc.db.MasterKey = 0xFF030201u;
  auto* master = Control<QLineEdit>("Edit2");
  master->setFocus();
  EXPECT_EQ(form.Core().editor.CaptureTarget, 2) << "the master key takes read keys now";
  QTest::keyClick(master, Qt::Key_Delete);
  EXPECT_EQ(form.Core().doc.db.MasterKey, kEmptySlot);
  EXPECT_EQ(master->text(), QStringLiteral("FF FF FF"));
}

}  // namespace
}  // namespace kesta::ui::testing
