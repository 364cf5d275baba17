#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The URL scheme the Flash control's page is served through. It reaches only
// what the player needs: the page itself (stored with the program), Ruffle's
// own files, and the one movie the control is currently playing.
//
//   pelomi-ruffle://player/page.html     the page
//   pelomi-ruffle://player/page.js       its script
//   pelomi-ruffle://player/ruffle/NAME   one of Ruffle's files
//   pelomi-ruffle://player/movie/NAME    the current movie, by its file name
namespace ruffle_scheme {

inline constexpr char name[] = "pelomi-ruffle";
inline constexpr char host[] = "player";

QUrl pageUrl();
QUrl pageScriptUrl();
// The address the movie at `path` is served at.
QUrl movieUrl(const QString& path);

struct Served {
    QString ruffleFolder;    // where Ruffle's files lie
    QStringList ruffleFiles; // their names (scripts and WebAssembly only)
    QString movie;           // full path of the current movie; empty for none
};

struct Reply {
    QString path; // a file, or a resource stored with the program (":/...")
    QByteArray mimeType;
    friend bool operator==(const Reply&, const Reply&) = default;
};

// What to answer a request with, or nothing to refuse it.
std::optional<Reply> resolve(const QUrl& request, const Served& served);

} // namespace ruffle_scheme
