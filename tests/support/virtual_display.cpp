/*
 * Starts an Xvfb child process, waits on a pipe for the display number it picked, and points this
 * process's environment at that display. The destructor ends the child and reaps it.
 */
#include "tests/support/virtual_display.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay::VirtualDisplay(int width, int height)
{
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("pipe failed");
    // Made before the fork: the child only execs.
    const std::string fd = std::to_string(ends[1]);
    const std::string screen = std::to_string(width) + 'x' + std::to_string(height) + "x24";
    server_ = fork();
    if (server_ == 0) {
        // Ends with its caller, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ends[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0",
            screen.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Has to come before the loop below: while this process held a write end, read() would wait
    // for good on a child that exited without a number, instead of seeing the end of the pipe.
    close(ends[1]);
    std::string number;
    char c;
    while (read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ends[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    setenv("DISPLAY", (':' + number).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
}

VirtualDisplay::~VirtualDisplay()
{
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
}
