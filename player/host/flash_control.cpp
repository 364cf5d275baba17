/*
 * Registers a creator for the Flash control, whose objects pass movie and play requests on to a
 * FlashWindow. create() first checks the installation: the web engine's process, then Ruffle's
 * files, then the player program. The first part found missing throws Error, which create() turns
 * into a failed Status, so an incomplete installation shows up when the control is made and not
 * when a movie is loaded. The window is a child of the host's widget, and either the control or
 * the host may go first.
 */
#include "player/host/flash_control.h"

#include "platform/files/error.h"
#include "platform/objects/flash_config.h"
#include "platform/objects/flash_interface.h"
#include "player/host/flash_window.h"
#include "player/layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>

namespace {

using objects::Code;
using objects::Status;

class FlashControl final : public objects::Object<IShockwaveFlash, objects::Dispatch> {
public:
    explicit FlashControl(FlashWindow* window) : window_(window) {}

    Status putProperty(objects::DispatchId member, QStringView value) override
    {
        // The movie path is the one property handled here; setting it loads the movie at once.
        if (member != movieMember)
            return Code::MemberNotFound;
        if (!window_)
            return closed();
        window_->load(value.toString());
        return {};
    }

    Status Play() override
    {
        if (!window_)
            return closed();
        window_->play();
        return {};
    }

private:
    // The window goes with the control, unless its host took it first.
    ~FlashControl() override { delete window_; }

    static Status closed() { return {Code::Failure, QStringLiteral("Flash 控件的窗口已经关闭")}; }

    // Goes null when the host deletes the window as its child; calls then answer closed(), and the
    // destructor deletes nothing.
    QPointer<FlashWindow> window_;
};

[[noreturn]] void incomplete(const QString& what)
{
    throw Error(QStringLiteral("Flash 播放器没有安装完整：%1").arg(what).toStdString());
}

// Where Qt will look for the web engine's helper process.
QStringList webEngineProcessCandidates()
{
    const QString configured = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    // A configured path replaces the default places instead of being tried before them.
    if (!configured.isEmpty())
        return {configured};
    const QString name = QStringLiteral("/QtWebEngineProcess");
    return {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + name,
        QCoreApplication::applicationDirPath() + name};
}

// The player program, as installed beside this one with Ruffle's files;
// throws Error naming whatever part of it is missing.
QString installedPlayer()
{
    const QStringList processes = webEngineProcessCandidates();
    // One executable candidate is enough; when there is none, the message names the first, which
    // is the configured path if one is set.
    if (std::none_of(processes.begin(), processes.end(), [](const QString& path) { return QFileInfo(path).isExecutable(); }))
        incomplete(QStringLiteral("找不到网页引擎的进程 %1").arg(QDir::toNativeSeparators(processes.first())));
    const QStringList files = player_layout::ruffleFiles();
    if (!files.contains(QStringLiteral("ruffle.js")) || files.filter(QStringLiteral(".wasm")).isEmpty())
        incomplete(QStringLiteral("%1 里缺少 Ruffle 的文件（ruffle.js 和 .wasm）")
                       .arg(QDir::toNativeSeparators(player_layout::ruffleFolder().path())));
    const QString player = player_layout::playerProgram();
    if (!QFileInfo(player).isExecutable())
        incomplete(QStringLiteral("找不到播放器程序 %1").arg(QDir::toNativeSeparators(player)));
    return player;
}

Status create(const objects::Site& site, objects::Ref<objects::Unknown>& out)
{
    auto* host = qobject_cast<QWidget*>(site.host);
    if (!host)
        return {Code::Failure, QStringLiteral("Flash 控件只能放在窗口里")};
    try {
        // installedPlayer() throws before the constructor runs, so a missing part leaves no window
        // behind in the host.
        auto* window = new FlashWindow(host, site.size, readFlashSettings(site.settings), installedPlayer());
        out = objects::Ref<objects::Unknown>(new FlashControl(window));
        return {};
    } catch (const Error& error) {
        return {Code::Failure, QString::fromUtf8(error.what())};
    }
}

} // namespace

void installFlashControl()
{
    objects::registerClass(shockwaveFlashClass, create);
}
