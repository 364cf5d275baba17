// Importing a page in the editor's window: the dialog lists a PDF's pages by
// their thumbnails and takes a band dragged on the page shown back to the
// page's 300 dpi pixels; the window runs the import in a worker thread and
// puts the page in as one undoable step, or reports the refusal and changes
// nothing.
#include "editor/editor_window.h"
#include "editor/import_dialog.h"
#include "importer/page_source.h"
#include "tests/fixtures/import/book_truth.h"
#include "platform/files/error.h"
#include "tests/support/folder_files.h"
#include "tests/support/test_main.h"
#include "textbook/content_file.h"

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRubberBand>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>
#include <utility>

namespace {

// Drives the import dialog and the editor window with simulated mouse and menu input and checks
// what they hand on. The dialog tests work widgets found by object name and read the choice back
// as an ImportRequest. The window tests pass such a request, made by hand or taken from a dialog,
// to runImport and then look at the document, its undo stack, the status bar and the files on
// disk. Their fixture opens a fresh temporary folder for each test, with one lesson page at entry
// 4, and gathers the window's messages in a list, so a test can tell success, refusal and
// cancelling apart.
const QString book = QStringLiteral(IMPORT_DIR "/book.pdf");
const QString scan = QStringLiteral(IMPORT_DIR "/lesson-scan.jpg");
const QString lessonTrack = QStringLiteral(IMPORT_DIR "/lesson-track.mp3");

// The page as the content file writes it.
std::string written(const ContentPage* page)
{
    // A missing page becomes text too, so a comparison with it fails with a readable message
    // instead of reading through a null pointer.
    if (!page)
        return "(no page)";
    ContentFile file;
    // The page is copied into a file of its own, so two pages compare equal exactly when the
    // content file would store them alike.
    file.pages.push_back(*page);
    return writeContentFile(file);
}

// Lets the worker threads' results arrive until CONDITION holds or a minute has gone.
bool waitFor(const std::function<bool()>& condition)
{
    // The limit only bounds a failing run: the loop ends as soon as the condition holds.
    const QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(20);
    // Asked once more after the loop, so a condition that came true during the last wait still
    // counts. It runs at least twice and so must not change anything.
    return condition();
}

// Both points are in the widget's own coordinates and may lie outside it.
void drag(QWidget* widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    // The only move goes to the midpoint, for (60, 80) to (360, 280) the point (210, 180). The end
    // point arrives with the release alone, so a view that followed moves but ignored the release
    // position would give half the band.
    QTest::mouseMove(widget, (from + to) / 2);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

TEST(ImportDialog, ListsAPdfsPagesAndTakesABandBackToThePagesPixels)
{
    ImportDialog dialog(ReadingScreen::Lessons, 4);
    dialog.setSource(book);
    auto* pages = dialog.findChild<QListWidget*>(QStringLiteral("pageList"));
    auto* view = dialog.findChild<QLabel*>(QStringLiteral("pageView"));
    // The rows are there as soon as setSource returns; only their thumbnails come later, which is
    // why the icons are waited for and the count is not.
    ASSERT_EQ(pages->count(), 2);
    EXPECT_FALSE(pages->isHidden());
    EXPECT_TRUE(waitFor([&] { return !pages->item(0)->icon().isNull() && !pages->item(1)->icon().isNull(); }));

    // Rows count from 0 and request pages from 1, so row 1 is expected back as page 2.
    pages->setCurrentRow(1);
    const QSize shown = view->pixmap().size();
    EXPECT_EQ(shown.width(), ImportDialog::shownWidth);
    drag(view, {60, 80}, {360, 280});
    ImportRequest request = dialog.request();
    EXPECT_EQ(request.source, book);
    EXPECT_EQ(request.page, 2);
    EXPECT_EQ(request.screen, ReadingScreen::Lessons);
    EXPECT_EQ(request.entry, 4);
    EXPECT_EQ(request.track, QString());
    // The page as the importer reads it, at 300 dpi: 524 x 737 points.
    const QSize page = readSourcePage(book, 2).image.size();
    EXPECT_EQ(page, QSize(2183, 3071));
    // Page pixels per shown pixel. Were the page shown 500 px wide, sx would be 2183 / 500 = 4.366
    // and the band's left edge at 60 would fall on page pixel 262.
    const double sx = double(page.width()) / shown.width();
    const double sy = double(page.height()) / shown.height();
    // Compared exactly, so the dialog has to scale in floating point and round only at the end, as
    // toRect does here.
    EXPECT_EQ(request.region, QRectF(60 * sx, 80 * sy, 300 * sx, 200 * sy).toRect());
    EXPECT_EQ(readSourcePage(book, 2, request.region).image.size(), request.region.size());
    // The band is 300 wide, not 301: the release point is its outer edge, whereas a QRect built
    // from two corner points would count both of them in.
    EXPECT_EQ(view->findChild<QRubberBand*>()->geometry(), QRect(60, 80, 300, 200));
    // Dragged the other way: the same part.
    drag(view, {360, 280}, {60, 80});
    EXPECT_EQ(dialog.request().region, request.region);

    // Dragged past the page's edge: held to the page.
    drag(view, {shown.width() - 100, shown.height() - 50}, {shown.width() + 40, shown.height() + 40});
    // QRect's bottomRight is the last pixel inside, left + width - 1, hence the page size less
    // one.
    EXPECT_EQ(dialog.request().region.bottomRight(), QPoint(page.width() - 1, page.height() - 1));
    // A click is the whole page; another page chosen starts with its print.
    drag(view, {60, 80}, {360, 280});
    // A band is drawn first so that the click has something to clear; the region then becomes the
    // null rectangle and wholePage says why.
    QTest::mouseClick(view, Qt::LeftButton, {}, {100, 100});
    EXPECT_EQ(dialog.request().region, QRect());
    EXPECT_TRUE(dialog.request().wholePage);
    // Again a band on page 2, so that one carried over to page 1 would show up as the same region
    // below.
    drag(view, {60, 80}, {360, 280});
    pages->setCurrentRow(0);
    EXPECT_EQ(dialog.request().page, 1);
    EXPECT_FALSE(dialog.request().wholePage);
    EXPECT_FALSE(dialog.request().region.isEmpty());
    EXPECT_NE(dialog.request().region, request.region);

    dialog.setTrack(lessonTrack);
    EXPECT_EQ(dialog.request().track, lessonTrack);
    dialog.setTrack({});
    EXPECT_EQ(dialog.request().track, QString());
}

TEST(ImportDialog, AScanIsOnePageAndABadSourceLeavesTheDialogAsItWas)
{
    ImportDialog dialog(ReadingScreen::Lessons, 4);
    dialog.setSource(scan);
    EXPECT_TRUE(dialog.findChild<QListWidget*>(QStringLiteral("pageList"))->isHidden());
    auto* view = dialog.findChild<QLabel*>(QStringLiteral("pageView"));
    drag(view, {1, 1}, {301, 101});
    // The band starts at (1, 1) and is 300 wide as shown, so its left edge should be one scale
    // unit and its width 300 of them, each within a pixel for rounding.
    const double scale = double(QImage(scan).width()) / ImportDialog::shownWidth;
    EXPECT_NEAR(dialog.request().region.left(), scale, 1);
    EXPECT_NEAR(dialog.request().region.width(), 300 * scale, 1);

    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.pdf"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the teacher's notes");
    // Closed first, so the bytes are on disk before the dialog reads the file.
    file.close();
    try {
        dialog.setSource(notes);
        ADD_FAILURE() << "a file that is neither a PDF nor a picture is taken";
    } catch (const Error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(notes)) << e.what();
    }
    // The failed call must not have replaced the source taken before it.
    EXPECT_EQ(dialog.request().source, scan);
}

