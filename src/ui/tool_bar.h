#pragma once
// ToolBar1: the tool buttons with their hints, the type selector CBox2 and the focus target
// Edit1. Separators stand where the form has ToolButton4, ToolButton7 and ToolButton9.

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

namespace kesta::ui {

struct ToolBar {
  QToolBar* bar = nullptr;
  QAction* ToolButton1 = nullptr;      // New
  QAction* ToolButton2 = nullptr;      // Open
  QAction* ToolButton3 = nullptr;      // Save
  QAction* ToolButton5 = nullptr;      // "Чтение ТМ", a toggle
  QAction* ToolButton6 = nullptr;      // "Чтение RFID", a toggle
  QToolButton* ToolButton8 = nullptr;  // "Конфигурация": drops down that menu
  QAction* ToolButton10 = nullptr;     // Exit
  QAction* FindKeyButton = nullptr;    // "Найти ключ"
  QComboBox* CBox2 = nullptr;
  QLineEdit* Edit1 = nullptr;
};

// `configuration` is the menu ToolButton8 drops down.
ToolBar BuildToolBar(QToolBar& bar, QMenu* configuration);

}  // namespace kesta::ui
