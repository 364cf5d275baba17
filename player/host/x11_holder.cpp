/*
 * Creates, moves and destroys one X window by direct xcb requests, for another process to draw
 * into. The requests are flushed after each change, since xcb would otherwise hold them in its
 * buffer while the other process or Qt goes on to use the windows concerned.
 */
#include "player/host/x11_holder.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

std::unique_ptr<X11Holder> X11Holder::make(QSize size)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t id = xcb_generate_id(connection);
    // White, as the player's page is, until the player draws.
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, uint16_t(size.width()),
        uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    xcb_flush(connection);
    return std::unique_ptr<X11Holder>(new X11Holder(connection, id, screen->root));
}

X11Holder::X11Holder(xcb_connection_t* connection, WId id, WId root)
    : connection_(connection), id_(id), root_(root)
{
}

X11Holder::~X11Holder()
{
    xcb_destroy_window(connection_, xcb_window_t(id_));
    xcb_flush(connection_);
}

void X11Holder::moveInto(WId window)
{
    xcb_reparent_window(connection_, xcb_window_t(id_), xcb_window_t(window), 0, 0);
    // A new holder is unmapped, as is one that moveOut() has taken out, so reparenting alone would
    // not show it.
    xcb_map_window(connection_, xcb_window_t(id_));
    xcb_flush(connection_);
}

void X11Holder::moveOut()
{
    // Unmapped first, because the X server maps a window again after reparenting if it was mapped,
    // and the holder would appear on the root.
    xcb_unmap_window(connection_, xcb_window_t(id_));
    xcb_reparent_window(connection_, xcb_window_t(id_), xcb_window_t(root_), 0, 0);
    xcb_flush(connection_);
}
