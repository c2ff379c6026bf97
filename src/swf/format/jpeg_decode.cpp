#include "swf/format/jpeg_decode.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include <jpeglib.h>

namespace swf {

namespace {

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA;

bool isStandalone(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// Appends the marker segments of one piece of SWF JPEG data to `out`, skipping SOI/EOI markers.
// Stops at the first byte that is not where a marker belongs (garbage or a cut).
void appendSegments(QByteArray& out, const uint8_t* p, size_t len)
{
    size_t i = 0;
    while (i + 1 < len) {
        if (p[i] != 0xFF)
            return;
        // Fill bytes: any run of FF before the marker code.
        size_t m = i + 1;
        while (m < len && p[m] == 0xFF)
            ++m;
        if (m >= len)
            return;
        const uint8_t code = p[m];
        if (code == kSoi || code == kEoi) {
            i = m + 1;
            continue;
        }
        if (isStandalone(code)) {
            out.append(char(0xFF)).append(char(code));
            i = m + 1;
            continue;
        }
        if (code == 0x00)
            return;
        if (m + 2 >= len)
            return;
        const size_t segLen = (size_t(p[m + 1]) << 8) | p[m + 2];
        if (segLen < 2)
            return;
        size_t end = m + 1 + segLen;
        if (end > len)
            end = len; // cut short: keep what is there, the decoder reports the end
        out.append(char(0xFF)).append(reinterpret_cast<const char*>(p + m), int(end - m));
        i = end;
        if (code != kSos)
            continue;
        // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
        size_t j = i;
        while (j < len) {
            if (p[j] == 0xFF && j + 1 < len && p[j + 1] != 0x00 && !isStandalone(p[j + 1]))
                break;
            ++j;
        }
        out.append(reinterpret_cast<const char*>(p + i), int(j - i));
        i = j;
    }
}

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr) {}

// Progressive streams can hold any number of scans, each a full pass over the image; real
// encoders write about ten.
constexpr int kMaxScans = 100;
// Working memory of one decode (progressive pictures keep every coefficient).
constexpr long kMaxDecoderMemory = 256L << 20;

void onProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans)
            onError(cinfo);
    }
}

// Everything libjpeg touches lives here, in plain memory, so that a longjmp out of the decoder
// skips no destructor.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    uint8_t* pixels = nullptr; // malloc'd width*height*4, BGRA or CMYK per `cmyk`
    int width = 0, height = 0;
    int rowsRead = 0;
    bool cmyk = false, adobeInverted = false;
};

bool runDecoder(JpegJob& job, const uint8_t* data, size_t len, int maxSide)
{
    job.cinfo.err = jpeg_std_error(&job.err.base);
    job.err.base.error_exit = onError;
    job.err.base.output_message = onMessage;
    if (setjmp(job.err.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        return job.rowsRead > 0;
    }
    jpeg_create_decompress(&job.cinfo);
    job.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    job.progress.progress_monitor = onProgress;
    job.cinfo.progress = &job.progress;
    jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(len));
    if (jpeg_read_header(&job.cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&job.cinfo);
        return false;
    }
    if (job.cinfo.image_width == 0 || job.cinfo.image_height == 0 || job.cinfo.image_width > unsigned(maxSide)
        || job.cinfo.image_height > unsigned(maxSide)) {
        jpeg_destroy_decompress(&job.cinfo);
        return false;
    }
    const J_COLOR_SPACE in = job.cinfo.jpeg_color_space;
    job.cmyk = in == JCS_CMYK || in == JCS_YCCK;
    job.adobeInverted = job.cinfo.saw_Adobe_marker;
    job.cinfo.out_color_space = job.cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&job.cinfo);
    job.width = int(job.cinfo.output_width);
    job.height = int(job.cinfo.output_height);
    if (job.cinfo.output_components != 4 || job.width <= 0 || job.height <= 0) {
        jpeg_destroy_decompress(&job.cinfo);
        return false;
    }
    job.pixels = static_cast<uint8_t*>(std::calloc(size_t(job.width) * size_t(job.height), 4));
    if (!job.pixels) {
        jpeg_destroy_decompress(&job.cinfo);
        return false;
    }
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        JSAMPROW row = job.pixels + size_t(job.cinfo.output_scanline) * size_t(job.width) * 4;
        if (jpeg_read_scanlines(&job.cinfo, &row, 1) != 1)
            break;
        job.rowsRead = int(job.cinfo.output_scanline);
    }
    jpeg_finish_decompress(&job.cinfo);
    jpeg_destroy_decompress(&job.cinfo);
    return true;
}

} // namespace

QByteArray normalizeJpegStream(const uint8_t* tables, size_t tablesLen, const uint8_t* data, size_t len)
{
    QByteArray out;
    out.append(char(0xFF)).append(char(kSoi));
    if (tables && tablesLen)
        appendSegments(out, tables, tablesLen);
    if (data && len)
        appendSegments(out, data, len);
    if (out.size() == 2)
        return {};
    out.append(char(0xFF)).append(char(kEoi));
    return out;
}

QImage decodeJpeg(const uint8_t* data, size_t len, int maxSide)
{
    if (!data || len < 4)
        return {};
    auto* job = new JpegJob();
    const bool ok = runDecoder(*job, data, len, maxSide);
    QImage image;
    if (ok && job->pixels) {
        image = QImage(job->width, job->height, QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull()) {
            for (int y = 0; y < job->height; ++y) {
                const uint8_t* src = job->pixels + size_t(y) * size_t(job->width) * 4;
                auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
                if (y >= job->rowsRead) {
                    // Rows the stream never reached stay blank, like an unfinished download.
                    std::fill(dst, dst + job->width, qRgba(0, 0, 0, 0));
                    continue;
                }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
                if (!job->cmyk) {
                    // Opaque BGRA bytes are ARGB32 words as they are.
                    std::memcpy(dst, src, size_t(job->width) * 4);
                    continue;
                }
#endif
                for (int x = 0; x < job->width; ++x, src += 4) {
                    if (!job->cmyk) {
                        dst[x] = qRgb(src[2], src[1], src[0]);
                        continue;
                    }
                    // Adobe writers store CMYK inverted (0 = full ink).
                    int c = src[0], m = src[1], yy = src[2], k = src[3];
                    if (!job->adobeInverted) {
                        c = 255 - c;
                        m = 255 - m;
                        yy = 255 - yy;
                        k = 255 - k;
                    }
                    dst[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
                }
            }
        }
    }
    std::free(job->pixels);
    delete job;
    return image;
}

} // namespace swf
