#pragma once

#include <QByteArrayView>
#include <QJsonObject>

// The Flash control's property stream: a header line "PelomiProperties 1",
// one "Name=Value" line for each of WMode, Quality, ScaleMode,
// AllowNetworking and AllowFullScreen, and a closing "End" line, each ended by
// a line feed. Anything else (an unknown or repeated name, a missing line, a
// value the control does not know, text after End) means the stream is
// damaged.
//
// Reads a stream into the matching Ruffle configuration keys (wmode, quality,
// scale, allowNetworking, allowFullscreen); throws Error if it is damaged.
QJsonObject readFlashSettings(QByteArrayView stream);
