#pragma once

// Where a recording is quiet: the places to cut it between two sentences, so
// that no clip begins or ends inside a word.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class Quietness {
public:
    Quietness(const std::vector<float>& samples, int rate);

    // The quiet sample to cut at near `near` and within [earliest, latest]:
    // among the frames within 0.3 s of it that are quiet (within 6 dB of the
    // track's noise floor), the deepest, counting nearness as depth; nothing
    // when none is quiet.
    std::optional<std::int64_t> cutNear(std::int64_t near, std::int64_t earliest, std::int64_t latest) const;

    // The cut moved up to 70 ms earlier (a clip's start) or later (its end)
    // while the recording stays quiet and within [earliest, latest]: a
    // clip's soft first and last sounds kept whole.
    std::int64_t padded(std::int64_t cut, int direction, std::int64_t earliest, std::int64_t latest) const;

    // The cut moved across the quiet it lies in, toward the clip's sound
    // (direction +1 for a clip's start, -1 for its end), to where that sound
    // begins, within [earliest, latest]: a clip starts and ends with its
    // sentence, not with the rest of the pause before or after it.
    std::int64_t tightened(std::int64_t cut, int direction, std::int64_t earliest, std::int64_t latest) const;

    // Whether [from, to) holds a sound: 50 ms or more that is not quiet.
    bool soundIn(std::int64_t from, std::int64_t to) const;

private:
    bool quiet(std::int64_t frame) const;

    std::vector<double> db_;  // each 10 ms frame's level, over the 30 ms around it
    std::int64_t frame_ = 1;  // samples in a frame
    double quietBelow_ = 0;
};
