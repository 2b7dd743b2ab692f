#pragma once
// Whether the window Velmaran named on the command line is there.
//
// A handle that converts may still name no window (Velmaran closed
// meanwhile, or a stale handle typed by hand); embedded in nothing, the
// program would run unseen while Velmaran waits for its outcome. The
// window system is asked: IsWindow on Windows, the X server under X11.
// Where neither is at hand (an offscreen platform) the handle is trusted.

#include <QWindow>

namespace tvi::gui {

bool hostWindowExists(WId handle);

}  // namespace tvi::gui
