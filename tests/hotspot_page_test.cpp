// The selection and click steps of a reading page, against a small content
// table whose rows place without voicing and voice without placing.
#include "platform/files/error.h"
#include "platform/media/clip_player.h"
#include "tests/support/test_main.h"
#include "textbook/content_file.h"
#include "textbook/hotspot_page.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr Rect a{10, 20, 30, 40}, b{50, 60, 70, 80}, c{1, 2, 3, 4}, d{5, 6, 7, 8};

constexpr HotspotCell page0[] = {
    {2, a, "low.mp3"},
    {3, b, nullptr},          // moved, silent
    {4, std::nullopt, "high.mp3"},  // voiced where it stands
};
constexpr HotspotCell page2[] = {{2, c, "low.mp3"}};
constexpr HotspotCell page3[] = {{2, d, nullptr}, {4, std::nullopt, "high.mp3"}};

constexpr ContentRow rows[] = {
    {0, "page0.bmp", page0},
    {2, "missing.bmp", page2},
    {3, "page3.BMP", page3},
};
constexpr int hotspots[] = {2, 3, 4};
const ContentTable table{rows, ReadingScreen::Words, hotspots};

struct RecordingView final : PageView {
    int index = -1;
    QImage picture;
    int picturesShown = 0;
    std::map<int, Rect> places;
    std::vector<int> placeOrder;

    int selectedIndex() const override { return index; }
    void showPicture(const QImage& p) override
    {
        picture = p;
        ++picturesShown;
    }
    void placeHotspot(int hotspot, const Rect& r) override
    {
        places[hotspot] = r;
        placeOrder.push_back(hotspot);
    }
};

class HotspotPage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        saveBmp("page0.bmp", 100, Qt::red);
        saveBmp("page3.BMP", 120, Qt::blue);
        QFile::copy(CLIP_DIR "/low.mp3", "low.mp3");
        QFile::copy(CLIP_DIR "/high.mp3", "high.mp3");
    }
    void TearDown() override { QDir::setCurrent(previous); }

    static void saveBmp(const char* name, int width, Qt::GlobalColor colour)
    {
        QImage image(width, 50, QImage::Format_RGB888);
        image.fill(colour);
        ASSERT_TRUE(image.save(name, "BMP"));
    }

    QTemporaryDir dir;
    QString previous;
    RecordingView view;
    MediaPlayer player{nullptr, QStringLiteral("fakesink sync=true")};
};

TEST_F(HotspotPage, IndexesWithoutARowChangeNothing)
{
    for (int index : {-1, 1, 4, 100}) {
        view.index = index;
        selectPage(table, view);
        for (int hotspot : {2, 3, 4})
            clickHotspot(table, view, hotspot, player);
    }
    EXPECT_EQ(view.picturesShown, 0);
    EXPECT_TRUE(view.places.empty());
    EXPECT_FALSE(player.isOpen());
    EXPECT_TRUE(player.fileName().isEmpty());
}

TEST_F(HotspotPage, SelectionShowsThePictureThenPlacesInRowOrder)
{
    view.index = 0;
    selectPage(table, view);
    EXPECT_EQ(view.picturesShown, 1);
    EXPECT_EQ(view.picture.width(), 100);
    EXPECT_EQ(view.placeOrder, (std::vector<int>{2, 3}));
    EXPECT_EQ(view.places[2], a);
    EXPECT_EQ(view.places[3], b);

    // A row that does not place a hotspot leaves it where it was; names are
    // used as spelled, upper-case extension included.
    view.index = 3;
    selectPage(table, view);
    EXPECT_EQ(view.picture.width(), 120);
    EXPECT_EQ(view.places[2], d);
    EXPECT_EQ(view.places[3], b);
    EXPECT_FALSE(view.places.contains(4));
}

TEST_F(HotspotPage, AFailedLoadMovesNothing)
{
    view.index = 0;
    selectPage(table, view);
    view.index = 2;
    EXPECT_THROW(selectPage(table, view), Error);
    EXPECT_EQ(view.picturesShown, 1);
    EXPECT_EQ(view.picture.width(), 100);
    EXPECT_EQ(view.places[2], a);
}

