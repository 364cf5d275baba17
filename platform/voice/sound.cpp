/*
 * Turns a stretch of a float track into a complete WAV file in memory, checking the range first
 * and then writing the header and samples byte by byte, whatever the machine's own byte order.
 */
#include "platform/voice/sound.h"

#include "platform/files/error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <type_traits>

namespace {

template <typename Number>
void putLittleEndian(QByteArray& bytes, Number value)
{
    // Lowest byte first: 0x1234 is appended as 34 12.
    for (std::size_t i = 0; i < sizeof(Number); ++i)
        bytes.append(char((std::make_unsigned_t<Number>(value) >> (8 * i)) & 0xFF));
}

} // namespace

void checkStretch(const Track& track, qint64 begin, qint64 end)
{
    // An empty stretch is refused too.
    if (track.rate <= 0 || begin < 0 || end > qint64(track.samples.size()) || begin >= end)
        throw Error("A clip must be a stretch of a recording: samples " + std::to_string(begin) + " to "
                    + std::to_string(end) + " are not.");
}

QByteArray encodeWav(const Track& track, qint64 begin, qint64 end)
{
    checkStretch(track, begin, end);
    const auto dataBytes = quint32((end - begin) * 2);
    QByteArray wav("RIFF");
    // Counts what follows this field: 4 for "WAVE", 24 for the fmt chunk, 8 for the data chunk's
    // header, then the samples.
    putLittleEndian(wav, quint32(36 + dataBytes));
    wav.append("WAVEfmt ");
    putLittleEndian(wav, quint32(16));
    putLittleEndian(wav, quint16(1));  // PCM
    putLittleEndian(wav, quint16(1));  // mono
    putLittleEndian(wav, quint32(track.rate));
    putLittleEndian(wav, quint32(track.rate * 2));
    putLittleEndian(wav, quint16(2));
    putLittleEndian(wav, quint16(16));
    wav.append("data");
    putLittleEndian(wav, dataBytes);
    wav.reserve(wav.size() + qsizetype(dataBytes));
    // Clamping keeps loud samples within 16 bits: 1.5 becomes 32767, -1 becomes -32767.
    for (qint64 i = begin; i < end; ++i)
        putLittleEndian(wav, qint16(std::lround(std::clamp(track.samples[std::size_t(i)], -1.0f, 1.0f) * 32767)));
    return wav;
}
