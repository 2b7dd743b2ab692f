/*
 * Asks the window system whether a native handle still names a window. On Windows it calls
 * IsWindow; with XCB it sends a window-attributes request to the X server. Without an X platform
 * or connection, or on other systems, it answers yes.
 */
#include "gui/host_window.h"

#include <QGuiApplication>
#include <cstdlib>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(TVI_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace tvi::gui {

bool hostWindowExists(WId handle) {
#ifdef _WIN32
  return IsWindow(reinterpret_cast<HWND>(handle)) != 0;
#elif defined(TVI_HAVE_XCB)
  // Other platforms (offscreen) may offer the interface without a server.
  if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return true;
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(handle)), &error);
  // Only an existing window gets a reply. XCB allocates the reply and the error with malloc, so
  // both are freed whichever came back; freeing a null pointer does nothing.
  const bool exists = reply != nullptr;
  std::free(reply);
  std::free(error);
  return exists;
#else
  (void)handle;
  return true;
#endif
}

}  // namespace tvi::gui
