// pelomi-editor --import, as a teacher runs it: a page made from the test
// book's PDF and its recording lands in the folder's content file as the
// window would save it, with its picture and clips; every refusal is one line,
// status 2, and leaves the folder exactly as it was.
#include "importer/page_import.h"
#include "tests/fixtures/import/book_truth.h"
#include "tests/support/folder_files.h"
#include "tests/support/test_main.h"
#include "textbook/content_file.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the editor as a child process on a temporary folder, then checks its exit status, its two
// output streams and the files it leaves. Argument lists go through runEditor, and the Outcome is
// compared with the known sentences of the test pages, with expected clip names or with a snapshot
// of the folder's bytes. The fixture gives each test a new folder holding a two-line content file.
// Runs within one test mostly share that folder, so a later import sees what earlier ones saved
// and their order matters. The last test calls fittedSize directly and starts no process.
const QString book = QStringLiteral(IMPORT_DIR "/book.pdf");
// IMPORT_DIR, like EDITOR and TRACK_DIR below, has to expand to a string literal, because it is
// joined to its neighbour at compile time.
const QString lessonTrack = QStringLiteral(IMPORT_DIR "/lesson-track.mp3");

// One finished run: the exit code and the two streams, kept apart so a test can require that one
// is empty while the other speaks.
struct Outcome {
    int status;
    QString out;
    QString error;
};

Outcome runEditor(const QStringList& arguments)
{
    QProcess editor;
    editor.start(QStringLiteral(EDITOR), arguments);
    // Blocks until the editor exits, for at most two minutes. The exit code and both streams are
    // read only after this, when the output is complete.
    editor.waitForFinished(120000);
    // Decoded as UTF-8 because the message about missing clips, matched further down, contains
    // Chinese text.
    return {editor.exitCode(), QString::fromUtf8(editor.readAllStandardOutput()),
            QString::fromUtf8(editor.readAllStandardError())};
}

// GoogleTest builds a new fixture object for each TEST_F, so no test sees another's folder, and
// QTemporaryDir deletes the folder when the object goes.
class Import : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile content(path("pelomi-content.txt"));
        ASSERT_TRUE(content.open(QIODevice::WriteOnly));
        // A header line and a note. The note shows whether an import keeps lines it did not write,
        // and the QFile's destructor flushes both to disk when SetUp returns, before an editor
        // reads them.
        content.write("pelomi-content 1\n# made by hand\n");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Arguments that import page 2 of the book into lesson entry 4. The extra options go in before
    // the folder, which has to stay the last argument.
    QStringList lesson(const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("--import"), book, QStringLiteral("--page"), QStringLiteral("2"),
                           QStringLiteral("--screen"), QStringLiteral("lesson"), QStringLiteral("--entry"),
                           QStringLiteral("4")}
               + more + QStringList{dir.path()};
    }

    QTemporaryDir dir;
};

