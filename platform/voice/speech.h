#pragma once

#include "platform/voice/sound.h"

#include <cstddef>
#include <string>
#include <vector>

struct Span {  // sample indices
    qint64 begin = 0;
    qint64 end = 0;
    bool operator==(const Span&) const = default;
};

// A pause between sentences is a quiet stretch at least this long (seconds).
constexpr double shortestPause = 0.3;

// The sounds of a track in sample indices, measured against its own noise
// floor rather than a fixed level, so that a recording made in a room with a
// humming fan reads as well as a studio's: loud runs closer than a pause are
// one sound, and clicks too short for a word (under 60 ms) are left out.
std::vector<Span> soundRuns(const Track& track);

// Sounds [first, last] of `sounds` with 70 ms to spare on either side, never
// reaching past the middle of the pause to a neighbouring sound.
Span paddedSounds(const Track& track, const std::vector<Span>& sounds, std::size_t first, std::size_t last);

// A track's length for a message: "4.0 s".
std::string seconds(qint64 samples, int rate);

// The part of a take from the microphone that holds its speech: from its
// first sound to its last, padded as paddedSounds pads. Throws Error when the
// take holds no sound above its own noise.
Span speechSpan(const Track& take);
