#pragma once

#include <QByteArray>

#include <vector>

// Sound as the recording and the importer work on it: one channel of samples
// in -1..1 at a rate of its own (trackRate once decoded or recorded).
struct Track { std::vector<float> samples; int rate = 0; };  // mono, -1..1

// Speech keeps its clarity up to some 10 kHz, so clips cut from a decoded
// track still sound like the publisher's recording.
constexpr int trackRate = 22050;

// A page's recording runs a few minutes; anything far longer is the wrong
// file, and would only fill memory (some 5 MB a minute once decoded).
constexpr qint64 longestTrack = qint64(trackRate) * 60 * 20;

// Throws Error unless [begin, end) is a stretch of the track's samples.
void checkStretch(const Track& track, qint64 begin, qint64 end);

// Samples [begin, end) of the track as a WAV file's bytes (16-bit PCM): what
// a player opens at once, to hear a stretch before it is encoded. Throws
// Error, as checkStretch does, for a range that is not in the track.
QByteArray encodeWav(const Track& track, qint64 begin, qint64 end);
