#pragma once

#include <QApplication>

// The program's name in window titles and the error box.
inline constexpr char applicationTitle[] = "Pelomi";

// The application object. Constructing it starts the media system and the
// object system that hosted controls are created through; its notify() is the
// last net for an error that escaped a handler.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
