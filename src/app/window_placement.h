#pragma once
// Where a second window goes so that it sits beside the main window and wholly on the screen,
// whatever the main window's size and place. Rectangles are window frames in screen pixels.

namespace kesta {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Contains(const ScreenRect& other) const {
    return other.x >= x && other.y >= y && other.Right() <= Right() && other.Bottom() <= Bottom();
  }
  bool Overlaps(const ScreenRect& other) const {
    return other.x < Right() && x < other.Right() && other.y < Bottom() && y < other.Bottom();
  }
  bool operator==(const ScreenRect&) const = default;
};

// The gap left between the main window and the window placed beside it.
inline constexpr int kBesideGap = 4;

// The frame of a `width` × `height` window beside `main`, inside `screen` (the screen's
// available area): to the right of the main window when it fits there, else to the left, else
// below, else above; when it fits nowhere beside, at the screen's right edge over the main
// window. Its top (left, for below and above) follows the main window's as far as the screen
// allows. A window larger than the screen starts at the screen's top-left corner.
ScreenRect PlaceBeside(const ScreenRect& main, int width, int height, const ScreenRect& screen);

}  // namespace kesta
