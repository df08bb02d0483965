// New, type change, sound, closing: the window draws the core's state after each command.

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStackedWidget>

#include "form_fixture.h"
#include "menu_expectations.h"
#include "ui/grid_view.h"
#include "ui/masked_edit.h"

namespace kesta::ui::testing {
namespace {

struct TypePage {
  int type;
  const char* page;
  const char* grid;
  GridModel FormModel::*model;
  const char* focus;
  const char* firstCell;  // cell (1, 1) right after New: an empty code or an empty key
};

void PrintTo(const TypePage& page, std::ostream* out) { *out << "type " << page.type << " on " << page.page; }

const TypePage kTypePages[] = {
    {0, "TabSheet1", "SGrid1", &FormModel::SGrid1, "MaskEdit1", "FFFF"},
    {1, "TabSheet1", "SGrid1", &FormModel::SGrid1, "MaskEdit1", "FFFF"},
    {2, "TabSheet2", "SGrid2", &FormModel::SGrid2, "Edit2", "FF FF FF"},
    {3, "TabSheet3", "SGrid5", &FormModel::SGrid5, nullptr, "FF FF FF"},
    {4, "TabSheet4", "SGrid4", &FormModel::SGrid4, "MaskEdit6", "FFFF"},
    {5, "TabSheet5", "SGrid6", &FormModel::SGrid6, "MaskEdit8", "FFFF"},
    {6, "TabSheet7", "SGrid9", &FormModel::SGrid9, "MaskEdit14", "FFFF"},
};

class NewCommand : public FormTest, public ::testing::WithParamInterface<TypePage> {};

TEST_P(NewCommand, ShowsTheTypesPageWithTheGridOfTheModel) {
  const TypePage& p = GetParam();
  TForm1& form = Form();
  form.show();
  NewOfType(p.type);

  auto* pages = Control<QStackedWidget>("PageControl1");
  EXPECT_TRUE(pages->isVisible());
  EXPECT_EQ(pages->currentWidget(), form.Control(p.page));
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Программа \"KESTA_PX\""));

  const GridModel& grid = form.Core().doc.form.*p.model;
  auto* view = Control<GridView>(p.grid);
  ASSERT_GT(grid.RowCount(), 2);
  const GridTableModel& model = view->Model();
  ASSERT_EQ(model.rowCount(), grid.RowCount() - 1);
  ASSERT_EQ(model.columnCount(), grid.ColumnCount() - 1);
  EXPECT_EQ(model.CornerText().toStdString(), grid.Cell(0, 0));
  for (int c = 1; c < grid.ColumnCount(); ++c)
    EXPECT_EQ(model.headerData(c - 1, Qt::Horizontal).toString().toStdString(), grid.Cell(c, 0)) << c;
  const int last = grid.RowCount() - 1;
  for (int r : {1, 2, last / 2, last}) {
    EXPECT_EQ(model.headerData(r - 1, Qt::Vertical).toString().toStdString(), grid.Cell(0, r)) << r;
    for (int c = 1; c < grid.ColumnCount(); ++c)
      EXPECT_EQ(model.index(r - 1, c - 1).data().toString().toStdString(), grid.Cell(c, r)) << c << "," << r;
  }
  EXPECT_EQ(model.index(0, 0).data().toString(), QString::fromLatin1(p.firstCell));
  if (p.focus) {
    EXPECT_EQ(form.focusWidget(), form.Control(p.focus));
  }
  ExpectMenusFollow(form);
}

INSTANTIATE_TEST_SUITE_P(EveryType, NewCommand, ::testing::ValuesIn(kTypePages),
                         [](const ::testing::TestParamInfo<TypePage>& type) {
                           return "Type" + std::to_string(type.param.type);
                         });

using TypeChange = FormTest;