TEST(ImportDialog, StartsWithThePrintAsItsBandAndCutsATallPageBetweenItsLines)
{
    const QString portrait = QStringLiteral(IMPORT_DIR "/portrait.pdf");
    ImportDialog dialog(ReadingScreen::Lessons, 4);
    dialog.setSource(portrait);
    auto* view = dialog.findChild<QLabel*>(QStringLiteral("pageView"));
    const QSize page = sourcePageSize(portrait);
    // Read before any drag: this is the band the dialog proposes by itself, and the later checks
    // of the halves and the print button measure against it.
    const QRect print = dialog.request().region;
    EXPECT_FALSE(dialog.request().wholePage);
    EXPECT_FALSE(view->findChild<QRubberBand*>()->isHidden());
    EXPECT_NEAR(view->findChild<QRubberBand*>()->geometry().width(), view->pixmap().width() * print.width() / page.width(), 1);
    // Within 3 % of the page of the true print on each side, give or take a pixel as shown.
    const QRect truth = readTruth(QStringLiteral(IMPORT_DIR "/portrait.print")).front().box;
    // The page pixels covered by one shown pixel, the finest step a band on the view can express.
    const double slack = double(page.width()) / ImportDialog::shownWidth;
    const double dx = 0.03 * page.width() + slack, dy = 0.03 * page.height() + slack;
    // The limits are lopsided on purpose: the band may reach outside the true print by 3 % of the
    // page plus the slack, but may cut into it by no more than the slack, since cutting in would
    // lose print.
    EXPECT_LE(print.left(), truth.left() + slack);
    EXPECT_GE(print.left(), truth.left() - dx);
    EXPECT_LE(print.top(), truth.top() + slack);
    EXPECT_GE(print.top(), truth.top() - dy);
    EXPECT_GE(print.right(), truth.right() - slack);
    EXPECT_LE(print.right(), truth.right() + dx);
    EXPECT_GE(print.bottom(), truth.bottom() - slack);
    EXPECT_LE(print.bottom(), truth.bottom() + dy);

    // Its halves, with one press, meet at a row that crosses no word.
    auto* halves = dialog.findChild<QPushButton*>(QStringLiteral("halves"));
    ASSERT_TRUE(halves->isEnabled());
    QTest::mouseClick(halves, Qt::LeftButton);
    // With halves chosen, region holds the upper one and lowerHalf the lower; a null lowerHalf
    // means the page is taken as one.
    const QRect upper = dialog.request().region;
    const QRect lower = dialog.request().lowerHalf;
    EXPECT_EQ(upper.top(), print.top());
    EXPECT_EQ(lower.bottom(), print.bottom());
    EXPECT_NEAR(upper.bottom(), lower.top(), slack + 1);
    // More than a quarter of the print on either side keeps the cut near the middle, not merely
    // between any two lines.
    EXPECT_GT(upper.height(), print.height() / 4);
    EXPECT_GT(lower.height(), print.height() / 4);
    // A word is cut if it starts above the lower half and also ends below the upper one. With the
    // upper half ending at 1000 and the lower starting at 1001, a word from 980 to 1020 fails,
    // while one from 960 to 1000 passes.
    for (const PrintedWord& word : readSourcePage(portrait).words)
        EXPECT_FALSE(word.box.top() < lower.top() && word.box.bottom() > upper.bottom()) << word.text.toStdString();
    // Any other band takes the page as one again.
    drag(view, {60, 80}, {360, 280});
    EXPECT_EQ(dialog.request().lowerHalf, QRect());

    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("wholePage")), Qt::LeftButton);
    EXPECT_TRUE(dialog.request().wholePage);
    EXPECT_EQ(dialog.request().region, QRect());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("print")), Qt::LeftButton);
    EXPECT_EQ(dialog.request().region, print);

    // A landscape page whose print fills the paper: the whole of it, and no halves.
    dialog.setSource(QStringLiteral(IMPORT_DIR "/landscape.pdf"));
    // The region here is the full page rectangle, not the null one that a click or the whole page
    // button leaves.
    EXPECT_EQ(dialog.request().region, QRect(QPoint(), sourcePageSize(QStringLiteral(IMPORT_DIR "/landscape.pdf"))));
    EXPECT_FALSE(halves->isEnabled());
}

