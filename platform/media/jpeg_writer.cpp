#include "platform/media/jpeg_writer.h"

#include "platform/files/error.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

namespace {

[[noreturn]] void refuse(const QString& why)
{
    throw Error(QStringLiteral("Cannot write a JPEG: %1").arg(why).toStdString());
}

// libjpeg is C and must not be unwound by an exception: its failures jump
// back to JpegEncoder::run, which throws once libjpeg's frames are gone.
struct JpegErrors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf escape;
};

void escapeOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

// The encoder's warnings are only traces; nothing of the output depends on them.
void ignoreMessage(j_common_ptr, int) {}

// libjpeg's output, gathered a chunk at a time into a QByteArray. Running out
// of memory there becomes libjpeg's own failure, so no exception crosses its frames.
struct ByteArrayDestination {
    jpeg_destination_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the whole
    QByteArray bytes;
    JOCTET chunk[65536];

    static ByteArrayDestination& of(j_compress_ptr info)
    {
        return *reinterpret_cast<ByteArrayDestination*>(info->dest);
    }
    static void start(j_compress_ptr info)
    {
        ByteArrayDestination& destination = of(info);
        destination.manager.next_output_byte = destination.chunk;
        destination.manager.free_in_buffer = sizeof chunk;
    }
    static void keep(j_compress_ptr info, size_t size)
    {
        bool kept = true;
        try {
            of(info).bytes.append(reinterpret_cast<const char*>(of(info).chunk), qsizetype(size));
        } catch (const std::bad_alloc&) {
            kept = false;
        }
        if (!kept)
            ERREXIT(info, JERR_OUT_OF_MEMORY);
    }
    static boolean flush(j_compress_ptr info)
    {
        keep(info, sizeof chunk);
        start(info);
        return TRUE;
    }
    static void finish(j_compress_ptr info) { keep(info, sizeof chunk - of(info).manager.free_in_buffer); }
};

class JpegEncoder {
public:
    JpegEncoder()
    {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = escapeOnError;
        errors_.manager.emit_message = ignoreMessage;
        destination_->manager.init_destination = ByteArrayDestination::start;
        destination_->manager.empty_output_buffer = ByteArrayDestination::flush;
        destination_->manager.term_destination = ByteArrayDestination::finish;
    }
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;
    // Also safe when creation failed half-way: the struct started zeroed.
    ~JpegEncoder() { jpeg_destroy_compress(&info_); }

    QByteArray encode(const QImage& rgb, int quality)
    {
        run([this] { jpeg_create_compress(&info_); });
        info_.dest = &destination_->manager;
        run([&] {
            info_.image_width = JDIMENSION(rgb.width());
            info_.image_height = JDIMENSION(rgb.height());
            info_.input_components = 3;
            info_.in_color_space = JCS_RGB;
            jpeg_set_defaults(&info_);
            jpeg_set_quality(&info_, quality, TRUE);
            jpeg_start_compress(&info_, TRUE);
            while (info_.next_scanline < info_.image_height) {
                auto row = const_cast<JSAMPROW>(rgb.constScanLine(int(info_.next_scanline)));
                jpeg_write_scanlines(&info_, &row, 1);
            }
            jpeg_finish_compress(&info_);
        });
        return std::move(destination_->bytes);
    }

private:
    // A jump back here skips only libjpeg's frames and the step's, which hold
    // no objects with destructors.
    template <typename Step>
    void run(Step step)
    {
        if (setjmp(errors_.escape))
            refuse(QStringLiteral("JPEG error #%1").arg(errors_.manager.msg_code));
        step();
    }

    JpegErrors errors_{};
    jpeg_compress_struct info_{};
    std::unique_ptr<ByteArrayDestination> destination_ = std::make_unique<ByteArrayDestination>();
};

}  // namespace

QByteArray encodeJpeg(const QImage& picture, int quality)
{
    if (picture.isNull())
        refuse(QStringLiteral("the picture is empty"));
    if (quality < 1 || quality > 100)
        refuse(QStringLiteral("quality %1 is not between 1 and 100").arg(quality));
    return JpegEncoder().encode(picture.convertToFormat(QImage::Format_RGB888), quality);
}
