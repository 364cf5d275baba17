#pragma once

#include <sys/types.h>

// An X server of the caller's own (Xvfb), so that what runs on it needs no
// desktop and clicks into nobody's. From its start DISPLAY names it, and
// neither a Wayland session nor QT_QPA_PLATFORM leads Qt elsewhere: the
// caller's application object and the programs it starts choose xcb themselves.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

private:
    pid_t server_ = -1;
};
