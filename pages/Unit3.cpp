#include "pages/Unit3.h"

#include "platform/clip_player.h"
#include "platform/controls.h"
#include "shell/Unit1.h"

TForm3* Form3 = nullptr;

namespace {

// Unit 1's four pages. Pages 1 and 2 neither move nor voice Image4.
constexpr HotspotCell page1[] = {
    {2, Rect{384, 240, 281, 73}, "1-1-1.mp3"},
    {3, Rect{224, 552, 129, 41}, "1-1-2.mp3"},
};
constexpr HotspotCell page2[] = {
    {2, Rect{136, 48, 321, 41}, "1-2-1.mp3"},
    {3, Rect{416, 96, 233, 41}, "1-2-2.mp3"},
};
constexpr HotspotCell page3[] = {
    {2, Rect{176, 136, 489, 41}, "1-3-1.mp3"},
    {3, Rect{480, 336, 137, 41}, "1-3-2.mp3"},
    {4, Rect{336, 424, 137, 41}, "1-3-3.mp3"},
};
constexpr HotspotCell page4[] = {
    {2, Rect{136, 104, 241, 41}, "1-4-1.mp3"},
    {3, Rect{464, 272, 145, 41}, "1-4-2.mp3"},
    {4, Rect{288, 392, 137, 41}, "1-4-3.mp3"},
};

constexpr ContentRow lessonRows[] = {
    {0, "1-1.JPG", page1},
    {1, "1-2.JPG", page2},
    {2, "1-3.JPG", page3},
    {3, "1-4.JPG", page4},
};

// The book has no unit 6.
constexpr const char* unitNumerals[] = {"一", "二", "三", "四", "五", "七", "八", "九", "十", "十一"};
constexpr int pagesPerUnit = 4;

} // namespace

const ContentTable lessonContent{lessonRows};

QStringList lessonPageEntries()
{
    QStringList entries;
    for (const char* unit : unitNumerals)
        for (int page = 1; page <= pagesPerUnit; ++page)
            entries << QStringLiteral("3B第%1单元第%2页").arg(QString::fromUtf8(unit)).arg(page);
    return entries;
}

TForm3::TForm3()
{
    buildScreen(this, Form3Window, Form3Controls);
    control<ComboBox>(this, "ComboBox1")->setEntries(lessonPageEntries());
    MediaPlayer1 = control<MediaPlayer>(this, "MediaPlayer1");
}

void TForm3::ComboBox1Change()
{
    selectPage(lessonContent, page_);
}

void TForm3::play(int hotspot)
{
    clickHotspot(lessonContent, page_, hotspot, *MediaPlayer1);
}

void TForm3::Image2Click() { play(2); }
void TForm3::Image3Click() { play(3); }
void TForm3::Image4Click() { play(4); }

void TForm3::BitBtn1Click()
{
    // The clip plays on to its end.
    returnToMenu(this);
}
