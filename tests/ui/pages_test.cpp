// The pages' controls: column widths, hints, masks, switches, spin boxes, and that rendering
// shows whatever the core's page model holds.

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "form_fixture.h"
#include "ui/grid_view.h"
#include "ui/masked_edit.h"

namespace kesta::ui::testing {
namespace {

using Pages = FormTest;

// Checks the page widgets that the window builds from the core's FormModel after NewOfType: grid
// header widths, read-only grids, item-model consistency across refreshes, masked edits, labels,
// hints, switches and spin box ranges for each intercom type. Tests change fields of
// form.Core().doc.form and call Render to see them reach the widgets. Grid cells in the model use
// 1-based columns and rows, with 0 for the fixed header, while the view's indexes are 0-based over
// the data cells. Tests that check visibility call form.show() first.
TEST_F(Pages, TablesHaveTheFormsColumnWidths) {
  NewOfType(0);
  struct Widths {
    const char* grid;
    int fixed;
    int other;
  };
  // Only SGrid2 and SGrid3 differ in their fixed-column width (38 and 47). Every grid's other
  // columns default to 80.
  for (const Widths& w :
       {Widths{"SGrid1", 46, 80}, Widths{"SGrid2", 38, 80}, Widths{"SGrid3", 47, 80}, Widths{"SGrid5", 46, 80},
        Widths{"SGrid4", 46, 80}, Widths{"SGrid6", 46, 80}, Widths{"StringGrid2", 46, 80}, Widths{"SGrid9", 46, 80}}) {
    auto* view = Control<GridView>(w.grid);
    EXPECT_EQ(view->verticalHeader()->width(), w.fixed) << w.grid;
    EXPECT_EQ(view->horizontalHeader()->defaultSectionSize(), w.other) << w.grid;
  }
  EXPECT_EQ(Control<GridView>("SGrid1")->columnWidth(6), 80);
}

TEST_F(Pages, TablesNeverOpenAnEditorOfTheirOwn) {
  NewOfType(0);
  EXPECT_EQ(Control<GridView>("SGrid1")->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(Pages, GridModelPassesTheItemModelChecksThroughRefreshes) {
  TForm1& form = Form();
  auto* view = Control<GridView>("SGrid9");
  // The tester watches the grid's model from before the first NewOfType, so it also checks the
  // resets and changes made by each later NewOfType and Render.
  QAbstractItemModelTester tester(&view->Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  NewOfType(6);
  EXPECT_EQ(view->Model().rowCount(), 200);
  EXPECT_EQ(view->Model().columnCount(), 13);
  // Model cell (13, 200) is data column 12, row 199 in the view: the 13th column of the 200th row.
  form.Core().doc.form.SGrid9.SetCell(13, 200, "12 34 56");
  form.Render();
  EXPECT_EQ(view->Model().index(199, 12).data().toString(), QStringLiteral("12 34 56"));
  // A second NewOfType(6) replaces the edited cell with the new document's "FF FF FF".
  NewOfType(6);
  EXPECT_EQ(view->Model().index(199, 12).data().toString(), QStringLiteral("FF FF FF"));
}

TEST_F(Pages, RenderingShowsTheModelsTextsAndCursor) {
  TForm1& form = Form();
  NewOfType(0);
  FormModel& model = form.Core().doc.form;
  model.SGrid1.SetCell(1, 5, "1234");
  model.SGrid1.SetCell(0, 0, "№");
  model.SGrid1.cursorColumn = 3;
  model.SGrid1.cursorRow = 7;
  form.Render();
  auto* view = Control<GridView>("SGrid1");
  // Model cell (1, 5) appears at view index (4, 0), and cell (0, 0) becomes the header corner
  // text.
  EXPECT_EQ(view->Model().index(4, 0).data().toString(), QStringLiteral("1234"));
  EXPECT_EQ(view->Model().CornerText(), QString::fromUtf8("№"));
  // Cursor column 3 and row 7 map to view index (6, 2).
  EXPECT_EQ(view->currentIndex(), view->Model().index(6, 2));
}

TEST_F(Pages, ACellTheUserSelectsBecomesTheGridsCursorAndStaysThroughLaterCommands) {
  TForm1& form = Form();
  form.show();
  NewOfType(0);
  auto* view = Control<GridView>("SGrid1");
  view->setCurrentIndex(view->Model().index(9, 3));
  // The mapping works in reverse as well: selecting view index (9, 3) sets cursorRow 10 and
  // cursorColumn 4 in the model.
  EXPECT_EQ(form.Core().doc.form.SGrid1.cursorColumn, 4);
  EXPECT_EQ(form.Core().doc.form.SGrid1.cursorRow, 10);
  // Toggling the sound is a later command. The selected cell must survive it.
  form.Menu().N2->trigger();
  EXPECT_EQ(view->currentIndex(), view->Model().index(9, 3));
}

TEST_F(Pages, MaskedEditsShowUnfilledPositionsAsF) {
  TForm1& form = Form();
  NewOfType(0);
  auto* edit = Control<MaskedEdit>("MaskEdit1");
  EXPECT_EQ(edit->text(), QStringLiteral("7394"));
  EXPECT_EQ(edit->EditMask(), QStringLiteral("!9999;1;F"));
  form.Core().doc.form.MaskEdit1.text = "1 3 ";
  form.Render();
  // Each blank in the model's text shows as the mask's fill character F, so "1 3 " shows as
  // "1F3F".
  EXPECT_EQ(edit->text(), QStringLiteral("1F3F"));
  form.Core().doc.form.MaskEdit1.text = "    ";
  form.Render();
  EXPECT_EQ(edit->text(), QStringLiteral("FFFF"));
  NewOfType(4);
  // Type 4's MaskEdit6 has a two-digit mask and takes at most 2 characters.
  EXPECT_EQ(Control<MaskedEdit>("MaskEdit6")->EditMask(), QStringLiteral("!99;1;F"));
  EXPECT_EQ(Control<MaskedEdit>("MaskEdit6")->maxLength(), 2);
}

TEST_F(Pages, Type01PageHasItsLabelsHintsAndSwitchCaptions) {
  TForm1& form = Form();
  form.show();
  NewOfType(0);
  EXPECT_EQ(Control<QLabel>("Label1")->text(), QString::fromUtf8("Пароль сервисный"));
  EXPECT_TRUE(Control<QLabel>("Label1")->font().bold());
  EXPECT_EQ(Control<QLabel>("Label25")->text(), QString::fromUtf8("Пароль системный"));
  EXPECT_EQ(Control<QLabel>("Label3")->text(), QString::fromUtf8("Общий код"));
  EXPECT_EQ(Control<QLineEdit>("MaskEdit1")->statusTip(),
            QString::fromUtf8("Изменение пароля входа в режим сервисных установок"));
  EXPECT_EQ(Control<QGroupBox>("GroupBox3")->title(), QString::fromUtf8("Конфигурация"));
  EXPECT_EQ(Control<QCheckBox>("CB2")->statusTip(),
            QString::fromUtf8("Изменение времени открытого состояния замка (выбрано - 1сек/ пусто -  5сек)"));
  // CB4 stays hidden on type 0 while CB2, CB3 and CB5 to CB8 are shown.
  EXPECT_FALSE(Control<QCheckBox>("CB4")->isVisible());
  for (const char* name : {"CB2", "CB3", "CB5", "CB6", "CB7", "CB8"}) {
    auto* box = Control<QCheckBox>(name);
    EXPECT_TRUE(box->isVisible()) << name;
  }
  const FormModel& model = form.Core().doc.form;
  // Captions and check states come from the model's fields, not from fixed texts.
  EXPECT_EQ(Control<QCheckBox>("CB2")->text().toStdString(), model.CB2.caption);
  EXPECT_EQ(Control<QCheckBox>("CB2")->isChecked(), model.CB2.checked);
  EXPECT_EQ(Control<QCheckBox>("CB8")->text().toStdString(), model.CB8.caption);
  EXPECT_EQ(Control<QCheckBox>("CB8")->isChecked(), model.CB8.checked);
}

TEST_F(Pages, Type1HidesTheConfigurationGroup) {
  TForm1& form = Form();
  form.show();
  NewOfType(1);
  // The Configuration group hides for type 1 and shows again when a type-0 document is made.
  EXPECT_FALSE(Control<QGroupBox>("GroupBox3")->isVisible());
  NewOfType(0);
  EXPECT_TRUE(Control<QGroupBox>("GroupBox3")->isVisible());
}

TEST_F(Pages, Type2PageShowsTheMasterKeyReadOnly) {
  TForm1& form = Form();
  form.show();
  NewOfType(2);
  auto* master = Control<QLineEdit>("Edit2");
  EXPECT_TRUE(master->isReadOnly());
  // The master key field is read-only and a new document shows it as "FF FF FF".
  EXPECT_EQ(master->text(), QStringLiteral("FF FF FF"));
  EXPECT_EQ(Control<QLabel>("Label8")->text(), QString::fromUtf8("Индивидуальные ключи"));
  EXPECT_EQ(Control<QLabel>("Label6")->text(), QString::fromUtf8("Ключи охраны"));
  EXPECT_EQ(Control<QLabel>("Label7")->text(), QString::fromUtf8("Мастер-ключ"));
  EXPECT_EQ(Control<GridView>("SGrid3")->Model().rowCount(), 7);
}

TEST_F(Pages, Type3PageShowsSwitchesHintsAndTheLockTime) {
  TForm1& form = Form();
  form.show();
  NewOfType(3);
  EXPECT_EQ(Control<QGroupBox>("GroupBox4")->title(), QString::fromUtf8("Системная область"));
  EXPECT_EQ(Control<QGroupBox>("GroupBox2")->title(), QString::fromUtf8("Конфигурация"));
  EXPECT_EQ(Control<QLabel>("Label2")->text(), QString::fromUtf8("Установка времени открывания замка, сек"));
  EXPECT_EQ(Control<QCheckBox>("CheckBox6")->statusTip(),
            QString::fromUtf8(" программирование ключей с трубки (выбрано - разрешено/пусто - запрещено)"));
  auto* lockTime = Control<QSpinBox>("CSpinEdit1");
  EXPECT_EQ(lockTime->minimum(), 1);
  // The lock time runs from 1 to 12, and its value comes from the model's CSpinEdit1.
  EXPECT_EQ(lockTime->maximum(), 12);
  EXPECT_EQ(lockTime->value(), form.Core().doc.form.CSpinEdit1.value);
  EXPECT_EQ(Control<MaskedEdit>("MaskEdit7")->text(), QStringLiteral("07"));
}

TEST_F(Pages, Type4ConfigurationGroupStaysHidden) {
  Form().show();
  NewOfType(4);
  EXPECT_FALSE(Control<QGroupBox>("GroupBox1")->isVisible());
  EXPECT_FALSE(Control<QCheckBox>("CB12")->isVisible());
  EXPECT_EQ(Control<QCheckBox>("CB12")->text().toStdString(), Form().Core().doc.form.CB12.caption);
}

TEST_F(Pages, Type5PagesShowTheirSwitchesAsTheModelSetsThem) {
  TForm1& form = Form();
  form.show();
  NewOfType(5);
  const FormModel& model = form.Core().doc.form;
  EXPECT_EQ(Control<QCheckBox>("CheckBox9")->text().toStdString(), model.CheckBox9.caption);
  EXPECT_EQ(Control<QCheckBox>("CheckBox11")->isEnabled(), model.CheckBox11.enabled);
  EXPECT_EQ(Control<QLineEdit>("MaskEdit9")->statusTip(), QString::fromUtf8("изменение проля системных установок"));
  // CheckBox1 stays disabled on type 5 whatever the model holds.
  EXPECT_FALSE(Control<QCheckBox>("CheckBox1")->isEnabled()) << "disabled in the form";
  EXPECT_EQ(Control<QLineEdit>("MaskEdit12")->statusTip(), QString::fromUtf8("изменение проля системных установок"));
}

TEST_F(Pages, Type6PageHasTheSpinBoxRangesAndSystemKeys) {
  TForm1& form = Form();
  form.show();
  NewOfType(6);
  struct Range {
    const char* name;
    int minimum;
    int maximum;
  };
  // Each type-6 spin box has its own range: 1 to 20, 0 to 199 and 1 to 9.
  for (const Range& r : {Range{"CSpinEdit2", 1, 20}, Range{"CSpinEdit3", 0, 199}, Range{"CSpinEdit4", 1, 9}}) {
    auto* spin = Control<QSpinBox>(r.name);
    EXPECT_EQ(spin->minimum(), r.minimum) << r.name;
    EXPECT_EQ(spin->maximum(), r.maximum) << r.name;
  }
  EXPECT_EQ(Control<QSpinBox>("CSpinEdit4")->value(), form.Core().doc.form.CSpinEdit4.value);
  auto* keys = Control<GridView>("SGrid10");
  // SGrid10 holds five rows of system keys under the column header "ключ".
  EXPECT_EQ(keys->Model().rowCount(), 5);
  EXPECT_EQ(keys->Model().headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("ключ"));
  EXPECT_EQ(Control<QCheckBox>("CB70")->text().toStdString(), form.Core().doc.form.CB70.caption);
}

}  // namespace
}  // namespace kesta::ui::testing
