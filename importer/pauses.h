#pragma once

#include "importer/track.h"
#include "platform/voice/speech.h"

#include <vector>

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
