// A page's sentences split and joined in the editor's window while the page
// has its recording: the recording is cut again with each, a clip per
// sentence, in the same step, which undo takes back with the clip files.
#include "editor/editor_window.h"
#include "editor/recording_strip.h"
#include "editor/sentences.h"
#include "importer/track.h"
#include "tests/fixtures/import/track_truth.h"
#include "tests/support/folder_files.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

double seconds(qint64 sample)
{
    return double(sample) / trackRate;
}

class SentenceWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.setReporter([this](const QString& message) { reported << message; });
        ASSERT_TRUE(window.openFolder(dir.path()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.runImport({.source = QStringLiteral(IMPORT_DIR "/book.pdf"), .page = 2, .region = {},
                                      .wholePage = false, .lowerHalf = {}, .screen = ReadingScreen::Lessons,
                                      .entry = 4, .track = QStringLiteral(IMPORT_DIR "/lesson-track.mp3")}))
            << reported.join('\n').toStdString();
    }
    const ContentPage& page() { return *window.document().page(ReadingScreen::Lessons, 4); }
    Sentences sentences() { return sentencesOf(page().spots); }
    std::size_t segments() { return window.shownRecording() ? window.shownRecording()->spans.size() : 0; }
    // Each segment plays one sentence, each sentence's clip is one segment.
    void expectASegmentPerSentence()
    {
        const RecordingPtr shown = window.shownRecording();
        ASSERT_NE(shown, nullptr);
        std::vector<int> played = segmentSentences(*shown, page().spots);
        ASSERT_EQ(played.size(), sentences().spots.size());
        for (std::size_t k = 0; k < played.size(); ++k)
            EXPECT_EQ(played[k], int(k)) << "segment " << k + 1;
    }
    double clipSeconds(int sentence)
    {
        const std::string& clip = page().spots[std::size_t(sentences().spots[std::size_t(sentence)].front())].clip;
        return double(decodeTrack(dir.filePath(QString::fromStdString(clip))).samples.size()) / trackRate;
    }
    void trigger(const char* name) { window.findChild<QAction*>(QString::fromLatin1(name))->trigger(); }
    int steps() { return window.document().undoStack()->index(); }

    QTemporaryDir dir;
    EditorWindow window{QStringLiteral("fakesink")};
    QStringList reported;
};

TEST_F(SentenceWindow, SplitAndJoinCutTheRecordingAgainInTheirOneStep)
{
    const Truth truth = readTruth(QStringLiteral(IMPORT_DIR "/lesson-track.txt"));
    const std::size_t count = sentences().spots.size();
    ASSERT_EQ(count, truth.sentences.size());
    ASSERT_GE(count, 3u);
    expectASegmentPerSentence();
    const QMap<QString, QByteArray> cut = snapshot(dir.path());
    const int before = steps();

    // The second and third joined: a clip for each sentence as the page now
    // stands, the joined one holding both as they are read.
    window.selection().choose({sentences().spots[1].front(), sentences().spots[2].front()}, -1);
    trigger("joinSentences");
    EXPECT_EQ(reported, QStringList());
    EXPECT_EQ(steps(), before + 1);
    ASSERT_EQ(sentences().spots.size(), count - 1);
    EXPECT_EQ(segments(), count - 1);
    expectASegmentPerSentence();
    const double both = truth.sentences[2].end - truth.sentences[1].start;
    EXPECT_GT(clipSeconds(1), both);
    EXPECT_LT(clipSeconds(1), both + 0.5);
    EXPECT_TRUE(window.findChild<RecordingStrip*>(QStringLiteral("recordingStrip"))->isVisible());
    const QMap<QString, QByteArray> joined = snapshot(dir.path());

    trigger("undo");
    EXPECT_EQ(sentences().spots.size(), count);
    EXPECT_EQ(segments(), count);
    EXPECT_EQ(snapshot(dir.path()), cut);
    trigger("redo");
    EXPECT_EQ(segments(), count - 1);
    EXPECT_EQ(snapshot(dir.path()), joined);

    // Split again where they met: the two clips come back, each its sentence.
    window.selection().choose(sentences().spots[1][1]);
    trigger("splitSentence");
    EXPECT_EQ(reported, QStringList());
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(sentences().spots.size(), count);
    EXPECT_EQ(segments(), count);
    expectASegmentPerSentence();
    for (const int k : {1, 2}) {
        const double said = truth.sentences[std::size_t(k)].end - truth.sentences[std::size_t(k)].start;
        EXPECT_GT(clipSeconds(k), said) << "sentence " << k + 1;
        EXPECT_LT(clipSeconds(k), said + 0.5) << "sentence " << k + 1;
    }
    trigger("undo");
    EXPECT_EQ(segments(), count - 1);
    EXPECT_EQ(snapshot(dir.path()), joined);
}

// Dividers placed by hand, kept through the new cut a join makes: the one
// before the joined sentences stays where the hand put it; those after them,
// whose clips' names now belong to the next sentences, give way to the new
// cut, and every clip still holds its own sentence.
TEST_F(SentenceWindow, AJoinKeepsOnlyTheHandPlacedDividersThatStillPartTheirSentences)
{
    const Truth truth = readTruth(QStringLiteral(IMPORT_DIR "/lesson-track.txt"));
    auto* strip = window.findChild<RecordingStrip*>(QStringLiteral("recordingStrip"));
    const auto place = [&](int divider) {
        const std::vector<Span> spans = window.shownRecording()->spans;
        const int from = strip->xOf(dividerPosition(spans, divider));
        const int to = strip->xOf(dividerPosition(spans, divider) + trackRate / 10);
        QTest::mousePress(strip, Qt::LeftButton, {}, {from, 30});
        QTest::mouseMove(strip, {to, 30});
        QTest::mouseRelease(strip, Qt::LeftButton, {}, {to, 30});
        return strip->sampleAt(to);
    };
    const qint64 first = place(0);
    place(6);
    ASSERT_EQ(handPlacedCount(*window.shownRecording()), 2);
    window.setAsker([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });  // keep them
    window.selection().choose({sentences().spots[1].front(), sentences().spots[2].front()}, -1);
    trigger("joinSentences");
    EXPECT_EQ(reported, QStringList());

    const RecordingPtr joined = window.shownRecording();
    ASSERT_EQ(joined->spans.size(), truth.sentences.size() - 1);
    EXPECT_EQ(joined->spans[0].end, first);
    EXPECT_EQ(handPlacedCount(*joined), 1);
    for (std::size_t k = 0; k < joined->spans.size(); ++k) {
        // The second holds the second sentence and the third.
        const std::size_t from = k < 2 ? k : k + 1, to = k < 1 ? k : k + 1;
        EXPECT_LE(seconds(joined->spans[k].begin), truth.sentences[from].start) << "clip " << k + 1;
        EXPECT_GE(seconds(joined->spans[k].end), truth.sentences[to].end) << "clip " << k + 1;
    }
}

const TestMain testMain({.application = TestApplication::Widgets, .mediaSystem = true});

} // namespace