TEST_F(Import, ALessonPageWithItsTrackIsSavedAsTheWindowSavesIt)
{
    const Outcome made = runEditor(lesson({QStringLiteral("--track"), lessonTrack}));
    ASSERT_EQ(made.status, 0) << made.error.toStdString();
    // Nothing of the editor's own on standard error but that the book's print
    // is small (GStreamer's MP3 decoder may grumble about the header frame lame writes).
    static const QRegularExpression editorLine(QStringLiteral("^pelomi-editor:(?! the print will be small)"),
                                               QRegularExpression::MultilineOption);
    EXPECT_FALSE(made.error.contains(editorLine)) << made.error.toStdString();

    // The sentences known to be on the page, in order; the import must find one spot for each.
    const std::vector<TrueBox> truths = readTruth(QStringLiteral(IMPORT_DIR "/lesson.truth"));
    // A line for each spot, then one for each clip a teacher should hear.
    const QStringList out = made.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList lines = out.filter(QRegularExpression(QStringLiteral("^spot ")));
    ASSERT_EQ(lines.size(), qsizetype(truths.size()));
    static const QRegularExpression doubtLine(QStringLiteral(
        "^doubt 2-1-\\d+\\.mp3 (not in the recording|poor match|beside a doubtful sentence|no pause at the boundary|"
        "sound left out beside it)$"));
    // Skips as many lines as there are spots, so a doubt line printed among the spots would push a
    // spot line into this range and fail the match.
    for (const QString& line : out.mid(lines.size()))
        EXPECT_TRUE(doubtLine.match(line).hasMatch()) << line.toStdString();
    static const QRegularExpression spotLine(QStringLiteral("^spot (\\d+),(\\d+),(\\d+),(\\d+) (\\S+) (.+)$"));
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QRegularExpressionMatch m = spotLine.match(lines[k]);
        ASSERT_TRUE(m.hasMatch()) << lines[k].toStdString();
        // Clips are numbered from 1 while k starts at 0, so the first spot names 2-1-1.mp3.
        EXPECT_EQ(m.captured(5), QStringLiteral("2-1-%1.mp3").arg(k + 1));
        EXPECT_EQ(m.captured(6), truths[std::size_t(k)].text);
        // QStringList::contains compares whole lines, so a doubt about 2-1-11.mp3 does not excuse
        // 2-1-1.mp3. Only a sentence reported as not in the recording is let off having a clip of
        // real length.
        if (!out.contains(QStringLiteral("doubt %1 not in the recording").arg(m.captured(5)))) {
            EXPECT_GT(contents(path(m.captured(5))).size(), 1000) << "clip " << k + 1;
        }
    }

    // The picture fills the page area on one side, keeping the page's aspect.
    const QImage picture(path(QStringLiteral("2-1.JPG")));
    ASSERT_FALSE(picture.isNull());
    // One side must meet its bound exactly, and the two checks after this keep the other from
    // passing its own. Together they rule out a picture left too small as well as one too large.
    EXPECT_TRUE(picture.width() == 748 || picture.height() == 615) << picture.width() << "x" << picture.height();
    EXPECT_LE(picture.width(), 748);
    EXPECT_LE(picture.height(), 615);

    // The content file holds the page, keeps the note, and the old file is the backup.
    const auto saved = readContentFile(path(QStringLiteral("pelomi-content.txt")));
    ASSERT_TRUE(saved);
    // The page is looked up by screen and entry, the same pair given on the command line, and the
    // pointer is checked before it is used.
    const ContentPage* page = saved->page(ReadingScreen::Lessons, 4);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->picture, "2-1.JPG");
    EXPECT_EQ(page->spots.size(), truths.size());
    EXPECT_TRUE(contents(path(QStringLiteral("pelomi-content.txt"))).contains("# made by hand"));
    // The backup must equal the bytes written by SetUp. This has to be checked before the second
    // import below, which saves over the content file again.
    EXPECT_EQ(contents(path(QStringLiteral("pelomi-content.txt~"))), "pelomi-content 1\n# made by hand\n");

    // Imported again, the entry's page is replaced, not added.
    ASSERT_EQ(runEditor(lesson({QStringLiteral("--track"), lessonTrack})).status, 0);
    const auto again = readContentFile(path(QStringLiteral("pelomi-content.txt")));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pages.size(), 1u);
}

TEST_F(Import, WithoutATrackTheHotspotsNameTheClipsStillToBeRecorded)
{
    const Outcome made = runEditor({QStringLiteral("--import"), book, QStringLiteral("--screen"),
                                    QStringLiteral("word"), QStringLiteral("--entry"), QStringLiteral("1"),
                                    dir.path()});
    ASSERT_EQ(made.status, 0) << made.error.toStdString();
    const auto saved = readContentFile(path(QStringLiteral("pelomi-content.txt")));
    ASSERT_TRUE(saved);
    const ContentPage* page = saved->page(ReadingScreen::Words, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->picture, "word-2.JPG");
    // Without this an empty page would pass, since the loop below would have nothing to check.
    ASSERT_FALSE(page->spots.empty());
    for (std::size_t k = 0; k < page->spots.size(); ++k)
        EXPECT_EQ(page->spots[k].clip, "word-2-" + std::to_string(k + 1) + ".mp3");
    // The content file may name a clip that does not exist yet; the import writes the name and no
    // placeholder file.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("word-2-1.mp3"))));
}

// The test book's pages to trim, imported into entry lesson 4 of a folder.
Outcome importInto(const QString& folder, const QString& source, const QStringList& more = {})
{
    // No --page is passed, so the editor itself settles which page of the source to use. The
    // source is a bare file name inside IMPORT_DIR.
    return runEditor(QStringList{QStringLiteral("--import"), QStringLiteral(IMPORT_DIR "/") + source,
                                 QStringLiteral("--screen"), QStringLiteral("lesson"), QStringLiteral("--entry"),
                                 QStringLiteral("4")}
                     + more + QStringList{folder});
}

