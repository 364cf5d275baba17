/*
 * Loads pictures through loadPicture and preparePicture and checks either the pixels that come
 * back or the exact text of the Error thrown. Most pictures are made on the spot: a ramp or plain
 * colour becomes tightly packed samples, libjpeg compresses those in memory, some bytes may be
 * damaged, and the result is written into the working folder. A few come from the program's stored
 * resources. Colours are compared within a tolerance where a lossy step lies between the two
 * sides, and exactly where both come from the same decoded data. The fixture changes the process's
 * working folder, so it must be put back after each test.
 */
#include "platform/files/error.h"
#include "platform/media/picture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Samples as libjpeg's compressor takes them: rows of `components` bytes a pixel.
struct Samples {
    int width;
    int height;
    int components;
    J_COLOR_SPACE space;
    // Rows follow each other without padding, top row first, so row y starts at y * width *
    // components; encodeJpeg relies on this.
    QByteArray bytes;
};

struct JpegOptions {
    int quality = 92;
    bool progressive = false;
    // 0 writes no restart markers; 1 puts one after each row of coded blocks except the last.
    int restartRows = 0;
    bool adobeMarker = true;  // only matters for CMYK
};

// Compresses the samples into a JPEG held in memory. The samples must hold height full rows, as
// their length is not checked here.
QByteArray encodeJpeg(const Samples& samples, const JpegOptions& options = {})
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // a fixture libjpeg cannot write ends the test program
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself and enlarges it as
    // needed; the caller then owns it and has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(samples.width);
    info.image_height = JDIMENSION(samples.height);
    info.input_components = samples.components;
    info.in_color_space = samples.space;
    // The defaults depend on in_color_space, so that is set first. They also overwrite quality,
    // progression and marker settings, so the options are applied only afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = options.restartRows;
    // For CMYK input the defaults switch this marker on, so it has to be set after them to get a
    // file without it. The library stores CMYK samples as given either way; the marker only
    // changes how a reader should take them.
    info.write_Adobe_marker = samples.space == JCS_CMYK && options.adobeMarker;
    jpeg_start_compress(&info, TRUE);
    const qsizetype rowBytes = qsizetype(samples.width) * samples.components;
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the row:
    // with 128 RGB pixels a row is 384 bytes, so row 3 starts at byte 1152.
    while (info.next_scanline < info.image_height) {
        auto row = reinterpret_cast<JSAMPROW>(const_cast<char*>(samples.bytes.constData()) +
                                              info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer pointer and size are final only after jpeg_finish_compress. Destroying the
    // compressor does not release the buffer, so it is copied here and freed by hand.
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

Samples samplesOf(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    // QImage pads each row to a multiple of 4 bytes, so rows are copied one at a time without the
    // padding: 203 pixels take 609 bytes but lie 612 apart. Copying the image in one piece would
    // skew every row after the first.
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return {rgb.width(), rgb.height(), 3, JCS_RGB, bytes};
}

Samples graySamplesOf(const QImage& picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    // Grey rows are padded too, for example from 203 to 204 bytes, so only the width is taken from
    // each.
    for (int y = 0; y < gray.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    return {gray.width(), gray.height(), 1, JCS_GRAYSCALE, bytes};
}

// Smooth ramps that differ per channel, so swapped channels, shifted rows or
// flipped halves all show as large differences.
QImage rampPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // Red rises and blue falls from left to right while green rises from top to bottom. At width
    // 128 the first column has red 0 and blue 200, the last red 253 and blue 52.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, 200 - 150 * x / width));
    return picture;
}

QImage plainPicture(QRgb colour)
{
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Mean absolute difference per channel: JPEG is lossy, so pictures are compared loosely.
double meanDifference(const QImage& a, const QImage& b)
{
    // Bringing both to one format lets a grey or 24-bit picture be compared with a 32-bit one
    // channel by channel.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    // The loops run over the size of the first picture only, so callers check that the sizes match
    // before they trust the mean.
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // The result is in levels of 0 to 255: two pictures that differ by 6 in red alone give 2.0. An
    // empty picture has no mean.
    return sum / (3.0 * left.width() * left.height());
}

// Each channel must be within the tolerance, limits included; alpha is ignored. Tolerance 4 around
// 128 accepts 124 to 132.
bool nearColour(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on. An existing file is emptied by the open, which lets tests reuse a name.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(bytes);
}

// Where the segment of the marker 0xFF `code` starts, walking the header's
// segments (scan data is never searched); -1 when there is none before the scan.
qsizetype segmentOffset(const QByteArray& jpeg, uchar code)
{
    qsizetype at = 2;  // after SOI
    // The four bytes needed are the marker's two and the length's two; a shorter rest or a byte
    // other than 0xFF ends the walk.
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        // The wanted code is compared before the check for the scan header, so 0xDA itself can be
        // looked up, as scanDataOffset does.
        if (uchar(jpeg[at + 1]) == code)
            return at;
        if (uchar(jpeg[at + 1]) == 0xDA)
            return -1;
        // The length is big-endian and counts its own two bytes but not the marker's. A segment at
        // 2 with length bytes 00 10 is 16 long, so the next one starts at 2 + 2 + 16 = 20.
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return -1;
}

// Offset of the first compressed byte, just behind the scan header. The JPEG must have a scan
// header, as a result of -1 from segmentOffset is not handled.
qsizetype scanDataOffset(const QByteArray& jpeg)
{
    const qsizetype sos = segmentOffset(jpeg, 0xDA);
    return sos + 2 + (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3]));
}

// Rewrites the size a frame header (baseline 0xC0 or progressive 0xC2) declares.
QByteArray withDeclaredSize(QByteArray jpeg, uchar frameMarker, int width, int height)
{
    // From the marker on, a frame header has two marker bytes, two of length, one of precision,
    // then height and width, high byte first. A side of 65000 is written as FD E8. The frame
    // marker must be the one the file really uses, or no header is found. The compressed data
    // stays that of the original size.
    const qsizetype sof = segmentOffset(jpeg, frameMarker);
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width);
    return jpeg;
}

