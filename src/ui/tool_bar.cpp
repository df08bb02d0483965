/*
 * Builds the main window's tool bar in the form's order and hands the pointers back in a ToolBar
 * for the window to connect. Each button gets the form's object name on both its action and the
 * button Qt makes for it. The configuration menu comes from the caller and is only attached here.
 */
#include "ui/tool_bar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "keydb/intercom_type.h"
#include "ui/app_icons.h"
#include "ui/qt_text.h"

namespace kesta::ui {
namespace {

constexpr int kButtonWidth = 38;
constexpr int kButtonHeight = 39;

// Adds an icon-only action, then names and sizes its button. Without a hint the tooltip falls back
// to the caption and no status tip is set, as for Save.
QAction* Button(QToolBar& bar, const char* name, ToolImage image, const char* caption, const char* hint) {
  QAction* action = bar.addAction(ToolIcon(image), Q(caption));
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(hint ? Q(hint) : Q(caption));
  if (hint) action->setStatusTip(Q(hint));
  QWidget* widget = bar.widgetForAction(action);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setFixedSize(kButtonWidth, kButtonHeight);
  return action;
}

// Separators carry the form's names, so ToolButton4, 7 and 9 can be found by name like the
// buttons.
void Separator(QToolBar& bar, const char* name) {
  QAction* separator = bar.addSeparator();
  separator->setObjectName(QString::fromLatin1(name));
}

}  // namespace

ToolBar BuildToolBar(QToolBar& bar, QMenu* configuration) {
  ToolBar t;
  t.bar = &bar;
  bar.setObjectName(QStringLiteral("ToolBar1"));
  bar.setMovable(false);
  bar.setFloatable(false);
  bar.setIconSize(QSize(32, 32));
  bar.setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Hides the bar's own show/hide entry, so the tool bar cannot be switched off from the window's
  // context menu.
  bar.toggleViewAction()->setVisible(false);

  t.ToolButton1 = Button(bar, "ToolButton1", ToolImage::New, "Новый", "Создать файл");
  t.ToolButton2 = Button(bar, "ToolButton2", ToolImage::Open, "Открыть", "Открыть файл");
  t.ToolButton3 = Button(bar, "ToolButton3", ToolImage::Save, "Сохранить", nullptr);
  Separator(bar, "ToolButton4");
  t.ToolButton5 = Button(bar, "ToolButton5", ToolImage::ReaderTm, "Чтение ТМ", "Чтение ключей KESTA-ТМ");
  t.ToolButton5->setCheckable(true);
  t.ToolButton6 = Button(bar, "ToolButton6", ToolImage::ReaderRfid, "Чтение RFID", "Чтение ключей KESTA-RF7");
  t.ToolButton6->setCheckable(true);
  Separator(bar, "ToolButton7");
  t.FindKeyButton = Button(bar, "FindKeyButton", ToolImage::FindKey, "Найти ключ", "Найти ключ (Ctrl+F)");

  // The port button is a widget rather than an action because it carries the configuration menu.
  // InstantPopup opens that menu on a plain click.
  t.ToolButton8 = new QToolButton(&bar);
  t.ToolButton8->setObjectName(QStringLiteral("ToolButton8"));
  t.ToolButton8->setIcon(ToolIcon(ToolImage::Port));
  t.ToolButton8->setText(Q("Конфигурация"));
  t.ToolButton8->setToolTip(Q("Выбор порта"));
  t.ToolButton8->setStatusTip(Q("Выбор порта"));
  t.ToolButton8->setMenu(configuration);
  t.ToolButton8->setPopupMode(QToolButton::InstantPopup);
  t.ToolButton8->setFixedSize(kButtonWidth, kButtonHeight);
  bar.addWidget(t.ToolButton8);
  Separator(bar, "ToolButton9");

  t.ToolButton10 = Button(bar, "ToolButton10", ToolImage::Exit, "Выход", "Выход");
  bar.addSeparator();
  bar.addSeparator();

  t.CBox2 = new QComboBox(&bar);
  t.CBox2->setObjectName(QStringLiteral("CBox2"));
  // At least the form's 200 pixels, and wide enough for the longest type name.
  t.CBox2->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  t.CBox2->setMinimumWidth(200);
  t.CBox2->setToolTip(Q("Выбор типа домофона"));
  t.CBox2->setStatusTip(Q("Выбор типа домофона"));
  // Items follow kAllIntercomTypes in order, so the selector's index is the type's position in
  // that list.
  for (IntercomType type : kAllIntercomTypes) t.CBox2->addItem(Q(SelectorText(type)));
  bar.addWidget(t.CBox2);

  // One pixel wide, read-only, frameless and painted in the window's colour, so it can take focus
  // without showing as a field.
  t.Edit1 = new QLineEdit(&bar);
  t.Edit1->setObjectName(QStringLiteral("Edit1"));
  t.Edit1->setReadOnly(true);
  t.Edit1->setFrame(false);
  t.Edit1->setFixedSize(1, 38);
  t.Edit1->setBackgroundRole(QPalette::Window);
  bar.addWidget(t.Edit1);
  return t;
}

}  // namespace kesta::ui
