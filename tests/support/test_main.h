#pragma once

#include <QStringList>

#include <functional>
#include <map>
#include <string>

// The test programs share one main(). It makes what a program's tests need
// before they run, as the program declares once, at namespace scope:
//
//   const TestMain testMain({.application = TestApplication::Widgets, .mediaSystem = true});
//
// A program that declares nothing runs its tests with no application object.

enum class TestApplication {
    None,
    Core,    // QCoreApplication
    Widgets, // QApplication
    Program, // the program's own Application: its choice of window system, its last net for errors
};

// Every member has an initialiser, so that a declaration names only what it needs.
struct TestSetUp {
    TestApplication application = TestApplication::None;
    // The windows of a Widgets or Program application go to an X server of
    // the test program's own (VirtualDisplay) instead of Qt's offscreen platform.
    bool virtualDisplay = false;
    // The C locale, for tests that expect the system's texts (strerror's,
    // GStreamer's) untranslated.
    bool cLocale = false;
    // MediaPlayer::initialise(), once the application object exists.
    bool mediaSystem = false;
    // What reaches the error path goes to reportedErrors() instead of the error box.
    bool recordErrors = false;
    // The program's own set-up, after all of the above.
    std::function<void()> setUp = {};
    // Helper modes: started as `PROGRAM NAME ARGUMENTS...`, the program runs
    // the mode with ARGUMENTS instead of the tests, once set up, and exits
    // with what it returns.
    std::map<std::string, std::function<int(const QStringList& arguments)>> modes = {};
};

class TestMain {
public:
    explicit TestMain(TestSetUp setUp);
};

// What reached the error path, in order, when the program records errors.
QStringList& reportedErrors();
