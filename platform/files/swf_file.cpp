/*
 * Compares the length a Flash header declares with the bytes at hand, inflating a compressed body
 * first.
 */
#include "platform/files/swf_file.h"

#include "platform/files/whole_file.h"

#include <QtEndian>

namespace {

constexpr qsizetype headerSize = 8;  // signature (3), version (1), length (4)

}  // namespace

bool isWholeSwf(const QByteArray& movie)
{
    if (movie.size() < headerSize)
        return false;
    const auto declared = qFromLittleEndian<quint32>(movie.constData() + 4);
    // Checked before use: a length under 8 would make the body size below negative.
    if (declared < headerSize || declared > maxWholeFileSize)
        return false;
    const QByteArray signature = movie.first(3);
    if (signature == "FWS")
        return movie.size() >= qsizetype(declared);
    if (signature == "CWS") {
        // qUncompress takes the inflated size first, big-endian.
        QByteArray zlib(4, Qt::Uninitialized);
        // The 8 header bytes are not compressed but count in the declared length: 1008 declared
        // leaves 1000 to inflate, written as 00 00 03 E8.
        qToBigEndian<quint32>(declared - headerSize, zlib.data());
        zlib += movie.sliced(headerSize);
        return qUncompress(zlib).size() == qsizetype(declared - headerSize);
    }
    return signature == "ZWS";
}
