#pragma once

#include <QApplication>
#include <thread>

// The application object. Constructing it chooses the window system and
// makes the object system's controls available; once the first window has
// been painted, it readies the media system in the background. Its notify()
// is the last net for an error that escaped a handler.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    ~Application() override;
    bool notify(QObject* receiver, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::thread mediaWarmUp_;
};
