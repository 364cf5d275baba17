// The content editor, driven through its widgets as a teacher would: pick an
// entry and a picture, draw rectangles, give them clips, hear them, undo, save;
// and at the keyboard: choose, move, resize, copy and paste hotspots, zoom.
#include "editor/clip_chooser.h"
#include "editor/editor_window.h"
#include "editor/page_canvas.h"
#include "tests/support/folder_files.h"
#include "tests/support/test_main.h"
#include "textbook/content_file.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

class Editor : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        picture("p.jpg", 800, 600);
        picture("small.jpg", 300, 200);
        QFile::copy(CLIP_DIR "/low.mp3", dir.filePath("a.mp3"));
        QFile::copy(CLIP_DIR "/high.mp3", dir.filePath("b.mp3"));
        window.setReporter([this](const QString& message) { reported << message; });
        window.show();
    }

    void picture(const char* name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(dir.filePath(QString::fromLatin1(name)), "JPG"));
    }
    void writeContent(const QByteArray& text)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString path() const { return dir.filePath(QString::fromLatin1(contentFileName)); }

    template <class T>
    T* find(const char* name) const
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    // Clicks a name in the clip chooser's list.
    void giveClip(const QString& name)
    {
        auto* list = find<QListWidget>("clipList");
        const auto items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
    }
    void pick(const char* box, const QString& text)
    {
        auto* combo = find<QComboBox>(box);
        const int item = combo->findText(text);
        ASSERT_GE(item, 0) << text.toStdString();
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    void chooseEntry(int screen, int entry)
    {
        find<QComboBox>("screenBox")->setCurrentIndex(screen);
        find<QListWidget>("entryList")->setCurrentRow(entry);
    }
    void drag(QPoint from, QPoint to)
    {
        auto* canvas = find<PageCanvas>("canvas");
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }
    void trigger(const char* action) { find<QAction>(action)->trigger(); }
    const ContentPage* page(ReadingScreen screen, int index) { return window.document().page(screen, index); }

    QTemporaryDir dir;
    EditorWindow window{QStringLiteral("fakesink sync=true")};
    QStringList reported;
};

TEST_F(Editor, DrawsARectangleGivesItAClipSavesAndReadsItBack)
{
    ASSERT_TRUE(window.openFolder(dir.path()));
    chooseEntry(0, 1);  // 第2单元
    pick("pictureBox", "p.jpg");
    drag({100, 200}, {160, 240});
    giveClip("a.mp3");
    const ContentPage* drawn = page(ReadingScreen::Words, 1);
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->spots.size(), 1u);
    EXPECT_EQ(drawn->spots[0].rect, (Rect{100, 200, 60, 40}));
    EXPECT_EQ(drawn->spots[0].clip, "a.mp3");

    QTest::mouseClick(find<QPushButton>("playButton"), Qt::LeftButton);
    EXPECT_TRUE(window.player().isOpen());
    EXPECT_EQ(window.player().fileName(), dir.filePath("a.mp3"));

    trigger("save");
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
    EXPECT_EQ(contents(path()), "pelomi-content 1\n\n# 第2单元\npage word 1 p.jpg\nspot 100,200,60,40 a.mp3\n");

    EditorWindow again{QStringLiteral("fakesink")};
    ASSERT_TRUE(again.openFolder(dir.path()));
    const ContentPage* read = again.document().page(ReadingScreen::Words, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->spots[0].rect, (Rect{100, 200, 60, 40}));
    EXPECT_TRUE(again.findChild<QListWidget*>("entryList")->item(1)->text().startsWith("✓ 第2单元"));
}

TEST_F(Editor, MovesResizesAndUndoes)
{
    ASSERT_TRUE(window.openFolder(dir.path()));
    chooseEntry(1, 4);
    pick("pictureBox", "p.jpg");
    drag({10, 10}, {110, 60});
    drag({50, 30}, {70, 40});       // inside: moved by 20, 10
    drag({130, 70}, {150, 100});    // bottom-right corner: resized
    const auto rect = [&] { return page(ReadingScreen::Lessons, 4)->spots.at(0).rect; };
    EXPECT_EQ(rect(), (Rect{30, 20, 120, 80}));

    trigger("undo");
    EXPECT_EQ(rect(), (Rect{30, 20, 100, 50}));
    trigger("undo");
    EXPECT_EQ(rect(), (Rect{10, 10, 100, 50}));
    trigger("undo");
    EXPECT_TRUE(page(ReadingScreen::Lessons, 4)->spots.empty());
    trigger("undo");
    EXPECT_EQ(page(ReadingScreen::Lessons, 4), nullptr);
    EXPECT_FALSE(window.document().isModified());
    for (int i = 0; i < 4; ++i)
        trigger("redo");
    EXPECT_EQ(rect(), (Rect{30, 20, 120, 80}));

    QTest::mouseClick(find<PageCanvas>("canvas"), Qt::LeftButton, {}, {40, 30});  // chooses it, moves nothing
    EXPECT_EQ(rect(), (Rect{30, 20, 120, 80}));
    trigger("deleteSpot");
    EXPECT_TRUE(page(ReadingScreen::Lessons, 4)->spots.empty());
    trigger("removePage");
    EXPECT_EQ(page(ReadingScreen::Lessons, 4), nullptr);
}

