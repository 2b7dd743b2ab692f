/*
 * Pure arithmetic on rectangles: layoutDpi() picks the drawing scale, keepInside() the position.
 */
#include "app/screen_fit.h"

#include <algorithm>

namespace tvi {

int layoutDpi(int dpi, const ScreenRect& workArea, const std::vector<WindowLayout>& windows) {
  int fitting = std::max(dpi, 96);
  for (const WindowLayout& w : windows) {
    // The largest dpi at which the window's scaled part, rounded to whole
    // pixels, and its frame fit.
    const auto largest = [](int room, int size) { return size > 0 ? (2 * room - 1) * 48 / size : 1 << 20; };
    fitting = std::min({fitting, largest(workArea.width() - w.frameWidth, w.width),
                        largest(workArea.height() - w.frameHeight, w.height)});
  }
  return std::max(fitting, 96);
}

ScreenRect keepInside(const ScreenRect& window, const ScreenRect& workArea) {
  const int width = std::min(window.width(), workArea.width());
  const int height = std::min(window.height(), workArea.height());
  // The width is cut to the work area's first, so the clamp's lower bound never exceeds its upper
  // one.
  const int left = std::clamp(window.left, workArea.left, workArea.right - width);
  const int top = std::clamp(window.top, workArea.top, workArea.bottom - height);
  return {left, top, left + width, top + height};
}

}  // namespace tvi
