/*
 * Works out where a second window goes by trying four sides of the main window in turn and keeping
 * the result on the screen.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace kesta {
namespace {

// `value` moved into [low, high]; `low` wins when the range is empty.
int Clamp(int value, int low, int high) {
  return std::max(low, std::min(value, high));
}

}  // namespace

ScreenRect PlaceBeside(const ScreenRect& main, int width, int height, const ScreenRect& screen) {
  // This keeps the main window's top unless the window would then pass the screen's bottom. With a
  // screen from 0 to 1000, height 300 and main.y 800, the result is 700.
  const int alongY = Clamp(main.y, screen.y, screen.Bottom() - height);
  const int alongX = Clamp(main.x, screen.x, screen.Right() - width);
  const ScreenRect candidates[] = {
      {main.Right() + kBesideGap, alongY, width, height},
      {main.x - kBesideGap - width, alongY, width, height},
      {alongX, main.Bottom() + kBesideGap, width, height},
      {alongX, main.y - kBesideGap - height, width, height},
  };
  for (const ScreenRect& candidate : candidates)
    if (screen.Contains(candidate)) return candidate;
  // When the width is larger than the screen, Clamp's low bound wins, so x becomes screen.x.
  return {Clamp(screen.Right() - width, screen.x, screen.Right()), alongY, width, height};
}

}  // namespace kesta
