// Importing a page's recording: a 3-minute track of 68 sentences after a tune,
// as the publisher ships it (MP3), decoded and cut into its sentences, and how
// many of the cuts fall where they should.

#include "importer/pauses.h"
#include "tests/fixtures/import/track_truth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

const QString track = QStringLiteral(LONG_TRACK ".mp3");
const QString truthFile = QStringLiteral(LONG_TRACK ".txt");

void decodeAndSplit(benchmark::State& state)
{
    const Truth truth = readTruth(truthFile);
    const std::vector<int> weights = textLengths(truth);
    std::vector<Span> clips;
    int rate = 0;
    double seconds = 0;
    for (auto _ : state) {
        const Track decoded = decodeTrack(track);
        clips = splitTrack(decoded, weights);
        rate = decoded.rate;
        seconds = double(decoded.samples.size()) / decoded.rate;
    }
    const int boundaries = int(truth.sentences.size()) - 1;
    state.counters["track_s"] = seconds;
    state.counters["boundaries"] = boundaries;
    state.counters["good_boundaries_pct"] = 100.0 * goodBoundaries(clips, truth, rate) / boundaries;
}

// The cut alone, as the editor redoes it when the page's hotspots change, in
// the recording's room (-50 dB) and with white noise added at the level the
// argument gives (dB; 0 adds none), as a noisier room would.
void split(benchmark::State& state)
{
    const Truth truth = readTruth(truthFile);
    const std::vector<int> weights = textLengths(truth);
    Track decoded = decodeTrack(track);
    if (state.range(0) < 0) {
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0, float(std::pow(10.0, double(state.range(0)) / 20)));
        for (float& sample : decoded.samples)
            sample += noise(random);
    }
    std::vector<Span> clips;
    for (auto _ : state)
        clips = splitTrack(decoded, weights);
    state.counters["good_boundaries_pct"] = 100.0 * goodBoundaries(clips, truth, decoded.rate) / double(weights.size() - 1);
}

} // namespace

BENCHMARK(decodeAndSplit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(split)->Unit(benchmark::kMillisecond)->UseRealTime()->ArgName("noise_db")->Arg(0)->Arg(-45)->Arg(-40)->Arg(-35);
