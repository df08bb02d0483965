// The window as a technician's everyday tool: it grows and remembers its size, the usual
// shortcuts reach their commands, recent files reopen, fresh data start at the top-left cell, a
// click into a password field starts typing at its first position, the adapter is found on its
// port, and the virtual adapter's panel stands beside the window.

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QTranslator>

#include "app/adapter_search.h"
#include "form_fixture.h"
#include "platform/port_settings.h"
#ifndef _WIN32
#include "sim/sim_process.h"
#include "support/silent_line.h"
#endif
#include "ui/about_box.h"
#include "ui/grid_view.h"
#include "ui/guide.h"
#include "ui/masked_edit.h"
#include "ui/port_menu.h"
#include "ui/translations.h"
#include "ui/virtual_adapter_panel.h"

namespace kesta::ui::testing {
namespace {

using WindowHabits = FormTest;

// Lets the layouts follow a resize or a change of their contents, which they do in steps.
void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Rows of a table the user sees whole.
int VisibleRows(GridView* grid) {
  return grid->viewport()->height() / kGridRowHeight;
}

TEST_F(WindowHabits, AMaximisedWindowGivesTheTablesTheRoomAndShrinksBack) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* grid = Control<GridView>("SGrid1");
  auto* group = Control<QGroupBox>("GroupBox3");
  Settle();
  const int designRows = VisibleRows(grid);
  EXPECT_LT(designRows, 16) << "the first size shows about 14 apartments";
  EXPECT_GT(group->y(), grid->y() + grid->height() / 2) << "narrow: the switches below the table";

  // A 1366 × 768 screen, maximised: the client area below the title bar.
  form.resize(1366, 720);
  Settle();
  EXPECT_GT(VisibleRows(grid), 25);
  EXPECT_GE(group->x(), grid->x() + grid->width()) << "wide: the switches beside the table";

  form.resize(kClientWidth, kClientHeight + 20);
  Settle();
  EXPECT_LE(VisibleRows(grid), designRows + 1);
  EXPECT_GT(group->y(), grid->y() + grid->height() / 2) << "narrow again: below";
  EXPECT_LE(form.width(), kClientWidth) << "the wide layout does not hold the window wide";

  dialogs.answers.push_back(Answer::No);  // should focus changes have been taken for edits
  NewOfType(6);
  auto* big = Control<GridView>("SGrid9");
  Settle();
  const int before = VisibleRows(big);
  form.resize(1366, 720);
  Settle();
  EXPECT_GE(VisibleRows(big), before + 6) << "146 pixels more: seven rows more";
}

TEST_F(WindowHabits, SizePlaceAndRecentFilesAreKeptForTheNextStart) {
  windowSettingsFile = dir / "config" / "window.ini";
  TForm1& form = ShownForm();
  EXPECT_FALSE(form.RestoredGeometry());
  form.resize(796, 580);  // the offscreen screen is 800 × 600
  NewOfType(4);
  dialogs.files.push_back({dir / "house.kst", 1});
  form.Menu().N3->trigger();
  ASSERT_TRUE(std::filesystem::exists(dir / "house.kst"));
  ASSERT_TRUE(form.close());

  Restart();
  TForm1& again = Form();
  EXPECT_TRUE(again.RestoredGeometry());
  EXPECT_EQ(again.size(), QSize(796, 580));
  const QList<QAction*> recent = again.Menu().recent->actions();
  ASSERT_EQ(recent.size(), 1);
  EXPECT_EQ(Shown(recent[0]->text()), QStringLiteral("1 house.kst"));
  EXPECT_EQ(recent[0]->statusTip(), QString::fromStdString((dir / "house.kst").string()));
  EXPECT_TRUE(again.Menu().recent->menuAction()->isEnabled());
}

TEST_F(WindowHabits, ARecentFileReopensWithoutTheDialogAndAVanishedOneLeavesTheList) {
  TForm1& form = Form();
  EXPECT_FALSE(form.Menu().recent->menuAction()->isEnabled()) << "nothing opened yet";
  NewOfType(6);
  dialogs.files = {{dir / "a.kst", 1}, {dir / "b.kst", 1}};
  form.Menu().N3->trigger();
  NewOfType(4);
  form.Menu().N3->trigger();
  ASSERT_EQ(Captions(form.Menu().recent->actions()), QStringList({"1 b.kst", "2 a.kst"}));

  NewOfType(2);
  const std::size_t dialogsBefore = dialogs.fileDialogs.size();
  form.Menu().recent->actions()[1]->trigger();
  QCoreApplication::processEvents();  // the old items go once the command is over
  EXPECT_EQ(dialogs.fileDialogs.size(), dialogsBefore) << "no Open dialog";
  EXPECT_EQ(Control<QComboBox>("CBox2")->currentIndex(), 6);
  EXPECT_TRUE(form.windowTitle().endsWith(QString::fromStdString((dir / "a.kst").string())));
  EXPECT_EQ(Captions(form.Menu().recent->actions()), QStringList({"1 a.kst", "2 b.kst"}));

  std::filesystem::remove(dir / "b.kst");
  form.Menu().recent->actions()[1]->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Note(), QString::fromUtf8("Файл не найден: ") + QString::fromStdString((dir / "b.kst").string()));
  EXPECT_EQ(Captions(form.Menu().recent->actions()), QStringList({"1 a.kst"}));
  EXPECT_EQ(Control<QComboBox>("CBox2")->currentIndex(), 6);
}

