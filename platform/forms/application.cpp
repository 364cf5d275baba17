#include "platform/forms/application.h"

#include "platform/forms/error_path.h"
#include "platform/media/clip_player.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// X11 unless told otherwise: the screens sit at fixed places on the desktop
// and the Flash player is embedded by X window id, so on a Wayland session
// the program runs through XWayland.
int& preferX11(int& argc)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return argc;
}

// The first frame has been handed to the X server; a round trip makes sure
// the server has put it on the screen before the rest of start-up competes
// with it for the processor.
void awaitWindowSystem()
{
    if (xcb_connection_t* connection = x11Connection())
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace

xcb_connection_t* x11Connection()
{
    // The offscreen platform answers for X11 too, with no connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
}

Application::Application(int& argc, char** argv)
    : QApplication(preferX11(argc), argv)
{
    setApplicationName(QString::fromUtf8(applicationTitle));
    setWindowIcon(QIcon(QStringLiteral(":/assets/pelomi.xpm")));
}

Application::~Application()
{
    if (mediaWarmUp_.joinable())
        mediaWarmUp_.join();
}

void Application::showFirst(QWidget* window)
{
    QEventLoop painting;
    QTimer::singleShot(1000, &painting, &QEventLoop::quit);
    struct PaintWatch : QObject {
        QEventLoop& loop;
        explicit PaintWatch(QEventLoop& loop) : loop(loop) {}
        // The window's paint is followed at once by its flush to the screen.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            return false;
        }
    } watch(painting);
    window->installEventFilter(&watch);
    window->show();
    painting.exec(QEventLoop::ExcludeUserInputEvents);
    window->removeEventFilter(&watch);
    awaitWindowSystem();
    // Start-up does only what the first paint needs. Once what start-up makes
    // next is made and the program is idle, the media system, the MP3 decoder
    // and the sound output are made ready off the GUI thread, so that the first
    // click costs what later ones do; a click before that has finished waits
    // only for what it needs.
    QTimer::singleShot(0, this, [this] { mediaWarmUp_ = std::thread(MediaPlayer::warmUp); });
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(e);
    } catch (...) {
        reportUnknownError();
    }
    return false;
}
