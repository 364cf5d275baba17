#include "player/scheme/ruffle_scheme.h"

#include <QFileInfo>

namespace ruffle_scheme {

namespace {

constexpr QLatin1String ruffleFolder("/ruffle/");
constexpr QLatin1String movieFolder("/movie/");

// `path` is percent-encoded where it needs to be.
QUrl at(const QString& path)
{
    QUrl url;
    url.setScheme(QLatin1String(name));
    url.setHost(QLatin1String(host));
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

QByteArray ruffleMimeType(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".wasm")) ? "application/wasm" : "text/javascript";
}

} // namespace

QUrl pageUrl()
{
    return at(QStringLiteral("/page.html"));
}

QUrl pageScriptUrl()
{
    return at(QStringLiteral("/page.js"));
}

QUrl movieUrl(const QString& path)
{
    return at(movieFolder + QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).fileName())));
}

// Every answer is an exact match of the once-decoded path against the few
// names served, so no spelling of another path (dot segments, encoded or
// doubly encoded separators, backslashes, NULs) can reach the file system.
std::optional<Reply> resolve(const QUrl& request, const Served& served)
{
    if (request.scheme() != QLatin1String(name) || request.host() != QLatin1String(host)
        || !request.userInfo().isEmpty() || request.port() != -1 || request.hasQuery())
        return std::nullopt;
    const QString path = QUrl::fromPercentEncoding(request.path(QUrl::FullyEncoded).toUtf8());
    if (path == pageUrl().path())
        return Reply{QStringLiteral(":/flash/flash_page.html"), "text/html"};
    if (path == pageScriptUrl().path())
        return Reply{QStringLiteral(":/flash/flash_page.js"), "text/javascript"};
    if (path.startsWith(ruffleFolder)) {
        const QString file = path.sliced(ruffleFolder.size());
        if (served.ruffleFiles.contains(file))
            return Reply{served.ruffleFolder + QLatin1Char('/') + file, ruffleMimeType(file)};
        return std::nullopt;
    }
    if (!served.movie.isEmpty() && path == movieFolder + QFileInfo(served.movie).fileName())
        return Reply{served.movie, "application/x-shockwave-flash"};
    return std::nullopt;
}

} // namespace ruffle_scheme
