/*
 * Puts a FlashView behind the object interface through which a host drives the Flash control.
 * installFlashControl sets process-wide options, registers the URL scheme and then registers
 * create as the class's factory. Given a host widget, create checks that the player is installed,
 * builds the view and wraps it in a FlashControl, which passes movie assignments and Play on to
 * it. Either side may go first, so both calls test the view pointer before using it.
 */
#include "platform/flash_control.h"

#include "platform/error.h"
#include "platform/flash_config.h"
#include "platform/flash_interface.h"
#include "platform/flash_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QWebEngineUrlScheme>
#include <unistd.h>

namespace {

using objects::Code;
using objects::Status;

class FlashControl final : public objects::Object<IShockwaveFlash, objects::Dispatch> {
public:
    explicit FlashControl(FlashView* view) : view_(view) {}

    Status putProperty(objects::DispatchId member, QStringView value) override
    {
        // The member is checked before the window, so an unknown property gets MemberNotFound even
        // after the window has closed.
        if (member != movieMember)
            return Code::MemberNotFound;
        if (!view_)
            return closed();
        view_->load(value.toString());
        return {};
    }

    Status Play() override
    {
        if (!view_)
            return closed();
        view_->play();
        return {};
    }

private:
    // The window goes with the control, unless its host took it first.
    ~FlashControl() override { delete view_; }

    static Status closed() { return {Code::Failure, QStringLiteral("Flash 控件的窗口已经关闭")}; }

    // Turns null by itself when the host deletes the view, which makes the destructor's delete do
    // nothing in that case.
    QPointer<FlashView> view_;
};

QString ruffleFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ruffle");
}

// Where Qt will look for the web engine's helper process.
QStringList webEngineProcessCandidates()
{
    // A configured path is returned alone, so if it is wrong the error names it instead of another
    // candidate being accepted in its place.
    const QString configured = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!configured.isEmpty())
        return {configured};
    const QString name = QStringLiteral("/QtWebEngineProcess");
    return {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + name,
        QCoreApplication::applicationDirPath() + name};
}

// Ruffle's files as installed beside the program; throws Error naming
// whatever part of the player is missing.
ruffle_scheme::Served installedPlayer()
{
    const QStringList processes = webEngineProcessCandidates();
    // One executable candidate is enough; when there is none, the message names only the first.
    if (std::none_of(processes.begin(), processes.end(), [](const QString& path) { return QFileInfo(path).isExecutable(); }))
        throw Error(QStringLiteral("Flash 播放器没有安装完整：找不到网页引擎的进程 %1")
                        .arg(QDir::toNativeSeparators(processes.first()))
                        .toStdString());
    const QDir folder(ruffleFolder());
    const QStringList files = folder.entryList({QStringLiteral("*.js"), QStringLiteral("*.wasm")}, QDir::Files);
    // The script must have exactly this name, while a .wasm file of any name will do.
    if (!files.contains(QStringLiteral("ruffle.js")) || files.filter(QStringLiteral(".wasm")).isEmpty())
        throw Error(QStringLiteral("Flash 播放器没有安装完整：%1 里缺少 Ruffle 的文件（ruffle.js 和 .wasm）")
                        .arg(QDir::toNativeSeparators(folder.path()))
                        .toStdString());
    return {folder.path(), files, {}};
}

Status create(const objects::Site& site, objects::Ref<objects::Unknown>& out)
{
    // The cast gives null both for no host and for a host that is not a widget, so one test covers
    // the two.
    auto* host = qobject_cast<QWidget*>(site.host);
    if (!host)
        return {Code::Failure, QStringLiteral("Flash 控件只能放在窗口里")};
    try {
        // installedPlayer runs as an argument, before the FlashView constructor, so missing files
        // leave no half-made widget in the host. Its Error is caught below and becomes a Status,
        // and out is assigned only once both objects exist.
        auto* view = new FlashView(host, site.size, readFlashSettings(site.settings), installedPlayer());
        out = objects::Ref<objects::Unknown>(new FlashControl(view));
        return {};
    } catch (const Error& error) {
        return {Code::Failure, QString::fromUtf8(error.what())};
    }
}

// Syntax and flags must be complete before the last call, since Qt takes the scheme as it stands
// then.
void registerScheme()
{
    QWebEngineUrlScheme scheme(ruffle_scheme::name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled
        | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace

void installFlashControl()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web view draws through Qt Quick, which would otherwise keep its
    // compiled shaders in the user's cache folder; the program writes nothing.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    // Chromium will not start as root with its sandbox on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    registerScheme();
    // Hands over only the class and its factory; no view is built and no player file looked for
    // until create is called.
    objects::registerClass(shockwaveFlashClass, create);
}
