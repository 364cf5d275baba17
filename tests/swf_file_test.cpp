/*
 * Checks isWholeSwf() against movies built in memory: an eight-byte header with a signature and a
 * declared length, then one shared body, as it is or deflated. The failing cases cut, damage or
 * misdeclare such a movie, or are no movie at all.
 */
#include "platform/files/swf_file.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray header(const char* signature, quint32 length)
{
    QByteArray bytes(signature);
    bytes += char(10);
    bytes.resize(8);
    qToLittleEndian<quint32>(length, bytes.data() + 4);
    return bytes;
}

// A movie's body: the stage rectangle, frame rate and count, then tags.
const QByteArray body = QByteArray("\x78\x00\x05\x5F\x00\x00\x0F\xA0\x00\x00\x18\x01\x00", 13) + QByteArray(4000, 'x');

QByteArray plain()
{
    return header("FWS", quint32(8 + body.size())) + body;
}

// qCompress() puts a four-byte length before its zlib stream, which sliced(4) drops. The declared
// length is still that of the inflated movie: 8 + 4013 = 4021.
QByteArray compressed()
{
    return header("CWS", quint32(8 + body.size())) + qCompress(body).sliced(4);
}

TEST(SwfFile, WholeMoviesPass)
{
    EXPECT_TRUE(isWholeSwf(plain()));
    EXPECT_TRUE(isWholeSwf(compressed()));
    // These 100 bytes are no LZMA stream, so such a movie is expected to pass without being
    // inflated.
    EXPECT_TRUE(isWholeSwf(header("ZWS", 5000) + QByteArray(100, 'z')));
}

TEST(SwfFile, CutOrForeignBytesFail)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"text", "This is a word list, not a game.\n"},
        {"only a header", header("FWS", 100)},
        {"plain, cut", plain().chopped(1)},
        {"compressed, cut", compressed().first(compressed().size() / 3)},
        {"compressed, inflating short of its length", header("CWS", quint32(9 + body.size())) + qCompress(body).sliced(4)},
        {"compressed, damaged", [] { QByteArray movie = compressed(); movie[20] = char(~movie[20]); movie[21] = char(~movie[21]); return movie; }()},
        {"declaring 4 GB", header("CWS", 0xFFFFFFFF) + qCompress(body).sliced(4)},
        {"declaring less than its header", header("FWS", 3)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(isWholeSwf(c.bytes)) << c.what;
}

}  // namespace
