#include "textbook/textbook.h"

namespace {

// Unit 1's word page. Image6 plays word 6 and Image7 word 5, as the page prints them.
constexpr HotspotCell unit1Words[] = {
    {2, Rect{104, 344, 65, 25}, "word-1-1.mp3"},
    {3, Rect{256, 344, 73, 25}, "word-1-2.mp3"},
    {4, Rect{408, 336, 113, 33}, "word-1-3.mp3"},
    {5, Rect{584, 336, 129, 33}, "word-1-4.mp3"},
    {6, Rect{104, 496, 65, 33}, "word-1-6.mp3"},
    {7, Rect{256, 496, 57, 33}, "word-1-5.mp3"},
    {8, Rect{416, 503, 73, 25}, "word-1-7.mp3"},
    {9, Rect{496, 496, 41, 33}, "word-1-8.mp3"},
    {10, Rect{560, 496, 57, 33}, "word-1-9.mp3"},
    {11, Rect{624, 496, 81, 41}, "word-1-10.mp3"},
};

constexpr ContentRow wordRows[] = {
    {0, "word-1.JPG", unit1Words},
};

// Image12 and Image13 answer no clicks, so content-file pages use them last,
// only to move them out of the way.
constexpr int wordHotspots[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20,
                                21, 22, 23, 24, 25, 26, 27, 12, 13};

// Unit 1's four lesson pages. Pages 1 and 2 neither move nor voice Image4.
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

constexpr int lessonHotspots[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                  15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

// The book has no unit 6.
constexpr const char* unitNumerals[] = {"一", "二", "三", "四", "五", "七", "八", "九", "十", "十一"};
constexpr int pagesPerUnit = 4;

} // namespace

const ContentTable wordContent{wordRows, ReadingScreen::Words, wordHotspots};
const ContentTable lessonContent{lessonRows, ReadingScreen::Lessons, lessonHotspots};

QStringList lessonEntries()
{
    QStringList entries;
    for (const char* unit : unitNumerals)
        for (int page = 1; page <= pagesPerUnit; ++page)
            entries << QStringLiteral("3B第%1单元第%2页").arg(QString::fromUtf8(unit)).arg(page);
    return entries;
}

const ContentTable& contentTable(ReadingScreen screen)
{
    return screen == ReadingScreen::Words ? wordContent : lessonContent;
}

QStringList screenEntries(ReadingScreen screen)
{
    if (screen == ReadingScreen::Lessons)
        return lessonEntries();
    QStringList entries;
    for (const char* unit : wordEntries)
        entries << QString::fromUtf8(unit);
    return entries;
}

int entryCount(ReadingScreen screen)
{
    return screen == ReadingScreen::Words ? int(std::size(wordEntries))
                                          : int(std::size(unitNumerals)) * pagesPerUnit;
}