TEST_F(TypeChange, HidesThePagesAndLeavesOnlyTheTypesReadItems) {
  TForm1& form = Form();
  form.show();
  NewOfType(0);
  ChooseType(4);
  EXPECT_FALSE(Control<QStackedWidget>("PageControl1")->isVisible());
  EXPECT_EQ(Control<QComboBox>("CBox2")->currentIndex(), 4);
  ExpectMenusFollow(form);
  EXPECT_TRUE(form.Menu().N24c642->isEnabled());
  EXPECT_FALSE(form.Menu().N24c162->isEnabled());
  EXPECT_FALSE(form.Menu().write->menuAction()->isEnabled());
  EXPECT_EQ(form.focusWidget(), form.Control("Edit1"));
  NewOfType(4);
  ExpectMenusFollow(form);
  EXPECT_TRUE(form.Menu().N24c643->isEnabled());
}

TEST_F(TypeChange, CancelAtTheSavePromptPutsTheSelectorBack) {
  TForm1& form = Form();
  NewOfType(2);
  form.Core().doc.db.ServicePassword = 0x1111;  // the data differ from what New made
  dialogs.answers = {Answer::Cancel};
  ChooseType(5);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  const ShownBox& box = dialogs.boxes[0];
  EXPECT_EQ(box.text, QString::fromUtf8("Данные были изменены. Сохранить?"));
  EXPECT_EQ(box.caption, QString::fromUtf8("Сообщение"));
  EXPECT_EQ(box.buttons, QStringList({QString::fromUtf8("Да"), QString::fromUtf8("Нет"), QString::fromUtf8("Отмена")}))
      << "sorted";
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(Control<QComboBox>("CBox2")->currentIndex(), 2);
  EXPECT_TRUE(form.Core().DataModified);
}

TEST_F(TypeChange, NoAtTheSavePromptDiscardsAndChangesTheType) {
  TForm1& form = Form();
  NewOfType(2);
  form.Core().doc.db.ServicePassword = 0x1111;  // the data differ from what New made
  dialogs.answers = {Answer::No};
  ChooseType(5);
  EXPECT_EQ(Control<QComboBox>("CBox2")->currentIndex(), 5);
  EXPECT_FALSE(form.Core().DataModified);
  EXPECT_TRUE(form.Menu().DS19962->isEnabled());
}

using SoundSwitch = FormTest;

TEST_F(SoundSwitch, EachClickTogglesTheCheckMarkAndTheSound) {
  TForm1& form = Form();
  form.Menu().N2->trigger();
  EXPECT_TRUE(form.Core().SoundEnabled);
  EXPECT_TRUE(form.Menu().N2->isChecked());
  form.Menu().N2->trigger();
  EXPECT_FALSE(form.Core().SoundEnabled);
  EXPECT_FALSE(form.Menu().N2->isChecked());
}

using Closing = FormTest;

TEST_F(Closing, CancelAtTheSavePromptKeepsTheWindowOpen) {
  TForm1& form = Form();
  form.show();
  NewOfType(0);
  form.Core().doc.db.ServicePassword = 0x1111;  // the data differ from what New made
  dialogs.answers = {Answer::Cancel};
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(dialogs.BoxTexts(), QStringList({QString::fromUtf8("Данные были изменены. Сохранить?")}));
  dialogs.answers = {Answer::No};
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
}

TEST_F(Closing, TheExitItemClosesTheWindow) {
  TForm1& form = Form();
  form.show();
  form.Menu().AClose->trigger();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(Closing, AFileThatCannotBeOpenedIsSaidAndTheWindowStays) {
  TForm1& form = Form();
  form.show();
  dialogs.files = {FileChoice{dir / "missing.kst", 1}};
  form.Menu().AOpen->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QString::fromUtf8("Ошибка открытия файла")));
  EXPECT_EQ(dialogs.boxes[0].caption, QString::fromUtf8("Информация"));
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.Core().closeRequested);
}

}  // namespace
}  // namespace kesta::ui::testing