TEST_F(Import, ThePictureIsThePrintUnlessTheWholePageIsAskedFor)
{
    // The dot does not match a newline, so the letter height, --region and the words about the
    // bottom half must all stand on one line. Group 1 is the height in pixels.
    static const QRegularExpression smallPrint(QStringLiteral("^pelomi-editor: the print will be small on screen, "
                                                              "its letters (\\d+) px tall .*--region.*bottom half"),
                                               QRegularExpression::MultilineOption);
    // The portrait page's print, its top half, fills the picture's width: large enough to read.
    const Outcome print = importInto(dir.path(), QStringLiteral("portrait.pdf"));
    ASSERT_EQ(print.status, 0) << print.error.toStdString();
    EXPECT_FALSE(print.error.contains(smallPrint)) << print.error.toStdString();
    EXPECT_EQ(QImage(path(QStringLiteral("2-1.JPG"))).width(), 748);

    // The whole sheet fits by its height, its print too small, and the teacher is told so, once.
    QTemporaryDir sheet;
    ASSERT_TRUE(sheet.isValid());
    const Outcome whole = importInto(sheet.path(), QStringLiteral("portrait.pdf"), {QStringLiteral("--whole-page")});
    ASSERT_EQ(whole.status, 0) << whole.error.toStdString();
    EXPECT_EQ(QImage(QDir(sheet.path()).filePath(QStringLiteral("2-1.JPG"))).size(), QSize(434, 615));
    const QRegularExpressionMatch said = smallPrint.match(whole.error);
    ASSERT_TRUE(said.hasMatch()) << whole.error.toStdString();
    EXPECT_EQ(whole.error.count(QStringLiteral("the print will be small")), 1) << whole.error.toStdString();
    // With the next check this accepts heights from 4 to 13 pixels: small, but still a believable
    // measurement of letters.
    EXPECT_LT(said.captured(1).toInt(), 14);
    EXPECT_GT(said.captured(1).toInt(), 3);
    // Standard output has the same number of lines either way, so trimming the page to its print
    // loses no spot and the notice adds nothing to this stream.
    EXPECT_EQ(whole.out.count(QLatin1Char('\n')), print.out.count(QLatin1Char('\n')));

    // A page whose print fills the paper is pictured just as the whole page is, to the byte.
    QTemporaryDir filledDir, other;
    ASSERT_TRUE(filledDir.isValid());
    ASSERT_TRUE(other.isValid());
    const Outcome filled = importInto(filledDir.path(), QStringLiteral("landscape.pdf"));
    const Outcome paper = importInto(other.path(), QStringLiteral("landscape.pdf"), {QStringLiteral("--whole-page")});
    ASSERT_EQ(filled.status, 0) << filled.error.toStdString();
    ASSERT_EQ(paper.status, 0) << paper.error.toStdString();
    // The spot lines carry coordinates, so equal output means the hotspots fall on the same pixels
    // too.
    EXPECT_EQ(filled.out, paper.out);
    EXPECT_FALSE(filled.error.contains(smallPrint)) << filled.error.toStdString();
    const QByteArray picture = contents(QDir(filledDir.path()).filePath(QStringLiteral("2-1.JPG")));
    // Two unreadable or empty pictures could otherwise compare as equal below.
    EXPECT_FALSE(picture.isEmpty());
    EXPECT_EQ(picture, contents(QDir(other.path()).filePath(QStringLiteral("2-1.JPG"))));
}

