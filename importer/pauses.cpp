#include "importer/pauses.h"

#include "platform/files/error.h"
#include "platform/voice/speech.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

namespace {

// How much a sound is like a held note rather than a voice, 0 to 1. A voice's
// spectrum moves from one 40 ms frame to the next, a tune's notes hold it
// steady; each frame's shape is its autocorrelation over the first 32 lags
// (its spectrum's envelope, without its level), and the sound's change is
// the mean distance between neighbouring frames' shapes: 0.13 and more for
// speech, even in a noisy room, under 0.09 for held chords.
constexpr double spectrumFrameSeconds = 0.04;
constexpr int spectrumLags = 32;
constexpr double voiceChange = 0.13;
constexpr double noteChange = 0.09;

using SpectrumShape = std::array<double, spectrumLags>;

SpectrumShape spectrumShape(const float* samples, qint64 count)
{
    const double energy = std::max(1e-12, std::inner_product(samples, samples + count, samples, 0.0));
    SpectrumShape shape;
    for (int lag = 1; lag <= spectrumLags; ++lag)
        shape[size_t(lag - 1)] = std::inner_product(samples, samples + count - lag, samples + lag, 0.0) / energy;
    return shape;
}

double noteLikeness(const Track& track, const Span& sound)
{
    const qint64 frame = qint64(std::lround(spectrumFrameSeconds * track.rate));
    const qint64 frames = (sound.end - sound.begin) / frame;
    if (frames < 2 || frame <= spectrumLags)
        return 0;
    double change = 0;
    SpectrumShape previous = spectrumShape(track.samples.data() + sound.begin, frame);
    for (qint64 i = 1; i < frames; ++i) {
        const SpectrumShape shape = spectrumShape(track.samples.data() + sound.begin + i * frame, frame);
        double squares = 0;
        for (size_t k = 0; k < shape.size(); ++k)
            squares += (shape[k] - previous[k]) * (shape[k] - previous[k]);
        change += std::sqrt(squares / spectrumLags);
        previous = shape;
    }
    change /= double(frames - 1);
    return std::clamp((voiceChange - change) / (voiceChange - noteChange), 0.0, 1.0);
}

bool isVoice(double noteLikeness) { return noteLikeness < 0.5; }

// Which sounds make each sentence: sentence j is sounds [first[j], last[j]].
struct Grouping {
    std::vector<size_t> first;
    std::vector<size_t> last;
    double cost = std::numeric_limits<double>::infinity();
};

// Choosing the sentences' sounds. Each sentence takes a run of consecutive
// sounds, and should last in proportion to its text at one speaking rate:
// a sentence's cost is the squared log of its length over the expected one.
// Sounds before the first sentence (a tune, a title) and after the last may
// be left out: a voice at a price, so that it is left out only when the
// sentences then fit their texts clearly better; a held note for nothing,
// while taking one into a sentence costs as much as a badly fitting one.
class SentenceFit {
public:
    // notes: each sound's likeness to a held note.
    SentenceFit(const std::vector<Span>& sounds, const std::vector<double>& notes, const std::vector<int>& weights, int rate)
        : sounds_(sounds), notes_(notes), rate_(rate)
    {
        for (int weight : weights)
            weights_.push_back(std::max(weight, 1) + fixedWeight);
        for (double note : notes) {
            voicesBefore_.push_back(voicesBefore_.back() + 1 - note);
            notesBefore_.push_back(notesBefore_.back() + note);
        }
    }

    // The best grouping over a range of speaking rates around the track's
    // own average from its first voice to its last, which a title before the
    // first sentence or a word after the last makes too slow.
    Grouping best() const
    {
        const auto first = std::find_if(notes_.begin(), notes_.end(), isVoice) - notes_.begin();
        const auto last = notes_.rend() - std::find_if(notes_.rbegin(), notes_.rend(), isVoice) - 1;
        const double spoken = double(sounds_[size_t(last)].end - sounds_[size_t(first)].begin) / rate_;
        const double average = spoken / std::accumulate(weights_.begin(), weights_.end(), 0.0);
        Grouping best;
        for (double step = -1.6; step <= 0.4; step += 0.02) {
            Grouping grouping = forRate(average * std::exp(step));
            if (grouping.cost < best.cost)
                best = std::move(grouping);
        }
        return best;
    }

private:
    // A sentence's first words take about as long as a few more letters.
    static constexpr double fixedWeight = 3;
    // A voice left out costs about what a sentence 25 % off its expected length does.
    static constexpr double leftOutVoiceCost = 0.05;
    // A held note in a sentence, what one three times or a third its length does.
    static constexpr double noteInSentenceCost = 1.2;

    // Leaving out the first `count` sounds, or the last.
    double leftOutCost(size_t count) const { return leftOutVoiceCost * voicesBefore_[count]; }
    double leftOutAfter(size_t last) const { return leftOutVoiceCost * (voicesBefore_.back() - voicesBefore_[last + 1]); }

