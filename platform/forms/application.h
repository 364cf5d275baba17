#pragma once

#include <QApplication>
#include <thread>

struct xcb_connection_t;

// The program's connection to the X server, or none when it does not run on X11.
xcb_connection_t* x11Connection();

// The program's name in window titles and the error box.
inline constexpr char applicationTitle[] = "Pelomi";

// The application object. Constructing it chooses the window system; once
// showFirst has had the first window painted and the program has gone idle,
// it readies the media system in the background. Its notify() is the last net for an error that
// escaped a handler.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Shows the program's first window and returns once it has been painted
    // (or after a second at most), taking no user input meanwhile: what the
    // program makes next does not hold up the first paint, and no click can
    // reach a screen that does not exist yet.
    void showFirst(QWidget* window);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::thread mediaWarmUp_;
};