TEST_F(HotspotPage, ClicksPlayWhatTheCurrentRowVoices)
{
    view.index = 0;
    clickHotspot(table, view, 2, player);
    EXPECT_EQ(player.fileName(), "low.mp3");
    EXPECT_TRUE(player.isOpen());

    // Placed but silent: the player is not touched.
    clickHotspot(table, view, 3, player);
    EXPECT_EQ(player.fileName(), "low.mp3");
    EXPECT_TRUE(player.isOpen());

    // Voiced without being placed.
    clickHotspot(table, view, 4, player);
    EXPECT_EQ(player.fileName(), "high.mp3");

    // The index is read at each click, whatever page was last loaded.
    view.index = 3;
    clickHotspot(table, view, 2, player);
    EXPECT_EQ(player.fileName(), "high.mp3");
    view.index = 2;
    clickHotspot(table, view, 2, player);
    EXPECT_EQ(player.fileName(), "low.mp3");
}

TEST_F(HotspotPage, SelectionNeverTouchesThePlayer)
{
    view.index = 0;
    clickHotspot(table, view, 4, player);
    ASSERT_TRUE(player.isOpen());
    for (int index : {0, 3, 1, -1}) {
        view.index = index;
        selectPage(table, view);
    }
    EXPECT_TRUE(player.isOpen());
    EXPECT_EQ(player.fileName(), "high.mp3");
}

TEST_F(HotspotPage, AClipThatCannotOpenIsRaisedAndLeavesThePlayerClosed)
{
    view.index = 0;
    clickHotspot(table, view, 2, player);
    QFile::remove("high.mp3");
    EXPECT_THROW(clickHotspot(table, view, 4, player), Error);
    EXPECT_FALSE(player.isOpen());
}

// Entries without a built-in row take their page from the content file in
// the working directory, read at each selection and each click.
class ContentFilePages : public HotspotPage {
protected:
    static void writeContent(const char* text)
    {
        QFile file(contentFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

TEST_F(ContentFilePages, FillEntriesThatTheTableLeavesEmpty)
{
    writeContent("pelomi-content 1\n"
                 "page word 0 page3.BMP\n"        // index 0 is built in: ignored
                 "page lesson 1 page0.bmp\n"      // another screen's
                 "page word 1 page3.BMP\n"
                 "spot 1,2,3,4 high.mp3\n");
    view.index = 0;
    selectPage(table, view);
    EXPECT_EQ(view.picture.width(), 100);
    EXPECT_EQ(view.places[3], b);

    // Picture pixels become the screen's: the page area starts at 16, 24.
    // Hotspots the page does not use go out of the way.
    view.index = 1;
    view.placeOrder.clear();
    selectPage(table, view);
    EXPECT_EQ(view.picture.width(), 120);
    EXPECT_EQ(view.placeOrder, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(view.places[2], (Rect{17, 26, 3, 4}));
    EXPECT_EQ(view.places[3], (Rect{0, 0, 0, 0}));
    EXPECT_EQ(view.places[4], (Rect{0, 0, 0, 0}));

    clickHotspot(table, view, 2, player);
    EXPECT_EQ(player.fileName(), "high.mp3");
    EXPECT_TRUE(player.isOpen());
    player.Close();
    clickHotspot(table, view, 3, player);
    EXPECT_FALSE(player.isOpen());

    // A click reads the file again.
    writeContent("pelomi-content 1\npage word 1 page3.BMP\nspot 1,2,3,4 low.mp3\n");
    clickHotspot(table, view, 2, player);
    EXPECT_EQ(player.fileName(), "low.mp3");

    // Without the file, the entry is empty again.
    QFile::remove(contentFileName);
    player.Close();
    clickHotspot(table, view, 2, player);
    EXPECT_FALSE(player.isOpen());
    selectPage(table, view);
    EXPECT_EQ(view.picturesShown, 2);
}

TEST_F(ContentFilePages, ADamagedFileChangesNothing)
{
    view.index = 0;
    selectPage(table, view);
    writeContent("pelomi-content 1\npage word 1 page3.BMP\nspot 1,2,3,4 high.mp3\nspot 5,6 low.mp3\n");
    view.index = 1;
    try {
        selectPage(table, view);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Content file \"" + QDir::current().filePath(contentFileName).toStdString()
                                             + "\", line 4: rectangle \"5,6\" must be LEFT,TOP,WIDTH,HEIGHT in "
                                               "whole pixels (0 to 100000)");
    }
    EXPECT_EQ(view.picturesShown, 1);
    EXPECT_EQ(view.places[2], a);
    EXPECT_THROW(clickHotspot(table, view, 2, player), Error);
    EXPECT_FALSE(player.isOpen());

    // Built-in rows never read the file.
    view.index = 0;
    EXPECT_NO_THROW(selectPage(table, view));
    EXPECT_NO_THROW(clickHotspot(table, view, 2, player));
}

const TestMain testMain({.application = TestApplication::Core, .mediaSystem = true});

} // namespace
