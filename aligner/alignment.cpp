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
// clip whose sound lasts this much longer or shorter, against its sentence
// as the synthetic voice says it, than the reader's typical pace: it took in
// sound that is not its sentence, or gave some of its own away. (Measured on
// sound alone, a reader's pace keeps within some 15 % from sentence to
// sentence, breaths and pauses aside.)
constexpr double doubtfulMismatch = 1.5;
constexpr double doubtfulPace = 1.3;
// ...by more than this many frames: a short turn ("Oh no.") drawn out or
// clipped by a tenth of a second is how it was said, not a wrong cut.
constexpr double paceSlipFrames = 15;
// A sentence matched to a stretch of the recording this much shorter than
// the synthetic voice says it was squeezed in where it is not said.
constexpr double shortestRead = 0.4;
// A sentence the reader skips is often matched all the same, to a stretch of
// a neighbour's speech that sounds a little like it ("Unit 3 Where is it?"
// over "Where is the ball?"), while the neighbour takes what is left or
// nothing: leaving it out costs the full price of a sentence not read, and
// taking the neighbour's sound costs less. So a sentence matched this much
// worse than the track's typical one, or beside one not found, is tried
// again without, where it lies; it is not read when that saves more than
// this share of the price of leaving it out.
constexpr double suspectMismatch = 1.25;
constexpr double unreadSaving = 2.0 / 3;
// The speakers' voices the recording is heard as, against the synthetic
// man's voice: from a man's deeper than it to a child's (see mfcc).
const std::vector<double> speakerWarps{0.9, 1.0, 1.1, 1.2, 1.3};
// A recording of another page matches the page's sentences hardly better
// than it matches them said backwards (the same sounds, none of the words):
// a page's own recording matches them at this share of that price or less.
constexpr float ownPageShare = 0.94f;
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

Features ready(Features features)
{
    markQuiet(features);
    normalize(features);
    return features;
}

int frameOf(std::size_t sample, int rate)
{
    return int(std::lround(double(sample) / (featureHopSeconds * rate)));
}

// The recording's features in the warp of the frequency scale that best
// matches it to the pattern, and the price of their path.
struct Heard {
    Features features;
    float cost = 0;
};

Heard likeThePattern(const std::vector<float>& samples, int rate, const Features& pattern,
                     const std::vector<int>& starts)
{
    std::vector<Features> warped = mfcc(samples.data(), samples.size(), rate, speakerWarps);
    Heard best;
    for (std::size_t w = 0; w < warped.size(); ++w) {
        Features features = ready(std::move(warped[w]));
        const float cost = warp(features, pattern, starts, costs).cost;
        if (w == 0 || cost < best.cost)
            best = {std::move(features), cost};
    }
    return best;
}

// One past the last pattern frame of sentence s: where the next one starts.
int sentenceEnd(const std::vector<int>& starts, std::size_t s, std::size_t frames)
{
    return s + 1 < starts.size() ? starts[s + 1] : int(frames);
}

// Each sentence's frames in reverse order: the pattern's sounds without its
// words, what a recording matches by chance.
Features backwards(Features pattern, const std::vector<int>& starts)
{
    for (std::size_t s = 0; s < starts.size(); ++s) {
        const std::size_t from = std::size_t(starts[s]);
        const std::size_t to = std::size_t(sentenceEnd(starts, s, pattern.frames()));
        for (std::size_t i = from, j = to; i + 1 < j; ++i, --j) {
            std::swap_ranges(pattern.values.begin() + std::ptrdiff_t(i * cepstralCoefficients),
                             pattern.values.begin() + std::ptrdiff_t((i + 1) * cepstralCoefficients),
                             pattern.values.begin() + std::ptrdiff_t((j - 1) * cepstralCoefficients));
            std::vector<bool>::swap(pattern.quiet[i], pattern.quiet[j - 1]);
        }
    }
    return pattern;
}

// Where each sentence's speech lies in the recording, in frames, by the path.
struct Matched {
    bool found = false;
    int first = 0, last = 0;  // recording frames, inclusive
    double distance = 0;      // mean over the matched steps
    double pace = 0;          // the recording's frames of sound over the pattern's
    int patternSound = 0;     // the pattern's frames of sound
};

// The frames of [from, to) that are sound, not pause: a sentence's pace is
// its sound's, whatever pauses the reader takes in or around it (a breath,
// the quiet the path stretched it over).
int soundFrames(const Features& features, int from, int to)
{
    int sound = 0;
    for (int i = std::max(0, from); i < std::min(to, int(features.frames())); ++i)
        sound += !features.quiet[std::size_t(i)];
    return sound;
}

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
        m.patternSound = std::max(1, soundFrames(pattern, from, to));
        m.pace = steps > 0 ? double(soundFrames(recording, m.first, m.last + 1)) / m.patternSound : 0;
        matched.push_back(m);
    }
    return matched;
}

// The two tracks and where each sentence starts in the pattern.
struct Page {
    const Features& recording;
    const Features& pattern;
    const std::vector<int>& starts;
    int end(std::size_t sentence) const { return sentenceEnd(starts, sentence, pattern.frames()); }
};