TEST_F(WindowHabits, ShortcutsReachTheirCommandsFromTheTableAndFromAField) {
  const struct {
    const char* what;
    QKeyCombination keys;
    QAction* MainMenu::*item;
  } cases[] = {
      {"Ctrl+N", Qt::CTRL | Qt::Key_N, &MainMenu::ANew},
      {"Ctrl+O", Qt::CTRL | Qt::Key_O, &MainMenu::AOpen},
      {"Ctrl+S", Qt::CTRL | Qt::Key_S, &MainMenu::MFile_Save},
      {"Ctrl+Shift+S", Qt::CTRL | Qt::SHIFT | Qt::Key_S, &MainMenu::N3},
      {"Ctrl+P", Qt::CTRL | Qt::Key_P, &MainMenu::N4},
      {"F1", QKeyCombination(Qt::Key_F1), &MainMenu::AGuide},
  };
  TForm1& form = ShownForm();
  NewOfType(0);
  for (const char* focus : {"SGrid1", "MaskEdit1"}) {
    for (const auto& c : cases) {
      QWidget* target = form.Control(focus);
      target->setFocus();
      ASSERT_TRUE(target->hasFocus()) << focus;
      int triggered = 0;
      const auto connection = QObject::connect(form.Menu().*c.item, &QAction::triggered, [&] { ++triggered; });
      dialogs.answers.push_back(Answer::No);  // a save prompt in the way of New or Open: go on
      QTest::keyClick(target, c.keys.key(), c.keys.keyboardModifiers());
      QObject::disconnect(connection);
      EXPECT_EQ(triggered, 1) << c.what << " in " << focus;
    }
  }
  // What the keys did: Open and both saves asked for their files, print and F1 showed their dialogs.
  EXPECT_EQ(dialogs.fileDialogs.size(), 6u);
  const MainMenu& m = form.Menu();
  EXPECT_EQ(m.ANew->shortcut(), QKeySequence(QKeySequence::New));
  EXPECT_EQ(m.AOpen->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_EQ(m.MFile_Save->shortcut(), QKeySequence(QKeySequence::Save));
  EXPECT_EQ(m.N4->shortcut(), QKeySequence(QKeySequence::Print));
}

TEST_F(WindowHabits, F1OpensTheGuideCtrlPThePreviewAndHelpTheAboutBox) {
  TForm1& form = ShownForm();
  NewOfType(3);
  QStringList shown;
  dialogs.onModalDialog = [&](QDialog& dialog) {
    if (dynamic_cast<TAboutBox*>(&dialog)) shown << QStringLiteral("about");
    if (dynamic_cast<QPrintPreviewDialog*>(&dialog)) shown << QStringLiteral("preview");
  };
  form.Control("SGrid5")->setFocus();
  QTest::keyClick(form.Control("SGrid5"), Qt::Key_F1);
  QTest::keyClick(form.Control("SGrid5"), Qt::Key_P, Qt::ControlModifier);
  form.Menu().N6->trigger();
  EXPECT_EQ(shown, QStringList({"preview", "about"}));
  // F1 handed the guide to the desktop, the page of this build beside its bin folder.
  ASSERT_EQ(dialogs.openedUrls.size(), 1u);
  EXPECT_EQ(dialogs.openedUrls[0], GuideUrl());
  EXPECT_TRUE(dialogs.openedUrls[0].isLocalFile());
  EXPECT_TRUE(QFileInfo::exists(dialogs.openedUrls[0].toLocalFile())) << dialogs.openedUrls[0].toString().toStdString();
  EXPECT_EQ(form.Menu().AGuide->parent(), form.Menu().help);
  EXPECT_EQ(form.Menu().N6->parent(), form.Menu().help);
}

TEST_F(WindowHabits, EveryMenuOfTheBarAndOfFileHasAMnemonic) {
  TForm1& form = Form();
  QList<QAction*> items = form.menuBar()->actions();
  items += form.Menu().file->actions();
  items += form.Menu().actions->actions();
  QSet<QChar> bar;
  for (QAction* item : items) {
    if (item->isSeparator()) continue;
    const QString text = item->text();
    const qsizetype marker = text.indexOf(QLatin1Char('&'));
    EXPECT_TRUE(marker >= 0 && marker + 1 < text.size()) << text.toStdString();
  }
  for (QAction* item : form.menuBar()->actions()) {
    const QString text = item->text();
    const QChar key = text.at(text.indexOf(QLatin1Char('&')) + 1).toLower();
    EXPECT_FALSE(bar.contains(key)) << "two menus answer Alt+" << QString(key).toStdString();
    bar.insert(key);
  }
}

TEST_F(WindowHabits, NewAndOpenShowTheTableFromItsTopLeftCell) {
  TForm1& form = ShownForm();
  NewOfType(6);
  auto* grid = Control<GridView>("SGrid9");
  QCoreApplication::processEvents();
  auto scrolled = [&] { return grid->horizontalScrollBar()->value() + grid->verticalScrollBar()->value(); };
  auto scrollAway = [&] {
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    ASSERT_GT(scrolled(), 0);
  };
  scrollAway();
  form.Menu().ANew->trigger();
  EXPECT_EQ(scrolled(), 0) << "New";

  dialogs.files = {{dir / "six.kst", 1}, {dir / "six.kst", 1}};
  form.Menu().N3->trigger();
  scrollAway();
  form.Menu().N5->trigger();  // an edit keeps the place
  EXPECT_GT(scrolled(), 0);
  form.Menu().MFile_Save->trigger();
  form.Menu().AOpen->trigger();
  EXPECT_EQ(scrolled(), 0) << "Open";
}

TEST_F(WindowHabits, AClickIntoAPasswordStartsTypingAtItsFirstOpenPosition) {
  TForm1& form = ShownForm();
  NewOfType(0);
  auto* password = Control<MaskedEdit>("MaskEdit1");
  auto* other = Control<MaskedEdit>("MaskEdit3");
  const QPoint end(password->width() - 3, password->height() / 2);

  // A filled field: typing starts over from the first digit, whichever end was clicked.
  other->setFocus();
  QTest::mouseClick(password, Qt::LeftButton, {}, end);
  ASSERT_TRUE(password->hasFocus());
  EXPECT_EQ(password->cursorPosition(), 0);
  QTest::keyClicks(password, "1357");
  EXPECT_EQ(form.Core().doc.db.ServicePassword, 0x1357);

  // A field being filled: the caret goes to its first open position.
  QTest::keyClick(password, Qt::Key_Delete);
  QTest::keyClicks(password, "24");
  QTest::mouseClick(password, Qt::LeftButton, {}, end);
  EXPECT_EQ(password->cursorPosition(), 2);
  // Clicking a digit of the field it is in already puts the caret there.
  QTest::mouseClick(password, Qt::LeftButton, {}, QPoint(3, password->height() / 2));
  EXPECT_EQ(password->cursorPosition(), 0);
}

TEST_F(WindowHabits, TheSelectorShowsTheWholeTypeName) {
  ShownForm();
  Settle();
  QComboBox* selector = Control<QComboBox>("CBox2");
  QStyleOptionComboBox option;
  option.initFrom(selector);
  option.editable = false;
  const QRect field = selector->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, selector);
  for (int i = 0; i < selector->count(); ++i)
    EXPECT_LE(selector->fontMetrics().horizontalAdvance(selector->itemText(i)), field.width())
        << selector->itemText(i).toStdString();
  EXPECT_GE(selector->width(), 200);
}

