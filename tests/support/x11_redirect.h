#pragma once
// Whether the X server keeps a window's pixels off screen, asked on a
// connection of the test's own.

#include <QtGlobal>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <cstdlib>

/// True while the root's child that holds `window` (its window manager's
/// frame) is redirected: only then can a pixmap of its contents be named.
/// False where there is no display or the window is gone.
inline bool x11Redirected(quint32 window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool redirected = false;
    if (!xcb_connection_has_error(c)) {
        xcb_window_t w = window;
        for (int depth = 0; depth < 8 && w != XCB_WINDOW_NONE; ++depth) {
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            if (!t) {
                w = XCB_WINDOW_NONE;
                break;
            }
            const bool top = t->parent == t->root;
            const xcb_window_t parent = t->parent;
            std::free(t);
            if (top)
                break;
            w = parent;
        }
        if (w != XCB_WINDOW_NONE) {
            const xcb_pixmap_t pixmap = xcb_generate_id(c);
            xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, w, pixmap));
            redirected = error == nullptr;
            std::free(error);
            if (redirected)
                xcb_free_pixmap(c, pixmap);
        }
    }
    xcb_disconnect(c);
    return redirected;
}