// Members are destroyed in reverse order, so the window is gone before the temporary folder it has
// open is removed.
class ImportWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test's body, so no test runs on a
        // half-made folder.
        ASSERT_TRUE(dir.isValid());
        QImage old(748, 615, QImage::Format_RGB32);
        old.fill(Qt::white);
        ASSERT_TRUE(old.save(path("old.JPG"), "JPG"));
        QFile content(path("pelomi-content.txt"));
        ASSERT_TRUE(content.open(QIODevice::WriteOnly));
        // The clip old-1.mp3 is named but never written; the folder opens all the same.
        content.write("pelomi-content 1\npage lesson 4 old.JPG\nspot 10,10,50,20 old-1.mp3\n");
        content.close();
        // Set before the folder is opened, so a complaint about the folder is gathered as well.
        window.setReporter([this](const QString& message) { reported << message; });
        ASSERT_TRUE(window.openFolder(dir.path()));
        // A copy, not the pointer: the import changes the document's page, and the tests need the
        // earlier state to compare with.
        oldPage = *window.document().page(ReadingScreen::Lessons, 4);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The row is set after the screen, so it picks from the list as that screen leaves it.
    void chooseEntry(int screen, int entry)
    {
        window.findChild<QComboBox*>(QStringLiteral("screenBox"))->setCurrentIndex(screen);
        window.findChild<QListWidget*>(QStringLiteral("entryList"))->setCurrentRow(entry);
    }
    // An empty region with wholePage false is a request with no part chosen, which is not the same
    // as asking for the whole page. Designated initialisers must keep the order in which
    // ImportRequest declares its fields.
    static ImportRequest lesson(const QString& source, const QString& track, int page = 2, int entry = 4)
    {
        return {.source = source, .page = page, .region = {}, .wholePage = false, .lowerHalf = {},
                .screen = ReadingScreen::Lessons, .entry = entry, .track = track};
    }

    QTemporaryDir dir;
    EditorWindow window{QStringLiteral("fakesink")};
    QStringList reported;
    ContentPage oldPage;
};

