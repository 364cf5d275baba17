// The Flash player program: Ruffle in a web view, drawn into a window the
// Flash control gives it and driven by the control over standard input and
// output (see player/protocol.h). It ends when its input closes.

#include "player/app/flash_view.h"
#include "player/layout.h"
#include "player/protocol.h"
#include "player/scheme/ruffle_scheme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <QWindow>
#include <unistd.h>

namespace {

namespace protocol = player_protocol;

void registerScheme()
{
    QWebEngineUrlScheme scheme(ruffle_scheme::name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled
        | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// A GPU render node this user may open, as Mesa does, for reading and writing.
bool hasGpu()
{
    const QDir nodes(QStringLiteral("/dev/dri"));
    for (const QString& node : nodes.entryList({QStringLiteral("renderD*")}, QDir::System))
        if (access(QFile::encodeName(nodes.filePath(node)).constData(), R_OK | W_OK) == 0)
            return true;
    return false;
}

// Without a GPU, OpenGL is Mesa's emulation of one on the processor: it costs
// the player tens of megabytes and its first frames, to draw what Qt Quick's
// own software renderer draws directly. QT_QUICK_BACKEND, when set, decides.
void drawInSoftwareWithoutGpu()
{
    if (!hasGpu() && !qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

// Ruffle's files, installed beside the program.
ruffle_scheme::Served installedRuffle()
{
    return {player_layout::ruffleFolder().path(), player_layout::ruffleFiles(), {}};
}

// The control's side of the conversation: lines in on one descriptor, out on another.
class Control : public QObject {
public:
    Control(int in, int out, FlashView& view) : in_(in, QSocketNotifier::Read), out_(out), view_(view)
    {
        connect(&in_, &QSocketNotifier::activated, this, &Control::readInput);
        connect(&view_, &FlashView::shown, this, [this](int load) { send({protocol::shown, load}); });
        connect(&view_, &FlashView::failed, this,
            [this](int load, const QString& text) { send({protocol::failed, load, text}); });
    }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t count = read(int(in_.socket()), chunk, sizeof chunk);
        if (count <= 0) {
            // The control has gone: so does the player.
            in_.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        buffer_.append(chunk, count);
        for (qsizetype end; (end = buffer_.indexOf('\n')) >= 0;) {
            const QByteArray line = buffer_.first(end);
            buffer_.remove(0, end + 1);
            if (const auto message = protocol::read(line))
                obey(*message);
        }
    }

    void obey(const QJsonArray& message)
    {
        const QString what = message.at(0).toString();
        if (what == protocol::embed)
            embed(WId(message.at(1).toInteger()), QSize(message.at(2).toInt(), message.at(3).toInt()));
        else if (what == protocol::movie)
            view_.load(message.at(1).toInt(), message.at(2).toString(), message.at(3).toObject());
        else if (what == protocol::play)
            view_.play();
        else if (what == protocol::ping)
            send({protocol::pong, message.at(1)});
    }

    // Window 0 leaves the view a window of its own (for trying the player by hand).
    void embed(WId window, QSize size)
    {
        QWidget* view = view_.window();
        view->resize(size);
        view->winId();
        if (window) {
            QWindow* host = QWindow::fromWinId(window);
            if (!host)
                qFatal("The player cannot draw into window %llu", static_cast<unsigned long long>(window));
            view->windowHandle()->setParent(host);
        }
        view->move(0, 0);
        view->show();
        send({protocol::ready});
    }

    void send(const QJsonArray& message)
    {
        const QByteArray line = protocol::line(message);
        for (qsizetype done = 0; done < line.size();) {
            const ssize_t written = write(out_, line.constData() + done, size_t(line.size() - done));
            if (written <= 0)
                return; // the control has gone; the closed input ends the player
            done += written;
        }
    }

    QSocketNotifier in_;
    int out_;
    FlashView& view_;
    QByteArray buffer_;
};

} // namespace

int main(int argc, char** argv)
{
    // The messages keep standard output to themselves: anything else the
    // libraries print there goes to standard error.
    const int messages = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web view draws through Qt Quick, which would otherwise keep its
    // compiled shaders in the user's cache folder; the player writes nothing.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    // Chromium will not start as root with its sandbox on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    drawInSoftwareWithoutGpu();
    registerScheme();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    FlashView view(installedRuffle());
    Control control(STDIN_FILENO, messages, view);
    return app.exec();
}
