#pragma once

// Dynamic time warping of a recording against a pattern made of sentences:
// which pattern frame each recording frame says. The recording may say
// things the pattern does not hold (a tune, an instruction, a word read
// twice), and may leave a sentence out; both are allowed at a price, so the
// path takes them only when matching would cost more.

#include "aligner/features.h"

#include <vector>

// Prices, in the units of frameDistance, per 10 ms frame.
struct WarpCosts {
    float unexplained = 0;  // a recording frame left out between two sentences,
    float leading = 0;      // before the first sentence,
    float trailing = 0;     // or after the last
    float unread = 0;       // a pattern frame of a sentence left out
    float uneven = 0;       // added to a step that holds one track still while the other moves
};

// One recording frame matched to one pattern frame; or left out, and then
// `pattern` is the first frame of the sentence that follows (the pattern's
// length after the last).
struct WarpStep {
    int frame = 0;
    int pattern = 0;
    bool matched = true;
};

// The path, in order. Every recording frame is in at least one step, every
// pattern frame of a sentence read in at least one matched step.
using WarpPath = std::vector<WarpStep>;

// How unlike frame i of one track and frame j of another are: the root mean
// square of their coefficients' differences (two unrelated frames of
// normalized tracks are some 1.4 apart); two pauses are alike, whatever
// noise each room has.
float frameDistance(const Features& a, std::size_t i, const Features& b, std::size_t j);

// The path and its price: the sum of its matched steps' distances and of the
// prices it paid.
struct Warp {
    WarpPath path;
    float cost = 0;
};

// sentenceStarts: each sentence's first pattern frame, ascending, the first
// 0. absent: the sentences known not to be read (none when empty), skipped
// free of the price. Work is done in a window around the path found at half the resolution
// (and so on down to a small grid), so time and memory grow with the
// tracks' length, not its square. Throws Error when no way through is found.
Warp warp(const Features& recording, const Features& pattern, const std::vector<int>& sentenceStarts,
          const WarpCosts& costs, const std::vector<bool>& absent = {});