TEST_F(Editor, BuiltInPagesCannotBeChanged)
{
    ASSERT_TRUE(window.openFolder(dir.path()));
    chooseEntry(0, 0);  // 第1单元
    EXPECT_FALSE(find<QComboBox>("pictureBox")->isEnabled());
    EXPECT_EQ(find<QListWidget>("spotList")->count(), 10);
    drag({10, 10}, {110, 60});
    EXPECT_TRUE(window.document().file().pages.empty());
}

// The message names the entry, the hotspot and the file; nothing is written.
TEST_F(Editor, RefusesPagesThatCannotWork)
{
    writeContent("pelomi-content 1\npage word 2 small.jpg\nspot 280,150,40,40 a.mp3\n"
                 "page lesson 9 p.jpg\nspot 10,10,20,20 gone.mp3\nspot 740,500,20,20 b.mp3\n"
                 "page lesson 10 missing.jpg\n");
    const QByteArray before = contents(path());
    ASSERT_TRUE(window.openFolder(dir.path()));
    trigger("save");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].toStdString(),
              "无法保存 (not saved):\n"
              "第3单元 (word 2)：热点 1 (280,150,40,40) 超出图片 small.jpg (300×200) 的范围 (outside the picture)\n"
              "3B第三单元第2页 (lesson 9)：热点 2 (740,500,20,20) 超出屏幕显示的部分 (748×615) (outside the part "
              "the screen shows)\n"
              "3B第三单元第3页 (lesson 10)：图片 missing.jpg 不存在 (missing file)");
    EXPECT_EQ(contents(path()), before);
    EXPECT_FALSE(QFile::exists(path() + "~"));

    // A hotspot drawn but given no clip is refused too.
    chooseEntry(0, 3);
    pick("pictureBox", "p.jpg");
    drag({10, 10}, {50, 50});
    reported.clear();
    trigger("save");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("第4单元 (word 3)：热点 1 (10,10,40,40) 没有录音 (no clip)"))
        << reported[0].toStdString();
}

TEST_F(Editor, SavesAnUnchangedFileByteForByteAndKeepsABackup)
{
    const QByteArray text = "pelomi-content 1\r\n# 老师的笔记\n\npage   word 1   p.jpg\n  # first word\n"
                            "spot 1,2,3,4    a.mp3\n\n\n# end";
    writeContent(text);
    ASSERT_TRUE(window.openFolder(dir.path()));
    trigger("save");
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
    EXPECT_EQ(contents(path()), text);

    chooseEntry(0, 1);
    window.selection().choose(0);
    giveClip("b.mp3");
    trigger("save");
    EXPECT_EQ(contents(path() + "~"), text);
    EXPECT_EQ(contents(path()), QByteArray(text).replace("spot 1,2,3,4    a.mp3", "spot 1,2,3,4 b.mp3"));
}

TEST_F(Editor, ADamagedFileIsNotOpened)
{
    writeContent("pelomi-content 1\npage word 1\n");
    EXPECT_FALSE(window.openFolder(dir.path()));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(", line 2: a page line reads")) << reported[0].toStdString();
    EXPECT_FALSE(window.document().isOpen());
}

// A page of three hotspots on an 800 x 600 picture, the third against the
// right edge of the part the screens show (748 pixels), and the page on show
// with the keyboard.
class Keys : public Editor {
protected:
    void SetUp() override
    {
        Editor::SetUp();
        QFile::copy(CLIP_DIR "/low.mp3", dir.filePath("c.mp3"));
        writeContent("pelomi-content 1\npage word 1 p.jpg\nspot 10,10,40,20 a.mp3\nspot 100,50,60,30 b.mp3\n"
                     "spot 740,500,8,20 c.mp3\n");
        ASSERT_TRUE(window.openFolder(dir.path()));
        chooseEntry(0, 1);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        canvas()->setFocus();
    }