TEST_F(WindowHabits, QtsOwnTextsAreRussian) {
  QTranslator translator;
  ASSERT_TRUE(LoadRussianQtTranslation(translator));
  EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
  EXPECT_EQ(translator.translate("QFileDialog", "Look in:"), QString::fromUtf8("Перейти к:"));
}

// The adapter search over pseudo-terminals (POSIX); on Windows the tool's stage runs it on COM5.
#ifndef _WIN32
using kesta::testing::SilentLine;

TEST_F(WindowHabits, FindAdapterTriesEachPortAndChoosesTheOneThatAnswers) {
  SilentLine silent;
  ASSERT_FALSE(silent.Device().empty());
  sim::testing::SimProcess sim({"--chip", "24c16", "--fast"});
  ASSERT_TRUE(sim.Started());
  ports = {{(dir / "no-such-tty").string(), ""}, {silent.Device(), "Silent"}, {sim.Device(), "KESTA-PX09"}};
  probeAdapter = ProbeSerialAdapter;
  TForm1& form = Form();
  ASSERT_EQ(form.Ports().SerialDevice(), ports[0].device);

  form.FindAdapterItem()->trigger();
  EXPECT_EQ(form.Ports().SerialDevice(), sim.Device());
  EXPECT_TRUE(form.Ports().Items()[2]->isChecked());
  EXPECT_EQ(form.Note(), QString::fromStdString(SearchFoundText(ports[2])));
  EXPECT_EQ(ReadStoredPortChoice(dir / "port.ini").device, sim.Device()) << "kept for the next start";
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowHabits, FindAdapterSaysSoWhenNoPortAnswers) {
  SilentLine silent;
  ports = {{silent.Device(), ""}};
  probeAdapter = ProbeSerialAdapter;
  TForm1& form = Form();
  form.Ports().VirtualItem()->trigger();
  form.FindAdapterItem()->trigger();
  EXPECT_TRUE(form.Ports().VirtualChosen()) << "the choice stays";
  EXPECT_EQ(dialogs.BoxTexts(), QStringList({QString::fromUtf8(kAdapterNotFoundText)}));
  EXPECT_EQ(form.Note(), QString::fromUtf8(kAdapterNotFoundText));
}
#endif

TEST_F(WindowHabits, TheAdapterPanelStandsBesideTheWindowWhollyOnScreenAndReturnsAtStart) {
  TForm1& form = ShownForm();
  const QRect screen = form.screen()->availableGeometry();
  form.move(screen.x() + 400, screen.y() + 200);  // partly off the screen's right and bottom edges
  form.Ports().VirtualItem()->trigger();
  VirtualAdapterPanel& panel = form.AdapterPanel();
  ASSERT_TRUE(panel.isVisible());
  EXPECT_TRUE(screen.contains(panel.frameGeometry())) << "wholly on screen";
  ASSERT_TRUE(form.close());
  EXPECT_FALSE(panel.isVisible());

  Restart();
  TForm1& again = ShownForm();
  EXPECT_TRUE(again.Ports().VirtualChosen());
  // It comes once the window has its frame; offscreen there is none, and it comes after a second.
  for (int i = 0; i < 100 && !again.AdapterPanel().isVisible(); ++i) QTest::qWait(30);
  EXPECT_TRUE(again.AdapterPanel().isVisible());
  EXPECT_TRUE(again.screen()->availableGeometry().contains(again.AdapterPanel().frameGeometry()));
}

}  // namespace
}  // namespace kesta::ui::testing
