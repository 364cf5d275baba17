// Asks the Flash scheme for arbitrary addresses, as text and as encoded bytes.
// An answer may only ever name the page, its script, one of Ruffle's files or
// the current movie.
#include "player/scheme/ruffle_scheme.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const ruffle_scheme::Served served{
    QStringLiteral("/opt/pelomi/ruffle"),
    {QStringLiteral("ruffle.js"), QStringLiteral("core.ruffle.0a1b.js"), QStringLiteral("826bb093.wasm")},
    QStringLiteral("/home/小明/游戏/game 2 游戏.swf"),
};

bool isServed(const QString& path)
{
    if (path == QLatin1String(":/flash/flash_page.html") || path == QLatin1String(":/flash/flash_page.js")
        || path == served.movie)
        return true;
    for (const QString& file : served.ruffleFiles)
        if (path == served.ruffleFolder + QLatin1Char('/') + file)
            return true;
    return false;
}

void check(const QUrl& request)
{
    const auto reply = ruffle_scheme::resolve(request, served);
    if (reply && !isServed(reply->path))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(QUrl(QString::fromUtf8(bytes)));
    check(QUrl::fromEncoded(bytes));
    check(QUrl(QString::fromUtf8(bytes), QUrl::StrictMode));
    return 0;
}
