// A page's recording decoded from each format the publishers ship, files that
// are no recording refused by name, and a clip encoded as MP3 and heard back.
#include "importer/track.h"
#include "platform/files/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

const QString trackDir = QStringLiteral(TRACK_DIR);

double seconds(const Track& track) { return double(track.samples.size()) / track.rate; }

// Mean power in decibels, where a constant level of 1 is 0: samples of 0.1 throughout give 10 *
// log10(0.01) = -20. The start value 0.0 makes inner_product add up in double rather than float.
// The range must hold at least one sample, as its length is the divisor.
double levelDb(const float* first, const float* last)
{
    return 10 * std::log10(std::inner_product(first, last, first, 0.0) / double(last - first));
}

double levelDb(const Track& track) { return levelDb(track.samples.data(), track.samples.data() + track.samples.size()); }

TEST(DecodeTrack, ReadsEachFormatAlike)
{
    const Track wave = decodeTrack(trackDir + "/page.wav");
    EXPECT_EQ(wave.rate, trackRate);
    EXPECT_NEAR(seconds(wave), 29.56, 0.6);
    // Lossy coding changes the samples themselves, so the formats are compared by length and
    // level.
    for (const char* format : {"mp3", "ogg"}) {
        SCOPED_TRACE(format);
        const Track track = decodeTrack(trackDir + "/page." + format);
        EXPECT_EQ(track.rate, trackRate);
        EXPECT_NEAR(seconds(track), seconds(wave), 0.06);
        EXPECT_NEAR(levelDb(track), levelDb(wave), 0.5);
    }
}

// Gives the message of the Error thrown, or a fixed text when nothing is thrown, so that one
// comparison serves refusals and successes alike. An exception of another type goes on to the
// test.
std::string refusal(const QString& path)
{
    try {
        decodeTrack(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "no refusal";
}

TEST(DecodeTrack, RefusesWhatIsNoRecording)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file closes as the lambda returns, which writes out its buffer before decodeTrack()
        // opens it by name.
        return file.fileName();
    };
    QFile mp3(trackDir + "/page.mp3");
    ASSERT_TRUE(mp3.open(QIODevice::ReadOnly));
    struct Case { QString path; std::string says; };
    for (const Case& bad : {Case{dir.filePath("missing.mp3"), "Cannot read the recording"},
                            Case{write("empty.mp3", {}), "Cannot read the recording"},
                            Case{write("notes.mp3", QByteArray("Page 3: the sentences, read slowly.\n").repeated(50)),
                                 "Cannot read the recording"},
                            Case{PICTURE_FILE, "holds no sound"}}) {
        SCOPED_TRACE(bad.path.toStdString());
        const std::string message = refusal(bad.path);
        EXPECT_NE(message.find(bad.says), std::string::npos) << message;
        EXPECT_NE(message.find(bad.path.toStdString()), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    // A file cut short is still read as far as it goes.
    EXPECT_EQ(refusal(write("half.mp3", mp3.read(40000))), "no refusal");
}

TEST(EncodeMp3, ClipSoundsAsTheTrackDid)
{
    const Track track = decodeTrack(trackDir + "/page.wav");
    // The fourth sentence and a little around it.
    const qint64 begin = qint64(9.3 * trackRate);
    const qint64 end = qint64(12.6 * trackRate);
    const QByteArray mp3 = encodeMp3(track, begin, end);
    ASSERT_GT(mp3.size(), 2);
    // An MPEG audio frame's sync word.
    EXPECT_EQ(uchar(mp3[0]), 0xFF);
    // The sync word is eleven set bits: all of the first byte and the top three of the second,
    // which the mask keeps.
    EXPECT_EQ(uchar(mp3[1]) & 0xE0, 0xE0);

    QTemporaryDir dir;
    QFile file(dir.filePath("clip.mp3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(mp3);
    // Writes out what is still buffered; the decoder opens the file by name and could otherwise
    // find it cut short.
    file.close();
    const Track clip = decodeTrack(file.fileName());
    // The encoder's frames round the length up a little.
    EXPECT_NEAR(seconds(clip), 3.3, 0.08);
    // Measured against the same stretch of the track, as the level of the whole recording may be
    // another.
    EXPECT_NEAR(levelDb(clip), levelDb(track.samples.data() + begin, track.samples.data() + end), 1.0);
}

TEST(EncodeMp3, RefusesAStretchOutsideTheTrack)
{
    const Track track{std::vector<float>(trackRate, 0.1f), trackRate};
    // An empty stretch, a reversed one, one that begins before the track and one that ends a
    // sample after it.
    for (auto [begin, end] : {std::pair<qint64, qint64>{100, 100}, {200, 100}, {-1, 100}, {0, trackRate + 1}})
        EXPECT_THROW(encodeMp3(track, begin, end), Error) << begin << ".." << end;
    // The stretch itself fits the track here, so what is refused is the rate of 0.
    EXPECT_THROW(encodeMp3(Track{track.samples, 0}, 0, 100), Error);
}

} // namespace
