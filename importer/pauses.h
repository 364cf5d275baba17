#pragma once

#include "importer/track.h"

#include <vector>

struct Span {  // sample indices
    qint64 begin = 0;
    qint64 end = 0;
    bool operator==(const Span&) const = default;
};

// Quiet stretches of at least 0.3 s, in order, measured against the track's
// own noise floor rather than a fixed level, so that a recording made in a
// room with a humming fan reads as well as a studio's.
std::vector<Span> findPauses(const Track& track);

// Throws Error when the track has no sound above its own noise, or music
// alone: nothing to cut clips from.
void requireSpeech(const Track& track);

// Cuts the track into weights.size() clips in reading order, one per
// sentence; weights are the sentences' text lengths. Music or silence before
// the first sentence (and after the last) is left out, and each clip is the
// sentence's speech with 50-100 ms to spare on either side. Throws Error when
// the track has no sound, or fewer pauses than the sentences need.
std::vector<Span> splitTrack(const Track& track, const std::vector<int>& weights);

// The part of a take from the microphone that holds its speech: from its
// first sound to its last, with the padding splitTrack gives a clip. Clicks
// and breaths too short for a word (under 60 ms) are left out. Throws Error
// when the take holds no sound above its own noise.
Span speechSpan(const Track& take);
