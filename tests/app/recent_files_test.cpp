/*
 * Tests RecentFiles, which keeps file paths newest first, lists each file once even when it is
 * spelled another way, and drops the oldest path beyond kLimit. It also tests how a path becomes a
 * menu item text and which open-dialog filter it maps to. The list tests use POSIX absolute paths
 * and so run only off Windows.
 */
#include "app/recent_files.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using Paths = std::vector<std::string>;

#ifndef _WIN32  // the lists hold absolute paths as this system spells them
TEST(RecentFiles, TheNewestComesFirstEachFileOnceAndTheOldestDropsOut) {
  RecentFiles recent;
  for (const char* path : {"/d/a.kst", "/d/b.kst", "/d/c.bin"}) recent.Add(path);
  EXPECT_EQ(recent.Paths(), Paths({"/d/c.bin", "/d/b.kst", "/d/a.kst"}));

  // `/d/x/../a.kst` resolves to `/d/a.kst`, so that entry moves to the top instead of being listed
  // twice.
  recent.Add("/d/x/../a.kst");  // the same file by another path moves up, it is not listed twice
  EXPECT_EQ(recent.Paths(), Paths({"/d/a.kst", "/d/c.bin", "/d/b.kst"}));

  // The six new paths fill the list and push out all three older ones.
  for (int i = 0; i < 6; ++i) recent.Add("/e/" + std::to_string(i) + ".kst");
  ASSERT_EQ(recent.Paths().size(), RecentFiles::kLimit);
  EXPECT_EQ(recent.Paths().front(), "/e/5.kst");
  EXPECT_EQ(recent.Paths().back(), "/e/0.kst");

  recent.Remove("/e/3.kst");
  // Removing a path that is not in the list changes nothing.
  recent.Remove("/e/not-listed.kst");
  EXPECT_EQ(recent.Paths(), Paths({"/e/5.kst", "/e/4.kst", "/e/2.kst", "/e/1.kst", "/e/0.kst"}));
}

TEST(RecentFiles, AStoredListIsCleanedOnLoad) {
  // On load, the empty entry and the later duplicate of `/a.kst` are dropped, and the list is cut
  // to the limit, which loses `/g.kst`.
  const RecentFiles recent(Paths{"/a.kst", "", "/b.kst", "/a.kst", "/c.kst", "/d.kst", "/e.kst", "/f.kst", "/g.kst"});
  EXPECT_EQ(recent.Paths(), Paths({"/a.kst", "/b.kst", "/c.kst", "/d.kst", "/e.kst", "/f.kst"}));
}
#endif

TEST(RecentFiles, ItemTextsAndHowEachFileIsOpened) {
  // The item text is the one-based number after `&`, then the file name without its folder. A `&`
  // in the name is doubled so that it shows instead of marking an accelerator.
  EXPECT_EQ(RecentFileItemText(0, "/home/u/дом 5.kst"), "&1 дом 5.kst");
  EXPECT_EQ(RecentFileItemText(5, "/home/u/R&D.bin"), "&6 R&&D.bin");
  // A `.bin` extension, in either case, maps to filter 2 (raw image). Any other name, even one
  // with no extension, maps to filter 1.
  EXPECT_EQ(RecentFileFilterIndex("/x/chip.bin"), 2);
  EXPECT_EQ(RecentFileFilterIndex("/x/CHIP.BIN"), 2);
  EXPECT_EQ(RecentFileFilterIndex("/x/data.kst"), 1);
  EXPECT_EQ(RecentFileFilterIndex("/x/noextension"), 1);
}

}  // namespace
}  // namespace kesta
