// A page's recording in the editor's window: shown as a strip under the page,
// a segment per hotspot and a divider in each pause; a divider dropped
// elsewhere moves the two clips' ends and writes them again, and undo puts
// back the ends and the files. A recording imported onto a page with printed
// texts is cut by what is said, its doubts marked and gone through with F8;
// a divider placed by hand is asked about before a new cut replaces it. And a
// hotspot's clip recorded from the microphone of a sound server of the test's
// own, into which it says a sentence in a room.
#include "editor/editor_window.h"
#include "editor/recording_strip.h"
#include "editor/sentences.h"
#include "importer/track.h"
#include "tests/fixtures/import/track_truth.h"
#include "tests/support/folder_files.h"
#include "tests/support/sound_server.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QListWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <optional>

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
    // The page's hotspots as if drawn by hand: they know no printed text.
    void forgetTexts()
    {
        ContentPage drawn = *window.document().page(ReadingScreen::Lessons, 4);
        for (ContentSpot& spot : drawn.spots)
            spot.text.clear();
        window.document().setPage(ReadingScreen::Lessons, 4, drawn, QStringLiteral("drawn by hand"));
    }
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
    // Hotspots drawn by hand know no printed text: the track is cut at its
    // pauses, their sizes standing in for their sentences' lengths.
    forgetTexts();
    ASSERT_TRUE(window.importRecording(lessonTrack)) << reported.join('\n').toStdString();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(window.shownRecording()->doubts, std::vector<Doubt>(window.shownRecording()->spans.size(), Doubt::none));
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
    forgetTexts();  // cut at its pauses, as a page with no text is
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

// A page of printed sentences read after a tune and an instruction it does
// not print, and a last line printed in two pieces that the recording does
// not read.
class DoubtWindow : public RecordingWindow {
protected:
    void SetUp() override
    {
        RecordingWindow::SetUp();
        QImage picture(748, 615, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(path(QStringLiteral("2-1.JPG"))));
        QFile file(QStringLiteral(ALIGNED_DIR "/intro-plain.texts"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
            texts.push_back(line.toStdString());
        ContentPage page{ReadingScreen::Lessons, 4, "2-1.JPG"};
        for (std::size_t k = 0; k < texts.size(); ++k)
            page.spots.push_back({{60, 20 + 70 * int(k), 500, 50}, "", texts[k]});
        page.spots.push_back({{60, 400, 300, 50}, "last.mp3", "Draw a kite"});
        page.spots.push_back({{60, 470, 300, 50}, "last.mp3", "and colour it."});
        texts.push_back("Draw a kite and colour it.");
        window.document().setPage(ReadingScreen::Lessons, 4, page, QStringLiteral("a page"));
        printed = page;
        chooseEntry(4);
    }
    QStringList rows() const
    {
        const auto* list = window.findChild<QListWidget*>(QStringLiteral("spotList"));
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }
    QString tipAt(int x)
    {
        QToolTip::hideText();
        const QPoint at(x, strip->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, strip->mapToGlobal(at));
        QApplication::sendEvent(strip, &help);
        return QToolTip::text();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
    // Drags divider D by BY samples; returns where it was dropped.
    qint64 drag(int divider, qint64 by)
    {
        const int from = strip->xOf(dividerPosition(spans(), divider));
        const int to = strip->xOf(dividerPosition(spans(), divider) + by);
        QTest::mousePress(strip, Qt::LeftButton, {}, {from, 30});
        QTest::mouseMove(strip, {to, 30});
        QTest::mouseRelease(strip, Qt::LeftButton, {}, {to, 30});
        return strip->sampleAt(to);
    }

    std::vector<std::string> texts;
    std::optional<ContentPage> printed;
    const QString track = QStringLiteral(ALIGNED_DIR "/intro-plain.wav");
};

TEST_F(DoubtWindow, ARecordingIsCutByWhatIsSaidAndItsDoubtsAreMarkedInTheStripAndTheList)
{
    ASSERT_TRUE(window.importRecording(track)) << reported.join('\n').toStdString();
    const RecordingPtr shown = window.shownRecording();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->spans.size(), texts.size());

    // The tune and the instruction are in no clip; the line not read has
    // none, no file, and stays marked. Every clip is cut well or marked.
    const Truth truth = readTruth(QStringLiteral(ALIGNED_DIR "/intro-plain.txt"));
    const std::size_t last = texts.size() - 1;
    EXPECT_EQ(shown->doubts[last], Doubt::notInRecording);
    EXPECT_EQ(shown->spans[last].begin, shown->spans[last].end);
    EXPECT_FALSE(QFile::exists(clip(int(last))));
    EXPECT_EQ(window.document().page(ReadingScreen::Lessons, 4)->spots.back().clip, "2-1-5.mp3");
    for (std::size_t k = 0; k < last; ++k) {
        const Sentence* said = sentenceOf(truth, texts[k]);
        ASSERT_NE(said, nullptr) << texts[k];
        const CutsWell well = cutsWell(shown->spans[k], *said, truth, trackRate);
        EXPECT_TRUE((well.begin && well.end) || shown->doubts[k] != Doubt::none) << texts[k];
        EXPECT_TRUE(QFile::exists(clip(int(k)))) << texts[k];
    }
    EXPECT_GT(shown->spans.front().begin, truth.extras.front().end * trackRate);

    // The status bar says how many to check, and how.
    const auto doubtful = std::ranges::count_if(shown->doubts, [](Doubt doubt) { return doubt != Doubt::none; });
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("%1 clips to check: F8").arg(doubtful)))
        << window.statusBar()->currentMessage().toStdString();