    PageCanvas* canvas() const { return find<PageCanvas>("canvas"); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
    // A key held down: its press and its repeats, then its release.
    void hold(Qt::Key key, int repeats)
    {
        QTest::keyPress(window.windowHandle(), key);
        for (int k = 0; k < repeats; ++k)
            qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, key, Qt::NoModifier, {}, true);
        QTest::keyRelease(window.windowHandle(), key);
    }
    std::vector<Rect> rects(int entry = 1)
    {
        std::vector<Rect> rects;
        if (const ContentPage* p = page(ReadingScreen::Words, entry))
            for (const ContentSpot& spot : p->spots)
                rects.push_back(spot.rect);
        return rects;
    }
    std::vector<std::string> clips(int entry = 1)
    {
        std::vector<std::string> clips;
        if (const ContentPage* p = page(ReadingScreen::Words, entry))
            for (const ContentSpot& spot : p->spots)
                clips.push_back(spot.clip);
        return clips;
    }
    int steps() { return window.document().undoStack()->index(); }
    const std::vector<Rect> start{{10, 10, 40, 20}, {100, 50, 60, 30}, {740, 500, 8, 20}};
};

TEST_F(Keys, ArrowsMoveAndResizeTheChosenWithinTheAreaEachKeyOneStep)
{
    struct Case {
        const char* what;
        std::vector<int> chosen;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<Rect> after;
    };
    const Case cases[] = {
        {"right 1", {0}, Qt::Key_Right, {}, {{11, 10, 40, 20}, start[1], start[2]}},
        {"up 1", {1}, Qt::Key_Up, {}, {start[0], {100, 49, 60, 30}, start[2]}},
        {"down 10", {1}, Qt::Key_Down, Qt::ShiftModifier, {start[0], {100, 60, 60, 30}, start[2]}},
        {"left 10 stops at the picture's edge", {0}, Qt::Key_Left, Qt::ShiftModifier, {{0, 10, 40, 20}, start[1], start[2]}},
        {"right edge out", {0}, Qt::Key_Right, Qt::ControlModifier, {{10, 10, 41, 20}, start[1], start[2]}},
        {"right edge in", {0}, Qt::Key_Left, Qt::ControlModifier, {{10, 10, 39, 20}, start[1], start[2]}},
        {"bottom edge down", {1}, Qt::Key_Down, Qt::ControlModifier, {start[0], {100, 50, 60, 31}, start[2]}},
        {"bottom edge up", {1}, Qt::Key_Up, Qt::ControlModifier, {start[0], {100, 50, 60, 29}, start[2]}},
        {"two chosen move together", {0, 1}, Qt::Key_Down, {}, {{10, 11, 40, 20}, {100, 51, 60, 30}, start[2]}},
        {"together, as far as the first may go", {0, 1}, Qt::Key_Up, Qt::ShiftModifier,
         {{10, 0, 40, 20}, {100, 40, 60, 30}, start[2]}},
        {"not past the part the screens show", {2}, Qt::Key_Right, {}, start},
        {"no edge past it either", {2}, Qt::Key_Right, Qt::ControlModifier, start},
        {"nor the group", {1, 2}, Qt::Key_Right, Qt::ShiftModifier, start},
        {"down within the picture", {2}, Qt::Key_Down, Qt::ShiftModifier, {start[0], start[1], {740, 510, 8, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.selection().choose(c.chosen, c.chosen.back());
        const int before = steps();
        key(c.key, c.modifiers);
        EXPECT_EQ(rects(), c.after);
        EXPECT_EQ(steps(), before + (c.after == start ? 0 : 1));
        if (c.after != start)
            trigger("undo");
        EXPECT_EQ(rects(), start);
        EXPECT_EQ(window.selection().spots(), c.chosen);
    }
}

// A key held down moves in one step; separate presses are steps of their own.
TEST_F(Keys, AHeldArrowKeyIsOneStep)
{
    window.selection().choose(1);
    hold(Qt::Key_Right, 9);
    EXPECT_EQ(rects()[1], (Rect{110, 50, 60, 30}));
    EXPECT_EQ(steps(), 1);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(steps(), 3);
    trigger("undo");
    trigger("undo");
    EXPECT_EQ(rects()[1], (Rect{110, 50, 60, 30}));
    trigger("undo");
    EXPECT_EQ(rects(), start);

    // A menu click after a held key is a step of its own.
    hold(Qt::Key_Down, 2);
    trigger("moveDown");
    EXPECT_EQ(rects()[1], (Rect{100, 54, 60, 30}));
    trigger("undo");
    EXPECT_EQ(rects()[1], (Rect{100, 53, 60, 30}));
}

// The lists and choosers keep their own keys; the page's act while it has the
// keyboard, which Tab brings from the entry through the picture.
TEST_F(Keys, PageKeysActWhileThePageHasTheKeyboard)
{
    window.selection().choose(0);
    auto* entries = find<QListWidget>("entryList");
    entries->setFocus();
    key(Qt::Key_Up);
    EXPECT_EQ(entries->currentRow(), 0);
    EXPECT_EQ(rects(), start);
    key(Qt::Key_Down);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), find<QComboBox>("pictureBox"));
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), canvas());
    window.selection().choose(0);

    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {20, 15});
    EXPECT_EQ(QApplication::focusWidget(), canvas());
    key(Qt::Key_Up);
    EXPECT_EQ(rects()[0], (Rect{10, 9, 40, 20}));
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(QApplication::focusWidget(), canvas());
    key(Qt::Key_Up);
    EXPECT_EQ(rects()[0], (Rect{10, 9, 40, 20}));
}