// Both sides are multiples of 16, so the picture divides into whole blocks. Without options the
// result is baseline, with its frame header under 0xC0.
QByteArray testJpeg(const JpegOptions& options = {})
{
    return encodeJpeg(samplesOf(rampPicture(128, 96)), options);
}

// Codes are passed as libjpeg's own enumerators, warnings (JWRN_) as well as errors (JERR_), so
// the expected numbers follow the header the tests are built with.
std::string jpegError(int code)
{
    return "JPEG error #" + std::to_string(code);
}

// The message loadPicture fails with, or "loaded" when it succeeds.
std::string failureOf(const QString& name)
{
    // Only Error is turned into text; an exception of another type passes through and fails the
    // test.
    try {
        loadPicture(name);
        return "loaded";
    } catch (const Error& error) {
        return error.what();
    }
}

// The highest resident size the process has had so far, which Linux gives in kB. It never falls,
// so only the growth between two readings says something about the code run between them.
long peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each test runs in its own empty working folder: pictures are named bare, as the program names them.
class PictureTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test writes its
        // files into the folder the program was started from.
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time QTemporaryDir removes it.
    void TearDown() override { QDir::setCurrent(startFolder_); }

    // Built from the working folder at the time of the call, in the absolute form that the
    // loader's messages use.
    QString path(const QString& name) const { return QDir::currentPath() + QLatin1Char('/') + name; }

private:
    // Initialised while the fixture is constructed, before SetUp changes the folder, so it holds
    // the folder to go back to.
    QString startFolder_ = QDir::currentPath();
    QTemporaryDir folder_;
};

