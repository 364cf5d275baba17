#include "textbook/textbook.h"

#include <QFileInfo>

namespace {

// The order in which a page's spots go to the screen's hotspots. Image12 and
// Image13 answer no clicks, so pages use them last, only to move them out of the way.
constexpr int wordHotspots[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20,
                                21, 22, 23, 24, 25, 26, 27, 12, 13};

constexpr int lessonHotspots[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                  15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

// Unit 1's word page and four lesson pages, as the demo textbook places them:
// wordRows and lessonRows. On the word page Image6 plays word 6 and Image7
// word 5, as the page prints them; lesson pages 1 and 2 neither move nor
// voice Image4.
#include "builtin_rows.inc"

// The book's units, as the lesson entries name them and as the word entries
// and the page files number them. The book has no unit 6.
struct Unit {
    const char* numeral;
    int number;
};
constexpr Unit units[] = {{"一", 1}, {"二", 2}, {"三", 3}, {"四", 4}, {"五", 5},
                                {"七", 7}, {"八", 8}, {"九", 9}, {"十", 10}, {"十一", 11}};
constexpr int pagesPerUnit = 4;

} // namespace

const ContentTable wordContent{wordRows, ReadingScreen::Words, wordHotspots};
const ContentTable lessonContent{lessonRows, ReadingScreen::Lessons, lessonHotspots};

QStringList lessonEntries()
{
    QStringList entries;
    for (const Unit& unit : units)
        for (int page = 1; page <= pagesPerUnit; ++page)
            entries << QStringLiteral("3B第%1单元第%2页").arg(QString::fromUtf8(unit.numeral)).arg(page);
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
                                          : int(std::size(units)) * pagesPerUnit;
}

QString pagePictureName(ReadingScreen screen, int entry)
{
    const int unit = screen == ReadingScreen::Words ? entry : entry / pagesPerUnit;
    if (entry < 0 || unit >= int(std::size(units)))
        return screen == ReadingScreen::Words ? QStringLiteral("word-x.JPG") : QString();
    const int number = units[unit].number;
    if (screen == ReadingScreen::Words)
        return QStringLiteral("word-%1.JPG").arg(number);
    return QStringLiteral("%1-%2.JPG").arg(number).arg(entry % pagesPerUnit + 1);
}

static QString clipStem(const QString& picture)
{
    return QFileInfo(picture).completeBaseName() + QLatin1Char('-');
}

QString pageClipName(const QString& picture, int hotspot)
{
    return clipStem(picture) + QString::number(hotspot) + QStringLiteral(".mp3");
}

bool isPageClip(const QString& picture, const QString& clip)
{
    return !picture.isEmpty() && clip.startsWith(clipStem(picture), Qt::CaseInsensitive);
}
