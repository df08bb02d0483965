#pragma once
// The enabled state of the menu items, actions and tool buttons that the commands switch, and
// the three tables that set them: after a type change, after a type's data are shown, after New.

#include "keydb/intercom_type.h"

namespace kesta {

struct MenuState {
  // "Файл"
  bool MFile_Save = false;  // "Сохранить" (the menu item; its action starts enabled)
  bool N3 = false;          // "Сохранить как..."
  bool N4 = false;          // "Печать"
  // Actions: ASave drives "Сохранить" and ToolButton3, ASaveAs drives "Сохранить как...".
  bool ASave = true;
  bool ASaveAs = false;
  // "Действия": read items.
  bool MCmd_Read = true;
  bool N24c162 = true;   // 24C16
  bool N24c322 = false;  // 24C32, never enabled
  bool N24c642 = false;  // 24C64
  bool DS19952 = false;  // DS1995
  bool DS19962 = false;  // DS1996
  // Write items.
  bool MCmd_Write = false;
  bool N24c163 = false;  // 24C16
  bool N24c323 = false;  // 24C32, never enabled
  bool N24c643 = false;  // 24C64
  bool DS19963 = false;  // DS1996
  bool N5 = false;       // "Заполнить инд.коды"
  bool Conversions = false;  // the "Преобразование" menu
  // Tool bar.
  bool ToolButton3 = true;
  bool ToolButton5 = false;  // "Чтение ТМ"
  bool ToolButton6 = false;  // "Чтение RFID"

  void SetASave(bool on) { ASave = MFile_Save = ToolButton3 = on; }
  void SetASaveAs(bool on) { ASaveAs = N3 = on; }

  bool operator==(const MenuState&) const = default;
};

// The state at start: the design state, with the reader buttons disabled by the constructor.
MenuState StartMenuState();
// Steps 3 to 5 of a type change: back to "only the type's read items".
void ApplyTypeChange(MenuState& menu, IntercomType type);
// The column of the show table that a type's show routine applies.
void ApplyShownType(MenuState& menu, IntercomType type, bool ds1995);
// What New enables after its show routine.
void ApplyNew(MenuState& menu, IntercomType type);
// A load that the user rejected: nothing of it may be written or saved.
void ApplyRejectedLoad(MenuState& menu);

}  // namespace kesta
