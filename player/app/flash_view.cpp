#include "player/app/flash_view.h"

#include "platform/files/swf_file.h"
#include "platform/files/whole_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

// Answers the page's requests from what ruffle_scheme::resolve allows.
class RuffleSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    RuffleSchemeHandler(ruffle_scheme::Served served, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), served_(std::move(served))
    {
    }

    // The movie is served from the bytes the player checked, not read again:
    // what plays is what was found whole.
    void serveMovie(const QString& path, const QByteArray& bytes)
    {
        served_.movie = path;
        movie_ = bytes;
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const auto reply = ruffle_scheme::resolve(job->requestUrl(), served_);
        if (!reply || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        QIODevice* body = reply->path == served_.movie ? movieBody(job) : new QFile(reply->path, job);
        if (!body->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(reply->mimeType, body);
    }

private:
    // A copy of its own: the next movie may replace the bytes while this one is read.
    QIODevice* movieBody(QObject* parent) const
    {
        auto* buffer = new QBuffer(parent);
        buffer->setData(movie_);
        return buffer;
    }

    ruffle_scheme::Served served_;
    QByteArray movie_;
};

namespace {

// Hears the page's reports and keeps it on its own address.
class FlashPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

signals:
    void told(const QString& what, const QString& detail);

protected:
    // Only the page's own script may report: a movie's trace output reaches
    // the console too, from Ruffle's scripts. The rest goes to Qt's log ("js").
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
        const QString& source) override
    {
        static const QString script = ruffle_scheme::pageScriptUrl().toString();
        static const QString prefix = QStringLiteral("pelomi:");
        if (source != script || !message.startsWith(prefix)) {
            QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
            return;
        }
        const QString report = message.sliced(prefix.size());
        const qsizetype space = report.indexOf(QLatin1Char(' '));
        emit told(report.first(space < 0 ? report.size() : space), space < 0 ? QString() : report.sliced(space + 1));
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return url == ruffle_scheme::pageUrl();
    }
};

QString displayed(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

const QString notStarted = QStringLiteral("无法播放游戏：Flash 播放器无法启动");

} // namespace

FlashView::FlashView(ruffle_scheme::Served served)
    : scheme_(new RuffleSchemeHandler(std::move(served), this))
    // Off the record and without a disk cache: the player writes nothing.
    , profile_(new QWebEngineProfile(this))
{
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->installUrlSchemeHandler(ruffle_scheme::name, scheme_);

    auto* page = new FlashPage(profile_, this);
    page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    connect(page, &FlashPage::told, this, &FlashView::heard);
    connect(page, &QWebEnginePage::loadFinished, this, &FlashView::pageLoaded);
    page_ = page;

    view_ = new QWebEngineView(page_, nullptr);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    page_->load(ruffle_scheme::pageUrl());
}

// The view and its page go before the profile they were made with, and the
// profile before the scheme handler it uses.
FlashView::~FlashView()
{
    delete view_;
    delete page_;
    delete profile_;
}

void FlashView::run(const QString& script)
{
    if (pageReady_)
        page_->runJavaScript(script);
    else
        waiting_.append(script);
}

void FlashView::pageLoaded(bool ok)
{
    if (!ok) {
        pageBroken_ = true;
        fail(notStarted);
        return;
    }
    pageReady_ = true;
    for (const QString& script : std::exchange(waiting_, {}))
        page_->runJavaScript(script);
}

void FlashView::load(int load, const QString& path, const QJsonObject& settings)
{
    load_ = load;
    movie_ = path;
    playable_ = true;
    if (pageBroken_) {
        fail(notStarted);
        return;
    }
    const QFileInfo file(path);
    if (!file.isFile()) {
        fail(QStringLiteral("无法播放游戏：找不到文件 %1").arg(displayed(path)));
        return;
    }
    if (!file.isReadable()) {
        fail(QStringLiteral("无法播放游戏：无法读取文件 %1").arg(displayed(path)));
        return;
    }
    const QByteArray movie = readWholeFile(path).data.value_or(QByteArray());
    if (!isWholeSwf(movie)) {
        fail(QStringLiteral("无法播放游戏：文件已损坏 %1").arg(displayed(path)));
        return;
    }
    scheme_->serveMovie(file.absoluteFilePath(), movie);
    const QJsonArray arguments{ruffle_scheme::movieUrl(path).toString(), settings, load};
    run(QStringLiteral("pelomi.load(...%1)")
            .arg(QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact))));
}

void FlashView::play()
{
    if (playable_)
        run(QStringLiteral("pelomi.play()"));
}

// Reports read "shown LOAD" and "panic LOAD loading|running".
void FlashView::heard(const QString& what, const QString& detail)
{
    const QStringList words = detail.split(QLatin1Char(' '));
    if (words[0].toInt() != load_ || !playable_)
        return;
    if (what == QLatin1String("shown") && words.size() == 1)
        emit shown(load_);
    else if (what == QLatin1String("panic") && words.size() == 2 && words[1] == QLatin1String("loading"))
        fail(QStringLiteral("无法播放游戏：文件已损坏 %1").arg(displayed(movie_)));
    else if (what == QLatin1String("panic") && words.size() == 2)
        fail(QStringLiteral("游戏出错，已经停止：%1").arg(displayed(movie_)));
}

// The player stops, so that no movie runs unseen behind the message.
void FlashView::fail(const QString& text)
{
    playable_ = false;
    scheme_->serveMovie({}, {});
    if (pageReady_)
        page_->runJavaScript(QStringLiteral("pelomi.unload()"));
    waiting_.clear();
    emit failed(load_, text);
}

#include "flash_view.moc"
