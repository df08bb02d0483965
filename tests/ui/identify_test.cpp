// "Действия" → "Определить тип микросхемы" on the virtual adapter holding a chip of each type: the
// dialog lists the right type first and loads the chip as it; a read whose integrity question is
// answered "Определить тип" offers the same.

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "document/document.h"
#include "form_fixture.h"
#include "layouts/layout_test_support.h"
#include "layouts/type_table.h"
#include "sim/chip.h"
#include "ui/identify_dialog.h"

namespace kesta::ui::testing {
namespace {

class Identification : public FormTest {
 protected:
  // A chip holding New of `type` with one key in slot 7 and, where the type keeps codes, the code
  // 1590 of apartment 3.
  static sim::Chip ChipOf(IntercomType type, bool ds1995) {
    Document doc;
    doc.selection.type = type;
    NewDocument(doc);
    doc.db.KeyTable[7] = SlotOfKey({0x0C, 0x0B, 0x0A});
    doc.db.CodeTable[3] = 0x1590;
    const LayoutInfo& info = LayoutInfoOf(type, ds1995);
    Image image = ds1995 ? test::Ds1995ImageOf(doc.db) : StoreSelectedImage(doc);
    image.resize(ChipSize(info.chip), 0xFF);
    return sim::Chip{info.chip, image, {}};
  }

  QAction* IdentifyItem(ChipKind chip) {
    return Form().findChild<QAction*>(QStringLiteral("Identify") + QString::fromLatin1(ChipName(chip).data()));
  }

  // What the dialog showed.
  struct Shown {
    QString verdict;
    QStringList names;
    bool loadEnabled = false;
    int times = 0;
  };
  Shown shown;
  // The next dialogs: what they show is kept in `shown`; row `row` is chosen and loaded, or the
  // dialog closed when `row` is negative.
  void ScriptDialog(int row) {
    dialogs.onModalDialog = [this, row](QDialog& dialog) {
      auto* identify = dynamic_cast<IdentifyDialog*>(&dialog);
      ASSERT_NE(identify, nullptr);
      shown.verdict = identify->VerdictLabel()->text();
      shown.names.clear();
      for (int i = 0; i < identify->List()->topLevelItemCount(); ++i)
        shown.names << identify->List()->topLevelItem(i)->text(0);
      shown.loadEnabled = identify->LoadButton()->isEnabled();
      ++shown.times;
      if (row < 0) {
        dialog.reject();
        return;
      }
      identify->List()->setCurrentItem(identify->List()->topLevelItem(row));
      identify->LoadButton()->click();
    };
  }
};

TEST_F(Identification, EachTypesChipIsNamedFirstAndLoadsAsThatType) {
  TForm1& form = ShownOnVirtualAdapter();
  struct Row {
    IntercomType type;
    bool ds1995;
    const char* name;
  };
  const Row rows[] = {
      {IntercomType::Fim72, false, "ФИМ-72_R10_PL10_KESTA-G10 или ФИМ-71"},
      {IntercomType::Tev50, false, "ТЕВ 50_51_52"},
      {IntercomType::Fim84, false, "ФИМ-84"},
      {IntercomType::Fim86, false, "ФИМ-86"},
      {IntercomType::S20, false, "S20 (DS1996)"},
      {IntercomType::S20, true, "S20 (DS1995)"},
      {IntercomType::Fim72M, false, "ФИМ-72M"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const sim::Chip chip = ChipOf(row.type, row.ds1995);
    form.Adapter().Insert(chip);
    shown = {};
    ScriptDialog(0);
    IdentifyItem(chip.kind)->trigger();
    ASSERT_EQ(shown.times, 1);
    EXPECT_EQ(shown.verdict, QString::fromUtf8("Тип: ") + QString::fromUtf8(row.name));
    ASSERT_FALSE(shown.names.isEmpty());
    EXPECT_EQ(shown.names.front(), QString::fromUtf8(row.name));
    EXPECT_TRUE(shown.loadEnabled);  // the first row is chosen already
    // Loaded as that type: its page shown with the chip's key, nothing marked changed.
    const MainWindowCore& core = form.Core();
    EXPECT_EQ(core.selector, row.type);
    if (row.type == IntercomType::S20) {
      EXPECT_EQ(core.doc.selection.s20OnDs1995, row.ds1995);
    }
    EXPECT_TRUE(core.doc.form.pagesVisible);
    EXPECT_EQ(core.doc.form.activePage, LayoutInfoOf(row.type, row.ds1995).page);
    EXPECT_EQ(core.doc.db.KeyTable[7], SlotOfKey({0x0C, 0x0B, 0x0A}));
    EXPECT_FALSE(core.DataModified);
    EXPECT_EQ(form.Tools().CBox2->currentIndex(), IndexOf(row.type));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join('|').toStdString();
  }
}

TEST_F(Identification, ClosingTheDialogLoadsNothingAndABlankChipSaysSo) {
  TForm1& form = ShownOnVirtualAdapter();
  NewOfType(6);
  const KeyDatabase before = form.Core().doc.db;
  form.Adapter().Insert(sim::BlankChip(ChipKind::Chip24C16));
  ScriptDialog(-1);
  IdentifyItem(ChipKind::Chip24C16)->trigger();
  EXPECT_EQ(shown.verdict, QString::fromUtf8("Микросхема чистая: все байты FF"));
  EXPECT_EQ(shown.names.size(), 3);  // the three 24C16 layouts
  EXPECT_FALSE(shown.loadEnabled);    // nothing chosen for a blank chip
  EXPECT_EQ(form.Core().selector, IntercomType::Fim72M);
  EXPECT_TRUE(SameData(form.Core().doc.db, before));
}

TEST_F(Identification, AReadsIntegrityQuestionOffersToIdentifyTheChip) {
  TForm1& form = ShownOnVirtualAdapter();
  ChooseType(0);
  form.Adapter().Insert(ChipOf(IntercomType::Fim84, false));
  dialogs.answers = {Answer::Identify};
  ScriptDialog(0);
  form.Menu().N24c162->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8("Нарушение целостности данных. Продолжить?"));
  EXPECT_TRUE(dialogs.boxes[0].buttons.contains(QString::fromUtf8("Определить тип")));
  EXPECT_EQ(shown.verdict, QString::fromUtf8("Тип: ФИМ-84"));
  const MainWindowCore& core = form.Core();
  EXPECT_EQ(core.selector, IntercomType::Fim84);
  EXPECT_EQ(core.doc.db.KeyTable[7], SlotOfKey({0x0C, 0x0B, 0x0A}));
  EXPECT_TRUE(Control<QStackedWidget>("PageControl1")->isVisible());
  EXPECT_TRUE(form.Menu().N24c163->isEnabled());  // the type 3 page's write item
}

TEST_F(Identification, CancelAtTheQuestionStillRefusesTheReadWithoutTheDialog) {
  TForm1& form = ShownOnVirtualAdapter();
  ChooseType(0);
  form.Adapter().Insert(ChipOf(IntercomType::Fim84, false));
  dialogs.answers = {Answer::Cancel};
  ScriptDialog(0);
  form.Menu().N24c162->trigger();
  EXPECT_EQ(shown.times, 0);
  EXPECT_EQ(form.Core().selector, IntercomType::Fim72);
  EXPECT_TRUE(form.Core().LoadRejected);
}

}  // namespace
}  // namespace kesta::ui::testing
