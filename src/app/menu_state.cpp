/*
 * Sets the enabled flags of the menus and tool bar at each stage: start, a type change, data of a
 * type shown, New and a rejected load. Each function writes only some flags and leaves the rest as
 * an earlier stage left them, so the result depends on the order of calls.
 */
#include "app/menu_state.h"

namespace kesta {

MenuState StartMenuState() { return MenuState{}; }

void ApplyTypeChange(MenuState& menu, IntercomType type) {
  menu.MCmd_Read = true;
  menu.MCmd_Write = false;
  // SetASave also switches MFile_Save and ToolButton3, so all three go off together.
  menu.SetASave(false);
  menu.SetASaveAs(false);
  menu.N5 = false;
  menu.N4 = false;
  menu.ToolButton5 = menu.ToolButton6 = false;

  const int t = IndexOf(type);
  menu.N24c162 = t <= 3 || type == IntercomType::Fim72M;
  menu.N24c322 = false;
  menu.N24c642 = type == IntercomType::Fim86 || type == IntercomType::Fim72M;
  menu.DS19952 = type == IntercomType::S20;
  menu.DS19962 = type == IntercomType::S20;
  // Only types of index 3 or less clear the 24C16 write item; the others keep it as it was, and
  // the next line likewise keeps the DS1996 write item for S20.
  if (t <= 3) menu.N24c163 = false;
  if (type != IntercomType::S20) menu.DS19963 = false;
  menu.Conversions = false;
}

void ApplyShownType(MenuState& menu, IntercomType type, bool ds1995) {
  menu.N4 = true;
  menu.MCmd_Read = true;
  menu.MCmd_Write = true;
  menu.SetASave(true);
  menu.SetASaveAs(true);
  menu.ToolButton5 = menu.ToolButton6 = true;
  menu.N24c322 = menu.N24c323 = false;

  const bool s20 = type == IntercomType::S20;
  const bool i2c24c64 = type == IntercomType::Fim86 || type == IntercomType::Fim72M;
  const bool i2c24c16Written = IndexOf(type) <= 3;
  menu.N24c162 = i2c24c16Written || type == IntercomType::Fim72M;
  menu.N24c642 = i2c24c64;
  menu.N24c163 = i2c24c16Written;
  menu.N24c643 = i2c24c64;
  // The DS1995 form leaves the DS1996 items as they are.
  if (!(s20 && ds1995)) menu.DS19962 = menu.DS19963 = s20;
  // Types 2 and 3 have no individual codes and leave the fill as it is.
  if (type != IntercomType::Tev50 && type != IntercomType::Fim84) menu.N5 = true;
}

void ApplyNew(MenuState& menu, IntercomType type) {
  menu.MCmd_Write = true;
  menu.MFile_Save = true;
  const bool i2c24c64 = type == IntercomType::Fim86 || type == IntercomType::Fim72M;
  menu.N24c163 = IndexOf(type) <= 3;
  menu.N24c323 = false;
  menu.N24c643 = i2c24c64;
  menu.DS19963 = type == IntercomType::S20;
  // Only the 24C64 types clear DS1995 reading; for the others it stays as before.
  if (i2c24c64) menu.DS19952 = false;
}

void ApplyRejectedLoad(MenuState& menu) {
  menu.MCmd_Write = false;
  menu.MFile_Save = false;
  // The read items are left as they are.
  menu.N24c163 = menu.N24c323 = menu.N24c643 = menu.DS19963 = false;
}

}  // namespace kesta