// A book being made: every page imported first, with no recording, then each
// page's recording. Each import saves, the book naming the clips it still
// lacks in one line; the pack, which is what a pupil gets, is refused until
// the book is whole.
TEST_F(Import, ABookMadePageByPageIsPackedOnceEachPagesRecordingIsIn)
{
    const QString ten = QStringLiteral(IMPORT_DIR "/ten.pdf");
    const QString tenTrack = QStringLiteral(IMPORT_DIR "/ten-track.mp3");
    // Runs one import into the fixture's folder. The file names follow the entry and not the page
    // of the PDF: entry 4 gives 2-1, and entry 5 gives 2-2 although it comes from page 1 of its
    // own book.
    const auto import = [&](const QString& source, const char* page, const char* entry, const QString& track) {
        QStringList arguments{QStringLiteral("--import"), source, QStringLiteral("--page"), QString::fromLatin1(page),
                              QStringLiteral("--screen"), QStringLiteral("lesson"), QStringLiteral("--entry"),
                              QString::fromLatin1(entry)};
        // An empty track leaves the option out altogether, which is how a page is imported before
        // its recording exists.
        if (!track.isEmpty())
            arguments << QStringLiteral("--track") << track;
        return runEditor(arguments << dir.path());
    };
    const QString pack = path(QStringLiteral("book.pelomi"));
    const auto packBook = [&] { return runEditor({QStringLiteral("--pack"), dir.path(), pack}); };
    // The one line naming what the book lacks, if any.
    const auto lacking = [](const Outcome& run) {
        // The Chinese words say how many recordings are still missing. Group 2 is the list of
        // names after the colon, and a run without such a line yields an empty list.
        static const QRegularExpression line(QStringLiteral("^pelomi-editor: 还缺 (\\d+) 个录音.*: (.+)$"),
                                             QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(run.error);
        return m.hasMatch() ? m.captured(2).split(QStringLiteral(", ")) : QStringList();
    };
    // Builds the expected names in order, so clips("2-1", 3) is 2-1-1.mp3, 2-1-2.mp3, 2-1-3.mp3.
    // The lists are compared element by element, so the editor's order counts as well as its
    // names.
    const auto clips = [](const char* page, int count) {
        QStringList names;
        for (int k = 1; k <= count; ++k)
            names << QStringLiteral("%1-%2.mp3").arg(QString::fromLatin1(page)).arg(k);
        return names;
    };
    // The expected counts come from the truth files, one clip for each sentence, and so follow the
    // test pages if those change.
    const int lessonSentences = int(readTruth(QStringLiteral(IMPORT_DIR "/lesson.truth")).size());
    const int tenSentences = int(readTruth(QStringLiteral(IMPORT_DIR "/ten.truth")).size());

    const Outcome first = import(book, "2", "4", {});
    ASSERT_EQ(first.status, 0) << first.error.toStdString();
    EXPECT_EQ(lacking(first), clips("2-1", lessonSentences)) << first.error.toStdString();
    // The next page goes into a book that names clips still to come.
    const Outcome second = import(ten, "1", "5", {});
    ASSERT_EQ(second.status, 0) << second.error.toStdString();
    // The message covers the whole book and not just the page imported: the earlier page's clips
    // come first, then the new ones.
    EXPECT_EQ(lacking(second), clips("2-1", lessonSentences) + clips("2-2", tenSentences))
        << second.error.toStdString();

    Outcome refused = packBook();
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.error.count(QLatin1Char('\n')), 1) << refused.error.toStdString();
    EXPECT_TRUE(refused.error.contains(QStringLiteral("2-1-1.mp3, 2-1-2.mp3"))) << refused.error.toStdString();
    EXPECT_FALSE(QFile::exists(pack));

    // Importing entry 4 again with its recording replaces the silent page, so its clips leave the
    // list and only those of 2-2 remain.
    const Outcome firstTrack = import(book, "2", "4", lessonTrack);
    ASSERT_EQ(firstTrack.status, 0) << firstTrack.error.toStdString();
    EXPECT_EQ(lacking(firstTrack), clips("2-2", tenSentences)) << firstTrack.error.toStdString();
    refused = packBook();
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("2-2-1.mp3"))) << refused.error.toStdString();
    // A clip that now exists must not be named again, so the refusal has to reflect the folder as
    // it is at this moment.
    EXPECT_FALSE(refused.error.contains(QStringLiteral("2-1-1.mp3"))) << refused.error.toStdString();

    const Outcome secondTrack = import(ten, "1", "5", tenTrack);
    ASSERT_EQ(secondTrack.status, 0) << secondTrack.error.toStdString();
    EXPECT_EQ(lacking(secondTrack), QStringList()) << secondTrack.error.toStdString();
    const Outcome packed = packBook();
    EXPECT_EQ(packed.status, 0) << packed.error.toStdString();
    EXPECT_TRUE(QFile::exists(pack));
    const auto saved = readContentFile(path(QStringLiteral("pelomi-content.txt")));
    ASSERT_TRUE(saved);
    // Four imports went into two entries, so adding a recording must not have left a second copy
    // of either page.
    EXPECT_EQ(saved->pages.size(), 2u);
}