TEST_F(ImportWindow, ALessonPageAndItsRecordingComeInAsOneUndoableStep)
{
    chooseEntry(0, 1);  // another entry on screen: the page goes where the request says
    std::vector<int> percents;
    QStringList steps;
    // runImport returns only when the import has ended, so the result and the collected progress
    // can be checked straight after it. The callback fills plain containers without a lock.
    ASSERT_TRUE(window.runImport(lesson(book, lessonTrack), [&](int percent, const QString& step) {
        percents.push_back(percent);
        steps << step;
    })) << reported.join('\n').toStdString();
    EXPECT_EQ(reported, QStringList());
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    // Repeated percentages are allowed; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_FALSE(steps.back().isEmpty());

    const ContentPage* page = window.document().page(ReadingScreen::Lessons, 4);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->picture, "2-1.JPG");
    ASSERT_EQ(page->spots.size(), 13u);
    for (std::size_t k = 0; k < page->spots.size(); ++k) {
        // Clips take the picture's stem and a number from 1: k = 0 gives 2-1-1.mp3 and k = 12
        // gives 2-1-13.mp3.
        EXPECT_EQ(page->spots[k].clip, "2-1-" + std::to_string(k + 1) + ".mp3");
        EXPECT_GT(contents(path(QString::fromStdString(page->spots[k].clip))).size(), 1000) << "clip " << k + 1;
    }
    EXPECT_FALSE(QImage(path("2-1.JPG")).isNull());
    EXPECT_EQ(window.document().undoStack()->count(), 1);
    EXPECT_EQ(window.document().undoStack()->undoText(), QStringLiteral("导入页面 (import a page)"));
    EXPECT_TRUE(window.document().isModified());

    // One undo takes the whole page back; the files written stay.
    window.findChild<QAction*>(QStringLiteral("undo"))->trigger();
    ASSERT_NE(window.document().page(ReadingScreen::Lessons, 4), nullptr);
    EXPECT_EQ(written(window.document().page(ReadingScreen::Lessons, 4)), written(&oldPage));
    // Redo puts back a page that names these files, so undo must leave them in the folder.
    EXPECT_TRUE(QFile::exists(path("2-1-13.mp3")));
    window.findChild<QAction*>(QStringLiteral("redo"))->trigger();
    EXPECT_EQ(window.document().page(ReadingScreen::Lessons, 4)->spots.size(), 13u);
}

TEST_F(ImportWindow, TheStatusSaysWhenThePrintWillBeSmall)
{
    ImportRequest whole = lesson(QStringLiteral(IMPORT_DIR "/portrait.pdf"), {}, 1);
    whole.wholePage = true;
    ASSERT_TRUE(window.runImport(whole)) << reported.join('\n').toStdString();
    const QString said = window.statusBar()->currentMessage();
    EXPECT_TRUE(said.contains(QStringLiteral("14 px reads well"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("top and bottom halves"))) << said.toStdString();
    EXPECT_EQ(reported, QStringList());

    // The same page into the same entry, but without wholePage: the remark must be gone, so it
    // depends on the part taken and does not linger from the import before.
    ASSERT_TRUE(window.runImport(lesson(QStringLiteral(IMPORT_DIR "/portrait.pdf"), {}, 1)));
    EXPECT_FALSE(window.statusBar()->currentMessage().contains(QStringLiteral("px reads well")));
}

TEST_F(ImportWindow, ATallPagesHalvesComeInAsTwoEntriesInOneStepTheRecordingCutAcrossBoth)
{
    ImportDialog dialog(ReadingScreen::Lessons, 4);
    dialog.setSource(book);
    dialog.findChild<QListWidget*>(QStringLiteral("pageList"))->setCurrentRow(1);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("halves")), Qt::LeftButton);
    dialog.setTrack(lessonTrack);
    // The dialog's request goes in unaltered, which also checks that what the dialog produces is
    // what the window understands.
    ASSERT_TRUE(window.runImport(dialog.request())) << reported.join('\n').toStdString();
    EXPECT_EQ(reported, QStringList());

    const ContentPage* top = window.document().page(ReadingScreen::Lessons, 4);
    // The lower half goes to the entry after the one asked for, 4 + 1.
    const ContentPage* bottom = window.document().page(ReadingScreen::Lessons, 5);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(top->picture, "2-1.JPG");
    EXPECT_EQ(bottom->picture, "2-2.JPG");
    // Every sentence of the page is in one half or the other, each with its clip.
    EXPECT_FALSE(top->spots.empty());
    EXPECT_FALSE(bottom->spots.empty());
    // The same 13 sentences as when the page comes in whole, so none is lost or doubled at the
    // cut.
    EXPECT_EQ(top->spots.size() + bottom->spots.size(), 13u);
    for (const ContentPage* page : {top, bottom}) {
        for (const ContentSpot& spot : page->spots)
            EXPECT_GT(contents(path(QString::fromStdString(spot.clip))).size(), 1000) << spot.clip;
    }
    // Wider than the whole page would be: each half is pictured larger.
    EXPECT_GT(QImage(path("2-1.JPG")).width(), 434);

    EXPECT_EQ(window.document().undoStack()->count(), 1);
    window.findChild<QAction*>(QStringLiteral("undo"))->trigger();
    EXPECT_EQ(written(window.document().page(ReadingScreen::Lessons, 4)), written(&oldPage));
    // Entry 5 held no page before, so undoing must remove it and not leave an empty one.
    EXPECT_EQ(window.document().page(ReadingScreen::Lessons, 5), nullptr);
}

