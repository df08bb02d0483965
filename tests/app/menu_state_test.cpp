/*
 * Checks each MenuState transition — StartMenuState, ApplyTypeChange, ApplyShownType, ApplyNew and
 * ApplyRejectedLoad — against tables of expected menu flags. Every row starts from AllOn, which
 * turns on each read/write item and the fill item. An item that a transition leaves alone ("=" in
 * the tables) therefore reads as on, while one it clears shows as off. ExpectItems compares the
 * seven read/write items and also checks that both 24C32 items stay off.
 */
#include "app/menu_state.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

// Reads a row of the menu tables: the items as they stand after the step.
struct ReadWriteItems {
  // The read items are the fields ending in 2 and the write items are those ending in 3, as
  // ItemsOf maps them.
  bool read24c16, read24c64, readDs1995, readDs1996, write24c16, write24c64, writeDs1996;
};

ReadWriteItems ItemsOf(const MenuState& m) {
  // The aggregate initialisation depends on field order: each member must line up with the
  // ReadWriteItems field in the same position.
  return {m.N24c162, m.N24c642, m.DS19952, m.DS19962, m.N24c163, m.N24c643, m.DS19963};
}

void ExpectItems(const MenuState& m, const ReadWriteItems& e) {
  const ReadWriteItems a = ItemsOf(m);
  EXPECT_EQ(a.read24c16, e.read24c16) << "read 24C16";
  EXPECT_EQ(a.read24c64, e.read24c64) << "read 24C64";
  EXPECT_EQ(a.readDs1995, e.readDs1995) << "read DS1995";
  EXPECT_EQ(a.readDs1996, e.readDs1996) << "read DS1996";
  EXPECT_EQ(a.write24c16, e.write24c16) << "write 24C16";
  EXPECT_EQ(a.write24c64, e.write24c64) << "write 24C64";
  EXPECT_EQ(a.writeDs1996, e.writeDs1996) << "write DS1996";
  // Checked on every row, so no transition may turn either 24C32 item on.
  EXPECT_FALSE(m.N24c322) << "24C32 is never enabled";
  EXPECT_FALSE(m.N24c323) << "24C32 is never enabled";
}

// Every item that a table leaves alone ("=") starts on, so a change shows.
MenuState AllOn() {
  MenuState m;
  m.N24c162 = m.N24c642 = m.DS19952 = m.DS19962 = true;
  m.N24c163 = m.N24c643 = m.DS19963 = true;
  m.N5 = true;
  return m;
}

TEST(MenuState, StartState) {
  const MenuState m = StartMenuState();
  EXPECT_TRUE(m.MCmd_Read);
  EXPECT_TRUE(m.N24c162) << "a 24C16 of type 0 can be read right after start";
  EXPECT_TRUE(m.ASave);
  EXPECT_TRUE(m.ToolButton3) << "the Save button follows its action";
  EXPECT_FALSE(m.MFile_Save) << "the menu item is created disabled";
  EXPECT_FALSE(m.ToolButton5);
  EXPECT_FALSE(m.ToolButton6);
  EXPECT_FALSE(m.MCmd_Write);
  EXPECT_FALSE(m.N4);
  EXPECT_FALSE(m.N5);
  EXPECT_FALSE(m.Conversions);
}

