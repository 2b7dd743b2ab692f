// The windows on screens of every size and scale: layouts grow with the
// screen's dpi as far as the work area holds the largest window, and every
// window is placed inside the work area.

#include "app/screen_fit.h"

#include <gtest/gtest.h>

namespace tvi {
namespace {

// The main window (632 x 266 and a dialog frame) and the chooser (378 x 299
// frame included), as the program fits them.
const std::vector<WindowLayout> kWindows = {{632, 266, 6, 25}, {378, 299, 0, 0}};

TEST(ScreenFit, LayoutsGrowWithTheScreenAsFarAsTheWorkAreaHoldsThem) {
  const struct {
    int dpi;
    ScreenRect work;
    int expected;
  } cases[] = {
      {96, {0, 0, 1024, 768}, 96},     // 100 %
      {120, {0, 0, 1024, 738}, 120},   // 125 %
      {144, {0, 0, 1024, 738}, 144},   // 150 %: 948 + 6 wide, still within
      {192, {0, 0, 1024, 738}, 154},   // 200 %: cut to what 1024 holds...
      {192, {0, 0, 1920, 1040}, 192},  // ...where a large screen holds it all
      {72, {0, 0, 800, 600}, 96},      // never smaller than designed
      {192, {0, 0, 640, 480}, 96},
  };
  for (const auto& c : cases) {
    const int dpi = layoutDpi(c.dpi, c.work, kWindows);
    EXPECT_EQ(dpi, c.expected) << c.dpi << " dpi on " << c.work.width() << " x " << c.work.height();
    // Whole pixels, rounded as the windows round them, still fit.
    if (dpi > 96)
      for (const WindowLayout& w : kWindows) {
        EXPECT_LE((w.width * dpi + 48) / 96 + w.frameWidth, c.work.width());
        EXPECT_LE((w.height * dpi + 48) / 96 + w.frameHeight, c.work.height());
      }
  }
}

TEST(ScreenFit, AWindowIsMovedInsideTheWorkAreaAndCutWhenLarger) {
  const ScreenRect work{0, 0, 1024, 738};
  const struct {
    ScreenRect window, expected;
  } cases[] = {
      {{291, 250, 1245, 675}, {70, 250, 1024, 675}},     // off the right edge
      {{666, 501, 1233, 949}, {457, 290, 1024, 738}},    // off the right and bottom
      {{194, 167, 832, 458}, {194, 167, 832, 458}},      // inside already
      {{-40, -10, 200, 100}, {0, 0, 240, 110}},          // off the top left
      {{100, 100, 1400, 900}, {0, 0, 1024, 738}},        // larger than the work area
  };
  for (const auto& c : cases) {
    const ScreenRect r = keepInside(c.window, work);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  // A work area that does not start at 0 (a task bar on the left).
  const ScreenRect shifted = keepInside({0, 0, 100, 100}, {60, 0, 1024, 768});
  EXPECT_EQ(shifted.left, 60);
}

}  // namespace
}  // namespace tvi
