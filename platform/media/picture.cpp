#include "platform/media/picture.h"

#include "platform/files/error.h"
#include "platform/files/whole_file.h"

#include <QResource>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <future>
#include <map>
#include <mutex>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// A textbook page is under a megapixel; anything past this is a damaged or hostile header.
constexpr qint64 maxPixels = 50'000'000;
// Room for the whole-picture coefficient buffers of a progressive four-component
// picture at maxPixels, which libjpeg holds while it decodes such a picture.
constexpr long maxJpegMemory = maxPixels * 4 * sizeof(JCOEF) + 16'000'000;

// A progressive picture may come in thousands of valid scans, each a pass over
// the whole picture: minutes of work for one hostile page. Encoders write about ten.
constexpr int maxScans = 500;

[[noreturn]] void throwCannotOpen(const QString& shownName, const QString& reason)
{
    throw Error(cannotOpenFile(shownName, reason).toStdString());
}

[[noreturn]] void throwJpegError(int code)
{
    throw Error(QStringLiteral("JPEG error #%1").arg(code).toStdString());
}

// Read off the GUI thread, with a time limit, and only from a regular file.
QByteArray readDiskFile(const QString& name)
{
    WholeFile file = readWholeFile(name);
    if (!file.data)
        throwCannotOpen(file.path, file.failure);
    return *std::move(file.data);
}

// A stored picture has no system reason to fail but being absent. QResource,
// unlike QFile, is no QObject, so a picture prepared before the application
// object exists does not make its thread Qt's main thread.
QByteArray readResource(const QString& name)
{
    const QResource resource(name);
    if (!resource.isValid())
        throwCannotOpen(name, QString::fromLocal8Bit(std::strerror(ENOENT)));
    return resource.uncompressedData();
}

QByteArray readPictureFile(const QString& name)
{
    return name.startsWith(QLatin1String(":/")) ? readResource(name) : readDiskFile(name);
}

// What follows the last dot of the file name, without the dot; empty when there is no dot.
QString extensionOf(const QString& name)
{
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

// libjpeg is C: it must never be unwound by an exception. Its failures jump
// back to JpegDecoder::run, which throws once libjpeg's frames are gone.
struct JpegErrors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf escape;
};

void escapeOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

// libjpeg only warns about truncated or corrupt data and goes on with grey
// filler; a page shown half grey is worse than an error. Traces (level >= 0) are harmless.
void escapeOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        escapeOnError(info);
}

// Turns a CMYK row into RGB32. Adobe's programs write the ink values inverted
// (255 = no ink) and mark such files with their APP14 marker.
void cmykToRgb32(const JSAMPLE* cmyk, QRgb* out, JDIMENSION width, bool inverted)
{
    const auto paper = [inverted](JSAMPLE ink) { return inverted ? int(ink) : 255 - int(ink); };
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        const int k = paper(cmyk[3]);
        out[x] = qRgb(paper(cmyk[0]) * k / 255, paper(cmyk[1]) * k / 255, paper(cmyk[2]) * k / 255);
    }
}

void limitScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > maxScans)
        ERREXIT(info, JERR_BAD_PROGRESSION);
}

class JpegDecoder {
public:
    JpegDecoder()
    {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = escapeOnError;
        errors_.manager.emit_message = escapeOnWarning;
        progress_.progress_monitor = limitScans;
    }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    // Also safe when creation failed half-way: the struct started zeroed.
    ~JpegDecoder() { jpeg_destroy_decompress(&info_); }

    QImage decode(const QByteArray& data, qint64 pixelLimit)
    {
        run([this] { jpeg_create_decompress(&info_); });
        info_.mem->max_memory_to_use = maxJpegMemory;
        info_.progress = &progress_;
        run([&] {
            jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
            jpeg_read_header(&info_, TRUE);
        });
        // Refused before jpeg_start_decompress, which allocates for the declared size.
        if (qint64(info_.image_width) * info_.image_height > pixelLimit)
            throwJpegError(JERR_IMAGE_TOO_BIG);
        const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
        info_.out_color_space = cmyk ? JCS_CMYK : rgb32Layout;
        run([this] { jpeg_start_decompress(&info_); });

        QImage image(int(info_.output_width), int(info_.output_height), QImage::Format_RGB32);
        if (image.isNull())
            throwJpegError(JERR_OUT_OF_MEMORY);
        if (cmyk)
            readCmykRows(image);
        else
            readRows(image);
        run([this] { jpeg_finish_decompress(&info_); });
        return image;
    }

private:
    // Format_RGB32 keeps 0xffRRGGBB in native byte order; libjpeg writes it
    // straight into the picture. The alpha layouts fill the pad byte with 0xff,
    // which RGB32 requires (the X layouts leave it undefined).
    static constexpr J_COLOR_SPACE rgb32Layout =
        Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

    void readRows(QImage& image)
    {
        run([&] {
            while (info_.output_scanline < info_.output_height) {
                JSAMPROW row = image.scanLine(int(info_.output_scanline));
                jpeg_read_scanlines(&info_, &row, 1);
            }
        });
    }

    void readCmykRows(QImage& image)
    {
        const bool inverted = info_.saw_Adobe_marker;
        run([&] {
            // In libjpeg's own pool, so a jump leaves nothing behind.
            const JSAMPARRAY row = (*info_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info_),
                                                              JPOOL_IMAGE, info_.output_width * 4, 1);
            while (info_.output_scanline < info_.output_height) {
                const int y = int(info_.output_scanline);
                jpeg_read_scanlines(&info_, row, 1);
                cmykToRgb32(row[0], reinterpret_cast<QRgb*>(image.scanLine(y)), info_.output_width, inverted);
            }
        });
    }

    // Runs libjpeg calls. A jump back here skips only libjpeg's frames and the
    // step's, which hold no objects with destructors.
    template <typename Step>
    void run(Step step)
    {
        if (setjmp(errors_.escape))
            throwJpegError(errors_.manager.msg_code);
        step();
    }

    JpegErrors errors_{};
    jpeg_progress_mgr progress_{};
    jpeg_decompress_struct info_{};
};

QImage decodeBitmap(const QString& name, const QByteArray& data)
{
    QImage image;
    if (!image.loadFromData(data, "BMP"))
        throw Error(QStringLiteral("Cannot read bitmap \"%1\".").arg(name).toStdString());
    return image.convertToFormat(QImage::Format_RGB32);
}

std::mutex preparedLock;
std::map<QString, std::future<QImage>> prepared;

QImage decodePicture(const QString& name)
{
    const QString extension = extensionOf(name);
    const QString kind = extension.toLower();
    if (kind == QLatin1String("jpg") || kind == QLatin1String("jpeg"))
        return decodeJpeg(readPictureFile(name));
    if (kind == QLatin1String("bmp"))
        return decodeBitmap(name, readPictureFile(name));
    throw Error(QStringLiteral("Unknown picture file extension (.%1)").arg(extension).toStdString());
}

}  // namespace

QImage decodeJpeg(const QByteArray& data, qint64 pixelLimit)
{
    return JpegDecoder().decode(data, std::min(pixelLimit, maxPixels));
}

void preparePicture(const QString& name)
{
    if (!name.startsWith(QLatin1String(":/")))
        return;
    const std::lock_guard lock(preparedLock);
    prepared.try_emplace(name, std::async(std::launch::async, decodePicture, name));
}

QImage loadPicture(const QString& name)
{
    std::future<QImage> early;
    {
        const std::lock_guard lock(preparedLock);
        if (auto node = prepared.extract(name))
            early = std::move(node.mapped());
    }
    return early.valid() ? early.get() : decodePicture(name);
}
