// Cutting a page's recording by what is said: how well, on every aligned
// fixture the tests read (each page in four readers), and how fast, on a
// 3-minute track of 40 sentences after a tune. Memory is the process's peak,
// shown as max_rss_mb after the long track's run.

#include "aligner/alignment.h"
#include "importer/track.h"
#include "tests/fixtures/import/track_truth.h"

#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

std::vector<std::string> textsOf(const QString& path)
{
    QFile file(path);
    std::vector<std::string> texts;
    if (file.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
            texts.push_back(line.toStdString());
    return texts;
}

std::vector<std::string> sentenceTexts(const Truth& truth)
{
    std::vector<std::string> texts;
    for (const Sentence& sentence : truth.sentences)
        texts.push_back(sentence.text);
    return texts;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// The fixture of the next case read by the same reader (names are CASE-READER).
QString anotherPage(const QStringList& names, int index)
{
    const QString reader = names[index].section('-', -1);
    for (int step = 1; step < names.size(); ++step) {
        const QString& other = names[(index + step) % names.size()];
        if (other.section('-', -1) == reader)
            return other;
    }
    return names[index];
}

// Every fixture: boundaries within 150 ms, clips cut wrong with no doubt,
// sentences not read and marked so, sentences read but given no clip; and
// each fixture's track against another page's texts: clips with no doubt.
void fixtures(benchmark::State& state)
{
    int boundaries = 0, good = 0, wrongUnmarked = 0, unread = 0, unreadMarked = 0, clips = 0, doubtful = 0, lost = 0;
    int otherPageClips = 0, otherPageUnmarked = 0;
    const QStringList names = QStringLiteral(ALIGNED_TRACKS).split(',');
    for (auto _ : state) {
        boundaries = good = wrongUnmarked = unread = unreadMarked = clips = doubtful = lost = 0;
        otherPageClips = otherPageUnmarked = 0;
        for (int index = 0; index < names.size(); ++index) {
            const QString& name = names[index];
            const QString base = QStringLiteral(ALIGNED_DIR "/") + name;
            const Track track = decodeTrack(base + ".wav");
            const Truth truth = readTruth(base + ".txt");
            const std::vector<std::string> texts = textsOf(base + ".texts");
            const std::vector<SentenceClip> cut = alignSentences(track.samples, track.rate, texts);
            for (std::size_t k = 0; k < texts.size(); ++k) {
                const Sentence* sentence = sentenceOf(truth, texts[k]);
                if (!sentence) {
                    ++unread;
                    unreadMarked += !cut[k].found && cut[k].doubt == Doubt::notInRecording;
                    continue;
                }
                ++clips;
                lost += !cut[k].found;
                doubtful += cut[k].doubt != Doubt::none;
                const CutsWell well = cut[k].found ? cutsWell({cut[k].begin, cut[k].end}, *sentence, truth, track.rate)
                                                   : CutsWell{};
                boundaries += 2;
                good += well.begin + well.end;
                if (!(well.begin && well.end) && cut[k].doubt == Doubt::none) {
                    ++wrongUnmarked;
                    std::fprintf(stderr, "wrong and unmarked: %s, %s\n", qPrintable(name), texts[k].c_str());
                }
            }
            const QString other = anotherPage(names, index);
            const std::vector<std::string> otherTexts = textsOf(QStringLiteral(ALIGNED_DIR "/") + other + ".texts");
            for (const SentenceClip& clip : alignSentences(track.samples, track.rate, otherTexts)) {
                otherPageClips += clip.found;
                otherPageUnmarked += clip.found && clip.doubt == Doubt::none;
            }
        }
    }
    state.counters["boundaries"] = boundaries;
    state.counters["good_boundaries_pct"] = 100.0 * good / boundaries;
    state.counters["clips"] = clips;
    state.counters["doubtful"] = doubtful;
    state.counters["wrong_unmarked"] = wrongUnmarked;
    state.counters["unread"] = unread;
    state.counters["unread_marked"] = unreadMarked;
    state.counters["read_lost"] = lost;
    state.counters["other_page_clips"] = otherPageClips;
    state.counters["other_page_unmarked"] = otherPageUnmarked;
}

// The alignment alone (synthesis, features, warp, cuts) of a decoded
// 3-minute track to its 40 sentences.
void longTrack(benchmark::State& state)
{
    const Truth truth = readTruth(QStringLiteral(LONG_ALIGNED_TRACK ".txt"));
    const std::vector<std::string> texts = sentenceTexts(truth);
    const Track track = decodeTrack(QStringLiteral(LONG_ALIGNED_TRACK ".mp3"));
    std::vector<SentenceClip> cut;
    for (auto _ : state)
        cut = alignSentences(track.samples, track.rate, texts);
    int good = 0, doubtful = 0;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const CutsWell well = cutsWell({cut[k].begin, cut[k].end}, truth.sentences[k], truth, track.rate);
        good += well.begin + well.end;
        doubtful += cut[k].doubt != Doubt::none;
    }
    state.counters["track_s"] = double(track.samples.size()) / track.rate;
    state.counters["sentences"] = double(texts.size());
    state.counters["good_boundaries_pct"] = 100.0 * good / double(2 * texts.size());
    state.counters["doubtful"] = doubtful;
    state.counters["max_rss_mb"] = peakMegabytes();
}

} // namespace

BENCHMARK(longTrack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fixtures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
