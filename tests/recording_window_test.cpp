// A page's recording in the editor's window: shown as a strip under the page,
// a segment per hotspot and a divider in each pause; a divider dropped
// elsewhere moves the two clips' ends and writes them again, and undo puts
// back the ends and the files. And a hotspot's clip recorded from the
// microphone of a sound server of the test's own, into which it says a
// sentence in a room.
#include "editor/editor_window.h"
#include "editor/recording_strip.h"
#include "importer/track.h"
#include "tests/fixtures/import/track_truth.h"
#include "tests/support/folder_files.h"
#include "tests/support/sound_server.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

const QString book = QStringLiteral(IMPORT_DIR "/book.pdf");
const QString lessonTrack = QStringLiteral(IMPORT_DIR "/lesson-track.mp3");

double seconds(qint64 sample)
{
    return double(sample) / trackRate;
}

class RecordingWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.setReporter([this](const QString& message) { reported << message; });
        ASSERT_TRUE(window.openFolder(dir.path()));
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        strip = window.findChild<RecordingStrip*>(QStringLiteral("recordingStrip"));
        ASSERT_NE(strip, nullptr);
    }
    void importPage(const QString& track)
    {
        ASSERT_TRUE(window.runImport({.source = book, .page = 2, .region = {}, .wholePage = false,
                                      .lowerHalf = {}, .screen = ReadingScreen::Lessons, .entry = 4, .track = track}))
            << reported.join('\n').toStdString();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString clip(int k) const { return path(QStringLiteral("2-1-%1.mp3").arg(k + 1)); }
    std::vector<Span> spans() const
    {
        const RecordingPtr shown = window.shownRecording();
        return shown ? shown->spans : std::vector<Span>{};
    }
    void chooseEntry(int entry) { window.findChild<QListWidget*>(QStringLiteral("entryList"))->setCurrentRow(entry); }
    void undo() { window.findChild<QAction*>(QStringLiteral("undo"))->trigger(); }
    void redo() { window.findChild<QAction*>(QStringLiteral("redo"))->trigger(); }

    QTemporaryDir dir;
    EditorWindow window{QStringLiteral("fakesink")};
    RecordingStrip* strip = nullptr;
    QStringList reported;
};

TEST_F(RecordingWindow, APageImportedWithItsRecordingShowsASegmentPerHotspotPartedInThePauses)
{
    importPage(lessonTrack);
    ASSERT_TRUE(strip->isVisible());
    const Truth truth = readTruth(QStringLiteral(IMPORT_DIR "/lesson-track.txt"));
    const std::vector<Span> parts = spans();
    ASSERT_EQ(parts.size(), truth.sentences.size());
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        const double divider = seconds(dividerPosition(parts, int(k)));
        EXPECT_GT(divider, truth.sentences[k].end) << "divider " << k + 1;
        EXPECT_LT(divider, truth.sentences[k + 1].start) << "divider " << k + 1;
    }

    // A click on a segment plays it; another entry has no strip, and coming back shows it again.
    const int middle = (strip->xOf(parts[2].begin) + strip->xOf(parts[2].end)) / 2;
    QTest::mouseClick(strip, Qt::LeftButton, {}, {middle, strip->height() / 2});
    EXPECT_TRUE(window.player().isOpen());
    EXPECT_EQ(window.player().Error(), 0) << window.player().errorText().toStdString();
    chooseEntry(3);
    EXPECT_FALSE(strip->isVisible());
    chooseEntry(4);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(reported, QStringList());
}

