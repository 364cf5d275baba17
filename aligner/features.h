#pragma once

// Mel-frequency cepstral coefficients: what a sound says, by the shape of its
// spectrum on the ear's scale, whatever its loudness or the voice's pitch.

#include <cstddef>
#include <vector>

// One frame every 10 ms, each from 25 ms of sound.
constexpr double featureHopSeconds = 0.01;
constexpr double featureWindowSeconds = 0.025;
constexpr int melBands = 26;
constexpr int cepstralCoefficients = 13;  // c0 (the frame's level) to c12

struct Features {
    std::vector<float> values;  // frame after frame, cepstralCoefficients each
    std::vector<bool> quiet;    // each frame's: whether it is a pause (markQuiet)
    std::size_t frames() const { return values.size() / cepstralCoefficients; }
    const float* frame(std::size_t i) const { return values.data() + i * cepstralCoefficients; }
};

// The common textbook recipe: pre-emphasis 0.97 within each frame, a
// Hamming window, the power spectrum, 26 triangular bands on the mel scale
// (2595 log10(1 + f/700)) from 0 Hz to 8 kHz or half the rate, their natural
// logarithms (each at least 1e-10), and the orthonormal DCT-II of those.
// Frame i starts at sample i * hop; frames run while a whole window fits.
Features mfcc(const float* samples, std::size_t count, int rate);

// The same, once for each warp of the frequency scale: each band's corners
// moved by the factor (up to a knee, the top kept), as if the speaker's vocal
// tract were that much shorter. A child's or a woman's voice, warped, sounds
// more like a man's: 1.2 suits many women's voices against a man's.
std::vector<Features> mfcc(const float* samples, std::size_t count, int rate, const std::vector<double>& warps);

// Marks the frames whose level (c0) is within some 6 dB of the track's
// floor, the level its quietest twentieth stays under: its pauses, whatever
// the room's noise sounds like.
void markQuiet(Features& features);

// Frames [from, to) of the features, as they are.
Features sliced(const Features& features, std::size_t from, std::size_t to);

// Each coefficient moved to zero mean and unit variance over the track, so
// that two recordings made in different rooms and voices compare.
void normalize(Features& features);
