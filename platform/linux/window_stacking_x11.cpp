/*
 * Rewrites a shown X11 window's WM_TRANSIENT_FOR property: the root window of the first screen
 * when switched on, the window named by its WM_CLIENT_LEADER when switched off.
 */
#include "platform/window_stacking.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

void keepAboveItsGroup(QWindow& window, bool on) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The handle is tested before winId() below, because winId() would create a native window
    // where none exists yet.
    if (!x11 || !x11->connection() || !window.handle() || !window.isVisible()) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    xcb_window_t parent = XCB_WINDOW_NONE;
    if (on) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        if (!screens.rem) return;
        parent = screens.data->root;
    } else {
        // The group's leader, which Qt names as the transient parent of its tool windows.
        const QByteArray name = QByteArrayLiteral("WM_CLIENT_LEADER");
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, true, quint16(name.size()), name.constData()), nullptr);
        if (!atom) return;
        xcb_get_property_reply_t* leader = xcb_get_property_reply(
            connection, xcb_get_property(connection, false, id, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        std::free(atom);
        // The length is in bytes, so 4 means exactly one window id. An absent property gives 0,
        // leaving the parent at none and WM_TRANSIENT_FOR as it was.
        if (leader && xcb_get_property_value_length(leader) == 4)
            parent = *static_cast<xcb_window_t*>(xcb_get_property_value(leader));
        std::free(leader);
        if (parent == XCB_WINDOW_NONE) return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &parent);
    // XCB buffers requests; without the flush the change could wait there unsent.
    xcb_flush(connection);
}

} // namespace platform