TEST_F(Keys, TabGoesFromHotspotToHotspotAndSpacePlaysIt)
{
    const auto current = [&] { return window.selection().current(); };
    for (const auto& [k, modifiers, expected] : std::vector<std::tuple<Qt::Key, Qt::KeyboardModifiers, int>>{
             {Qt::Key_Tab, {}, 0}, {Qt::Key_Tab, {}, 1}, {Qt::Key_Tab, {}, 2}, {Qt::Key_Tab, {}, 0},
             {Qt::Key_Backtab, Qt::ShiftModifier, 2}, {Qt::Key_Backtab, Qt::ShiftModifier, 1}}) {
        key(k, modifiers);
        EXPECT_EQ(current(), expected);
        EXPECT_EQ(window.selection().spots(), std::vector<int>{expected});
        EXPECT_EQ(find<QListWidget>("spotList")->currentRow(), expected);
    }
    key(Qt::Key_Space);
    EXPECT_EQ(window.player().fileName(), dir.filePath("b.mp3"));
    key(Qt::Key_Escape);
    EXPECT_TRUE(window.selection().isEmpty());
    EXPECT_EQ(steps(), 0);
}

TEST_F(Keys, DeleteDuplicateAndNewAreOneStepEach)
{
    window.selection().choose(1);
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(rects().back(), (Rect{110, 60, 60, 30}));  // beside the original, not on it
    EXPECT_EQ(clips().back(), "p-4.mp3");  // a sentence of its own, not chosen with the original
    EXPECT_EQ(window.selection().spots(), std::vector<int>{3});
    key(Qt::Key_Delete);
    EXPECT_EQ(rects(), start);
    EXPECT_EQ(steps(), 2);

    // N: the size of the hotspot last drawn, at the pointer; without it, beside the current one.
    drag({200, 300}, {270, 325});
    EXPECT_EQ(rects().back(), (Rect{200, 300, 70, 25}));
    QTest::mouseMove(canvas(), {400, 100});
    key(Qt::Key_N);
    EXPECT_EQ(rects().back(), (Rect{400, 100, 70, 25}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas(), &leave);
    key(Qt::Key_N);
    EXPECT_EQ(rects().back(), (Rect{470, 100, 70, 25}));
    EXPECT_EQ(clips().back(), "");
    EXPECT_EQ(steps(), 5);
    for (int k = 0; k < 5; ++k)
        trigger("undo");
    EXPECT_EQ(rects(), start);
}

TEST_F(Keys, APageHoldsAtMost24Hotspots)
{
    window.selection().choose({0, 1, 2}, 2);
    for (int k = 0; k < 7; ++k)
        key(Qt::Key_D, Qt::ControlModifier);  // 3 + 7 x 3 = 24
    EXPECT_EQ(rects().size(), 24u);
    key(Qt::Key_D, Qt::ControlModifier);
    key(Qt::Key_N);
    EXPECT_EQ(rects().size(), 24u);
    EXPECT_TRUE(window.statusBar()->currentMessage().contains("24")) << window.statusBar()->currentMessage().toStdString();
}

// Shift+click and a band dragged with Shift choose several; they move together.
TEST_F(Keys, SeveralChosenWithTheMouseMoveTogether)
{
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {20, 15});
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, {120, 60});
    EXPECT_EQ(window.selection().spots(), (std::vector<int>{0, 1}));
    EXPECT_EQ(find<QListWidget>("spotList")->selectedItems().size(), 2);
    drag({30, 20}, {35, 30});  // one of them dragged: both go
    EXPECT_EQ(rects(), (std::vector<Rect>{{15, 20, 40, 20}, {105, 60, 60, 30}, start[2]}));
    drag({40, 25}, {0, 25});   // no further than the first may go
    EXPECT_EQ(rects(), (std::vector<Rect>{{0, 20, 40, 20}, {90, 60, 60, 30}, start[2]}));
    // A click on one of several, even one that trembles, moves nothing and chooses it alone.
    drag({10, 25}, {12, 27});
    EXPECT_EQ(rects(), (std::vector<Rect>{{0, 20, 40, 20}, {90, 60, 60, 30}, start[2]}));
    EXPECT_EQ(steps(), 2);
    EXPECT_EQ(window.selection().spots(), std::vector<int>{0});
    // Shift+click adds one and takes it away.
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, {100, 70});
    EXPECT_EQ(window.selection().spots(), (std::vector<int>{0, 1}));
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, {20, 25});
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, {100, 70});
    EXPECT_TRUE(window.selection().isEmpty());

    // The band chooses every hotspot it touches, and draws nothing.
    auto* c = canvas();
    QTest::mousePress(c, Qt::LeftButton, Qt::ShiftModifier, {300, 450});
    QTest::mouseMove(c, {600, 520});
    QTest::mouseRelease(c, Qt::LeftButton, Qt::ShiftModifier, {745, 510});
    EXPECT_EQ(window.selection().spots(), std::vector<int>{2});
    QTest::mousePress(c, Qt::LeftButton, Qt::ShiftModifier, {10, 25});  // from a hotspot too
    QTest::mouseMove(c, {50, 40});
    QTest::mouseRelease(c, Qt::LeftButton, Qt::ShiftModifier, {95, 65});
    EXPECT_EQ(window.selection().spots(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rects().size(), 3u);
}