TEST_F(RecordingWindow, ADividerDroppedMovesItsTwoClipsEndsAndUndoPutsThemAndTheirFilesBack)
{
    importPage(lessonTrack);
    const std::vector<Span> before = spans();
    const QMap<QString, QByteArray> filesBefore = snapshot(dir.path());
    const int divider = 4;
    const int from = strip->xOf(dividerPosition(before, divider));
    const int to = strip->xOf(dividerPosition(before, divider) + trackRate / 4);
    ASSERT_GT(to, from);
    const qint64 dropped = strip->sampleAt(to);
    QTest::mousePress(strip, Qt::LeftButton, {}, {from, 30});
    QTest::mouseMove(strip, {(from + to) / 2, 30});
    QTest::mouseRelease(strip, Qt::LeftButton, {}, {to, 30});

    const std::vector<Span> after = spans();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[divider].end, dropped);
    EXPECT_EQ(after[divider + 1].begin, dropped);
    EXPECT_EQ(after[divider].begin, before[divider].begin);
    EXPECT_EQ(after[divider + 1].end, before[divider + 1].end);
    // The first second after the divider is heard at once.
    EXPECT_TRUE(window.player().isOpen());
    EXPECT_EQ(window.document().undoStack()->undoText(), QStringLiteral("移动分界 (move a divider)"));

    // Only the two clips that meet there are written again, each holding its new stretch.
    const QMap<QString, QByteArray> filesAfter = snapshot(dir.path());
    for (auto file = filesBefore.begin(); file != filesBefore.end(); ++file) {
        const bool moved = file.key() == QFileInfo(clip(divider)).fileName()
                           || file.key() == QFileInfo(clip(divider + 1)).fileName();
        EXPECT_EQ(filesAfter.value(file.key()) != file.value(), moved) << file.key().toStdString();
    }
    for (const int k : {divider, divider + 1}) {
        const double heard = double(decodeTrack(clip(k)).samples.size()) / trackRate;
        EXPECT_NEAR(heard, seconds(after[k].end - after[k].begin), 0.08) << "clip " << k + 1;
    }

    // Undone from another entry, the step shows its own.
    chooseEntry(3);
    undo();
    EXPECT_EQ(window.findChild<QListWidget*>(QStringLiteral("entryList"))->currentRow(), 4);
    const std::vector<Span> undone = spans();
    ASSERT_EQ(undone.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(undone[k].begin, before[k].begin) << k;
        EXPECT_EQ(undone[k].end, before[k].end) << k;
    }
    EXPECT_EQ(snapshot(dir.path()), filesBefore);
    redo();
    EXPECT_EQ(spans()[divider].end, dropped);
    EXPECT_EQ(snapshot(dir.path()), filesAfter);
    EXPECT_EQ(reported, QStringList());
}

// A hotspot removed after the recording was cut takes no segment with it: the
// segments keep their clips by name, and a divider writes those.
TEST_F(RecordingWindow, ADividerWritesItsSegmentsOwnClipsAfterAHotspotIsRemoved)
{
    importPage(lessonTrack);
    window.selection().choose(2);
    window.findChild<QAction*>(QStringLiteral("deleteSpot"))->trigger();
    ASSERT_EQ(window.document().page(ReadingScreen::Lessons, 4)->spots.size(), 12u);
    const std::vector<Span> before = spans();
    const QMap<QString, QByteArray> filesBefore = snapshot(dir.path());
    const int divider = 4;
    const int from = strip->xOf(dividerPosition(before, divider));
    const int to = strip->xOf(dividerPosition(before, divider) + trackRate / 4);
    QTest::mousePress(strip, Qt::LeftButton, {}, {from, 30});
    QTest::mouseMove(strip, {to, 30});
    QTest::mouseRelease(strip, Qt::LeftButton, {}, {to, 30});

    const QMap<QString, QByteArray> filesAfter = snapshot(dir.path());
    QStringList written;
    for (auto file = filesBefore.begin(); file != filesBefore.end(); ++file)
        if (filesAfter.value(file.key()) != file.value())
            written << file.key();
    EXPECT_EQ(written, QStringList({QStringLiteral("2-1-5.mp3"), QStringLiteral("2-1-6.mp3")}));
    EXPECT_EQ(reported, QStringList());
}