TEST_F(PictureTest, DecodesTheWholeJpegFaithfully)
{
    const QImage source = rampPicture(203, 157);  // odd sizes: partial blocks at the edges
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        writeFile("page.jpg", encodeJpeg(samplesOf(source), {.quality = 95, .progressive = progressive}));
        const QImage picture = loadPicture("page.jpg");
        ASSERT_EQ(picture.size(), source.size());
        EXPECT_TRUE(picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_RGB888);
        EXPECT_LT(meanDifference(picture, source), 2.0);
        // QImage::pixel reports alpha 255 for RGB32 whatever the fourth byte holds, so the raw row
        // is read to see what the decoder really stored there.
        if (picture.format() == QImage::Format_RGB32) {
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    ASSERT_EQ(qAlpha(reinterpret_cast<const QRgb*>(picture.constScanLine(y))[x]), 255)
                        << "pad byte at " << x << "," << y;
        }
    }
}

TEST_F(PictureTest, GreyJpegBecomesEqualChannels)
{
    const QImage source = rampPicture(64, 48);
    writeFile("grey.jpg", encodeJpeg(graySamplesOf(source), {.quality = 95}));
    const QImage picture = loadPicture("grey.jpg");
    ASSERT_EQ(picture.size(), source.size());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Compression may shift the grey value but not one channel against another, so
            // equality is exact here, while the value itself is compared loosely below.
            const QRgb p = picture.pixel(x, y);
            ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
        }
    EXPECT_LT(meanDifference(picture, source.convertToFormat(QImage::Format_Grayscale8)), 2.0);
}

// With Adobe's marker the stored samples are inverted (255 = no ink), as
// Adobe's programs write them; without it they are plain ink amounts.
TEST_F(PictureTest, CmykJpegBecomesRgbHonouringAdobeInversion)
{
    struct Case {
        bool adobeMarker;
        // Four bytes in the order C, M, Y, K. They may include zeros, so the length 4 is always
        // passed along and the text is never measured as a C string.
        const char* cmyk;
        QRgb expected;
    };
    // Each colour is the light left by its ink times the light left by black. Inverted FF FF 00 80
    // has no cyan or magenta, full yellow and about half black, so red and green are 255 * 128 /
    // 255 = 128 and blue is 0. Plain 40 00 00 00 has 64 of cyan, so red is 255 - 64 = 191.
    const Case cases[] = {
        {true, "\xFF\xFF\xFF\xFF", qRgb(255, 255, 255)},
        {true, "\x00\xFF\xFF\xFF", qRgb(0, 255, 255)},
        {true, "\xFF\x00\xFF\xFF", qRgb(255, 0, 255)},
        {true, "\xFF\xFF\xFF\x00", qRgb(0, 0, 0)},
        {true, "\xFF\xFF\x00\x80", qRgb(128, 128, 0)},
        {false, "\x00\x00\x00\x00", qRgb(255, 255, 255)},
        {false, "\x40\x00\x00\x00", qRgb(191, 255, 255)},
        {false, "\x00\x00\x00\xFF", qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        // An 8 by 8 picture of one colour at quality 100 loses next to nothing, which allows a
        // tolerance of only 4.
        Samples samples{8, 8, 4, JCS_CMYK, {}};
        for (int i = 0; i < 64; ++i)
            samples.bytes.append(c.cmyk, 4);
        writeFile("cmyk.jpg", encodeJpeg(samples, {.quality = 100, .adobeMarker = c.adobeMarker}));
        const QRgb pixel = loadPicture("cmyk.jpg").pixel(4, 4);
        EXPECT_TRUE(nearColour(pixel, c.expected, 4))
            << (c.adobeMarker ? "Adobe " : "plain ") << QByteArray(c.cmyk, 4).toHex().constData() << " gave "
            << std::hex << pixel;
    }
}

TEST_F(PictureTest, ExtensionCaseDoesNotMatter)
{
    const QByteArray jpeg = testJpeg();
    writeFile("page.jpg", jpeg);
    const QImage expected = loadPicture("page.jpg");
    // Two null images compare equal, so without this check the comparisons below could pass with
    // nothing decoded.
    ASSERT_FALSE(expected.isNull());
    for (const char* name : {"page.JPG", "page.Jpeg", "page.jpeg", "page.JpG"}) {
        writeFile(name, jpeg);
        EXPECT_EQ(loadPicture(name), expected) << name;
    }
    // BMP is lossless, so the bitmaps can be compared exactly with the decoded JPEG they were
    // saved from.
    ASSERT_TRUE(expected.save("page.bmp", "BMP"));
    for (const char* name : {"page.bmp", "page.BMP"}) {
        // QFile::copy does not overwrite, so for page.bmp itself nothing is copied and the file
        // just saved is loaded.
        QFile::copy("page.bmp", name);
        const QImage bitmap = loadPicture(name);
        EXPECT_EQ(bitmap.format(), QImage::Format_RGB32) << name;
        EXPECT_EQ(bitmap, expected) << name;
    }
}

TEST_F(PictureTest, BareNameFollowsTheWorkingFolderOfEachCall)
{
    const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 30, 220)};
    // Both paths are made absolute before the working folder changes, so the second does not end
    // up inside the first.
    const QString folders[] = {QDir::currentPath() + "/unit1", QDir::currentPath() + "/unit2"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(QDir().mkpath(folders[i]));
        writeFile(folders[i] + "/word-1.jpg", encodeJpeg(samplesOf(plainPicture(colours[i]))));
    }
    // The second round comes back to each folder after the other was used, so a picture remembered
    // by its bare name alone would show the wrong colour.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(QDir::setCurrent(folders[i]));
            EXPECT_TRUE(nearColour(loadPicture("word-1.jpg").pixel(16, 16), colours[i], 6)) << "folder " << i;
            EXPECT_EQ(failureOf("word-2.jpg"),
                      "Cannot open file \"" + (folders[i] + "/word-2.jpg").toStdString() + "\". " +
                          std::strerror(ENOENT));
        }
}

