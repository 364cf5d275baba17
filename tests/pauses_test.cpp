// A page's recording cut into its sentences: the clips against where the
// fixture's maker put each sentence, the tune before them left out, and the
// tracks that cannot be cut refused.
#include "importer/pauses.h"
#include "platform/files/error.h"
#include "tests/fixtures/import/track_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

const QString trackDir = QStringLiteral(TRACK_DIR);

double seconds(qint64 sample, const Track& track) { return double(sample) / track.rate; }

// Where the room is as quiet as the fixture's, each clip also holds its
// whole sentence: the truth marks it where it rises 10 dB above that room.
// In a noisier one, a soft final "s" sinks under the noise, and only the
// cuts are held to their pauses.
enum class Room { AsRecorded, Noisier };

void expectClipsFit(const Track& track, const Truth& truth, Room room = Room::AsRecorded)
{
    const std::vector<Span> clips = splitTrack(track, textLengths(truth));
    ASSERT_EQ(clips.size(), truth.sentences.size());
    const size_t boundaries = clips.size() - 1;
    EXPECT_GE(goodBoundaries(clips, truth, track.rate), std::ceil(0.9 * double(boundaries)));
    // The tune before the first sentence is left out of its clip.
    EXPECT_GT(seconds(clips[0].begin, track), truth.musicEnd);
    if (room == Room::Noisier)
        return;
    for (size_t i = 0; i < clips.size(); ++i) {
        const Sentence& sentence = truth.sentences[i];
        const double before = sentence.start - seconds(clips[i].begin, track);
        const double after = seconds(clips[i].end, track) - sentence.end;
        // 50-100 ms of room before and after the sentence.
        EXPECT_TRUE(before >= 0.05 && before <= 0.10) << sentence.text << ": begins " << before << " s early";
        EXPECT_TRUE(after >= 0.05 && after <= 0.10) << sentence.text << ": ends " << after << " s late";
    }
}

class SplitEachFormat : public testing::TestWithParam<const char*> {};

TEST_P(SplitEachFormat, ClipsHoldTheirSentences)
{
    const Truth truth = readTruth(trackDir + "/page.txt");
    ASSERT_EQ(truth.sentences.size(), 10u);
    expectClipsFit(decodeTrack(trackDir + "/page." + GetParam()), truth);
}

INSTANTIATE_TEST_SUITE_P(Page, SplitEachFormat, testing::Values("wav", "mp3", "ogg"));

// The same recording louder or softer, or in a noisier room: the pauses are
// found against the track's own floor.
TEST(SplitTrack, FollowsTheRecordingsLevels)
{
    const Truth truth = readTruth(trackDir + "/page.txt");
    const Track original = decodeTrack(trackDir + "/page.wav");
    struct Case { const char* name; float gain; float addedNoise; Room room; };
    for (const Case& level : {Case{"a quiet recording", 0.05f, 0, Room::AsRecorded},
                              Case{"a loud recording", 3.0f, 0, Room::AsRecorded},
                              Case{"a noisier room (-42 dB)", 1, 0.008f, Room::Noisier}}) {
        SCOPED_TRACE(level.name);
        Track track = original;
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0, level.addedNoise > 0 ? level.addedNoise : 1);
        for (float& sample : track.samples)
            sample = sample * level.gain + (level.addedNoise > 0 ? noise(random) : 0);
        expectClipsFit(track, truth, level.room);
    }
}