TEST_F(RecordingWindow, ARecordingImportedOntoAPageCutsItsClipsAsOneStep)
{
    importPage({});
    EXPECT_FALSE(strip->isVisible());
    chooseEntry(4);
    ASSERT_TRUE(window.importRecording(lessonTrack)) << reported.join('\n').toStdString();
    EXPECT_TRUE(strip->isVisible());
    // The hotspots' sizes alone stand in for their sentences' lengths.
    const Truth truth = readTruth(QStringLiteral(IMPORT_DIR "/lesson-track.txt"));
    EXPECT_EQ(goodBoundaries(spans(), truth, trackRate), int(truth.sentences.size()) - 1);
    for (std::size_t k = 0; k < truth.sentences.size(); ++k)
        EXPECT_TRUE(QFile::exists(clip(int(k)))) << k + 1;
    EXPECT_EQ(window.document().undoStack()->undoText(), QStringLiteral("导入录音 (import a recording)"));

    // The clips were not there before: undo takes them away, redo writes them again.
    undo();
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(QFile::exists(clip(0)));
    EXPECT_FALSE(QFile::exists(clip(12)));
    redo();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_GT(contents(clip(12)).size(), 1000);
    EXPECT_EQ(reported, QStringList());
}

TEST_F(RecordingWindow, ARecordingThatCannotBeCutIsRefusedAndWritesNothing)
{
    importPage({});
    chooseEntry(4);
    const QMap<QString, QByteArray> files = snapshot(dir.path());
    const int steps = window.document().undoStack()->count();
    const struct {
        const char* what;
        QString track;
        const char* says;
    } cases[] = {
        {"a recording that is not there", path(QStringLiteral("gone.mp3")), "gone.mp3"},
        {"fewer pauses than hotspots", QStringLiteral(TRACK_DIR "/few-pauses.wav"), "pause"},
        {"a picture, not a recording", path(QStringLiteral("2-1.JPG")), "2-1.JPG"},
    };
    for (const auto& refused : cases) {
        reported.clear();
        EXPECT_FALSE(window.importRecording(refused.track)) << refused.what;
        ASSERT_EQ(reported.size(), 1) << refused.what;
        EXPECT_TRUE(reported[0].contains(QString::fromUtf8(refused.says))) << reported[0].toStdString();
        EXPECT_EQ(snapshot(dir.path()), files) << refused.what;
        EXPECT_EQ(window.document().undoStack()->count(), steps) << refused.what;
        EXPECT_FALSE(strip->isVisible()) << refused.what;
    }
    // A page with no hotspots has nothing to cut a recording for.
    reported.clear();
    chooseEntry(5);
    EXPECT_FALSE(window.importRecording(lessonTrack));
    EXPECT_EQ(reported.size(), 1);
}

// A book being made in the window: two pages imported without their
// recordings save, each marked ⚠; the pack is refused, naming the clips still
// to come, until each page's recording is imported.
TEST_F(RecordingWindow, ABookMadePageByPageSavesAndIsExportedOnceEachPagesRecordingIsIn)
{
    importPage({});
    ASSERT_TRUE(window.runImport({.source = QStringLiteral(IMPORT_DIR "/ten.pdf"), .page = 1, .region = {},
                                  .wholePage = false, .lowerHalf = {}, .screen = ReadingScreen::Lessons, .entry = 5,
                                  .track = {}}))
        << reported.join('\n').toStdString();
    const auto entryText = [&](int entry) {
        return window.findChild<QListWidget*>(QStringLiteral("entryList"))->item(entry)->text();
    };
    EXPECT_TRUE(entryText(4).startsWith(QStringLiteral("⚠"))) << entryText(4).toStdString();
    EXPECT_TRUE(entryText(5).startsWith(QStringLiteral("⚠"))) << entryText(5).toStdString();
    ASSERT_TRUE(window.save()) << reported.join('\n').toStdString();
    EXPECT_FALSE(window.document().isModified());
    EXPECT_TRUE(window.document().missingClips().contains(QStringLiteral("2-2-10.mp3")));

    const QString pack = path(QStringLiteral("book.pelomi"));
    EXPECT_FALSE(window.exportPack(pack));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("2-1-1.mp3")) && reported[0].contains(QStringLiteral("2-2-1.mp3")))
        << reported[0].toStdString();
    EXPECT_FALSE(QFile::exists(pack));

    chooseEntry(4);
    ASSERT_TRUE(window.importRecording(lessonTrack)) << reported.join('\n').toStdString();
    EXPECT_TRUE(entryText(4).startsWith(QStringLiteral("✓"))) << entryText(4).toStdString();
    chooseEntry(5);
    ASSERT_TRUE(window.importRecording(QStringLiteral(IMPORT_DIR "/ten-track.mp3"))) << reported.join('\n').toStdString();
    EXPECT_TRUE(entryText(5).startsWith(QStringLiteral("✓"))) << entryText(5).toStdString();
    EXPECT_EQ(window.document().missingClips(), QStringList());
    ASSERT_TRUE(window.save());
    EXPECT_TRUE(window.exportPack(pack)) << reported.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(pack));
}

