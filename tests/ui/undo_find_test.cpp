// The window's binding of the entry rules, undo and redo and the key search: what a person does
// with the keyboard reaches the commands, through the real widgets.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include "form_fixture.h"
#include "keydb/encodings.h"
#include "ui/find_key_dialog.h"
#include "ui/grid_view.h"
#include "ui/key_readers.h"
#include "ui/masked_edit.h"
#include "ui/port_menu.h"
#include "ui/virtual_adapter_panel.h"

namespace kesta::ui::testing {
namespace {

using UndoAndFind = FormTest;

// Turns the view's zero-based index into a one-based Cell of column then row, so row 0, column 1
// gives {2, 1}.
Cell Cursor(GridView* view) { return {view->currentIndex().column() + 1, view->currentIndex().row() + 1}; }

TEST_F(UndoAndFind, AnAbandonedEntryLeavesNothingBehindInTheSavedFile) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* grid = Control<GridView>("SGrid1");
  ClickCell(grid, 2, 1);
  QTest::keyClicks(grid, "12");
  QTest::keyClick(grid, Qt::Key_Escape);
  // Escape abandoned the two digits, so the cell still shows the empty key.
  EXPECT_EQ(grid->Model().index(0, 1).data().toString(), QStringLiteral("FF FF FF"));
  ClickCell(grid, 2, 2);
  QTest::keyClicks(grid, "345678");
  // Capitals with Shift held, in the next cell.
  QTest::keyClicks(grid, "0A0B0C", Qt::ShiftModifier);

  // Save As (N3) writes to the scripted file under the first filter.
  const std::filesystem::path file = dir / "typed.kst";
  dialogs.files = {FileChoice{file, 1}};
  form.Menu().N3->trigger();
  const std::vector<std::uint8_t> bytes = kesta::testing::ReadBytes(file);
  ASSERT_GE(bytes.size(), 2400u);
  // The file starts with 600 four-byte slots, and only slots 6 and 7 were typed. The key table
  // holds six slots per row, so cell (2, 2) is slot 6·1 + 0 = 6 and the next cell is 7. Each key
  // is stored low byte first with FF on top: 345678 becomes 78 56 34 FF.
  for (std::size_t slot = 0; slot < 600; ++slot) {
    std::vector<std::uint8_t> expected{0xFF, 0xFF, 0xFF, 0xFF};
    if (slot == 6) expected = {0x78, 0x56, 0x34, 0xFF};
    if (slot == 7) expected = {0x0C, 0x0B, 0x0A, 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 4 * slot, bytes.begin() + 4 * slot + 4), expected) << slot;
  }
}

TEST_F(UndoAndFind, ShortcutsUndoAndRedoFromATableAndFromAMaskedField) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* grid = Control<GridView>("SGrid1");
  ClickCell(grid, 1, 3);
  QTest::keyClicks(grid, "1234");
  // Four digits in the first column of row 3 set CodeTable[2]. The title gains " *", and only Undo
  // is enabled.
  ASSERT_EQ(form.Core().doc.db.CodeTable[2], 0x1234);
  EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" *")));
  EXPECT_TRUE(form.Menu().AUndo->isEnabled());
  EXPECT_FALSE(form.Menu().ARedo->isEnabled());

  // Ctrl+Z brings back the empty code and the cursor's cell, and drops the title's " *".
  QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form.Core().doc.db.CodeTable[2], kEmptyCode);
  EXPECT_EQ(grid->Model().index(2, 0).data().toString(), QStringLiteral("FFFF"));
  EXPECT_EQ(Cursor(grid), (Cell{1, 3})) << "the cursor where the code was typed";
  EXPECT_FALSE(form.windowTitle().endsWith(QStringLiteral(" *")));
  QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(form.Core().doc.db.CodeTable[2], 0x1234);
  QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
  // After one more undo, Ctrl+Shift+Z redoes just as Ctrl+Y does.
  QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form.Core().doc.db.CodeTable[2], 0x1234);

  // A masked field's own undo does not take the shortcut; digits typed over a value are one step.
  auto* field = Control<MaskedEdit>("MaskEdit3");
  field->setFocus();
  field->setCursorPosition(0);
  QTest::keyClicks(field, "4321");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(form.Core().doc.db.CommonCode, 0x4321);
  // Ctrl+Z goes to whatever holds focus after Return. It reverts the whole four-digit entry to the
  // earlier value, 6583, in one step.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form.Core().doc.db.CommonCode, 0x6583);
  EXPECT_EQ(field->text(), QStringLiteral("6583"));
  // A letter typed with Ctrl is no hexadecimal digit.
  ClickCell(grid, 2, 1);
  // Ctrl+B adds no digit, so only 12345 reaches the cell. Return refuses a five-digit key:
  // KeyTable[0] stays empty, and the status bar asks for six digits.
  QTest::keyClick(grid, Qt::Key_B, Qt::ControlModifier);
  QTest::keyClicks(grid, "12345");
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(form.Core().doc.db.KeyTable[0], kEmptySlot);
  EXPECT_NE(form.statusBar()->currentMessage().indexOf(QString::fromUtf8("шесть")), -1);
}

