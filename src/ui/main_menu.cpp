/*
 * Builds the main menu bar and returns a MainMenu that points at every menu and action it creates,
 * so the window can connect and enable them later. Small helpers create each action or submenu and
 * give it a Latin object name, so code can find items by name; actions also get their shortcut
 * here. The conversion menu is filled from kConversions in table order, one action per entry, at
 * the same index as MainMenu::convert. Each action belongs to its menu and each menu to the bar,
 * so the returned struct holds pointers it does not own.
 */
#include "ui/main_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "ui/qt_text.h"

namespace kesta::ui {
namespace {

// `caption` may carry its mnemonic as "&": "&Новый" underlines "Н" and answers Alt+Н.
QAction* Item(QMenu* menu, const char* name, const char* caption, QKeySequence shortcut = {}) {
  // A default-built QKeySequence is empty, so items made without a shortcut argument get none.
  QAction* action = menu->addAction(Q(caption));
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  return action;
}

QMenu* Named(QMenu* menu, const char* name) {
  // Both the menu and the action that opens it from its parent get the name, so a lookup by name
  // finds either one.
  menu->setObjectName(QString::fromLatin1(name));
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  return menu;
}

QMenu* Submenu(QMenuBar* bar, const char* name, const char* caption) {
  return Named(bar->addMenu(Q(caption)), name);
}

QMenu* Submenu(QMenu* parent, const char* name, const char* caption) {
  return Named(parent->addMenu(Q(caption)), name);
}

}  // namespace

MainMenu BuildMainMenu(QMenuBar& bar) {
  bar.setObjectName(QStringLiteral("MainMenu1"));
  MainMenu m;

  m.file = Submenu(&bar, "MFile", "&Файл");
  m.ANew = Item(m.file, "ANew", "&Новый", QKeySequence(Qt::CTRL | Qt::Key_N));
  m.AOpen = Item(m.file, "AOpen", "&Открыть", QKeySequence(Qt::CTRL | Qt::Key_O));
  m.MFile_Save = Item(m.file, "MFile_Save", "&Сохранить", QKeySequence(Qt::CTRL | Qt::Key_S));
  m.N3 = Item(m.file, "N3", "Сохранить &как...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  m.N4 = Item(m.file, "N4", "&Печать", QKeySequence(Qt::CTRL | Qt::Key_P));
  m.recent = Submenu(m.file, "RecentFiles", "Последние &файлы");
  m.History = Item(m.file, "History", "&История", QKeySequence(Qt::CTRL | Qt::Key_H));
  m.ObjectLabel = Item(m.file, "ObjectLabel", "О&бъект...");
  m.file->addSeparator();
  m.AClose = Item(m.file, "AClose", "&Выход");

  m.edit = Submenu(&bar, "MEdit", "&Правка");
  m.AUndo = Item(m.edit, "AUndo", "&Отменить");
  // Undo uses the platform's standard key binding rather than a fixed key.
  m.AUndo->setShortcut(QKeySequence::Undo);
  m.ARedo = Item(m.edit, "ARedo", "&Повторить");
  // Redo answers both Ctrl+Y and Ctrl+Shift+Z; the first in the list is the one the menu shows.
  m.ARedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  m.edit->addSeparator();
  m.AFindKey = Item(m.edit, "AFindKey", "&Найти ключ...");
  m.AFindKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  m.AFindKey->setStatusTip(Q("Где записан ключ: набрать код или приложить ключ к считывателю"));

  m.actions = Submenu(&bar, "MCmd", "&Действия");
  m.read = Submenu(m.actions, "MCmd_Read", "&Читать микросхему");
  m.N24c162 = Item(m.read, "N24c162", "24C16");
  m.N24c322 = Item(m.read, "N24c322", "24C32");
  m.N24c642 = Item(m.read, "N24c642", "24C64");
  m.DS19952 = Item(m.read, "DS19952", "DS1995");
  m.DS19962 = Item(m.read, "DS19962", "DS1996");
  // The write submenu has no DS1995 item, unlike the read submenu.
  m.write = Submenu(m.actions, "MCmd_Write", "&Записать микросхему");
  m.N24c163 = Item(m.write, "N24c163", "24C16");
  m.N24c323 = Item(m.write, "N24c323", "24C32");
  m.N24c643 = Item(m.write, "N24c643", "24C64");
  m.DS19963 = Item(m.write, "DS19963", "DS1996");
  m.CompareWithChip = Item(m.actions, "CompareWithChip", "Сра&внить с микросхемой");
  m.actions->addSeparator();
  m.copy = Submenu(m.actions, "MCmd_Copy", "&Копировать микросхему   ");
  m.DS19961 = Item(m.copy, "DS19961", "DS1996");
  m.N24C161 = Item(m.copy, "N24C161", "24C16");
  m.N24C321 = Item(m.copy, "N24C321", "24C32");
  m.N24C641 = Item(m.copy, "N24C641", "24C64");
  m.N5 = Item(m.actions, "N5", "Заполнить &инд.коды");

  m.conversions = Submenu(&bar, "Conversions", "П&реобразование");
  // One action per kConversions entry, stored at the same index in m.convert, which has exactly
  // kConversions.size() slots; both the caption and the object name come from the table entry.
  for (std::size_t i = 0; i < kConversions.size(); ++i) {
    const ConversionInfo& info = kConversions[i];
    m.convert[i] = m.conversions->addAction(Q(info.caption));
    m.convert[i]->setObjectName(Q(info.action));
  }

  m.configuration = Submenu(&bar, "MConfig", "&Конфигурация");
  // This status tip belongs to the menu's own entry in the bar, so it shows while the pointer is
  // over "Конфигурация".
  m.configuration->menuAction()->setStatusTip(Q("Выбор порта"));
  m.N2 = Item(m.configuration, "N2", "&Звук");
  // N2, VerifyWrites and BackupBeforeWrite are checkable and start unchecked here.
  m.N2->setCheckable(true);
  m.VerifyWrites = Item(m.configuration, "VerifyWrites", "&Проверять запись");
  m.VerifyWrites->setCheckable(true);
  m.BackupBeforeWrite = Item(m.configuration, "BackupBeforeWrite", "Сохранять содержимое микросхемы перед записью");
  m.BackupBeforeWrite->setCheckable(true);

  m.help = Submenu(&bar, "MHelp", "&Справка");
  m.AGuide = Item(m.help, "AGuide", "&Руководство", QKeySequence(Qt::Key_F1));
  m.N6 = Item(m.help, "N6", "&О программе");
  // The same AClose action is added a second time, directly to the bar, so "Выход" also appears as
  // a top-level entry after "Справка".
  bar.addAction(m.AClose);
  return m;
}

}  // namespace kesta::ui
