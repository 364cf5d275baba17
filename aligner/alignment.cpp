#include "aligner/alignment.h"

#include "aligner/features.h"
#include "aligner/quiet.h"
#include "aligner/speech.h"
#include "aligner/warp.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Prices of leaving a frame out, against frameDistance's scale: frames of
// the same words in two voices lie some 0.6-0.9 apart, unrelated ones 1.4.
// Sound after the last sentence costs less to leave out than sound before the
// first, so that of two readings of a page's words, each word's clip is the
// first reading.
constexpr WarpCosts costs{.unexplained = 1.1f, .leading = 1.1f, .trailing = 0.8f, .unread = 0.6f, .uneven = 0.15f};
// A match this much worse than the track's typical one is doubtful; so is a
// clip this much longer or shorter, against its sentence as the synthetic
// voice says it, than the reader's typical pace: it took in sound that is
// not its sentence, or gave some of its own away.
constexpr double doubtfulMismatch = 1.5;
constexpr double doubtfulPace = 1.45;
// A sentence matched to a stretch of the recording this much shorter than
// the synthetic voice says it was squeezed in where it is not said.
constexpr double shortestRead = 0.4;
// The synthetic voice's silences are digital zeros; a faint hiss (-60 dB)
// makes them sound like a recording's pauses.
constexpr float hissLevel = 0.001f;

std::vector<float> withHiss(std::vector<float> samples)
{
    std::uint32_t state = 12345;
    for (float& s : samples) {
        state = state * 1664525u + 1013904223u;
        s += hissLevel * (float(state >> 8) / float(1 << 24) * 2 - 1);
    }
    return samples;
}

Features normalizedMfcc(const std::vector<float>& samples, int rate)
{
    Features features = mfcc(samples.data(), samples.size(), rate);
    markQuiet(features);
    normalize(features);
    return features;
}

int frameOf(std::size_t sample, int rate)
{
    return int(std::lround(double(sample) / (featureHopSeconds * rate)));
}

// Where each sentence's speech lies in the recording, in frames, by the path.
struct Matched {
    bool found = false;
    int first = 0, last = 0;  // recording frames, inclusive
    double distance = 0;      // mean over the matched steps
    double pace = 0;          // recording frames over pattern frames
};

std::vector<Matched> matchSentences(const WarpPath& path, const Features& recording, const Features& pattern,
                                    const Speech& speech)
{
    std::vector<Matched> matched;
    for (const SpokenSentence& sentence : speech.sentences) {
        const int from = frameOf(sentence.speechBegin, speech.rate), to = frameOf(sentence.speechEnd, speech.rate);
        Matched m;
        int steps = 0;
        for (const WarpStep& step : path) {
            if (!step.matched || step.pattern < from || step.pattern >= to)
                continue;
            if (steps++ == 0)
                m.first = step.frame;
            m.last = step.frame;
            m.distance += frameDistance(recording, std::size_t(step.frame), pattern, std::size_t(step.pattern));
        }
        m.found = steps > 0 && m.last - m.first + 1 >= shortestRead * (to - from);
        m.distance = steps > 0 ? m.distance / steps : 0;
        m.pace = double(m.last - m.first + 1) / std::max(1, to - from);
        matched.push_back(m);
    }
    return matched;
}

double typical(const std::vector<Matched>& matched, double Matched::*measure)
{
    std::vector<double> distances;
    for (const Matched& m : matched)
        if (m.found)
            distances.push_back(m.*measure);
    if (distances.empty())
        return 1;
    std::nth_element(distances.begin(), distances.begin() + std::ptrdiff_t(distances.size() / 2), distances.end());
    return distances[distances.size() / 2];
}

