// Feeds arbitrary bytes to the picture loader's JPEG decoder. Every input must
// end in a picture or in the loader's Error.
#include "platform/files/error.h"
#include "platform/media/picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Beyond 256 x 256 a picture only repeats the same decoding over more blocks,
// at the cost of most of the fuzzer's time (libjpeg-turbo's own fuzzers stop
// at a megapixel for the same reason); the loader's own limits are tested by
// picture_test.
constexpr qint64 pixelLimit = 1 << 16;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const QImage picture = decodeJpeg(
            QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), pixelLimit);
        if (picture.isNull() || picture.format() != QImage::Format_RGB32
            || qint64(picture.width()) * picture.height() > pixelLimit)
            std::abort();
    } catch (const Error&) {
    }
    return 0;
}