// Copy and paste: onto another entry the layout comes with clips of that
// page, not the clips of the page it was made for; the same entry keeps them
// where no hotspot names them already.
TEST_F(Keys, PastesALayoutOntoAnotherEntry)
{
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "pelomi-content 1\npage word 1 p.jpg\nspot 10,10,40,20 a.mp3\nspot 100,50,60,30 b.mp3\n"
              "spot 740,500,8,20 c.mp3\n");

    key(Qt::Key_PageDown);
    EXPECT_EQ(find<QListWidget>("entryList")->currentRow(), 2);
    key(Qt::Key_V, Qt::ControlModifier);  // no page there yet
    EXPECT_EQ(page(ReadingScreen::Words, 2), nullptr);
    EXPECT_TRUE(window.statusBar()->currentMessage().contains("先选择图片"));
    pick("pictureBox", "p.jpg");
    canvas()->setFocus();
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(rects(2), start);
    EXPECT_EQ(clips(2), (std::vector<std::string>{"p-1.mp3", "p-2.mp3", "p-3.mp3"}));  // this page's, to be recorded
    EXPECT_EQ(window.selection().spots(), (std::vector<int>{0, 1, 2}));
    const int afterPaste = steps();

    // Back on the first entry, undo shows the entry it changes.
    key(Qt::Key_PageUp);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(rects(1), (std::vector<Rect>{start[0], start[1], start[2], {20, 20, 40, 20}, {110, 60, 60, 30},
                                            {740, 510, 8, 20}}));
    // Copies are sentences of their own, naming clips of their own.
    EXPECT_EQ(clips(1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "p-4.mp3", "p-5.mp3", "p-6.mp3"}));
    EXPECT_EQ(steps(), afterPaste + 1);
    trigger("undo");
    EXPECT_EQ(rects(1), start);
    trigger("undo");
    EXPECT_EQ(find<QListWidget>("entryList")->currentRow(), 2);
    EXPECT_TRUE(rects(2).empty());

    // Text that holds no hotspots is not pasted.
    QGuiApplication::clipboard()->setText(QStringLiteral("spot 1,2,3,4 a.mp3"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(rects(2).empty());
}

TEST_F(Keys, ZoomsWithTheWheelAndTheKeys)
{
    auto* c = canvas();
    EXPECT_EQ(c->size(), QSize(800, 615));  // the picture, and the part the screens show below it
    const auto wheel = [&](QPoint at, int notches) {
        QWheelEvent event(at, c->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(c, &event);
    };
    const QPoint at(200, 150);
    const QPoint onScreen = c->mapTo(window.centralWidget(), at);
    wheel(at, 3);
    EXPECT_NEAR(c->zoom(), 1.953, 0.001);
    // The picture pixel that was under the pointer still is.
    EXPECT_EQ(c->pictureAt(c->mapFrom(window.centralWidget(), onScreen)), at);
    EXPECT_EQ(find<QLabel>("zoomLabel")->text(), "195 %");

    key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(c->zoom(), 1.0);
    EXPECT_EQ(c->size(), QSize(800, 615));
    key(Qt::Key_0, Qt::ControlModifier);
    const QSize room = find<QScrollArea>("pageScroll")->maximumViewportSize();
    EXPECT_TRUE(room.width() - c->width() <= 1 || room.height() - c->height() <= 1);
    EXPECT_LE(c->width(), room.width());
    EXPECT_LE(c->height(), room.height());

    // Drawn at a zoom, a hotspot is measured in the picture's pixels.
    window.selection().choose(-1);
    c->setZoom(2);
    drag({400, 600}, {520, 680});
    EXPECT_EQ(rects().back(), (Rect{200, 300, 60, 40}));

    // A hotspot chosen with a key comes into view.
    const QRect third(1480, 1000, 16, 40);
    ASSERT_FALSE(c->visibleRegion().boundingRect().contains(third));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(c->visibleRegion().boundingRect().contains(third));
}

// Natural order, this page's own clips first, narrowed as the teacher types;
// Return on the page starts typing, Return in the filter chooses.
TEST_F(Keys, TheClipChooserFindsAClipAsTheTeacherTypes)
{
    picture("word-2.JPG", 800, 600);
    for (const char* name : {"word-2-10.mp3", "word-2-2.mp3", "word-2-1.mp3", "word-3-1.mp3"})
        QFile::copy(CLIP_DIR "/low.mp3", dir.filePath(name));
    auto* chooser = find<ClipChooser>("clipChooser");
    const auto shown = [&] { return chooser->shown().join(' ').toStdString(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<QListWidget>("clipList")->count() == 7; }));  // the folder is watched
    pick("pictureBox", "word-2.JPG");
    canvas()->setFocus();
    window.selection().choose(0);
    EXPECT_EQ(shown(), "word-2-1.mp3 word-2-2.mp3 word-2-10.mp3 a.mp3 b.mp3 c.mp3 word-3-1.mp3");

    key(Qt::Key_Return);
    auto* filter = find<QLineEdit>("clipFilter");
    EXPECT_EQ(QApplication::focusWidget(), filter);
    QTest::keyClicks(filter, "2-1");
    EXPECT_EQ(shown(), "word-2-1.mp3 word-2-10.mp3");
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(clips()[0], "word-2-10.mp3");
    EXPECT_EQ(QApplication::focusWidget(), canvas());
    EXPECT_EQ(shown(), "word-2-1.mp3 word-2-2.mp3 word-2-10.mp3 a.mp3 b.mp3 c.mp3 word-3-1.mp3");

    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    QTest::keyClicks(filter, "W-3");
    EXPECT_EQ(shown(), "");
    filter->clear();
    QTest::keyClicks(filter, "3-1");
    key(Qt::Key_Return);
    EXPECT_EQ(clips()[1], "word-3-1.mp3");
    EXPECT_EQ(steps(), 3);  // the picture and two clips
}

// A lesson page's sentences, printed over several lines: a hotspot per line
// piece, all naming the sentence's clip (still to be recorded here).
class Sentences : public Keys {
protected:
    void SetUp() override
    {
        Keys::SetUp();
        writeContent("pelomi-content 1\npage word 1 p.jpg\n"
                     "spot 10,10,300,20 p-1.mp3\nspot 10,40,120,20 p-1.mp3\n"     // 1: a line and a piece
                     "spot 140,40,170,20 p-2.mp3\nspot 10,70,200,20 p-2.mp3\n"   // 2: the line's rest and a piece
                     "spot 10,100,100,20 p-3.mp3\n");                             // 3: one piece
        ASSERT_TRUE(window.openFolder(dir.path()));
        chooseEntry(0, 1);
        canvas()->setFocus();
    }
    std::vector<int> chosen() { return window.selection().spots(); }
    std::vector<int> listed()
    {
        std::vector<int> rows;
        for (const QModelIndex& row : find<QListWidget>("spotList")->selectionModel()->selectedRows())
            rows.push_back(row.row());
        std::ranges::sort(rows);
        return rows;
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        auto* list = find<QListWidget>("spotList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
    }
    // Each row's sentence number, as the list shows it.
    std::vector<int> numbers()
    {
        std::vector<int> shown;
        auto* list = find<QListWidget>("spotList");
        for (int row = 0; row < list->count(); ++row)
            shown.push_back(list->item(row)->text().section(' ', 0, 0).toInt());
        return shown;
    }
    bool enabled(const char* action) { return find<QAction>(action)->isEnabled(); }
    const std::vector<Rect> start{{10, 10, 300, 20}, {10, 40, 120, 20}, {140, 40, 170, 20}, {10, 70, 200, 20},
                                  {10, 100, 100, 20}};
    const std::vector<std::string> startClips{"p-1.mp3", "p-1.mp3", "p-2.mp3", "p-2.mp3", "p-3.mp3"};
};

// A click on any piece, on the page or in the list, chooses the whole
// sentence; its pieces move together, each move one step.
TEST_F(Sentences, APiecesSentenceIsChosenAndMovedTogether)
{
    ASSERT_EQ(rects(), start);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 1, 2, 2, 3}));
    auto* list = find<QListWidget>("spotList");
    const auto colour = [&](int row) { return list->item(row)->data(Qt::DecorationRole).value<QColor>(); };
    EXPECT_EQ(colour(0), colour(1));
    EXPECT_EQ(colour(2), colour(3));
    EXPECT_NE(colour(1), colour(2));
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {50, 50});  // the second line's piece of the first
    EXPECT_EQ(chosen(), (std::vector<int>{0, 1}));
    EXPECT_EQ(window.selection().current(), 1);
    EXPECT_EQ(listed(), (std::vector<int>{0, 1}));
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(rects(), (std::vector<Rect>{{11, 20, 300, 20}, {11, 50, 120, 20}, start[2], start[3], start[4]}));
    EXPECT_EQ(steps(), 2);
    trigger("undo");
    EXPECT_EQ(rects(), (std::vector<Rect>{{11, 10, 300, 20}, {11, 40, 120, 20}, start[2], start[3], start[4]}));
    trigger("undo");
    EXPECT_EQ(rects(), start);
    EXPECT_EQ(chosen(), (std::vector<int>{0, 1}));
    hold(Qt::Key_Left, 12);  // to the picture's edge, and one step
    EXPECT_EQ(rects(), (std::vector<Rect>{{0, 10, 300, 20}, {0, 40, 120, 20}, start[2], start[3], start[4]}));
    EXPECT_EQ(steps(), 1);
    trigger("undo");

    // Dragged by one piece, the sentence goes whole.
    drag({150, 75}, {150, 95});
    EXPECT_EQ(chosen(), (std::vector<int>{2, 3}));
    EXPECT_EQ(rects(), (std::vector<Rect>{start[0], start[1], {140, 60, 170, 20}, {10, 90, 200, 20}, start[4]}));
    trigger("undo");

    // The list: a row brings its sentence; the row clicked off takes it away.
    clickRow(3);
    EXPECT_EQ(chosen(), (std::vector<int>{2, 3}));
    EXPECT_EQ(listed(), (std::vector<int>{2, 3}));
    clickRow(4, Qt::ControlModifier);
    EXPECT_EQ(chosen(), (std::vector<int>{2, 3, 4}));
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(chosen(), std::vector<int>{4});
    EXPECT_EQ(listed(), std::vector<int>{4});

    // Shift+click and the band take whole sentences in and out.
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, {200, 15});
    EXPECT_EQ(chosen(), (std::vector<int>{0, 1, 4}));
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, {20, 45});
    EXPECT_EQ(chosen(), std::vector<int>{4});
    auto* c = canvas();
    QTest::mousePress(c, Qt::LeftButton, Qt::ShiftModifier, {400, 45});
    QTest::mouseMove(c, {350, 48});
    QTest::mouseRelease(c, Qt::LeftButton, Qt::ShiftModifier, {300, 50});  // touches the second's first piece only
    EXPECT_EQ(chosen(), (std::vector<int>{2, 3, 4}));

    // The clip chooser gives the chosen sentence's pieces their clip, as one step.
    window.selection().choose(3);
    const int before = steps();
    giveClip("b.mp3");
    EXPECT_EQ(clips(), (std::vector<std::string>{"p-1.mp3", "p-1.mp3", "b.mp3", "b.mp3", "p-3.mp3"}));
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(Sentences, TabGoesFromSentenceToSentence)
{
    const auto current = [&] { return window.selection().current(); };
    for (const auto& [k, modifiers, expected] : std::vector<std::tuple<Qt::Key, Qt::KeyboardModifiers, std::vector<int>>>{
             {Qt::Key_Tab, {}, {0, 1}}, {Qt::Key_Tab, {}, {2, 3}}, {Qt::Key_Tab, {}, {4}}, {Qt::Key_Tab, {}, {0, 1}},
             {Qt::Key_Backtab, Qt::ShiftModifier, {4}}, {Qt::Key_Backtab, Qt::ShiftModifier, {2, 3}}}) {
        key(k, modifiers);
        EXPECT_EQ(chosen(), expected);
        EXPECT_EQ(current(), expected.front());  // from its first piece
        EXPECT_EQ(listed(), expected);
    }
    // From the piece clicked, whichever it is.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {50, 50});
    key(Qt::Key_Tab);
    EXPECT_EQ(chosen(), (std::vector<int>{2, 3}));
    EXPECT_EQ(steps(), 0);
}

