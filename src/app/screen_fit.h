#pragma once
// The windows on screens of every size and scale. Their layouts are given
// in pixels at 96 dpi and grow with the screen's scale, so that text and
// places keep their proportions; on a screen too small for a window at that
// scale (150 % on 1024 x 768) the layouts grow less, as much as the
// largest window allows, and every window is placed inside the work area.

#include <vector>

namespace tvi {

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// A window whose whole layout must be seen: its size at 96 dpi (what
// scales), and what the system's frame adds around it in pixels (what does
// not).
struct WindowLayout {
  int width, height;
  int frameWidth, frameHeight;
};

// The dots per inch the layouts are drawn at: the screen's `dpi`, or less
// when one of `windows` would not fit in `workArea` at it; never less than
// 96.
int layoutDpi(int dpi, const ScreenRect& workArea, const std::vector<WindowLayout>& windows);

// `window` moved, as little as it takes, to lie inside `workArea`; cut to
// the work area's size when larger.
ScreenRect keepInside(const ScreenRect& window, const ScreenRect& workArea);

}  // namespace tvi