// The share of the price of a sentence not read that leaving out sentence
// k saves, against matching it where the path put it: the stretch from the
// found sentence before it to the found one after it aligned again, with k
// and without.
double savedByLeavingOut(const Page& page, const std::vector<Matched>& matched, std::vector<bool> absent,
                         std::size_t k)
{
    std::size_t first = k, last = k;
    while (first > 0 && !(first < k && matched[first].found))
        --first;
    while (last + 1 < matched.size() && !(last > k && matched[last].found))
        ++last;
    const int fromFrame = first < k && matched[first].found ? matched[first].first : 0;
    const int toFrame = last > k && matched[last].found ? matched[last].last + 1 : int(page.recording.frames());
    const Features recording = sliced(page.recording, std::size_t(fromFrame), std::size_t(toFrame));
    const Features pattern = sliced(page.pattern, std::size_t(page.starts[first]), std::size_t(page.end(last)));
    std::vector<int> starts;
    for (std::size_t s = first; s <= last; ++s)
        starts.push_back(page.starts[s] - page.starts[first]);
    absent = std::vector<bool>(absent.begin() + std::ptrdiff_t(first), absent.begin() + std::ptrdiff_t(last) + 1);
    const float with = warp(recording, pattern, starts, costs, absent).cost;
    absent[k - first] = true;
    const float without = warp(recording, pattern, starts, costs, absent).cost;
    return (with - without) / (costs.unread * float(page.end(k) - page.starts[k]));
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

// Where each sentence is said, the sentences not read left out: one at a
// time, the suspect whose leaving out saves the most, while one saves enough.
std::vector<Matched> matchRead(const Page& page, const Speech& speech)
{
    std::vector<bool> absent(speech.sentences.size(), false);
    while (true) {
        std::vector<Matched> matched =
            matchSentences(warp(page.recording, page.pattern, page.starts, costs, absent).path, page.recording,
                           page.pattern, speech);
        const double distance = typical(matched, &Matched::distance);
        // A sentence the path skipped by itself may have lost its sound to a neighbour.
        const auto missing = [&](std::size_t k) { return k < matched.size() && !matched[k].found && !absent[k]; };
        std::optional<std::size_t> best;
        double bestSaving = unreadSaving;
        for (std::size_t k = 0; k < matched.size(); ++k) {
            if (!matched[k].found
                || !(matched[k].distance > suspectMismatch * distance || missing(k - 1) || missing(k + 1)))
                continue;
            const double saving = savedByLeavingOut(page, matched, absent, k);
            if (saving > bestSaving) {
                best = k;
                bestSaving = saving;
            }
        }
        if (!best)
            return matched;
        absent[*best] = true;
    }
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
        clip.begin = begin ? quietness.padded(quietness.tightened(*begin, +1, previousEnd, ends[k]), -1, previousEnd, ends[k])
                           : begins[k];
        clip.end = end ? quietness.padded(quietness.tightened(*end, -1, clip.begin + 1, nextBegin), +1, clip.begin + 1, nextBegin)
                       : ends[k];
        // Beside the clip is also the quiet its cuts were moved across.
        if (!begin || !end)
            clip.doubt = Doubt::noPause;
        else if (double(clip.end - clip.begin) < shortestRead * double(ends[k] - begins[k]))
            clip.doubt = Doubt::poorMatch;  // what was matched to it is mostly quiet
        else if (quietness.soundIn(std::max(previousEnd, std::min(*begin, clip.begin) - besideReach), clip.begin)
                 || quietness.soundIn(clip.end, std::min(nextBegin, std::max(*end, clip.end) + besideReach)))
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
        const double slip = std::abs(matched[k].pace - pace) * matched[k].patternSound;
        if (clip.mismatch > doubtfulMismatch || (paceOff > doubtfulPace && slip > paceSlipFrames))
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
    case Doubt::otherPage: return "the recording may be another page's";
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
    const std::vector<float> spoken = withHiss(speech.samples);
    const Features pattern = ready(mfcc(spoken.data(), spoken.size(), speech.rate));
    std::vector<int> starts;
    for (const SpokenSentence& sentence : speech.sentences)
        starts.push_back(std::min(frameOf(sentence.begin, speech.rate), int(pattern.frames())));
    const Heard heard = likeThePattern(samples, rate, pattern, starts);
    const Features& recording = heard.features;
    const bool otherPage = heard.cost > ownPageShare * warp(recording, backwards(pattern, starts), starts, costs).cost;
    const std::vector<Matched> matched = matchRead(Page{recording, pattern, starts}, speech);

    const std::int64_t hop = std::llround(featureHopSeconds * rate);
    const std::int64_t window = std::llround(featureWindowSeconds * rate);
    cutClips(clips, matched, Quietness(samples, rate), hop, window, std::int64_t(samples.size()));
    markDoubts(clips, matched);
    if (otherPage)
        for (SentenceClip& clip : clips)
            if (clip.found)
                clip.doubt = Doubt::otherPage;
    return clips;
}