// Each found sentence's cuts, in the quiet nearest its matched speech, never
// reaching into a neighbour's.
void cutClips(std::vector<SentenceClip>& clips, const std::vector<Matched>& matched, const Quietness& quietness,
              std::int64_t hop, std::int64_t window, std::int64_t length)
{
    // The aligned start and end are right to a few frames: a cut moved far
    // into the sentence's speech would more likely cut a word than a pause.
    const std::int64_t intoSpeech = 10 * hop;
    // Sound left out of every clip right beside this one may be its own.
    const std::int64_t besideReach = 30 * hop;
    std::vector<std::int64_t> begins(matched.size()), ends(matched.size());
    for (std::size_t k = 0; k < matched.size(); ++k) {
        begins[k] = matched[k].first * hop;
        ends[k] = std::min(length, matched[k].last * hop + window);
    }
    std::int64_t previousEnd = 0;
    for (std::size_t k = 0; k < matched.size(); ++k) {
        if (!matched[k].found)
            continue;
        std::int64_t nextBegin = length;
        for (std::size_t n = k + 1; n < matched.size(); ++n)
            if (matched[n].found) {
                nextBegin = begins[n];
                break;
            }
        const std::optional<std::int64_t> begin =
            quietness.cutNear(begins[k], previousEnd, std::min(ends[k], begins[k] + intoSpeech));
        const std::optional<std::int64_t> end =
            quietness.cutNear(ends[k], std::max(begin.value_or(begins[k]) + 1, ends[k] - intoSpeech), nextBegin);
        SentenceClip& clip = clips[k];
        clip.found = true;
        clip.begin = begin ? quietness.padded(*begin, -1, previousEnd, ends[k]) : begins[k];
        clip.end = end ? quietness.padded(*end, +1, clip.begin + 1, nextBegin) : ends[k];
        if (!begin || !end)
            clip.doubt = Doubt::noPause;
        else if (quietness.soundIn(std::max(previousEnd, clip.begin - besideReach), clip.begin)
                 || quietness.soundIn(clip.end, std::min(nextBegin, clip.end + besideReach)))
            clip.doubt = Doubt::soundLeftOut;
        previousEnd = clip.end;
    }
}

void markDoubts(std::vector<SentenceClip>& clips, const std::vector<Matched>& matched)
{
    const double distance = typical(matched, &Matched::distance);
    const double pace = typical(matched, &Matched::pace);
    for (std::size_t k = 0; k < clips.size(); ++k) {
        SentenceClip& clip = clips[k];
        if (!clip.found) {
            clip.doubt = Doubt::notInRecording;
            continue;
        }
        clip.mismatch = matched[k].distance / distance;
        const double paceOff = std::max(matched[k].pace / pace, pace / matched[k].pace);
        if (clip.mismatch > doubtfulMismatch || paceOff > doubtfulPace)
            clip.doubt = Doubt::poorMatch;
    }
    // A poor match moves its neighbours' cuts too, and a neighbour may have
    // taken the sound of a sentence not found.
    std::vector<std::size_t> doubtful;
    for (std::size_t k = 0; k < clips.size(); ++k)
        if (clips[k].doubt == Doubt::poorMatch || clips[k].doubt == Doubt::notInRecording)
            doubtful.push_back(k);
    for (std::size_t k : doubtful)
        for (std::size_t n : {k - 1, k + 1})
            if (n < clips.size() && clips[n].found && clips[n].doubt == Doubt::none)
                clips[n].doubt = Doubt::besideDoubt;
}

} // namespace

const char* doubtText(Doubt doubt)
{
    switch (doubt) {
    case Doubt::notInRecording: return "not in the recording";
    case Doubt::poorMatch: return "poor match";
    case Doubt::noPause: return "no pause at the boundary";
    case Doubt::soundLeftOut: return "sound left out beside it";
    case Doubt::besideDoubt: return "beside a doubtful sentence";
    case Doubt::none: break;
    }
    return "";
}

bool alignable(const std::vector<std::string>& texts)
{
    return !texts.empty() && std::all_of(texts.begin(), texts.end(), speakable);
}

std::vector<SentenceClip> alignSentences(const std::vector<float>& samples, int rate,
                                         const std::vector<std::string>& texts)
{
    std::vector<SentenceClip> clips(texts.size());
    if (texts.empty() || rate <= 0)
        return clips;
    const Speech speech = speak(texts);
    const Features recording = normalizedMfcc(samples, rate);
    const Features pattern = normalizedMfcc(withHiss(speech.samples), speech.rate);
    std::vector<int> starts;
    for (const SpokenSentence& sentence : speech.sentences)
        starts.push_back(std::min(frameOf(sentence.begin, speech.rate), int(pattern.frames())));
    const std::vector<Matched> matched = matchSentences(warp(recording, pattern, starts, costs), recording, pattern, speech);

    const std::int64_t hop = std::llround(featureHopSeconds * rate);
    const std::int64_t window = std::llround(featureWindowSeconds * rate);
    cutClips(clips, matched, Quietness(samples, rate), hop, window, std::int64_t(samples.size()));
    markDoubts(clips, matched);
    return clips;
}