TEST_F(PictureTest, LoadsPicturesStoredWithTheProgram)
{
    const QImage picture = loadPicture(":/fixtures/picture/quadrants.jpg");
    ASSERT_EQ(picture.size(), QSize(8, 8));
    // Each sample lies near an outer corner, away from the middle lines where neighbouring colours
    // blend in a lossy picture.
    EXPECT_TRUE(nearColour(picture.pixel(1, 1), qRgb(255, 0, 0), 12));
    EXPECT_TRUE(nearColour(picture.pixel(6, 1), qRgb(0, 160, 0), 12));
    EXPECT_TRUE(nearColour(picture.pixel(1, 6), qRgb(0, 0, 255), 12));
    EXPECT_TRUE(nearColour(picture.pixel(6, 6), qRgb(255, 255, 255), 12));
}

// A stored picture decoded ahead of time is what a load gives then, error
// included; a file on disk is never read early, so it loads as it is when asked.
TEST_F(PictureTest, PreparedPicturesLoadAsTheyWouldHave)
{
    const QString stored = ":/fixtures/picture/quadrants.jpg";
    const QImage direct = loadPicture(stored);
    preparePicture(stored);
    EXPECT_EQ(loadPicture(stored), direct);
    EXPECT_EQ(loadPicture(stored), direct) << "after the prepared one is taken";

    const QString absent = ":/fixtures/picture/absent.jpg";
    const std::string failure = failureOf(absent);
    // If the absent picture loaded, both texts would be "loaded" and the comparison below would
    // prove nothing.
    ASSERT_NE(failure, "loaded");
    preparePicture(absent);
    EXPECT_EQ(failureOf(absent), failure);

    writeFile("early.jpg", encodeJpeg(samplesOf(plainPicture(qRgb(255, 0, 0)))));
    preparePicture("early.jpg");
    // The file turns from red to blue between preparing and loading; blue shows that the load read
    // the disk at that later moment.
    writeFile("early.jpg", encodeJpeg(samplesOf(plainPicture(qRgb(0, 0, 255)))));
    EXPECT_TRUE(nearColour(loadPicture("early.jpg").pixel(1, 1), qRgb(0, 0, 255), 6));
}

struct FailureCase {
    const char* what;
    std::function<QString()> make;  // writes the fixture into the working folder, returns the name to load
    // Called after the load has failed, so a message with a path is put together from the working
    // folder in force then.
    std::function<std::string()> message;
};

// Returning the name lets a case write its file and name it in one expression. The bytes need not
// be damaged: the PNG case stores an intact JPEG under an extension that is refused.
QString damaged(const QString& name, const QByteArray& bytes)
{
    writeFile(name, bytes);
    return name;
}

