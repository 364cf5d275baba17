// A page's recording aligned to its sentences by what is said: real
// recordings' habits (a heading not read, a tune and an instruction first,
// sentences run together, a breath inside one, a dialogue's speakers' names,
// each word read twice) in voices, speeds and rooms unlike the synthetic
// voice's own. Every clip is cut well or marked; a sentence not read gets no
// clip.
#include "aligner/alignment.h"
#include "aligner/features.h"
#include "aligner/speech.h"
#include "importer/track.h"
#include "tests/fixtures/import/track_truth.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

const QString trackDir = QStringLiteral(ALIGNED_DIR);

std::vector<std::string> pageTexts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::string> texts;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        texts.push_back(line.toStdString());
    return texts;
}

struct Aligned {
    Track track;
    Truth truth;
    std::vector<std::string> texts;
    std::vector<SentenceClip> clips;
};

Aligned align(const std::string& name)
{
    Aligned a;
    const QString base = trackDir + "/" + QString::fromStdString(name);
    a.track = decodeTrack(base + ".wav");
    a.truth = readTruth(base + ".txt");
    a.texts = pageTexts(base + ".texts");
    a.clips = alignSentences(a.track.samples, a.track.rate, a.texts);
    return a;
}

std::vector<std::string> alignedTracks()
{
    std::vector<std::string> names;
    for (const QString& name : QStringLiteral(ALIGNED_TRACKS).split(','))
        names.push_back(name.toStdString());
    return names;
}

class AlignedTrack : public testing::TestWithParam<std::string> {};

