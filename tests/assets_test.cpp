// The pictures stored with the program: present under ":/assets/", readable by
// the program's own loader at the sizes its screens lay out, in the formats
// their names promise.
#include "platform/media/picture.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>

namespace {

// Gives an empty array both when the name can't be opened and when the resource holds no bytes, so
// callers check the data before using it.
QByteArray resource(const char* name)
{
    QFile file(QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares whole QRgb values, alpha included, so a transparent pixel counts as a colour of its
// own. A null image has no rows and gives 0.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

struct StoredPicture {
    const char* name;
    QSize size;
    // Compared up to its terminating zero, so it can't hold a zero byte.
    const char* magic;
};

const std::array pictures{
    StoredPicture{":/assets/menu.jpg", {800, 600}, "\xFF\xD8\xFF"},
    StoredPicture{":/assets/word_start.bmp", {800, 600}, "BM"},
    StoredPicture{":/assets/text_start.jpg", {800, 1133}, "\xFF\xD8\xFF"},
};

TEST(StoredPictures, AreDrawnPicturesAtTheirScreenSizes)
{
    for (const StoredPicture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const QByteArray data = resource(picture.name);
        // Stops the whole test, so pictures later in the table go unchecked after a failure here.
        ASSERT_FALSE(data.isEmpty()) << "not stored";
        EXPECT_TRUE(data.startsWith(picture.magic));
        QImage image;
        ASSERT_NO_THROW(image = loadPicture(QLatin1String(picture.name)));
        EXPECT_EQ(image.size(), picture.size);
        // A failed drawing leaves a plain canvas.
        EXPECT_GT(distinctColours(image), 100);
    }
}

TEST(StoredPictures, WordStartIsAnUncompressed24BitBitmap)
{
    const QByteArray data = resource(":/assets/word_start.bmp");
    // Covers the 14-byte file header and the 40-byte info header; the last read below ends at byte
    // 34.
    ASSERT_GE(data.size(), 54);
    // Reads from a byte pointer because offsets such as 18 are not aligned for a 32-bit value.
    const auto field32 = [&](int at) { return qFromLittleEndian<qint32>(data.constData() + at); };
    const auto field16 = [&](int at) { return qFromLittleEndian<quint16>(data.constData() + at); };
    EXPECT_EQ(field32(2), data.size()) << "file size";
    EXPECT_EQ(field32(14), 40) << "BITMAPINFOHEADER";
    EXPECT_EQ(field32(18), 800);
    // The sign matters: a bitmap stored top row first has a height of -600 and fails.
    EXPECT_EQ(field32(22), 600);
    EXPECT_EQ(field16(28), 24) << "bits per pixel";
    EXPECT_EQ(field32(30), 0) << "compression";
}

TEST(Icon, IsA16By16PictureIn16Colours)
{
    const QByteArray data = resource(":/assets/pelomi.xpm");
    ASSERT_TRUE(data.startsWith("/* XPM */"));
    // The raw string needs its own delimiter because the pattern itself contains )".
    const auto values = QRegularExpression(QStringLiteral(R"re("(\d+) (\d+) (\d+) (\d+)")re"))
                            .match(QString::fromLatin1(data));
    ASSERT_TRUE(values.hasMatch());
    // Entry 0 is the whole match, so mid(1) leaves the four numbers.
    EXPECT_EQ(values.capturedTexts().mid(1), QStringList({"16", "16", "16", "1"}))
        << "width, height, colours, characters per pixel";

    QImage icon;
    ASSERT_TRUE(icon.loadFromData(data, "XPM"));
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_EQ(distinctColours(icon), 16) << "every colour of the palette is used";
}

}  // namespace
