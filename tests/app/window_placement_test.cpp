/*
 * Tests PlaceBeside, which places a window of a given size next to the main window and keeps it
 * wholly on the screen. The fixed cases trace each side it can choose, and the sweep checks that
 * it never covers the main window when there was room beside it. The last case covers a window
 * larger than the screen.
 */
#include "app/window_placement.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

// The usable area the cases are clamped to.
const ScreenRect kScreen{0, 0, 1366, 740};  // a 1366 × 768 screen less a panel of 28

TEST(PlaceBeside, GoesBesideTheMainWindowAndAlwaysWhollyOnTheScreen) {
  // With a gap of 4 (`kBesideGap`): right gives 100+800+4 = 904, and left gives 500−4−380 = 116.
  // Below gives 10+300+4 = 314, and above gives 420−4−300 = 116. The maximised window puts the
  // placed window at 1366−380 = 986. The window partly off the bottom is clamped to y = 740−300 =
  // 440. The window off the left edge puts it at −300+800+4 = 504.
  const struct {
    const char* where;
    ScreenRect main;
    ScreenRect expected;
  } cases[] = {
      {"right when there is room", {100, 50, 800, 600}, {904, 50, 380, 300}},
      {"left when the right side is full", {500, 80, 800, 600}, {116, 80, 380, 300}},
      {"below a wide, low window", {20, 10, 1300, 300}, {20, 314, 380, 300}},
      {"above a wide window low on the screen", {20, 420, 1300, 300}, {20, 116, 380, 300}},
      {"at the right edge over a maximised window", {0, 0, 1366, 740}, {986, 0, 380, 300}},
      {"a window partly off the bottom keeps it on screen", {10, 600, 800, 600}, {814, 440, 380, 300}},
      {"a window off the left edge", {-300, 100, 800, 600}, {504, 100, 380, 300}},
  };
  for (const auto& c : cases) {
    const ScreenRect placed = PlaceBeside(c.main, 380, 300, kScreen);
    EXPECT_EQ(placed, c.expected) << c.where;
    EXPECT_TRUE(kScreen.Contains(placed)) << c.where;
  }
}

TEST(PlaceBeside, NeverCoversTheMainWindowWhenItFitsBeside) {
  // Main-window positions are swept over a coarse grid that includes positions partly off the
  // screen.
  for (int x = -200; x <= 1300; x += 37) {
    for (int y = -50; y <= 700; y += 41) {
      const ScreenRect main{x, y, 792, 580};
      const ScreenRect placed = PlaceBeside(main, 360, 280, kScreen);
      EXPECT_TRUE(kScreen.Contains(placed)) << x << "," << y;
      // Beside means there was room: 360 + 4 to the left or right of the visible part.
      const bool roomBeside = main.x - kBesideGap - 360 >= 0 || main.Right() + kBesideGap + 360 <= kScreen.Right();
      if (roomBeside) {
        EXPECT_FALSE(placed.Overlaps(main)) << x << "," << y;
      }
    }
  }
}

TEST(PlaceBeside, AWindowLargerThanTheScreenStartsAtItsTopLeft) {
  const ScreenRect screen{10, 20, 640, 480};
  // Neither size fits, so the window is placed at the screen's own origin (10, 20), not at 0, 0.
  const ScreenRect placed = PlaceBeside({10, 20, 640, 480}, 900, 700, screen);
  EXPECT_EQ(placed.x, 10);
  EXPECT_EQ(placed.y, 20);
}

}  // namespace
}  // namespace kesta
