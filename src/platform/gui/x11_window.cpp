#include "platform/gui/x11_window.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace {
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}
}  // namespace

void X11Window::showOnAllDesktops(xcb_connection_t* c, xcb_window_t window, bool mapped) {
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    if (desktop == XCB_ATOM_NONE || state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE) return;
    if (!mapped) {
        xcb_delete_property(c, window, desktop);
        xcb_get_property_reply_t* states =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
        bool has = false;
        if (states) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states));
            for (int i = 0; i < xcb_get_property_value_length(states) / 4; ++i) has = has || atoms[i] == sticky;
            std::free(states);
        }
        if (!has) xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    } else {
        // A mapped window's desktop and state belong to the window manager: ask it.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const auto ask = [&](xcb_atom_t type, uint32_t a, uint32_t b) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = type;
            event.data.data32[0] = a;
            event.data.data32[1] = b;
            event.data.data32[3] = 2;  // for _NET_WM_STATE: from a pager-like source
            xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&event));
        };
        ask(desktop, 0xFFFFFFFF, 2);  // source 2: honoured even for tool windows
        ask(state, 1, sticky);        // 1: add
    }
    xcb_flush(c);
}

void X11Window::showOnAllDesktops(QWidget* widget) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !widget) return;
    showOnAllDesktops(x11->connection(), xcb_window_t(widget->winId()), widget->isVisible());
}

void X11Window::activate(QWidget* widget) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !widget || !widget->isVisible()) return;
    xcb_connection_t* c = x11->connection();
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(widget->winId());
    event.type = active;
    event.data.data32[0] = 2;  // source: a user action
    event.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

long X11Window::currentDesktop() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return -1;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long desktop = -1;
    if (reply && xcb_get_property_value_length(reply) == 4)
        desktop = long(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return desktop;
}