TEST_F(Import, EachRefusalIsOneLineWithStatus2AndWritesNothing)
{
    QFile notes(path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a page\n");
    // Closed by hand because the object lives to the end of the test, and unflushed bytes would be
    // invisible to the editor and to the snapshot.
    notes.close();
    QFile half(path(QStringLiteral("half.pdf")));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    // The first 2000 bytes still begin like a PDF, but the end of the file, where a reader looks
    // for the way to its objects, is gone.
    half.write(contents(book).left(2000));
    half.close();

    const QString word = QStringLiteral("word");
    const QString wordEntry = QStringLiteral("1");
    // A command that must fail, with a label for the failure message and a piece of text its error
    // line must contain.
    struct Case {
        const char* what;
        QStringList arguments;
        const char* says;
    };
    // Unlike the helper of the same name in the test above, this only builds the arguments; the
    // loop below runs them.
    const auto import = [&](const QString& source, const QStringList& more) {
        return QStringList{QStringLiteral("--import"), source} + more + QStringList{dir.path()};
    };
    // A valid screen and entry. Cases built on these go wrong in just the one thing they add or in
    // their source.
    const QStringList words{QStringLiteral("--screen"), word, QStringLiteral("--entry"), wordEntry};
    const Case cases[] = {
        {"an option it does not know", import(book, words + QStringList{QStringLiteral("--zoom"), QStringLiteral("2")}),
         "unknown option --zoom"},
        {"no screen", import(book, {QStringLiteral("--entry"), wordEntry}), "usage:"},
        {"an entry built in", import(book, {QStringLiteral("--screen"), word, QStringLiteral("--entry"), QStringLiteral("0")}),
         "built into the program"},
        {"an entry the screen lacks",
         import(book, {QStringLiteral("--screen"), word, QStringLiteral("--entry"), QStringLiteral("99")}), "no entry 99"},
        {"a PDF cut short", import(path(QStringLiteral("half.pdf")), words), "half.pdf"},
        {"an encrypted PDF", import(QStringLiteral(IMPORT_DIR "/locked.pdf"), words), "locked.pdf"},
        {"a page out of range", import(book, words + QStringList{QStringLiteral("--page"), QStringLiteral("9")}), "9"},
        {"not a picture", import(path(QStringLiteral("notes.txt")), words), "notes.txt"},
        {"a missing source", import(path(QStringLiteral("gone.pdf")), words), "gone.pdf"},
        {"a region off the page", import(book, words + QStringList{QStringLiteral("--region"), QStringLiteral("0,0,90000,10")}),
         "region"},
        {"a region and the whole page",
         import(book, words + QStringList{QStringLiteral("--region"), QStringLiteral("0,0,100,100"),
                                          QStringLiteral("--whole-page")}),
         "--whole-page"},
        {"a track with no sound", lesson({QStringLiteral("--track"), QStringLiteral(TRACK_DIR "/silent.wav")}), "silent.wav"},
        {"a missing track", lesson({QStringLiteral("--track"), path(QStringLiteral("gone.mp3"))}), "gone.mp3"},
    };
    // Taken after the two helper files are written, so they count as part of the folder. The map
    // holds each file's bytes, which catches a changed file as well as an added or missing one.
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    for (const Case& c : cases) {
        const Outcome refused = runEditor(c.arguments);
        EXPECT_EQ(refused.status, 2) << c.what;
        EXPECT_EQ(refused.out, QString()) << c.what;
        // Exactly one newline means one finished line: neither silence nor a second message.
        EXPECT_EQ(refused.error.count(QLatin1Char('\n')), 1) << c.what << ": " << refused.error.toStdString();
        EXPECT_TRUE(refused.error.contains(QLatin1String(c.says))) << c.what << ": " << refused.error.toStdString();
        EXPECT_EQ(snapshot(dir.path()), before) << c.what;
    }

    // A damaged content file is refused before anything is made.
    QFile content(path("pelomi-content.txt"));
    ASSERT_TRUE(content.open(QIODevice::WriteOnly | QIODevice::Append));
    content.write("spot 1,2 x.mp3\n");
    content.close();
    // A new snapshot is needed because the appended line has changed the folder since the first
    // was taken.
    const QMap<QString, QByteArray> damaged = snapshot(dir.path());
    const Outcome refused = runEditor(import(book, words));
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.error.contains(QLatin1String("line 3"))) << refused.error.toStdString();
    EXPECT_EQ(snapshot(dir.path()), damaged);

    // The window refuses an option it does not know too, instead of opening.
    EXPECT_EQ(runEditor({QStringLiteral("--bogus")}).status, 2);
}

TEST(ImportedPicture, FitsThePageAreaKeepingItsAspect)
{
    struct Case {
        QSize page;
        QSize fitted;
    };
    // The page is scaled by the smaller of 748/width and 615/height, and the other side drops its
    // fraction. For 2480x3508 the height decides: 2480 * 615 / 3508 is 434.8, so 434. For
    // 3508x2480 the width does, and 2480 * 748 / 3508 is 528.8, so 528. The 374x300 scan doubles
    // to 748x600, since a factor of 2.05 for the height would make it too wide.
    const Case cases[] = {
        {{2480, 3508}, {434, 615}},   // A4 portrait at 300 dpi: the height meets its bound
        {{3508, 2480}, {748, 528}},   // landscape: the width does
        {{374, 300}, {748, 600}},     // a small scan grows until one side meets its bound
        {{748, 615}, {748, 615}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedSize(c.page), c.fitted) << c.page.width() << "x" << c.page.height();
}

} // namespace

const TestMain testMain({.application = TestApplication::Core});
