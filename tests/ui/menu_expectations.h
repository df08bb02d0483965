/*
 * ExpectMenusFollow checks every listed menu item, submenu action and tool button against the
 * MenuState flag with the same name in form.Core().menu. Each row pairs a name, an action and its
 * expected enabled state. Any row whose isEnabled differs fails on its own and names itself in the
 * message, so a single call reports all mismatches. It is meant to be called after any change that
 * updates MenuState.
 */
#pragma once
// Each menu item, action and tool button of the window beside the MenuState flag that drives it.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "app/menu_state.h"
#include "ui/form1.h"

namespace kesta::ui::testing {

inline void ExpectMenusFollow(TForm1& form) {
  const MenuState& s = form.Core().menu;
  const MainMenu& m = form.Menu();
  const ToolBar& t = form.Tools();
  struct Row {
    const char* name;
    const QAction* action;
    bool expected;
  };
  const Row rows[] = {
      {"MFile_Save", m.MFile_Save, s.MFile_Save},
      {"N3", m.N3, s.N3},
      {"N4", m.N4, s.N4},
      {"MCmd_Read", m.read->menuAction(), s.MCmd_Read},
      {"N24c162", m.N24c162, s.N24c162},
      {"N24c322", m.N24c322, s.N24c322},
      {"N24c642", m.N24c642, s.N24c642},
      {"DS19952", m.DS19952, s.DS19952},
      {"DS19962", m.DS19962, s.DS19962},
      {"MCmd_Write", m.write->menuAction(), s.MCmd_Write},
      {"N24c163", m.N24c163, s.N24c163},
      {"N24c323", m.N24c323, s.N24c323},
      {"N24c643", m.N24c643, s.N24c643},
      {"DS19963", m.DS19963, s.DS19963},
      {"N5", m.N5, s.N5},
      {"Conversions", m.conversions->menuAction(), s.Conversions},
      {"ToolButton3", t.ToolButton3, s.ToolButton3},
      {"ToolButton5", t.ToolButton5, s.ToolButton5},
      {"ToolButton6", t.ToolButton6, s.ToolButton6},
  };
  for (const Row& row : rows) EXPECT_EQ(row.action->isEnabled(), row.expected) << row.name;
}

}  // namespace kesta::ui::testing