TEST(MenuState, AfterATypeChange) {
  struct Row {
    IntercomType type;
    ReadWriteItems items;  // write 24C16 and DS1996 "=" columns read as on
  };
  const Row rows[] = {
      {IntercomType::Fim72, {true, false, false, false, false, true, false}},
      {IntercomType::Fim71, {true, false, false, false, false, true, false}},
      {IntercomType::Tev50, {true, false, false, false, false, true, false}},
      {IntercomType::Fim84, {true, false, false, false, false, true, false}},
      {IntercomType::Fim86, {false, true, false, false, true, true, false}},
      {IntercomType::S20, {false, false, true, true, true, true, true}},
      {IntercomType::Fim72M, {true, true, false, false, true, true, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(IndexOf(row.type));
    MenuState m = AllOn();
    // Everything the type change should clear is turned on first, so each EXPECT_FALSE below
    // proves a real change.
    m.MCmd_Write = m.N3 = m.N4 = m.ToolButton5 = m.ToolButton6 = m.Conversions = true;
    // The save action is turned on through SetASave. The start test shows ToolButton3 following
    // that action, and the type change must turn both off.
    m.SetASave(true);
    ApplyTypeChange(m, row.type);
    ExpectItems(m, row.items);
    EXPECT_TRUE(m.MCmd_Read);
    EXPECT_FALSE(m.MCmd_Write);
    EXPECT_FALSE(m.ASave);
    EXPECT_FALSE(m.MFile_Save);
    EXPECT_FALSE(m.ToolButton3);
    EXPECT_FALSE(m.ASaveAs);
    EXPECT_FALSE(m.N3);
    EXPECT_FALSE(m.N4);
    EXPECT_FALSE(m.N5);
    EXPECT_FALSE(m.ToolButton5);
    EXPECT_FALSE(m.ToolButton6);
    EXPECT_FALSE(m.Conversions);
  }
}

TEST(MenuState, AfterAShow) {
  struct Row {
    IntercomType type;
    bool ds1995;
    ReadWriteItems items;  // "=" columns (read DS1995 always; DS1996 on the DS1995 form) read as on
    bool fill;             // N5, "=" for types 2 and 3 reads as on
  };
  const Row rows[] = {
      {IntercomType::Fim72, false, {true, false, true, false, true, false, false}, true},
      {IntercomType::Fim71, false, {true, false, true, false, true, false, false}, true},
      {IntercomType::Tev50, false, {true, false, true, false, true, false, false}, true},
      {IntercomType::Fim84, false, {true, false, true, false, true, false, false}, true},
      {IntercomType::Fim86, false, {false, true, true, false, false, true, false}, true},
      {IntercomType::S20, false, {false, false, true, true, false, false, true}, true},
      {IntercomType::S20, true, {false, false, true, true, false, false, true}, true},
      {IntercomType::Fim72M, false, {true, true, true, false, false, true, false}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(IndexOf(row.type));
    MenuState m = AllOn();
    // The second argument chooses the DS1995 form of the S20 type.
    ApplyShownType(m, row.type, row.ds1995);
    ExpectItems(m, row.items);
    EXPECT_TRUE(m.N4);
    EXPECT_TRUE(m.MCmd_Read);
    EXPECT_TRUE(m.MCmd_Write);
    EXPECT_TRUE(m.MFile_Save && m.N3 && m.ASave && m.ASaveAs && m.ToolButton3);
    EXPECT_EQ(m.N5, row.fill);
    EXPECT_TRUE(m.ToolButton5 && m.ToolButton6);
  }
  // Types 2 and 3 leave the fill item as it was.
  MenuState off;
  ApplyShownType(off, IntercomType::Tev50, false);
  EXPECT_FALSE(off.N5);
  ApplyShownType(off, IntercomType::Fim72, false);
  EXPECT_TRUE(off.N5);
  // The DS1995 form leaves the DS1996 items as they were.
  MenuState ds;
  // On the DS1995 form the DS1996 items keep their default off value.
  ApplyShownType(ds, IntercomType::S20, true);
  EXPECT_FALSE(ds.DS19962);
  EXPECT_FALSE(ds.DS19963);
}

TEST(MenuState, AfterNew) {
  struct Row {
    IntercomType type;
    bool write24c16, write24c64, writeDs1996, readDs1995;
  };
  const Row rows[] = {
      {IntercomType::Fim72, true, false, false, true},  {IntercomType::Tev50, true, false, false, true},
      {IntercomType::Fim84, true, false, false, true},  {IntercomType::Fim86, false, true, false, false},
      {IntercomType::S20, false, false, true, true},    {IntercomType::Fim72M, false, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(IndexOf(row.type));
    MenuState m = AllOn();
    // Writing and saving start off, so ApplyNew has to enable both for every type.
    m.MCmd_Write = m.MFile_Save = false;
    ApplyNew(m, row.type);
    EXPECT_TRUE(m.MCmd_Write);
    EXPECT_TRUE(m.MFile_Save);
    EXPECT_EQ(m.N24c163, row.write24c16);
    EXPECT_EQ(m.N24c643, row.write24c64);
    EXPECT_EQ(m.DS19963, row.writeDs1996);
    EXPECT_EQ(m.DS19952, row.readDs1995);
    EXPECT_FALSE(m.N24c323);
  }
}

TEST(MenuState, RejectedLoadDisablesWritingAndSaving) {
  MenuState m = AllOn();
  m.MCmd_Write = m.MFile_Save = true;
  ApplyRejectedLoad(m);
  // A rejected load turns off writing, saving and every write item, but the read items stay on.
  EXPECT_FALSE(m.MCmd_Write || m.MFile_Save || m.N24c163 || m.N24c643 || m.DS19963);
  EXPECT_TRUE(m.N24c162) << "reading stays possible";
}

}  // namespace
}  // namespace kesta