    // Each hotspot's row says its sentence's doubt, and only a doubtful one is marked.
    const QStringList list = rows();
    const Sentences sentences = sentencesOf(window.document().page(ReadingScreen::Lessons, 4)->spots);
    ASSERT_EQ(list.size(), 6);
    for (int row = 0; row < list.size(); ++row) {
        const Doubt doubt = shown->doubts[std::size_t(sentences.of[std::size_t(row)])];
        EXPECT_EQ(list[row].contains(QStringLiteral("⚠")), doubt != Doubt::none) << list[row].toStdString();
        EXPECT_TRUE(list[row].contains(QString::fromUtf8(doubtText(doubt)))) << list[row].toStdString();
    }
    EXPECT_TRUE(list[4].contains(QStringLiteral("not in the recording")));
    EXPECT_TRUE(list[5].contains(QStringLiteral("not in the recording")));

    // The strip gives the reason where the line would be, and over each doubtful clip.
    EXPECT_TRUE(tipAt(strip->xOf(shown->spans[last].begin)).contains(QStringLiteral("not in the recording")));
    for (std::size_t k = 0; k < last; ++k)
        if (shown->doubts[k] != Doubt::none) {
            const int middle = (strip->xOf(shown->spans[k].begin) + strip->xOf(shown->spans[k].end)) / 2;
            EXPECT_TRUE(tipAt(middle).contains(QString::fromUtf8(doubtText(shown->doubts[k])))) << texts[k];
        }
    // No divider gives the line not read a neighbour's sound.
    EXPECT_EQ(dividersOf(shown->spans), std::vector<int>({0, 1, 2}));
    EXPECT_EQ(reported, QStringList());
}

// Cut at its pauses, with no text to go by, the line not read took sound
// that is not its own; cut by what is said, it has none, and its file goes.
TEST_F(DoubtWindow, ALineNotReadLosesTheClipAnEarlierCutGaveIt)
{
    forgetTexts();
    ASSERT_TRUE(window.importRecording(track)) << reported.join('\n').toStdString();
    const QByteArray wrong = contents(clip(4));
    ASSERT_FALSE(wrong.isEmpty());
    window.document().setPage(ReadingScreen::Lessons, 4, *printed, QStringLiteral("texts back"));
    ASSERT_TRUE(window.importRecording(track)) << reported.join('\n').toStdString();
    EXPECT_EQ(window.shownRecording()->doubts[4], Doubt::notInRecording);
    EXPECT_FALSE(QFile::exists(clip(4)));
    EXPECT_TRUE(window.document().missingClips().contains(QStringLiteral("2-1-5.mp3")));  // still to be recorded
    undo();
    EXPECT_EQ(contents(clip(4)), wrong);
    redo();
    EXPECT_FALSE(QFile::exists(clip(4)));
    EXPECT_EQ(reported, QStringList());
}

