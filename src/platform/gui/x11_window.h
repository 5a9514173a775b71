#pragma once
// X11 window hints Qt has no API for.
#include <xcb/xcb.h>

class QWidget;

namespace X11Window {
// Puts a window on every virtual desktop. Before it is mapped, as the sticky
// state: some window managers (xfwm4) read a desktop of 0xFFFFFFFF set before
// mapping as their last desktop, so none is set then. A mapped window's
// manager is asked for both, all desktops (0xFFFFFFFF) and sticky; call it
// again after each mapping, since a window manager forgets them when the
// window is withdrawn.
void showOnAllDesktops(xcb_connection_t* connection, xcb_window_t window, bool mapped);
// The same for a widget's native window; nothing where Qt does not run on X11.
void showOnAllDesktops(QWidget* widget);
// Asks the window manager to give a widget's window the focus as a user
// action would (source 2), since a window made visible without a user event
// of ours has no timestamp that focus-stealing prevention accepts.
void activate(QWidget* widget);
// The workspace the user is on (_NET_CURRENT_DESKTOP); -1 where unknown.
long currentDesktop();
}  // namespace X11Window
