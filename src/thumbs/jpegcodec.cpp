#include "thumbs/jpegcodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include <QtEndian>

// The libjpeg calls live in plain functions whose frames hold no C++ object with a destructor,
// so that the longjmp out of the error handler skips nothing that needs cleaning up. Everything
// changed between setjmp and longjmp and used afterwards (the libjpeg state, the output buffer)
// lives in a structure owned by the caller, never in a non-volatile local of the setjmp frame.

namespace {

// libjpeg-turbo reads and writes QImage::Format_RGB32 pixels directly (0xffRRGGBB words), which
// saves a conversion of every picture. The alpha forms fill the fourth byte with 0xff on output.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Input = JCS_EXT_BGRX;
constexpr J_COLOR_SPACE kRgb32Output = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kRgb32Input = JCS_EXT_XRGB;
constexpr J_COLOR_SPACE kRgb32Output = JCS_EXT_ARGB;
#endif

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

extern "C" void JpegErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

extern "C" void JpegOutputMessage(j_common_ptr)
{
    // Warnings of damaged streams are not printed; the result says enough.
}

struct RawPicture {
    unsigned char* pixels = nullptr; // malloc'd RGB32 pixels, rows packed
    int width = 0;
    int height = 0;
};

struct DecodeState {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
};

// Returns false on any libjpeg error; on success `out->pixels` is malloc'd and owned by the caller.
bool DecodeRaw(const unsigned char* data, unsigned long size, DecodeState* state, RawPicture* out)
{
    jpeg_decompress_struct& info = state->info;
    JpegErrorManager& errors = state->errors;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.output_message = JpegOutputMessage;
    out->pixels = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(out->pixels);
        out->pixels = nullptr;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        // Never written by this program; not worth a colour conversion of its own.
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = kRgb32Output;
    jpeg_start_decompress(&info);
    const long long pixels = (long long)info.output_width * (long long)info.output_height;
    if (info.output_width == 0 || info.output_height == 0 || pixels > kMaxJpegPixels || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const size_t stride = size_t(info.output_width) * 4;
    out->width = int(info.output_width);
    out->height = int(info.output_height);
    out->pixels = static_cast<unsigned char*>(std::malloc(stride * info.output_height));
    if (!out->pixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

struct RawJpeg {
    unsigned char* bytes = nullptr; // malloc'd by libjpeg's memory destination
    unsigned long size = 0;
};

struct EncodeState {
    jpeg_compress_struct info;
    JpegErrorManager errors;
};

bool EncodeRaw(const unsigned char* rgb, int width, int height, int stride, int quality, EncodeState* state,
               RawJpeg* out)
{
    jpeg_compress_struct& info = state->info;
    JpegErrorManager& errors = state->errors;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.output_message = JpegOutputMessage;
    out->bytes = nullptr;
    out->size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out->bytes);
        out->bytes = nullptr;
        out->size = 0;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out->bytes, &out->size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = kRgb32Input;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE); // TRUE: baseline-compatible tables
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb + size_t(stride) * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QByteArray();
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    RawJpeg raw;
    EncodeState state;
    if (!EncodeRaw(rgb.constBits(), rgb.width(), rgb.height(), int(rgb.bytesPerLine()), qBound(1, quality, 100), &state,
                   &raw))
        return QByteArray();
    QByteArray bytes(reinterpret_cast<const char*>(raw.bytes), qsizetype(raw.size));
    std::free(raw.bytes);
    return bytes;
}

bool DecodeJpeg(const QByteArray& bytes, QImage& image)
{
    if (bytes.isEmpty())
        return false;
    RawPicture raw;
    DecodeState state;
    if (!DecodeRaw(reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size(), &state,
                   &raw))
        return false;
    // The image takes the buffer over and frees it with its last copy.
    QImage decoded(
        raw.pixels, raw.width, raw.height, qsizetype(raw.width) * 4, QImage::Format_RGB32,
        [](void* pixels) { std::free(pixels); }, raw.pixels);
    if (decoded.isNull()) {
        std::free(raw.pixels);
        return false;
    }
    image = std::move(decoded);
    return true;
}
