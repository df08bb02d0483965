#pragma once
// MainMenu1: the menu tree with its captions in their order, their mnemonics and the usual
// shortcuts (Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+Shift+S, Ctrl+P, F1). Every item is a QAction named as
// the program names it (ANew, MFile_Save, N24c162, toR10 ...); the window connects and enables
// them.

#include <array>

#include "convert/conversions.h"

class QAction;
class QMenu;
class QMenuBar;

namespace kesta::ui {

struct MainMenu {
  // "Файл"
  QMenu* file = nullptr;
  QAction* ANew = nullptr;
  QAction* AOpen = nullptr;
  QAction* MFile_Save = nullptr;
  QAction* N3 = nullptr;      // "Сохранить как..."
  QAction* N4 = nullptr;      // "Печать"
  QAction* History = nullptr;      // "История" (Ctrl+H): the recorded chips and files
  QAction* ObjectLabel = nullptr;  // "Объект...": the object the next entries are recorded for
  QMenu* recent = nullptr;    // "Последние файлы": the window fills it
  QAction* AClose = nullptr;  // "Выход", here and at the end of the menu bar

  // "Правка": undo, redo and the key search.
  QMenu* edit = nullptr;
  QAction* AUndo = nullptr;
  QAction* ARedo = nullptr;
  QAction* AFindKey = nullptr;

  // "Действия"
  QMenu* actions = nullptr;
  QMenu* read = nullptr;  // "Читать микросхему" (MCmd_Read)
  QAction* N24c162 = nullptr;
  QAction* N24c322 = nullptr;
  QAction* N24c642 = nullptr;
  QAction* DS19952 = nullptr;
  QAction* DS19962 = nullptr;
  QMenu* write = nullptr;  // "Записать микросхему" (MCmd_Write)
  QAction* CompareWithChip = nullptr;  // "Сравнить с микросхемой": the chip against the shown data
  QAction* N24c163 = nullptr;
  QAction* N24c323 = nullptr;
  QAction* N24c643 = nullptr;
  QAction* DS19963 = nullptr;
  QMenu* copy = nullptr;  // "Копировать микросхему   "
  QAction* DS19961 = nullptr;
  QAction* N24C161 = nullptr;
  QAction* N24C321 = nullptr;
  QAction* N24C641 = nullptr;
  QAction* N5 = nullptr;  // "Заполнить инд.коды"

  // "Преобразование", in the order of kConversions.
  QMenu* conversions = nullptr;
  std::array<QAction*, kConversions.size()> convert{};

  // "Конфигурация": "Звук", "Проверять запись", then the port items (added by the port menu).
  QMenu* configuration = nullptr;
  QAction* N2 = nullptr;
  QAction* VerifyWrites = nullptr;  // "Проверять запись": read a written chip back and compare
  // "Сохранять содержимое микросхемы перед записью": a write first records what the chip held
  QAction* BackupBeforeWrite = nullptr;

  // "Справка": the guide (F1) and "О программе", the About box.
  QMenu* help = nullptr;
  QAction* AGuide = nullptr;
  QAction* N6 = nullptr;
};

MainMenu BuildMainMenu(QMenuBar& bar);

}  // namespace kesta::ui