TEST_P(AlignedTrack, EveryClipCutWellOrMarked)
{
    const Aligned a = align(GetParam());
    ASSERT_FALSE(a.texts.empty());
    ASSERT_EQ(a.clips.size(), a.texts.size());
    int wellAndSure = 0;
    std::size_t unreadGivenNoClip = 0;
    for (std::size_t k = 0; k < a.clips.size(); ++k) {
        const SentenceClip& clip = a.clips[k];
        const Sentence* sentence = sentenceOf(a.truth, a.texts[k]);
        if (!sentence) {  // not read: no clip, never a neighbour's sound
            EXPECT_FALSE(clip.found) << a.texts[k] << " is not read but has a clip";
            EXPECT_EQ(clip.doubt, Doubt::notInRecording) << a.texts[k];
            unreadGivenNoClip += !clip.found;
            continue;
        }
        EXPECT_TRUE(clip.found) << a.texts[k] << " is read but has no clip";
        if (!clip.found)
            continue;
        const CutsWell well = cutsWell({clip.begin, clip.end}, *sentence, a.truth, a.track.rate);
        const bool good = well.begin && well.end;
        EXPECT_TRUE(good || clip.doubt != Doubt::none)
            << a.texts[k] << ": clip " << double(clip.begin) / a.track.rate << "-" << double(clip.end) / a.track.rate
            << " s, the sentence " << sentence->start << "-" << sentence->end << " s, and no doubt";
        wellAndSure += good && clip.doubt == Doubt::none;
    }
    std::printf("%s: %d of %zu clips cut well with no doubt, %zu of %zu unread given no clip\n", GetParam().c_str(),
                wellAndSure, a.texts.size() - a.truth.unread.size(), unreadGivenNoClip, a.truth.unread.size());
    for (std::size_t k = 1; k < a.clips.size(); ++k) {
        if (a.clips[k].found && a.clips[k - 1].found) {
            EXPECT_LE(a.clips[k - 1].end, a.clips[k].begin) << "clips overlap";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AlignedTrack,
                         testing::ValuesIn(alignedTracks()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Another page's recording: no clip of it passes for a sentence of this
// page. Each case's track meets another case's texts, in every reader.
TEST(AlignedPage, AnotherPagesRecordingIsMarked)
{
    const struct {
        const char* track;
        const char* texts;
    } pairs[] = {{"heading-plain", "intro-plain"}, {"intro-noisy", "run-on-noisy"}, {"run-on-fast", "breath-fast"},
                 {"breath-slow", "twice-slow"}, {"twice-plain", "heading-plain"}};
    for (const auto& pair : pairs) {
        const Track track = decodeTrack(trackDir + "/" + pair.track + ".wav");
        const std::vector<std::string> texts = pageTexts(trackDir + "/" + pair.texts + ".texts");
        ASSERT_FALSE(texts.empty());
        const std::vector<SentenceClip> clips = alignSentences(track.samples, track.rate, texts);
        for (std::size_t k = 0; k < clips.size(); ++k)
            EXPECT_TRUE(!clips[k].found || clips[k].doubt != Doubt::none)
                << texts[k] << " takes " << double(clips[k].begin) / track.rate << "-"
                << double(clips[k].end) / track.rate << " s of " << pair.track << " with no doubt";
    }
}

// A word read twice: its clip is the first reading, and the second is in no clip.
TEST(AlignedWords, TheFirstReadingIsTheClip)
{
    const Aligned a = align("twice-plain");
    ASSERT_EQ(a.truth.extras.size(), a.texts.size());
    for (std::size_t k = 0; k < a.texts.size(); ++k) {
        const Sentence& second = a.truth.extras[k];
        EXPECT_LE(double(a.clips[k].end) / a.track.rate, second.start) << a.texts[k];
        if (k + 1 < a.texts.size()) {
            EXPECT_GE(double(a.clips[k + 1].begin) / a.track.rate, second.end) << a.texts[k + 1];
        }
    }
}

// A speaker's name printed before a dialogue's turn is not read aloud, and
// nothing else is taken for one. (The dialogue tracks above show what the
// name would cost: a short turn, "Look!", found nowhere.)
TEST(AlignedPage, SpeakersNamesAreNotRead)
{
    const struct {
        const char* printed;
        const char* said;
    } cases[] = {{"Lily: Where is my red kite?", "Where is my red kite?"}, {"Mr Brown: Yes, I can.", "Yes, I can."},
                 {"Mr. Li: Hello!", "Hello!"}, {"A: Hi.", "Hi."},
                 {"Look at this: a red kite.", "Look at this: a red kite."}, {"At 10: lunch.", "At 10: lunch."},
                 {"My friend Tom: Hi.", "My friend Tom: Hi."}, {"Lily:", "Lily:"}, {"Time:10", "Time:10"}};
    for (const auto& c : cases)
        EXPECT_EQ(readAloud(c.printed), c.said) << c.printed;
}

// A page whose texts cannot be voiced is not aligned: it is cut by its pauses.
TEST(AlignedPage, OnlyVoicedTextsAreAligned)
{
    EXPECT_FALSE(alignable({"Where is it?", "它在哪里？"}));
    EXPECT_FALSE(alignable({}));
    EXPECT_TRUE(alignable({"Unit 3", "It is on the desk."}));
}

// The features against a reference computed apart, by numpy, for a chirp and
// noise: the same recipe written twice must agree.
TEST(Mfcc, MatchesTheReference)
{
    QFile file(QStringLiteral(MFCC_REFERENCE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    const int rate = lines[0].toInt();
    std::vector<float> samples;
    for (const QString& value : lines[1].split(' ', Qt::SkipEmptyParts))
        samples.push_back(value.toFloat());
    const Features features = mfcc(samples.data(), samples.size(), rate);
    ASSERT_EQ(features.frames(), std::size_t(lines.size() - 2));
    double worst = 0;
    for (std::size_t i = 0; i < features.frames(); ++i) {
        const QStringList expected = lines[int(i) + 2].split(' ', Qt::SkipEmptyParts);
        ASSERT_EQ(expected.size(), cepstralCoefficients);
        for (int k = 0; k < cepstralCoefficients; ++k)
            worst = std::max(worst, std::abs(double(features.frame(i)[k]) - expected[k].toDouble()));
    }
    EXPECT_LT(worst, 1e-3);
}

} // namespace
