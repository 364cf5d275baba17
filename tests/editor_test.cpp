// The content editor, driven through its widgets as a teacher would: pick an
// entry and a picture, draw rectangles, give them clips, hear them, undo, save.
#include "editor/editor_window.h"
#include "editor/page_canvas.h"
#include "tests/support/test_main.h"
#include "textbook/content_file.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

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
    pick("clipBox", "a.mp3");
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
              "3B第三单元第2页 (lesson 9)：热点 1 (10,10,20,20) 的录音 gone.mp3 不存在 (missing file)\n"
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
    find<PageCanvas>("canvas")->setSelected(0);
    pick("clipBox", "b.mp3");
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

const TestMain testMain({.application = TestApplication::Widgets, .mediaSystem = true});

} // namespace