TEST_F(UndoAndFind, CtrlFFindsEveryPlaceAndEnterGoesToTheNext) {
  TForm1& form = ShownForm();
  NewOfType(6);
  auto* grid = Control<GridView>("SGrid9");
  form.Core().doc.db.KeyTable[944] = 0xFF0A0B0C;   // apartment 57, key 9
  form.Core().doc.db.KeyTable[1800] = 0xFF0A0B0C;  // apartment 100, key 7
  form.Core().doc.db.SpecialKeys[2] = 0xFF0A0B0C;
  QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
  FindKeyDialog* find = form.FindKey();
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(find->isVisible());
  EXPECT_FALSE(find->EverywhereBox()->isEnabled()) << "no history kept: only the shown data can be searched";
  auto* text = find->findChild<QLineEdit*>(QStringLiteral("FindKeyText"));
  text->setFocus();
  QTest::keyClicks(text, "0a0b0c");
  // Return runs the search on the lowercase text, lists all three places and moves the grid cursor
  // to the first one.
  QTest::keyClick(text, Qt::Key_Return);
  auto* list = find->findChild<QListWidget*>(QStringLiteral("FindKeyPlaces"));
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("кв. 57, ключ 9"));
  EXPECT_EQ(list->item(2)->text(), QString::fromUtf8("системный ключ 3"));
  EXPECT_EQ(Cursor(grid), (Cell{10, 58}));
  // Each further Return steps to the next place in list order; after the last place it wraps to
  // the first.
  QTest::keyClick(text, Qt::Key_Return);
  EXPECT_EQ(Cursor(grid), (Cell{8, 101}));
  QTest::keyClick(text, Qt::Key_Return);
  // The third place lies in another table, SGrid10, and is checked through the document's stored
  // cursor row.
  EXPECT_EQ(form.Core().doc.form.SGrid10.cursorRow, 3);
  QTest::keyClick(text, Qt::Key_Return);
  EXPECT_EQ(Cursor(grid), (Cell{10, 58})) << "round again";

  // A key touched on the reader while the search is open is looked up, not placed.
  form.Core().doc.db.SpecialKeys[2] = kEmptySlot;
  // The virtual adapter is chosen and its panel hidden so the test can touch a key itself;
  // ToolButton5 toggles the reader, on here and off at the end.
  form.Ports().VirtualItem()->trigger();
  form.AdapterPanel().hide();
  form.Tools().ToolButton5->trigger();
  form.Adapter().TouchKey({0x03, 0x02, 0x01});
  const KeyDatabase before = form.Core().doc.db;
  // Starts one reader poll by hand; the wait gives it up to five seconds to finish.
  form.Timer1Timer();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Readers().PollRunning(); }, 5000));
  // The database is untouched. With the search open, the touched key 03 02 01 fills the search
  // field as 01 02 03 and is searched, found nowhere.
  EXPECT_EQ(form.Core().doc.db, before);
  EXPECT_EQ(text->text(), QStringLiteral("01 02 03"));
  EXPECT_EQ(list->count(), 0);
  EXPECT_NE(find->findChild<QLabel*>(QStringLiteral("FindKeyResult"))->text().indexOf(QString::fromUtf8("нигде")), -1);
  form.Tools().ToolButton5->trigger();
}

}  // namespace
}  // namespace kesta::ui::testing
