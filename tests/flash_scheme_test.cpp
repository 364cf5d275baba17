/*
 * Checks which addresses ruffle_scheme::resolve answers and which it turns away, against a Served
 * value of one folder, three file names and one movie path. An answer is a Reply with a path and a
 * MIME type; a refusal is an empty optional. The two address tables go through the local resolve
 * helper, while the tests that need another movie copy the shared value, change its movie and call
 * the scheme directly. The test creates none of the paths it names; it compares them as text.
 */
#include "player/scheme/ruffle_scheme.h"

#include <gtest/gtest.h>

using ruffle_scheme::Reply;

namespace {

// The fields are the folder, the names that may be served from it, and the movie's full path. The
// space and the Chinese folders make the movie depend on both percent-decoding and UTF-8.
const ruffle_scheme::Served served{
    QStringLiteral("/opt/pelomi/ruffle"),
    {QStringLiteral("ruffle.js"), QStringLiteral("core.ruffle.0a1b.js"), QStringLiteral("826bb093.wasm")},
    QStringLiteral("/home/小明/游戏/game 2.swf"),
};

std::optional<Reply> resolve(const char* url)
{
    // QUrl parses in its tolerant mode here, so odd text such as a raw backslash still gets as far
    // as the scheme's own check.
    return ruffle_scheme::resolve(QUrl(QString::fromUtf8(url)), served);
}

TEST(RuffleScheme, ServesThePageRufflesFilesAndTheCurrentMovie)
{
    // The last address works in capitals because QUrl lowers the scheme and the host. The path
    // keeps its case, which is why RUFFLE.JS stands among the refused.
    const std::pair<const char*, Reply> allowed[] = {
        {"pelomi-ruffle://player/page.html", {":/flash/flash_page.html", "text/html"}},
        {"pelomi-ruffle://player/page.js", {":/flash/flash_page.js", "text/javascript"}},
        {"pelomi-ruffle://player/ruffle/ruffle.js", {"/opt/pelomi/ruffle/ruffle.js", "text/javascript"}},
        {"pelomi-ruffle://player/ruffle/core.ruffle.0a1b.js", {"/opt/pelomi/ruffle/core.ruffle.0a1b.js", "text/javascript"}},
        {"pelomi-ruffle://player/ruffle/826bb093.wasm", {"/opt/pelomi/ruffle/826bb093.wasm", "application/wasm"}},
        {"pelomi-ruffle://player/movie/game%202.swf", {"/home/小明/游戏/game 2.swf", "application/x-shockwave-flash"}},
        {"PELOMI-RUFFLE://PLAYER/ruffle/ruffle.js", {"/opt/pelomi/ruffle/ruffle.js", "text/javascript"}},
    };
    for (const auto& [url, reply] : allowed) {
        const auto answer = resolve(url);
        // This has to be an ASSERT, since the next lines dereference the optional.
        ASSERT_TRUE(answer) << url;
        EXPECT_EQ(answer->path, reply.path) << url;
        EXPECT_EQ(answer->mimeType, reply.mimeType) << url;
    }
}

TEST(RuffleScheme, RefusesEveryOtherPath)
{
    // Escapes are to be decoded exactly once. For example, game%25202.swf becomes game%202.swf,
    // which is not the movie's name, and %252e becomes %2e, not a dot. A query, a user or a port
    // refuses an address even when its path would match.
    const char* refused[] = {
        "pelomi-ruffle://player/",
        "pelomi-ruffle://player/etc/passwd",
        "pelomi-ruffle://player//etc/passwd",
        "pelomi-ruffle://player/ruffle/",
        "pelomi-ruffle://player/ruffle/package.json",
        "pelomi-ruffle://player/ruffle/../../../etc/passwd",
        "pelomi-ruffle://player/ruffle/%2e%2e/%2e%2e/etc/passwd",
        "pelomi-ruffle://player/ruffle/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
        "pelomi-ruffle://player/ruffle/%252e%252e%252fetc%252fpasswd",
        "pelomi-ruffle://player/ruffle/..%5c..%5cetc%5cpasswd",
        "pelomi-ruffle://player/ruffle/..\\..\\etc\\passwd",
        "pelomi-ruffle://player/ruffle//etc/passwd",
        "pelomi-ruffle://player/ruffle/%2fetc%2fpasswd",
        "pelomi-ruffle://player/ruffle/ruffle.js%00.png",
        "pelomi-ruffle://player/ruffle/ruffle.js/",
        "pelomi-ruffle://player/ruffle/./ruffle.js",
        "pelomi-ruffle://player/ruffle/%72uffle.js%2f",
        "pelomi-ruffle://player/ruffle/RUFFLE.JS",
        "pelomi-ruffle://player/ruffle/ruffle.js?x=1",
        "pelomi-ruffle://player/movie/",
        "pelomi-ruffle://player/movie/game2.swf",
        "pelomi-ruffle://player/movie/../游戏/game%202.swf",
        "pelomi-ruffle://player/movie/%2e%2e%2fgame%202.swf",
        "pelomi-ruffle://player/movie/game%25202.swf",
        "pelomi-ruffle://player/movie//home/小明/游戏/game%202.swf",
        "pelomi-ruffle://player/home/小明/游戏/game%202.swf",
        "pelomi-ruffle://player/page.html/../../etc/passwd",
        "pelomi-ruffle://player/opt/pelomi/ruffle/ruffle.js",
        "pelomi-ruffle://other/ruffle/ruffle.js",
        "pelomi-ruffle://user@player/ruffle/ruffle.js",
        "pelomi-ruffle://player:8080/ruffle/ruffle.js",
        "file:///opt/pelomi/ruffle/ruffle.js",
        "https://player/ruffle/ruffle.js",
        "pelomi-ruffle:///etc/passwd",
    };
    // The streamed part runs only when the expectation fails, so the second resolve shows which
    // path was wrongly given.
    for (const char* url : refused)
        EXPECT_FALSE(resolve(url)) << url << " -> " << resolve(url).value_or(Reply{}).path.toStdString();
}

TEST(RuffleScheme, NoMovieIsServedWhenNoneIsPlaying)
{
    ruffle_scheme::Served none = served;
    none.movie.clear();
    // With no movie its file name is empty too, so comparing names alone would take this empty
    // last segment for a match.
    EXPECT_FALSE(ruffle_scheme::resolve(QUrl(QStringLiteral("pelomi-ruffle://player/movie/")), none));
    EXPECT_FALSE(ruffle_scheme::resolve(QUrl(QStringLiteral("pelomi-ruffle://player/movie/game%202.swf")), none));
}

TEST(RuffleScheme, AMovieIsServedAtItsOwnAddressWhateverItsName)
{
    // Each name holds something an address treats specially: # and ? would end the path, a bare %
    // would start an escape, and a literal %2e%2e must come back as those characters, not as dots.
    const QString names[] = {
        QStringLiteral("/tmp/game2.swf"),
        QStringLiteral("/tmp/游戏 二.swf"),
        QStringLiteral("/tmp/100%.swf"),
        QStringLiteral("/tmp/a#b?c.swf"),
        QStringLiteral("/tmp/a\\b.swf"),
        QStringLiteral("/tmp/%2e%2e.swf"),
    };
    for (const QString& movie : names) {
        ruffle_scheme::Served current = served;
        current.movie = movie;
        // Through text, as the page hands it back.
        const QUrl url(ruffle_scheme::movieUrl(movie).toString());
        // The answer must be the very path that movieUrl was given, so encoding, printing, parsing
        // and decoding together must lose nothing.
        const auto answer = ruffle_scheme::resolve(url, current);
        ASSERT_TRUE(answer) << movie.toStdString() << " at " << url.toString().toStdString();
        EXPECT_EQ(answer->path, movie);
    }
}

} // namespace
