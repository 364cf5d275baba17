#pragma once

#include "platform/voice/sound.h"

#include <QByteArray>
#include <QString>

// Decodes MP3, Ogg or WAV (whatever GStreamer's decodebin reads) into a mono
// track at trackRate. Throws Error with one line naming the file when it
// cannot be read or decoded, holds no sound, or is too long for a page.
Track decodeTrack(const QString& path);

// Samples [begin, end) of the track as an MP3 file's bytes, for a hotspot's
// clip: 64 kbit/s at a constant rate. Throws Error when the range is empty or
// out of the track, or the media system cannot encode.
QByteArray encodeMp3(const Track& track, qint64 begin, qint64 end);
