#include "platform/voice/speech.h"

#include "platform/files/error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

constexpr double frameSeconds = 0.01;
// A click or a cough shorter than this in a pause is not a sentence.
constexpr double shortestSound = 0.06;
constexpr double clipPadding = 0.07;
// Digital silence, so that a studio's cleaned pauses still give a floor.
constexpr double silentDb = -100;
// Speech rises well above the room's noise; its soft edges (a fading vowel,
// a final "s") are followed down to where the noise itself, which swings some
// 5 dB above its floor from one 10 ms frame to the next, no longer reaches.
constexpr double soundAboveFloorDb = 10;
constexpr double edgeAboveFloorDb = 6;
// ...and a loud recording's own hiss is not taken for speech.
constexpr double soundBelowLoudDb = 30;

// The level of each 10 ms frame, in dB below full scale.
struct Levels {
    std::vector<double> db;
    qint64 frame = 0;  // samples in a frame
};

Levels frameLevels(const Track& track)
{
    Levels levels;
    levels.frame = std::max<qint64>(1, qint64(std::lround(track.rate * frameSeconds)));
    const qint64 count = qint64(track.samples.size()) / levels.frame;
    levels.db.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const float* first = track.samples.data() + i * levels.frame;
        const double power = std::inner_product(first, first + levels.frame, first, 0.0) / double(levels.frame);
        levels.db.push_back(std::max(silentDb, 10 * std::log10(std::max(power, 1e-30))));
    }
    return levels;
}

double percentile(std::vector<double> values, double fraction)
{
    const auto nth = values.begin() + std::ptrdiff_t(fraction * double(values.size() - 1));
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

// Frames [begin, end).
struct FrameRun { qint64 begin = 0; qint64 end = 0; };

// Runs of frames clearly above the noise floor, widened to their soft edges.
// The floor is the level the quietest twentieth of the track stays under:
// the pauses and the gaps between words, whatever the room sounds like.
std::vector<FrameRun> loudRuns(const std::vector<double>& db)
{
    std::vector<FrameRun> runs;
    if (db.empty())
        return runs;
    const double floor = percentile(db, 0.05);
    const double sound = std::max(floor + soundAboveFloorDb, percentile(db, 0.95) - soundBelowLoudDb);
    const double edge = std::min(sound, floor + edgeAboveFloorDb);
    const qint64 count = qint64(db.size());
    for (qint64 i = 0; i < count; ++i) {
        if (db[size_t(i)] <= sound)
            continue;
        FrameRun run{i, i};
        while (run.end < count && db[size_t(run.end)] > sound)
            ++run.end;
        i = run.end;
        while (run.begin > 0 && db[size_t(run.begin - 1)] > edge)
            --run.begin;
        while (run.end < count && db[size_t(run.end)] > edge)
            ++run.end;
        runs.push_back(run);
    }
    return runs;
}

} // namespace

// The sounds of the track in sample indices: loud runs closer than a pause
// joined into one (a final "k" after its silent closure stays with its word),
// then stray clicks left out.
std::vector<Span> soundRuns(const Track& track)
{
    if (track.rate <= 0)
        return {};
    const Levels levels = frameLevels(track);
    const qint64 shortestPauseFrames = qint64(std::lround(shortestPause / frameSeconds));
    const qint64 shortestSoundFrames = qint64(std::lround(shortestSound / frameSeconds));
    std::vector<FrameRun> joined;
    for (const FrameRun& run : loudRuns(levels.db)) {
        if (!joined.empty() && run.begin - joined.back().end < shortestPauseFrames)
            joined.back().end = std::max(joined.back().end, run.end);
        else
            joined.push_back(run);
    }
    std::vector<Span> sounds;
    for (const FrameRun& run : joined)
        if (run.end - run.begin >= shortestSoundFrames)
            sounds.push_back({run.begin * levels.frame, run.end * levels.frame});
    return sounds;
}

std::string seconds(qint64 samples, int rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", rate > 0 ? double(samples) / rate : 0.0);
    return text;
}

// Sounds [first, last] with padding, which never reaches past the middle of
// the pause to a neighbouring sound.
Span paddedSounds(const Track& track, const std::vector<Span>& sounds, size_t first, size_t last)
{
    const qint64 padding = qint64(std::lround(clipPadding * track.rate));
    const qint64 earliest = first == 0 ? 0 : (sounds[first - 1].end + sounds[first].begin) / 2;
    const qint64 latest = last + 1 == sounds.size() ? qint64(track.samples.size())
                                                    : (sounds[last].end + sounds[last + 1].begin) / 2;
    return {std::max(earliest, sounds[first].begin - padding), std::min(latest, sounds[last].end + padding)};
}

Span speechSpan(const Track& take)
{
    const std::vector<Span> sounds = soundRuns(take);
    if (sounds.empty())
        throw Error("The recording (" + seconds(qint64(take.samples.size()), take.rate) + ") holds no speech.");
    return paddedSounds(take, sounds, 0, sounds.size() - 1);
}
