#include "platform/application.h"

#include "platform/clip_player.h"
#include "platform/error_path.h"
#include "platform/flash_control.h"

#include <QIcon>

namespace {

// The object system's controls are installed before QApplication exists:
// the web engine behind the Flash control must be set up before then.
int& installControls(int& argc)
{
    installFlashControl();
    return argc;
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(installControls(argc), argv)
{
    setApplicationName(QString::fromUtf8(applicationTitle));
    setWindowIcon(QIcon(QStringLiteral(":/assets/pelomi.xpm")));
    MediaPlayer::initialise();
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