// A long opening tune with pauses of its own: a minute of the recording's
// chords before the same sentences. None of it is taken for a sentence.
TEST(SplitTrack, LeavesOutALongTune)
{
    Truth truth = readTruth(trackDir + "/page.txt");
    const Track page = decodeTrack(trackDir + "/page.wav");
    const auto at = [&](double seconds) { return page.samples.begin() + std::ptrdiff_t(seconds * page.rate); };
    Track track{{}, page.rate};
    for (int verse = 0; verse < 6; ++verse) {
        for (int chords = 0; chords < 5; ++chords)
            track.samples.insert(track.samples.end(), page.samples.begin(), at(truth.musicEnd));
        track.samples.insert(track.samples.end(), at(truth.musicEnd), at(truth.musicEnd + 0.8));
    }
    const double tuneEnd = seconds(qint64(track.samples.size()), track);
    track.samples.insert(track.samples.end(), at(truth.musicEnd), page.samples.end());
    for (Sentence& sentence : truth.sentences) {
        sentence.start += tuneEnd - truth.musicEnd;
        sentence.end += tuneEnd - truth.musicEnd;
    }
    truth.musicEnd = tuneEnd;
    expectClipsFit(track, truth);
}

// Every pause between the sentences and the reader's breath inside one is
// found where it lies, and nothing else between the tune and the last word.
TEST(FindPauses, FindsThePausesAndOnlyThem)
{
    const Truth truth = readTruth(trackDir + "/page.txt");
    ASSERT_EQ(truth.breaths.size(), 1u);
    const Track track = decodeTrack(trackDir + "/page.wav");
    std::vector<std::pair<double, double>> gaps{{truth.musicEnd, truth.sentences[0].start}};
    for (size_t i = 0; i + 1 < truth.sentences.size(); ++i)
        gaps.emplace_back(truth.sentences[i].end, truth.sentences[i + 1].start);
    for (const Breath& breath : truth.breaths)
        gaps.emplace_back(breath.start, breath.end);
    std::vector<std::pair<double, double>> found;
    for (const Span& pause : findPauses(track)) {
        EXPECT_GE(seconds(pause.end - pause.begin, track), 0.3);
        if (seconds(pause.begin, track) > truth.musicEnd - 0.1 && seconds(pause.end, track) < truth.sentences.back().end)
            found.emplace_back(seconds(pause.begin, track), seconds(pause.end, track));
    }
    EXPECT_EQ(found.size(), gaps.size());
    for (const auto& [from, to] : gaps) {
        const bool matched = std::any_of(found.begin(), found.end(), [&](const auto& pause) {
            return std::abs(pause.first - from) < 0.06 && std::abs(pause.second - to) < 0.06;
        });
        EXPECT_TRUE(matched) << "the pause from " << from << " s to " << to << " s";
    }
}

std::string refusal(const Track& track, size_t hotspots)
{
    try {
        splitTrack(track, std::vector<int>(hotspots, 20));
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
        return error.what();
    }
    return "no refusal";
}

std::string refusal(const QString& file, size_t hotspots) { return refusal(decodeTrack(trackDir + "/" + file), hotspots); }

TEST(SplitTrack, RefusesWhatCannotBeCut)
{
    // Room noise alone: its level is the floor, and nothing rises above it.
    EXPECT_EQ(refusal("silent.wav", 3), "The track (4.0 s) has no sound.");
    EXPECT_EQ(refusal(Track{}, 3), "The track (0.0 s) has no sound.");
    // Six sentences read with one pause between them: two sounds.
    EXPECT_EQ(refusal("few-pauses.wav", 6), "The track has 1 pause between its spoken sounds but the page has 6 hotspots: "
                                            "each sentence but the last must end in a pause of at least 0.3 s.");
    EXPECT_EQ(refusal("few-pauses.wav", 2), "no refusal");
    // Ten sentences and a breath after the tune: eleven spoken sounds, and the tune is none of them.
    EXPECT_EQ(refusal("page.wav", 11), "no refusal");
    EXPECT_EQ(refusal("page.wav", 12), "The track has 10 pauses between its spoken sounds but the page has 12 hotspots: "
                                       "each sentence but the last must end in a pause of at least 0.3 s.");
    // The tune alone, and the pause after it.
    Track tune = decodeTrack(trackDir + "/page.wav");
    tune.samples.resize(size_t(2.6 * tune.rate));
    EXPECT_EQ(refusal(tune, 1), "The track (2.6 s) has no speech, only music.");
}

} // namespace
