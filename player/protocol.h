#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLatin1StringView>
#include <optional>

// What the Flash control and its player process say to each other over the
// player's standard input and output: one message per line, each a compact
// JSON array whose first element names it. JSON spells any path or text in
// one line, whatever characters it holds.
//
// Control to player:
//   ["embed", WINDOW, WIDTH, HEIGHT]   draw into the X window WINDOW, at that size
//   ["movie", LOAD, PATH, SETTINGS]    load the movie at PATH afresh (LOAD numbers it)
//   ["play"]                           start the current movie
//   ["ping", N]                        answer with ["pong", N]
// Player to control:
//   ["ready"]                          the view is made and embedded
//   ["shown", LOAD]                    that load's first frame is on screen
//   ["failed", LOAD, TEXT]             that load cannot be played or has stopped; TEXT says why
//   ["pong", N]
// A message that is not one of these is ignored.
namespace player_protocol {

inline constexpr QLatin1StringView embed("embed");
inline constexpr QLatin1StringView movie("movie");
inline constexpr QLatin1StringView play("play");
inline constexpr QLatin1StringView ping("ping");
inline constexpr QLatin1StringView ready("ready");
inline constexpr QLatin1StringView shown("shown");
inline constexpr QLatin1StringView failed("failed");
inline constexpr QLatin1StringView pong("pong");

inline QByteArray line(const QJsonArray& message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

// The message on `line` (its line feed may be left on), if it is one.
inline std::optional<QJsonArray> read(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isArray() || !document.array().at(0).isString())
        return std::nullopt;
    return document.array();
}

} // namespace player_protocol
