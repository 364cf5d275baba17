#include "platform/files/content_folder.h"
#include "platform/files/error.h"
#include "platform/forms/application.h"
#include "platform/forms/error_path.h"
#include "player/host/flash_control.h"
#include "shell/Unit1.h"
#include "shell/startup.h"

#include <QGuiApplication>

#include <iostream>
#include <optional>

namespace {

// A command line the program cannot follow: one line on stderr and, when the
// application object shows windows, the error box; then exit status 2.
int refuse(const std::string& message)
{
    std::cerr << "pelomi: " << message << std::endl;
    const QString platform = QGuiApplication::platformName();
    if (qApp && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        reportError(Error(message));
    return 2;
}

// A textbook that cannot be opened: only the error box starts (no media
// system, no Flash control, no screen), and only where there is a display.
// A display that cannot be reached leaves Qt on its offscreen platform, so
// the message still goes to stderr and the status is still 2.
int refuseFolder(const std::string& message, int& argc, char** argv)
{
    std::optional<QApplication> box;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        const QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", (platforms.isEmpty() ? QByteArray("xcb") : platforms) + ";offscreen");
        box.emplace(argc, argv);
        box->setApplicationName(QString::fromUtf8(applicationTitle));
    }
    return refuse(message);
}

} // namespace

int main(int argc, char** argv)
{
    // Every page and clip is read from the working directory: a textbook
    // folder on the command line takes its place, or a pack stands in for
    // it, before anything else.
    if (const auto failure = enterContentFolder(argc, argv))
        return refuseFolder(*failure, argc, argv);
    const HeadStart headStart;
    Application app(argc, argv);
    installFlashControl();
    // Qt has taken its own options; nothing else may follow the textbook.
    const QStringList rest = app.arguments().mid(1);
    if (!rest.isEmpty())
        return refuse(QStringLiteral("不明白的参数 \"%1\"（用法：pelomi [教材文件夹 | 课本包.pelomi]）").arg(rest.first()).toStdString());

    std::optional<Screens> screens;
    try {
        screens.emplace([&app] { app.showFirst(Form1); });
    } catch (const std::exception& e) {
        // The program does not run without all its screens.
        reportError(e);
        return 1;
    }
    return app.exec();
}