    double sentenceCost(size_t first, size_t last, size_t sentence, double secondsPerWeight) const
    {
        const double length = double(sounds_[last].end - sounds_[first].begin) / rate_;
        const double ratio = std::log(length / (secondsPerWeight * weights_[sentence]));
        return ratio * ratio + noteInSentenceCost * (notesBefore_[last + 1] - notesBefore_[first]);
    }

    Grouping forRate(double secondsPerWeight) const
    {
        const size_t count = sounds_.size();
        const size_t sentences = weights_.size();
        const double none = std::numeric_limits<double>::infinity();
        // cost[j][b]: sentences 0..j placed, sentence j ending with sound b; start[j][b]: its first sound.
        std::vector<std::vector<double>> cost(sentences, std::vector<double>(count, none));
        std::vector<std::vector<size_t>> start(sentences, std::vector<size_t>(count, 0));
        for (size_t j = 0; j < sentences; ++j) {
            for (size_t b = j; b + sentences - j <= count; ++b) {
                for (size_t a = j; a <= b; ++a) {
                    const double before = j == 0 ? leftOutCost(a) : cost[j - 1][a - 1];
                    const double total = before + sentenceCost(a, b, j, secondsPerWeight);
                    if (total < cost[j][b]) {
                        cost[j][b] = total;
                        start[j][b] = a;
                    }
                }
            }
        }
        Grouping grouping;
        size_t last = 0;
        for (size_t b = sentences - 1; b < count; ++b) {
            const double total = cost[sentences - 1][b] + leftOutAfter(b);
            if (total < grouping.cost) {
                grouping.cost = total;
                last = b;
            }
        }
        grouping.first.resize(sentences);
        grouping.last.resize(sentences);
        for (size_t j = sentences; j-- > 0;) {
            grouping.last[j] = last;
            grouping.first[j] = start[j][last];
            last = grouping.first[j] - 1;
        }
        return grouping;
    }

    const std::vector<Span>& sounds_;
    const std::vector<double>& notes_;
    std::vector<double> weights_;
    int rate_;
    // How voice-like, and how note-like, the sounds before each one are: sums for any run of sounds.
    std::vector<double> voicesBefore_{0};
    std::vector<double> notesBefore_{0};
};

std::vector<Span> paddedClips(const Track& track, const std::vector<Span>& sounds, const Grouping& grouping)
{
    std::vector<Span> clips;
    for (size_t j = 0; j < grouping.first.size(); ++j)
        clips.push_back(paddedSounds(track, sounds, grouping.first[j], grouping.last[j]));
    return clips;
}

// Each sound's likeness to a held note. Throws Error when there is no sound,
// or no voice among the sounds.
std::vector<double> spokenNotes(const Track& track, const std::vector<Span>& sounds)
{
    if (sounds.empty())
        throw Error("The track (" + seconds(qint64(track.samples.size()), track.rate) + ") has no sound.");
    std::vector<double> notes;
    for (const Span& sound : sounds)
        notes.push_back(noteLikeness(track, sound));
    if (std::none_of(notes.begin(), notes.end(), isVoice))
        throw Error("The track (" + seconds(qint64(track.samples.size()), track.rate) + ") has no speech, only music.");
    return notes;
}

} // namespace

void requireSpeech(const Track& track)
{
    spokenNotes(track, soundRuns(track));
}

std::vector<Span> findPauses(const Track& track)
{
    const qint64 shortest = qint64(std::lround(shortestPause * track.rate));
    std::vector<Span> pauses;
    qint64 quietFrom = 0;
    auto addQuiet = [&](qint64 until) {
        if (until - quietFrom >= shortest)
            pauses.push_back({quietFrom, until});
    };
    for (const Span& sound : soundRuns(track)) {
        addQuiet(sound.begin);
        quietFrom = sound.end;
    }
    addQuiet(qint64(track.samples.size()));
    return pauses;
}

std::vector<Span> splitTrack(const Track& track, const std::vector<int>& weights)
{
    if (weights.empty())
        return {};
    const std::vector<Span> sounds = soundRuns(track);
    const std::vector<double> notes = spokenNotes(track, sounds);
    // A tune is no sentence: counting it would give one sentence a clip of music.
    const size_t voices = size_t(std::count_if(notes.begin(), notes.end(), isVoice));
    if (voices < weights.size()) {
        const size_t pauses = voices - 1;
        throw Error("The track has " + std::to_string(pauses) + (pauses == 1 ? " pause" : " pauses")
                    + " between its spoken sounds but the page has " + std::to_string(weights.size())
                    + " hotspots: each sentence but the last must end in a pause of at least 0.3 s.");
    }
    return paddedClips(track, sounds, SentenceFit(sounds, notes, weights, track.rate).best());
}
