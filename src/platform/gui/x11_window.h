#pragma once
// X11 window hints Qt has no API for.
#include <xcb/xcb.h>

class QWidget;

namespace X11Window {
// Puts a window on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF), before
// it is mapped or, for a mapped one, by asking the window manager.
void showOnAllDesktops(xcb_connection_t* connection, xcb_window_t window, bool mapped);
// The same for a widget's native window; nothing where Qt does not run on X11.
void showOnAllDesktops(QWidget* widget);
}  // namespace X11Window