// Split at the piece clicked, join the chosen: one step each, undone and
// redone whole, and greyed where they cannot act.
TEST_F(Sentences, SplitAndJoinAreOneStepEach)
{
    EXPECT_FALSE(enabled("splitSentence"));
    EXPECT_FALSE(enabled("joinSentences"));
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {200, 15});  // the first's first piece: nothing to split off
    EXPECT_FALSE(enabled("splitSentence"));
    EXPECT_FALSE(enabled("joinSentences"));
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, {50, 50});
    ASSERT_TRUE(enabled("splitSentence"));

    key(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    const std::vector<std::string> split{"p-1.mp3", "p-4.mp3", "p-2.mp3", "p-2.mp3", "p-3.mp3"};
    EXPECT_EQ(clips(), split);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 3, 4}));
    EXPECT_EQ(chosen(), std::vector<int>{1});  // the sentence split off
    EXPECT_EQ(steps(), 1);
    EXPECT_FALSE(enabled("splitSentence"));
    trigger("undo");
    EXPECT_EQ(clips(), startClips);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 1, 2, 2, 3}));
    EXPECT_EQ(chosen(), (std::vector<int>{0, 1}));
    trigger("redo");
    EXPECT_EQ(clips(), split);

    // Joined, the sentences name the first's clip.
    clickRow(1);
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(chosen(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(enabled("splitSentence"));  // two sentences chosen
    ASSERT_TRUE(enabled("joinSentences"));
    key(Qt::Key_J, Qt::ControlModifier);
    const std::vector<std::string> joined{"p-1.mp3", "p-4.mp3", "p-4.mp3", "p-4.mp3", "p-3.mp3"};
    EXPECT_EQ(clips(), joined);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 2, 2, 3}));
    EXPECT_EQ(chosen(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(steps(), 2);
    trigger("undo");
    EXPECT_EQ(clips(), split);
    trigger("redo");
    EXPECT_EQ(clips(), joined);
    EXPECT_EQ(rects(), start);  // neither moves a piece

    // Only sentences that follow each other are joined.
    window.selection().choose({0, 4}, 4);
    EXPECT_FALSE(enabled("joinSentences"));
    key(Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(clips(), joined);
    // Hotspots drawn without clips, joined, name a clip of their own.
    trigger("undo");
    trigger("undo");
    drag({400, 200}, {500, 220});
    drag({400, 260}, {450, 280});
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, {420, 210});
    key(Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(clips(), (std::vector<std::string>{"p-1.mp3", "p-1.mp3", "p-2.mp3", "p-2.mp3", "p-3.mp3", "p-4.mp3",
                                                 "p-4.mp3"}));
}

TEST_F(Keys, EveryKeyIsInAMenuOnce)
{
    QHash<QString, QString> keys;  // key: action
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu())
                walk(action->menu());
            for (const QKeySequence& sequence : action->shortcuts()) {
                const QString text = sequence.toString(QKeySequence::PortableText);
                EXPECT_FALSE(keys.contains(text)) << text.toStdString() << " is on two actions";
                keys.insert(text, action->objectName());
            }
        }
    };
    for (QAction* menu : window.menuBar()->actions())
        walk(menu->menu());
    for (const char* key : {"Tab", "Shift+Tab", "Left", "Right", "Up", "Down", "Shift+Left", "Shift+Right", "Shift+Up",
                            "Shift+Down", "Ctrl+Left", "Ctrl+Right", "Ctrl+Up", "Ctrl+Down", "Del", "Ctrl+D", "N",
                            "Ctrl+C", "Ctrl+V", "Space", "PgUp", "PgDown", "Ctrl+0", "Ctrl+1", "Ctrl+Z", "Ctrl+J",
                            "Ctrl+Shift+J"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key;
}

const TestMain testMain({.application = TestApplication::Widgets, .mediaSystem = true});

} // namespace