// F8 and Shift+F8 go from one sentence to check to the next, choosing all of
// its hotspots, around the page.
TEST_F(DoubtWindow, F8ChoosesTheNextSentenceToCheck)
{
    ASSERT_TRUE(window.importRecording(track)) << reported.join('\n').toStdString();
    const std::vector<Doubt>& doubts = window.shownRecording()->doubts;
    const Sentences sentences = sentencesOf(window.document().page(ReadingScreen::Lessons, 4)->spots);
    std::vector<int> doubtful;
    for (std::size_t k = 0; k < doubts.size(); ++k)
        if (doubts[k] != Doubt::none)
            doubtful.push_back(int(k));
    ASSERT_FALSE(doubtful.empty());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.selection().choose(-1);
    for (const int sentence : doubtful) {
        key(Qt::Key_F8);
        EXPECT_EQ(window.selection().spots(), sentences.spots[std::size_t(sentence)]) << "sentence " << sentence + 1;
    }
    EXPECT_EQ(window.selection().spots(), std::vector<int>({4, 5}));  // the last line's two pieces
    key(Qt::Key_F8);
    EXPECT_EQ(window.selection().spots(), sentences.spots[std::size_t(doubtful.front())]);  // around the page
    key(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(window.selection().spots(), std::vector<int>({4, 5}));
}

// A divider placed by hand stays there: a new cut of the recording asks
// first, and keeps it when told to.
TEST_F(DoubtWindow, ADividerPlacedByHandIsAskedAboutBeforeANewCutReplacesIt)
{
    ASSERT_TRUE(window.importRecording(track)) << reported.join('\n').toStdString();
    const RecordingPtr cut = window.shownRecording();
    const int divider = dividersOf(cut->spans).at(1);
    const std::size_t after = segmentAfter(cut->spans, divider);
    const qint64 dropped = drag(divider, trackRate / 5);
    const RecordingPtr placed = window.shownRecording();
    ASSERT_NE(placed, cut);
    EXPECT_EQ(placed->spans[std::size_t(divider)].end, dropped);
    EXPECT_EQ(placed->spans[after].begin, dropped);
    EXPECT_EQ(placed->handPlaced, [&] {
        std::vector<bool> hand(cut->spans.size());
        hand[std::size_t(divider)] = true;
        return hand;
    }());
    // The teacher has heard where the two clips meet.
    EXPECT_EQ(placed->doubts[std::size_t(divider)], Doubt::none);
    EXPECT_EQ(placed->doubts[after], Doubt::none);
    const QByteArray placedClip = contents(clip(divider));

    const struct {
        const char* what;
        QString track;
        QMessageBox::StandardButton answer;
        bool imported;
        bool kept;  // the divider where the teacher put it
    } cases[] = {
        {"cancelled", track, QMessageBox::Cancel, false, true},
        {"another recording, cancelled", lessonTrack, QMessageBox::Cancel, false, true},
        {"the divider kept", track, QMessageBox::No, true, true},
        {"the divider replaced", track, QMessageBox::Yes, true, false},
    };
    for (const auto& again : cases) {
        QStringList asked;
        window.setAsker([&](const QString& question, QMessageBox::StandardButtons) {
            asked << question;
            return again.answer;
        });
        const RecordingPtr before = window.shownRecording();
        const int steps = window.document().undoStack()->count();
        EXPECT_EQ(window.importRecording(again.track), again.imported) << again.what;
        ASSERT_EQ(asked.size(), 1) << again.what;
        EXPECT_TRUE(asked[0].contains(QStringLiteral("1 dividers"))) << asked[0].toStdString();
        EXPECT_EQ(window.document().undoStack()->count(), steps + int(again.imported)) << again.what;
        EXPECT_EQ(window.shownRecording() == before, !again.imported) << again.what;
        const RecordingPtr now = window.shownRecording();
        EXPECT_EQ(now->spans[std::size_t(divider)].end == dropped && now->spans[after].begin == dropped, again.kept)
            << again.what;
        EXPECT_EQ(now->handPlaced, again.kept ? placed->handPlaced : cut->handPlaced) << again.what;
        if (again.kept) {
            EXPECT_EQ(contents(clip(divider)), placedClip) << again.what;
        }
    }

    // With no divider placed by hand, nothing is asked.
    QStringList asked;
    window.setAsker([&](const QString& question, QMessageBox::StandardButtons) {
        asked << question;
        return QMessageBox::Cancel;
    });
    ASSERT_TRUE(window.importRecording(track));
    EXPECT_EQ(asked, QStringList());
    EXPECT_EQ(reported, QStringList());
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
