/*
 * Gives the test programs a common main, which each one configures by defining a TestMain object.
 * Its constructor stores the settings during static initialisation, and main then prepares the
 * environment, the application, the media system and the error reporter in that order. A first
 * argument that names a mode runs that mode instead of the tests.
 */
#include "tests/support/test_main.h"

#include "platform/forms/application.h"
#include "platform/forms/error_path.h"
#include "platform/media/clip_player.h"
#include "tests/support/virtual_display.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

TestSetUp& declared()
{
    // Made on first use, so it is ready for a TestMain constructed in another source file before
    // main, whatever order the files are initialised in.
    static TestSetUp setUp;
    return setUp;
}

std::unique_ptr<QCoreApplication> makeApplication(TestApplication kind, int& argc, char** argv)
{
    switch (kind) {
    case TestApplication::None: return nullptr;
    case TestApplication::Core: return std::make_unique<QCoreApplication>(argc, argv);
    case TestApplication::Widgets: return std::make_unique<QApplication>(argc, argv);
    case TestApplication::Program: return std::make_unique<Application>(argc, argv);
    }
    return nullptr;
}

// The mode named by the first argument, run with the others; none when it names no mode.
std::optional<int> runMode(const TestSetUp& setUp, int argc, char** argv)
{
    const auto mode = argc > 1 ? setUp.modes.find(argv[1]) : setUp.modes.end();
    if (mode == setUp.modes.end())
        return std::nullopt;
    QStringList arguments;
    // Arguments 0 and 1 are the program and the mode's name.
    for (int i = 2; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return mode->second(arguments);
}

} // namespace

TestMain::TestMain(TestSetUp setUp)
{
    declared() = std::move(setUp);
}

QStringList& reportedErrors()
{
    static QStringList reported;
    return reported;
}

int main(int argc, char** argv)
{
    const TestSetUp& setUp = declared();
    if (setUp.cLocale)
        setenv("LC_ALL", "C.UTF-8", 1);
    const bool windows = setUp.application == TestApplication::Widgets || setUp.application == TestApplication::Program;
    // Declared before the application so that it is destroyed after it: the display outlasts the
    // windows' connection to it.
    std::optional<VirtualDisplay> display;
    if (windows && setUp.virtualDisplay)
        display.emplace(1024, 768);
    else if (windows)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::unique_ptr<QCoreApplication> application = makeApplication(setUp.application, argc, argv);
    if (setUp.mediaSystem)
        MediaPlayer::initialise();
    if (setUp.recordErrors)
        setErrorReporter([](const QString& message) { reportedErrors() << message; });
    // Runs last, so the hook can rely on the application and media system being up.
    if (setUp.setUp)
        setUp.setUp();
    if (const std::optional<int> status = runMode(setUp, argc, argv))
        return *status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