TEST_F(ImportWindow, ACancelledImportDropsItsResultWhenItComes)
{
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    bool clicked = false;
    EXPECT_FALSE(window.runImport(lesson(book, lessonTrack), [&](int, const QString&) {
        // exchange returns the old value and sets the flag, so only the first progress report
        // presses the button and later ones return at once.
        if (std::exchange(clicked, true))
            return;
        auto* progress = window.findChild<QProgressDialog*>();
        // A fatal assertion leaves only this lambda, which must return void for it to compile; the
        // test itself goes on.
        ASSERT_NE(progress, nullptr);
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    }));
    EXPECT_TRUE(clicked);
    // First the worker has to finish, then the event loop has to run for a moment so that its late
    // result can be delivered. Without both, the checks below could pass merely because the result
    // had not come yet.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    // Cancelling is no error: runImport returns false, yet nothing is reported.
    EXPECT_EQ(reported, QStringList());
    EXPECT_EQ(window.document().undoStack()->count(), 0);
    EXPECT_EQ(written(window.document().page(ReadingScreen::Lessons, 4)), written(&oldPage));
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(ImportWindow, ARefusalIsReportedAndChangesNothing)
{
    const QString notes = path("notes.pdf");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the teacher's notes");
    file.close();
    // Taken after notes.pdf is written, so the test's own file does not count as a change.
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    auto* importAction = window.findChild<QAction*>(QStringLiteral("importPage"));
    ASSERT_NE(importAction, nullptr);
    EXPECT_TRUE(window.menuBar()->actions().first()->menu()->actions().contains(importAction));
    struct Case {
        const char* what;
        std::function<void()> act;
        QString reason;
    };
    // The actions capture by reference and run only in the loop below, one after another on the
    // same window; each must therefore leave it fit for the next.
    const Case cases[] = {
        {"an entry built into the program",
         [&] {
             chooseEntry(1, 0);  // 3B第一单元第1页
             importAction->trigger();
         },
         "built into the program"},
        {"an entry built in, asked for directly",
         [&] { window.runImport(lesson(book, {}, 2, 0)); },
         "built"},
        {"a source that is not a PDF", [&] { window.runImport(lesson(notes, {})); }, "neither a PDF"},
        {"a page the PDF does not have",
         [&] { window.runImport(lesson(book, {}, 5)); },
         "has no page 5"},
        {"a recording that is not there", [&] { window.runImport(lesson(book, path("gone.mp3"))); }, "gone.mp3"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the single message expected belongs to this case.
        reported.clear();
        c.act();
        // Fatal, because front() on an empty list below would be invalid.
        ASSERT_EQ(reported.size(), 1) << c.what;
        EXPECT_TRUE(reported.front().contains(c.reason)) << c.what << ": " << reported.front().toStdString();
        EXPECT_EQ(window.document().undoStack()->count(), 0) << c.what;
        EXPECT_EQ(written(window.document().page(ReadingScreen::Lessons, 4)), written(&oldPage)) << c.what;
        EXPECT_EQ(snapshot(dir.path()), before) << c.what;
    }
}

// The window and the dialogs are widgets, which Qt cannot create without a widgets application.
const TestMain testMain({.application = TestApplication::Widgets, .mediaSystem = true});

} // namespace
