#pragma once

#include "platform/forms/application.h"

#include <QSize>
#include <QWindow>
#include <memory>

// An X window of the program's own that another process draws into. It lives
// as long as that process's view, while the native window it sits in may come
// and go: Qt destroys a screen's X windows each time the screen is closed and
// makes new ones when it is shown again, and the X server would take any
// other process's window down with them. So the holder is moved into a native
// window while that exists, and out of it, to the root, before Qt destroys it.
class X11Holder {
public:
    // A holder of `size`, or none when the program does not run on X11.
    static std::unique_ptr<X11Holder> make(QSize size);
    ~X11Holder();
    X11Holder(const X11Holder&) = delete;
    X11Holder& operator=(const X11Holder&) = delete;

    WId id() const { return id_; }
    // Into `window` at its top left corner, shown.
    void moveInto(WId window);
    // Out to the root, unseen.
    void moveOut();

private:
    X11Holder(xcb_connection_t* connection, WId id, WId root);

    xcb_connection_t* connection_;
    WId id_;
    WId root_;
};