TEST_F(PictureTest, FailuresReportTheCauseAndLeaveTheShownPictureAlone)
{
    const QByteArray good = testJpeg();
    const auto cwdMessage = [this](const char* name, int error) {
        return [=, this] { return "Cannot open file \"" + path(name).toStdString() + "\". " + std::strerror(error); };
    };
    const auto fixed = [](std::string message) { return [=] { return message; }; };
    // Overwrites as many bytes as it is given. Where they run past the end the file grows: 102
    // bytes placed at size - 2 replace the end marker and add 100.
    const auto patched = [&good](qsizetype at, const QByteArray& bytes) {
        QByteArray jpeg = good;
        return jpeg.replace(at, bytes.size(), bytes);
    };
    // The cases also fix the order of the checks: page.GIF is never created, yet the extension is
    // reported and not a missing file. A dot in a folder name does not count as an extension. JPEG
    // data that only draws a warning from libjpeg, such as a file cut short, has to fail the load
    // as an error does. 10000 x 5001 is 50,010,000 pixels, one row over the limit.
    const FailureCase cases[] = {
        {"missing file", [] { return QString("missing.jpg"); }, cwdMessage("missing.jpg", ENOENT)},
        {"missing file in a folder", [] { return QString("unit9/Missing.JPG"); }, cwdMessage("unit9/Missing.JPG", ENOENT)},
        {"folder named like a picture", [] { QDir().mkdir("folder.jpg"); return QString("folder.jpg"); },
         cwdMessage("folder.jpg", EISDIR)},
        {"named pipe", [] { ::mkfifo("pipe.jpg", 0600); return QString("pipe.jpg"); },
         [this] { return "Cannot open file \"" + path("pipe.jpg").toStdString() + "\". Not a regular file."; }},
        {"link to a device", [] { QFile::link("/dev/zero", "zero.JPG"); return QString("zero.JPG"); },
         [this] { return "Cannot open file \"" + path("zero.JPG").toStdString() + "\". Not a regular file."; }},
        {"link loop", [] { QFile::link("loop.jpg", "loop.jpg"); return QString("loop.jpg"); },
         cwdMessage("loop.jpg", ELOOP)},
        {"missing stored picture", [] { return QString(":/fixtures/picture/none.jpg"); },
         fixed(std::string("Cannot open file \":/fixtures/picture/none.jpg\". ") + std::strerror(ENOENT))},
        {"PNG", [&] { return damaged("page.png", good); }, fixed("Unknown picture file extension (.png)")},
        {"GIF, upper case", [] { return QString("page.GIF"); }, fixed("Unknown picture file extension (.GIF)")},
        {"no extension", [&] { return damaged("page", good); }, fixed("Unknown picture file extension (.)")},
        {"dot only in the folder", [] { return QString("book.v2/page"); }, fixed("Unknown picture file extension (.)")},
        {"empty file", [] { return damaged("empty.jpg", {}); }, fixed(jpegError(JERR_INPUT_EMPTY))},
        {"not a JPEG", [] { return damaged("text.jpg", "hello, world"); }, fixed(jpegError(JERR_NO_SOI))},
        {"damaged header: 0 bits a sample",
         [&] { return damaged("precision.jpg", patched(segmentOffset(good, 0xC0) + 4, QByteArray(1, 0))); },
         fixed(jpegError(JERR_BAD_PRECISION))},
        {"damaged header: zero width",
         [&] { return damaged("width.jpg", withDeclaredSize(good, 0xC0, 0, 96)); }, fixed(jpegError(JERR_EMPTY_IMAGE))},
        {"cut inside the header", [&] { return damaged("head.jpg", good.left(100)); }, fixed(jpegError(JWRN_JPEG_EOF))},
        {"cut half way", [&] { return damaged("half.jpg", good.left(good.size() / 2)); }, fixed(jpegError(JWRN_JPEG_EOF))},
        {"end marker missing", [&] { return damaged("noend.jpg", good.chopped(2)); }, fixed(jpegError(JWRN_JPEG_EOF))},
        {"junk after the scan", [&] { return damaged("junk.jpg", patched(good.size() - 2, QByteArray(100, 'j') + "\xFF\xD9")); },
         fixed(jpegError(JWRN_EXTRANEOUS_DATA))},
        {"scan cut short by a marker",
         [&] { return damaged("marker.jpg", patched((scanDataOffset(good) + good.size()) / 2, "\xFF\xD9")); },
         fixed(jpegError(JWRN_HIT_MARKER))},
        {"restart markers out of order",
         [] {
             QByteArray jpeg = testJpeg({.restartRows = 1});
             // In compressed data a plain 0xFF byte is followed by a zero, so FF D1 found from the
             // scan onwards can only be the second restart marker, the first being FF D0.
             const qsizetype second = jpeg.indexOf("\xFF\xD1", scanDataOffset(jpeg));
             jpeg[second + 1] = char(0xD5);
             return damaged("restart.jpg", jpeg);
         },
         fixed(jpegError(JWRN_MUST_RESYNC))},
        {"sent in 2112 scans", [] { return QString(":/fixtures/picture/many-scans.jpg"); },
         fixed(jpegError(JERR_BAD_PROGRESSION))},
        {"size bomb",
         [&] { return damaged("bomb.jpg", withDeclaredSize(good, 0xC0, 65000, 65000)); },
         fixed(jpegError(JERR_IMAGE_TOO_BIG))},
        {"progressive size bomb",
         [] { return damaged("pbomb.jpg", withDeclaredSize(testJpeg({.progressive = true}), 0xC2, 65000, 65000)); },
         fixed(jpegError(JERR_IMAGE_TOO_BIG))},
        {"just past 50 megapixels",
         [&] { return damaged("big.jpg", withDeclaredSize(good, 0xC0, 10000, 5001)); },
         fixed(jpegError(JERR_IMAGE_TOO_BIG))},
        {"damaged bitmap", [] { return damaged("page.bmp", "BM not really"); },
         fixed("Cannot read bitmap \"page.bmp\".")},
    };

    writeFile("shown.jpg", good);
    QImage shown = loadPicture("shown.jpg");
    // A deep copy: it shares no pixels with shown, so a write into shown's buffer could not alter
    // both and go unnoticed.
    const QImage before = shown.copy();
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = c.make();
        // Read after the fixture is made, so memory used to build the file is not counted against
        // the load.
        const long peakBefore = peakMemoryKb();
        try {
            // The assignment takes place only if loadPicture returns; when it throws, shown must
            // still hold the earlier picture.
            shown = loadPicture(name);
            ADD_FAILURE() << "loaded";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message());
        }
        // The bound is 100 MB. At 65000 x 65000 pixels and 4 bytes each a picture would need about
        // 16.9 GB, so the size has to be refused before the pixels are filled in.
        EXPECT_LT(peakMemoryKb() - peakBefore, 100 * 1024) << "kB of peak memory grown";
        EXPECT_TRUE(shown == before) << "the shown picture changed";
    }
}

// The limit is on the pixel count, not on either side: a long strip and a
// picture of exactly 50 megapixels are decoded (and here fail only on their missing data).
TEST_F(PictureTest, SizesUpToTheLimitAreNotRefused)
{
    const QByteArray good = testJpeg();
    // 60000 x 100 is only 6,000,000 pixels despite its long side; 10000 x 5000 is exactly
    // 50,000,000, which still counts as within the limit.
    for (const QSize size : {QSize(60000, 100), QSize(10000, 5000)}) {
        writeFile("large.jpg", withDeclaredSize(good, 0xC0, size.width(), size.height()));
        const std::string failure = failureOf("large.jpg");
        EXPECT_NE(failure, jpegError(JERR_IMAGE_TOO_BIG)) << size.width() << "x" << size.height();
        // Rules out both "loaded" and a failure to open the file, while leaving open which
        // decoding error the short data causes.
        EXPECT_TRUE(failure.starts_with("JPEG error #")) << failure;
    }
}

}  // namespace
