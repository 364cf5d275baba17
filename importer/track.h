#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// A page's recording as the importer works on it: one channel of samples in
// -1..1 at a rate of its own (trackRate once decoded).
struct Track { std::vector<float> samples; int rate = 0; };  // mono, -1..1

// Speech keeps its clarity up to some 10 kHz, so clips cut from a decoded
// track still sound like the publisher's recording.
constexpr int trackRate = 22050;

// A page's recording runs a few minutes; anything far longer is the wrong
// file, and would only fill memory (some 5 MB a minute once decoded).
constexpr qint64 longestTrack = qint64(trackRate) * 60 * 20;

// Decodes MP3, Ogg or WAV (whatever GStreamer's decodebin reads) into a mono
// track at trackRate. Throws Error with one line naming the file when it
// cannot be read or decoded, holds no sound, or is too long for a page.
Track decodeTrack(const QString& path);

// Samples [begin, end) of the track as an MP3 file's bytes, for a hotspot's
// clip: 64 kbit/s at a constant rate. Throws Error when the range is empty or
// out of the track, or the media system cannot encode.
QByteArray encodeMp3(const Track& track, qint64 begin, qint64 end);

// Samples [begin, end) of the track as a WAV file's bytes (16-bit PCM): what
// a player opens at once, to hear a stretch before it is encoded. Throws
// Error as encodeMp3 does for a range that is not in the track.
QByteArray encodeWav(const Track& track, qint64 begin, qint64 end);
