// The demo textbook in the build tree: every page and clip the reading screens
// name is there, pages at their sizes, each hotspot's text printed inside its
// rectangle, and each clip an MP3 whose length fits the text it speaks.
#include "platform/picture.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <map>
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

struct Page {
    const char* picture;
    QSize size;
};

constexpr std::array pages{
    Page{"word-1.JPG", {800, 600}}, Page{"1-1.JPG", {800, 1133}}, Page{"1-2.JPG", {800, 1133}},
    Page{"1-3.JPG", {800, 1133}},   Page{"1-4.JPG", {800, 1133}},
};

// The hotspots of the word screen and the text screen, and the clip each plays.
struct Hotspot {
    const char* picture;
    const char* clip;
    QRect rect;
};

const std::array hotspots{
    Hotspot{"word-1.JPG", "word-1-1.mp3", {104, 344, 65, 25}},
    Hotspot{"word-1.JPG", "word-1-2.mp3", {256, 344, 73, 25}},
    Hotspot{"word-1.JPG", "word-1-3.mp3", {408, 336, 113, 33}},
    Hotspot{"word-1.JPG", "word-1-4.mp3", {584, 336, 129, 33}},
    // Image6 plays clip 6 and Image7 clip 5: the clips follow the hotspots, not their order.
    Hotspot{"word-1.JPG", "word-1-6.mp3", {104, 496, 65, 33}},
    Hotspot{"word-1.JPG", "word-1-5.mp3", {256, 496, 57, 33}},
    Hotspot{"word-1.JPG", "word-1-7.mp3", {416, 503, 73, 25}},
    Hotspot{"word-1.JPG", "word-1-8.mp3", {496, 496, 41, 33}},
    Hotspot{"word-1.JPG", "word-1-9.mp3", {560, 496, 57, 33}},
    Hotspot{"word-1.JPG", "word-1-10.mp3", {624, 496, 81, 41}},
    Hotspot{"1-1.JPG", "1-1-1.mp3", {384, 240, 281, 73}},
    Hotspot{"1-1.JPG", "1-1-2.mp3", {224, 552, 129, 41}},
    Hotspot{"1-2.JPG", "1-2-1.mp3", {136, 48, 321, 41}},
    Hotspot{"1-2.JPG", "1-2-2.mp3", {416, 96, 233, 41}},
    Hotspot{"1-3.JPG", "1-3-1.mp3", {176, 136, 489, 41}},
    Hotspot{"1-3.JPG", "1-3-2.mp3", {480, 336, 137, 41}},
    Hotspot{"1-3.JPG", "1-3-3.mp3", {336, 424, 137, 41}},
    Hotspot{"1-4.JPG", "1-4-1.mp3", {136, 104, 241, 41}},
    Hotspot{"1-4.JPG", "1-4-2.mp3", {464, 272, 145, 41}},
    Hotspot{"1-4.JPG", "1-4-3.mp3", {288, 392, 137, 41}},
};

// What lessons.txt prints and speaks for one clip.
struct Line {
    QString picture;
    QRect rect;
    QString text;
};

// The "say" and "word" lines of lessons.txt by clip name.
std::map<QString, Line> readLessons()
{
    QFile file(QStringLiteral(LESSONS));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    std::map<QString, Line> lines;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        if (!line.startsWith(QLatin1String("say ")) && !line.startsWith(QLatin1String("word ")))
            continue;
        QStringList fields = line.split(QLatin1Char('|'));
        for (QString& field : fields)
            field = field.trimmed();
        const QStringList r = fields.value(3).split(QLatin1Char(','));
        if (r.size() != 4)
            continue;
        lines[fields.value(2)] = {fields.value(1), QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()),
                                  fields.last()};
    }
    return lines;
}

QImage loadPage(const char* picture)
{
    return loadPicture(contentDir + QLatin1Char('/') + QLatin1String(picture));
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

TEST(DemoContent, PagesDecodeAtTheirSizes)
{
    for (const Page& page : pages) {
        SCOPED_TRACE(page.picture);
        try {
            EXPECT_EQ(loadPage(page.picture).size(), page.size);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(DemoContent, EachClipsTextIsWrittenForItsHotspot)
{
    const auto lessons = readLessons();
    ASSERT_FALSE(lessons.empty()) << "cannot read " << LESSONS;
    for (const Hotspot& hotspot : hotspots) {
        SCOPED_TRACE(hotspot.clip);
        const auto line = lessons.find(QLatin1String(hotspot.clip));
        ASSERT_NE(line, lessons.end());
        EXPECT_EQ(line->second.picture, QLatin1String(hotspot.picture));
        EXPECT_EQ(line->second.rect, hotspot.rect);
        EXPECT_FALSE(line->second.text.isEmpty());
    }
}

// Text fitted with a margin leaves the rectangle's surroundings clear: ink
// right outside it would mean a text running past the part that can be clicked.
TEST(DemoContent, PrintedTextSitsInsideEachHotspot)
{
    std::map<QString, QImage> loaded;
    for (const Hotspot& hotspot : hotspots) {
        SCOPED_TRACE(hotspot.clip);
        QImage& page = loaded[QLatin1String(hotspot.picture)];
        if (page.isNull()) {
            ASSERT_NO_THROW(page = loadPage(hotspot.picture));
        }
        const int area = hotspot.rect.width() * hotspot.rect.height();
        EXPECT_GT(inkInside(page, hotspot.rect), area / 20);
        EXPECT_EQ(inkAround(page, hotspot.rect, 2), 0);
    }
}

// espeak-ng at 140 words a minute takes about half a second a word and adds a
// short pause at each end.
TEST(DemoContent, ClipsAreMp3sAsLongAsTheirText)
{
    const auto lessons = readLessons();
    ASSERT_FALSE(lessons.empty()) << "cannot read " << LESSONS;
    for (const Hotspot& hotspot : hotspots) {
        SCOPED_TRACE(hotspot.clip);
        QFile file(contentDir + QLatin1Char('/') + QLatin1String(hotspot.clip));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
        const auto seconds = mp3Seconds(file.readAll());
        ASSERT_TRUE(seconds) << "not an MP3 file";
        const auto line = lessons.find(QLatin1String(hotspot.clip));
        ASSERT_NE(line, lessons.end());
        const auto words = line->second.text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
        EXPECT_GT(*seconds, 0.3 + 0.2 * words) << line->second.text.toStdString();
        EXPECT_LT(*seconds, 1.0 + 0.9 * words) << line->second.text.toStdString();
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