class MicrophoneWindow : public RecordingWindow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sound.isValid());
        useSoundServerIn(sound.path());
        RecordingWindow::SetUp();
        importPage({});  // its hotspots name the clips still to be recorded
        chooseEntry(4);
        window.selection().choose(1);
        record = window.findChild<QAction*>(QStringLiteral("recordClip"));
        ASSERT_NE(record, nullptr);
    }
    QTemporaryDir sound;
    QAction* record = nullptr;
};

TEST_F(MicrophoneWindow, ATakeBecomesTheHotspotsClipTrimmedToItsSpeechAsOneStep)
{
    SpokenInput input(sound.path(), trackRate);
    ASSERT_TRUE(input.ready()) << "the sound server did not start with its microphone";
    const Track sentence = decodeTrack(QStringLiteral(TRACK_DIR "/sentence.wav"));
    const Truth truth = readTruth(QStringLiteral(TRACK_DIR "/sentence.txt"));
    const std::vector<float> said = saidInARoom(sentence.samples, trackRate);

    record->trigger();
    ASSERT_TRUE(window.isRecording()) << reported.join('\n').toStdString();
    EXPECT_TRUE(record->isChecked());
    ASSERT_TRUE(input.say(said.data(), said.data() + said.size()));
    QTest::qWait(300);
    record->trigger();
    EXPECT_FALSE(window.isRecording());
    EXPECT_FALSE(record->isChecked());
    ASSERT_EQ(reported, QStringList());

    // A second of the room on either side is left out; the sentence is kept whole.
    const double kept = double(decodeTrack(clip(1)).samples.size()) / trackRate;
    const double spoken = truth.sentences[0].end - truth.sentences[0].start;
    EXPECT_GT(kept, spoken - 0.1);
    EXPECT_LT(kept, spoken + 0.4);
    EXPECT_EQ(window.document().page(ReadingScreen::Lessons, 4)->spots[1].clip, "2-1-2.mp3");
    EXPECT_TRUE(window.player().isOpen());  // it plays back
    EXPECT_EQ(window.document().undoStack()->undoText(), QStringLiteral("录音 (record a clip)"));

    const QByteArray recorded = contents(clip(1));
    undo();
    EXPECT_FALSE(QFile::exists(clip(1)));
    redo();
    EXPECT_EQ(contents(clip(1)), recorded);
}

TEST_F(MicrophoneWindow, WithNoMicrophoneTheEditorSaysSoAndChangesNothing)
{
    // Nobody listens where the sound server would be.
    const QMap<QString, QByteArray> files = snapshot(dir.path());
    const int steps = window.document().undoStack()->count();
    record->trigger();
    EXPECT_FALSE(window.isRecording());
    EXPECT_FALSE(record->isChecked());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("no microphone"))) << reported[0].toStdString();
    EXPECT_TRUE(reported[0].contains(QStringLiteral("Connection refused"))) << reported[0].toStdString();
    EXPECT_EQ(snapshot(dir.path()), files);
    EXPECT_EQ(window.document().undoStack()->count(), steps);
}

} // namespace

const TestMain testMain({.application = TestApplication::Widgets, .mediaSystem = true});
