// The main window as it starts: caption, size, menu tree, tool bar, selector, hidden pages.

#include <QActionGroup>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "form_fixture.h"
#include "ui/port_menu.h"

namespace kesta::ui::testing {
namespace {

using MainWindowStart = FormTest;

// Checks the window right after FormTest builds it: the caption, the first size and that it may
// grow, the type selector, the menu bar and submenus by caption, the configuration menu with its
// port radio items, the tool bar's order and hints, which commands start enabled, the hidden page
// control and gauge, hover hints in the status bar, and the fallback to the virtual adapter when
// no serial port is listed. In the expected caption lists, "-" stands where a separator sits.
TEST_F(MainWindowStart, ShowsTheDesignCaptionStartsAt792By554AndMayGrow) {
  TForm1& form = Form();
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Программа \"KESTA_PX\""));
  EXPECT_EQ(form.width(), 792);
  // The 554 is the height below the menu bar: the window's height minus the menu bar's size hint.
  EXPECT_EQ(form.height() - form.menuBar()->sizeHint().height(), 554);
  // No geometry is stored in the test setup, so the window takes its first size instead of a
  // restored one.
  EXPECT_FALSE(form.RestoredGeometry()) << "nothing stored: the first size";
  EXPECT_GT(form.maximumWidth(), 4000);
  EXPECT_GT(form.maximumHeight(), 4000);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(MainWindowStart, SelectorListsTheSevenTypesInOrderAndStartsOnTheFirst) {
  QComboBox* selector = Control<QComboBox>("CBox2");
  QStringList items;
  for (int i = 0; i < selector->count(); ++i) items << selector->itemText(i);
  EXPECT_EQ(items, QStringList({QString::fromUtf8("ФИМ-72_R10_PL10_KESTA-G10"), QString::fromUtf8("ФИМ-71"),
                                QString::fromUtf8("ТЕВ 50_51_52"), QString::fromUtf8("ФИМ-84"),
                                QString::fromUtf8("ФИМ-86"), QStringLiteral("S20"), QString::fromUtf8("ФИМ-72M")}));
  // The first of the seven types is selected at start.
  EXPECT_EQ(selector->currentIndex(), 0);
  EXPECT_EQ(selector->width(), 200);
  EXPECT_EQ(selector->statusTip(), QString::fromUtf8("Выбор типа домофона"));
}

TEST_F(MainWindowStart, MenuBarHoldsItsMenusInOrder) {
  EXPECT_EQ(
      Captions(Form().menuBar()->actions()),
      QStringList({QString::fromUtf8("Файл"), QString::fromUtf8("Правка"), QString::fromUtf8("Действия"), QString::fromUtf8("Преобразование"),
                   QString::fromUtf8("Конфигурация"), QString::fromUtf8("Справка"), QString::fromUtf8("Выход")}));
}

TEST_F(MainWindowStart, FileActionsAndConversionMenusHoldTheirItemsInOrder) {
  const MainMenu& m = Form().Menu();
  EXPECT_EQ(Captions(m.file->actions()),
            QStringList({QString::fromUtf8("Новый"), QString::fromUtf8("Открыть"), QString::fromUtf8("Сохранить"),
                         QString::fromUtf8("Сохранить как..."), QString::fromUtf8("Печать"),
                         QString::fromUtf8("Последние файлы"), QString::fromUtf8("История"), QString::fromUtf8("Объект..."),
                         QStringLiteral("-"), QString::fromUtf8("Выход")}));
  EXPECT_EQ(Captions(m.actions->actions()),
            QStringList({QString::fromUtf8("Читать микросхему"), QString::fromUtf8("Записать микросхему"),
                         QString::fromUtf8("Сравнить с микросхемой"), QStringLiteral("-"), QString::fromUtf8("Копировать микросхему   "),
                         QString::fromUtf8("Заполнить инд.коды")}));
  EXPECT_EQ(Captions(m.read->actions()), QStringList({"24C16", "24C32", "24C64", "DS1995", "DS1996"}));
  EXPECT_EQ(Captions(m.write->actions()), QStringList({"24C16", "24C32", "24C64", "DS1996"}));
  EXPECT_EQ(Captions(m.copy->actions()), QStringList({"DS1996", "24C16", "24C32", "24C64"}));
  EXPECT_EQ(Captions(m.conversions->actions()),
            QStringList({QString::fromUtf8("в R10"), QString::fromUtf8("в FIM71"), QString::fromUtf8("в TEV52"),
                         QString::fromUtf8("в FIM86"), QStringLiteral("toS20"), QStringLiteral("toFIM72M")}));
}

TEST_F(MainWindowStart, ConfigurationMenuHoldsSoundAndVerifyThenThePortsAsRadioItems) {
  const MainMenu& m = Form().Menu();
  EXPECT_EQ(Captions(m.configuration->actions()),
            QStringList({QString::fromUtf8("Звук"), QString::fromUtf8("Проверять запись"),
                         QString::fromUtf8("Сохранять содержимое микросхемы перед записью"), QStringLiteral("ttyS0"),
                         QString::fromUtf8("ttyUSB0 — FT232R USB UART"), QString::fromUtf8("Виртуальный адаптер"),
                         QStringLiteral("-"), QString::fromUtf8("Найти адаптер"),
                         QString::fromUtf8("Панель виртуального адаптера...")}));
  // The Configuration menu carries the hint "Выбор порта", the same one ToolButton8 shows when it
  // opens this menu.
  EXPECT_EQ(m.configuration->menuAction()->statusTip(), QString::fromUtf8("Выбор порта"));
  EXPECT_TRUE(m.N2->isCheckable());
  EXPECT_FALSE(m.N2->isChecked());
  EXPECT_TRUE(m.VerifyWrites->isCheckable());
  EXPECT_FALSE(m.VerifyWrites->isChecked());
  // Each port item is checkable and sits in an exclusive group, so only one port can be checked at
  // a time. The first item is checked at start.
  for (QAction* item : Form().Ports().Items()) {
    EXPECT_TRUE(item->isCheckable());
    ASSERT_NE(item->actionGroup(), nullptr);
    EXPECT_TRUE(item->actionGroup()->isExclusive());
  }
  EXPECT_TRUE(Form().Ports().Items()[0]->isChecked());
}

TEST_F(MainWindowStart, ToolBarHasTheButtonsWithTheirHintsAndSeparators) {
  QToolBar* bar = Form().Tools().bar;
  QStringList names;
  for (QAction* action : bar->actions()) {
    QWidget* widget = bar->widgetForAction(action);
    // Widgets placed on the tool bar, such as CBox2 and Edit1, come through actions with no name,
    // so the widget's own name is used instead. Entries with neither name show as "".
    names << (action->objectName().isEmpty() && widget ? widget->objectName() : action->objectName());
  }
  EXPECT_EQ(names,
            QStringList({"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton5", "ToolButton6",
                         "ToolButton7", "FindKeyButton", "ToolButton8", "ToolButton9", "ToolButton10", "", "", "CBox2", "Edit1"}));
  const ToolBar& t = Form().Tools();
  EXPECT_EQ(t.ToolButton1->statusTip(), QString::fromUtf8("Создать файл"));
  EXPECT_EQ(t.ToolButton2->statusTip(), QString::fromUtf8("Открыть файл"));
  EXPECT_EQ(t.ToolButton5->text(), QString::fromUtf8("Чтение ТМ"));
  EXPECT_EQ(t.ToolButton5->statusTip(), QString::fromUtf8("Чтение ключей KESTA-ТМ"));
  EXPECT_TRUE(t.ToolButton5->isCheckable());
  EXPECT_EQ(t.ToolButton6->text(), QString::fromUtf8("Чтение RFID"));
  EXPECT_EQ(t.ToolButton6->statusTip(), QString::fromUtf8("Чтение ключей KESTA-RF7"));
  EXPECT_TRUE(t.ToolButton6->isCheckable());
  EXPECT_EQ(t.ToolButton8->statusTip(), QString::fromUtf8("Выбор порта"));
  // ToolButton8 opens the same configuration menu object as the menu bar, not a copy of its items.
  EXPECT_EQ(t.ToolButton8->menu(), Form().Menu().configuration);
  EXPECT_EQ(t.ToolButton10->statusTip(), QString::fromUtf8("Выход"));
  EXPECT_EQ(bar->widgetForAction(t.ToolButton1)->size(), QSize(38, 39));
  EXPECT_TRUE(t.Edit1->isReadOnly());
  // Edit1 is read-only and only 1 pixel wide.
  EXPECT_EQ(t.Edit1->size(), QSize(1, 38));
}

TEST_F(MainWindowStart, StartsWithTheDesignStateOfMenusAndButtons) {
  const MainMenu& m = Form().Menu();
  const ToolBar& t = Form().Tools();
  EXPECT_TRUE(m.ANew->isEnabled());
  EXPECT_TRUE(m.AOpen->isEnabled());
  EXPECT_FALSE(m.MFile_Save->isEnabled());
  EXPECT_TRUE(t.ToolButton3->isEnabled()) << "its action ASave starts enabled";
  // The File, Actions and Conversion commands that need a document (N3, N4, the write menu, N5,
  // Conversions) start disabled, as do both key readers.
  EXPECT_FALSE(m.N3->isEnabled());
  EXPECT_FALSE(m.N4->isEnabled());
  EXPECT_TRUE(m.read->menuAction()->isEnabled());
  EXPECT_TRUE(m.N24c162->isEnabled());
  EXPECT_FALSE(m.N24c642->isEnabled());
  EXPECT_FALSE(m.write->menuAction()->isEnabled());
  EXPECT_TRUE(m.copy->menuAction()->isEnabled());
  for (QAction* item : m.copy->actions()) EXPECT_TRUE(item->isEnabled());
  EXPECT_FALSE(m.N5->isEnabled());
  EXPECT_FALSE(m.conversions->menuAction()->isEnabled());
  EXPECT_FALSE(t.ToolButton5->isEnabled());
  EXPECT_FALSE(t.ToolButton6->isEnabled());
  EXPECT_TRUE(t.ToolButton1->isEnabled());
  EXPECT_TRUE(t.ToolButton10->isEnabled());
}

TEST_F(MainWindowStart, NoPageAndNoGaugeAreShown) {
  TForm1& form = Form();
  // The window is shown first, because isVisible is false for every child of a window that was
  // never shown.
  form.show();
  EXPECT_FALSE(Control<QStackedWidget>("PageControl1")->isVisible());
  EXPECT_FALSE(Control<QProgressBar>("CGauge1")->isVisible());
}

TEST_F(MainWindowStart, StatusBarShowsTheHintOfTheControlUnderTheMouse) {
  TForm1& form = Form();
  form.show();
  QWidget* selector = Form().Control("CBox2");
  // A synthetic enter event sent straight to the selector shows its statusTip in the status bar.
  // The Leave event then clears the message.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(selector, &enter);
  EXPECT_EQ(form.statusBar()->currentMessage(), QString::fromUtf8("Выбор типа домофона"));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(selector, &leave);
  EXPECT_EQ(form.statusBar()->currentMessage(), QString());
}

TEST_F(MainWindowStart, WithoutSerialPortsTheVirtualAdapterIsChosen) {
  // The port list is emptied before Form() is first called here, so the window is built with no
  // serial ports.
  ports.clear();
  // The first three items come first as usual, and the virtual adapter follows them directly as
  // the only port item.
  EXPECT_EQ(Captions(Form().Menu().configuration->actions()).mid(0, 4),
            QStringList({QString::fromUtf8("Звук"), QString::fromUtf8("Проверять запись"),
                         QString::fromUtf8("Сохранять содержимое микросхемы перед записью"),
                         QString::fromUtf8("Виртуальный адаптер")}));
  EXPECT_TRUE(Form().Ports().VirtualChosen());
  EXPECT_TRUE(Form().Ports().VirtualItem()->isChecked());
}

}  // namespace
}  // namespace kesta::ui::testing
