// The demo textbook in the build tree, against lessons.txt, the one source of
// its pages: the screens' built-in rows and the content file place their
// hotspots where lessons.txt says; every page is there at its size, each
// hotspot's text printed inside its rectangle, and each clip an MP3 whose
// length fits the text it speaks.
#include "content/lessons.h"
#include "platform/media/picture.h"
#include "textbook/content_file.h"
#include "textbook/textbook.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Readable failure messages for rectangles and sizes.
void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.left() << ',' << rect.top() << ' ' << rect.width() << 'x' << rect.height();
}

void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << 'x' << size.height();
}

namespace {

const QString contentDir = QStringLiteral(CONTENT_DIR);
const std::vector<LessonPage> lessons = readLessons(LESSONS);

QRect qrect(const Rect& r)
{
    return {r.left, r.top, r.width, r.height};
}

QImage loadPage(const std::string& picture)
{
    return loadPicture(contentDir + QLatin1Char('/') + QString::fromStdString(picture));
}

bool isInk(const QImage& page, int x, int y)
{
    return qGray(page.pixel(x, y)) < 100;
}

int inkInside(const QImage& page, const QRect& rect)
{
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ink += isInk(page, x, y);
    return ink;
}

// Dark pixels in the band of the given width just outside the rectangle.
int inkAround(const QImage& page, const QRect& rect, int band)
{
    const QRect outer = rect.adjusted(-band, -band, band, band);
    int ink = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            ink += !rect.contains(x, y) && isInk(page, x, y);
    return ink;
}

struct Mp3Frame {
    int bytes;
    int samples;
    int rate;
};

// The MPEG audio layer III frame whose header starts at this offset, if any.
std::optional<Mp3Frame> frameAt(const QByteArray& data, qsizetype at)
{
    if (at + 4 > data.size())
        return std::nullopt;
    const auto byte = [&](qsizetype i) { return int(static_cast<unsigned char>(data[at + i])); };
    if (byte(0) != 0xFF || (byte(1) & 0xE0) != 0xE0 || ((byte(1) >> 1) & 3) != 1)
        return std::nullopt;
    const int version = (byte(1) >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int bitrateIndex = byte(2) >> 4;
    const int rateIndex = (byte(2) >> 2) & 3;
    if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    constexpr int mpeg1Kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    constexpr int mpeg2Kbps[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    constexpr int mpeg1Rates[] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int kbps = mpeg1 ? mpeg1Kbps[bitrateIndex] : mpeg2Kbps[bitrateIndex];
    const int rate = mpeg1Rates[rateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
    const int samples = mpeg1 ? 1152 : 576;
    const int padding = (byte(2) >> 1) & 1;
    return Mp3Frame{samples / 8 * kbps * 1000 / rate + padding, samples, rate};
}

// Seconds of sound in an MP3 file, or nothing when it is not one unbroken run
// of frames from its start (after an ID3v2 tag) to its end (or an ID3v1 tag).
std::optional<double> mp3Seconds(const QByteArray& data)
{
    qsizetype at = 0;
    if (data.startsWith("ID3") && data.size() >= 10) {
        const auto size = [&](int i) { return qsizetype(static_cast<unsigned char>(data[6 + i]) & 0x7F); };
        at = 10 + (size(0) << 21 | size(1) << 14 | size(2) << 7 | size(3));
    }
    const qsizetype end = data.size() >= 128 && data.mid(data.size() - 128, 3) == "TAG" ? data.size() - 128
                                                                                          : data.size();
    double seconds = 0;
    int frames = 0;
    while (at < end) {
        const auto frame = frameAt(data, at);
        if (!frame || at + frame->bytes > end)
            return std::nullopt;
        seconds += double(frame->samples) / frame->rate;
        at += frame->bytes;
        ++frames;
    }
    return frames > 0 ? std::optional(seconds) : std::nullopt;
}

// The screens' built-in rows are written from lessons.txt at build time, which
// also draws their pages. Each row's k-th cell is the screen's k-th hotspot, over the
// k-th text of the page, where the page area shows it.
TEST(DemoContent, BuiltInRowsAgreeWithLessons)
{
    int rows = 0;
    for (const LessonPage& page : lessons) {
        const ContentTable& table = contentTable(page.screen);
        const ContentRow* row = table.row(page.index);
        if (!row)
            continue;
        ++rows;
        SCOPED_TRACE(page.picture);
        EXPECT_STREQ(row->picture, page.picture.c_str());
        ASSERT_EQ(row->cells.size(), page.spots.size());
        for (std::size_t k = 0; k < page.spots.size(); ++k) {
            const HotspotCell& cell = row->cells[k];
            const LessonSpot& spot = page.spots[k];
            EXPECT_EQ(cell.hotspot, table.hotspots[k]);
            ASSERT_TRUE(cell.place);
            EXPECT_EQ(qrect(*cell.place), qrect(spot.rect).translated(pageArea.left, pageArea.top));
            EXPECT_STREQ(cell.clip, spot.clip.c_str());
        }
    }
    EXPECT_EQ(rows, int(wordContent.rows.size() + lessonContent.rows.size())) << "a built-in row has no page";
}

TEST(DemoContent, TheContentFileHoldsEveryOtherPage)
{
    const auto file = readContentFile(contentDir + QLatin1Char('/') + QLatin1String(contentFileName));
    ASSERT_TRUE(file);
    std::size_t others = 0;
    for (const LessonPage& page : lessons) {
        if (contentTable(page.screen).row(page.index))
            continue;
        ++others;
        SCOPED_TRACE(page.picture);
        const ContentPage* written = file->page(page.screen, page.index);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->picture, page.picture);
        ASSERT_EQ(written->spots.size(), page.spots.size());
        for (std::size_t k = 0; k < page.spots.size(); ++k) {
            EXPECT_EQ(qrect(written->spots[k].rect), qrect(page.spots[k].rect));
            EXPECT_EQ(written->spots[k].clip, page.spots[k].clip);
        }
    }
    EXPECT_GE(others, 5u);
    EXPECT_EQ(file->pages.size(), others);
}

// Pages at their sizes, every hotspot on the part of the page the screen shows.
TEST(DemoContent, PagesDecodeAtTheirSizes)
{
    for (const LessonPage& page : lessons) {
        SCOPED_TRACE(page.picture);
        try {
            EXPECT_EQ(loadPage(page.picture).size(), QSize(page.width, page.height));
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        const QRect shown = QRect(0, 0, page.width, page.height) & QRect(0, 0, pageArea.width, pageArea.height);
        for (const LessonSpot& spot : page.spots)
            EXPECT_TRUE(shown.contains(qrect(spot.rect))) << spot.clip;
    }
}

// Text fitted with a margin leaves the rectangle's surroundings clear: ink
// right outside it would mean a text running past the part that can be clicked.
TEST(DemoContent, PrintedTextSitsInsideEachHotspot)
{
    for (const LessonPage& page : lessons) {
        QImage picture;
        ASSERT_NO_THROW(picture = loadPage(page.picture)) << page.picture;
        for (const LessonSpot& spot : page.spots) {
            SCOPED_TRACE(spot.clip);
            const QRect rect = qrect(spot.rect);
            EXPECT_GT(inkInside(picture, rect), rect.width() * rect.height() / 20);
            EXPECT_EQ(inkAround(picture, rect, 2), 0);
        }
    }
}

// espeak-ng at 140 words a minute takes about half a second a word and adds a
// short pause at each end.
TEST(DemoContent, ClipsAreMp3sAsLongAsTheirText)
{
    for (const LessonPage& page : lessons) {
        for (const LessonSpot& spot : page.spots) {
            SCOPED_TRACE(spot.clip);
            QFile file(contentDir + QLatin1Char('/') + QString::fromStdString(spot.clip));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
            const auto seconds = mp3Seconds(file.readAll());
            ASSERT_TRUE(seconds) << "not an MP3 file";
            const auto words = QString::fromStdString(spot.text).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
            EXPECT_GT(*seconds, 0.3 + 0.2 * words) << spot.text;
            EXPECT_LT(*seconds, 1.0 + 0.9 * words) << spot.text;
        }
    }
}

TEST(Mp3Seconds, RejectsWhatIsNotARunOfFrames)
{
    // One MPEG-1 layer III frame: 128 kbps at 44.1 kHz is 417 bytes of 1152 samples.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    const double frameSeconds = 1152.0 / 44100;

    EXPECT_DOUBLE_EQ(mp3Seconds(frame + frame).value_or(0), 2 * frameSeconds);
    EXPECT_DOUBLE_EQ(mp3Seconds(QByteArray("ID3\4\0\0\0\0\0\2xx", 12) + frame).value_or(0), frameSeconds);
    EXPECT_FALSE(mp3Seconds({}));
    EXPECT_FALSE(mp3Seconds(frame.left(300))) << "cut short";
    EXPECT_FALSE(mp3Seconds(frame + QByteArray(100, 'x'))) << "trailing bytes";
    EXPECT_FALSE(mp3Seconds(QByteArray("RIFF") + frame)) << "a WAV header";
}

}  // namespace
