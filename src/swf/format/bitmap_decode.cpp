/*
 * Turns bitmap tag bodies into premultiplied ARGB32 images, or a null QImage when nothing usable
 * comes out. JPEG data is first rebuilt by normalizeJpegStream and then passed to decodeJpeg; the
 * later JPEG tags also sniff for PNG and GIF, which go to Qt's reader. Lossless data is inflated
 * up to a byte count worked out from its header, then unpacked row by row. Both the alpha plane
 * and the lossless pixels may end early, and what did arrive is kept. Calls share no state.
 */
#include "swf/format/bitmap_decode.h"

#include "swf/format/jpeg_decode.h"

#include <QBuffer>
#include <QImageReader>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace swf {

namespace {

constexpr size_t kMaxBitmapPixels = size_t(kMaxBitmapSide) * kMaxBitmapSide;

uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t readU32(const uint8_t* p)
{
    // Each byte is widened to unsigned before shifting, since a byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool sizeAllowed(int w, int h)
{
    // The sign tests come first, so the casts to size_t never see a negative side.
    return w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide && size_t(w) * size_t(h) <= kMaxBitmapPixels;
}

// Inflates at most `limit` bytes of a zlib stream. A damaged or cut stream yields the bytes that
// came out before the fault; the caller decides what a short result means.
std::vector<uint8_t> inflateBounded(const uint8_t* data, size_t len, size_t limit)
{
    std::vector<uint8_t> out;
    if (!data || len == 0 || limit == 0)
        return out;
    // Zeroing selects zlib's default allocator and tells inflateInit that no input is present yet.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return out;
    out.resize(limit);
    zs.next_out = out.data();
    // zlib counts in 32-bit uInt. The largest request here, 8192 x 8192 pixels of 4 bytes, is
    // 268435456 and stays below this cap.
    zs.avail_out = uInt(std::min<size_t>(limit, 0x7fffffff));
    size_t consumed = 0;
    while (zs.avail_out > 0) {
        if (zs.avail_in == 0) {
            if (consumed >= len)
                break;
            // avail_in is a uInt too, so a long input is fed in pieces of at most 1 GiB.
            const size_t chunk = std::min<size_t>(len - consumed, 1u << 30);
            zs.next_in = const_cast<Bytef*>(data + consumed);
            zs.avail_in = uInt(chunk);
            consumed += chunk;
        }
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK)
            break; // stream end, a fault, or no progress possible
    }
    // Drops the zero-filled tail that inflate never wrote. Callers take the size as the number of
    // bytes really decoded, so the tail must not survive.
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

enum class Embedded { Jpeg, Png, Gif };

Embedded sniff(const uint8_t* data, size_t len)
{
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (len >= 8 && std::memcmp(data, png, 8) == 0)
        return Embedded::Png;
    if (len >= 6 && (std::memcmp(data, "GIF89a", 6) == 0 || std::memcmp(data, "GIF87a", 6) == 0))
        return Embedded::Gif;
    // JPEG is the fallback, not a match; data that is none of the three is left for
    // normalizeJpegStream to turn down.
    return Embedded::Jpeg;
}

QImage decodeWithQt(const uint8_t* data, size_t len, const char* format)
{
    // fromRawData does not copy, so `data` must outlive the buffer and the reader. Both are gone
    // when this function returns.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(len));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // The header's size is checked before the reader allocates anything.
    if (!size.isValid() || !sizeAllowed(size.width(), size.height()))
        return {};
    // A single read gives the first frame of an animated GIF.
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decodeEmbedded(const uint8_t* data, size_t len, const QByteArray& tables)
{
    switch (sniff(data, len)) {
    case Embedded::Png:
        return decodeWithQt(data, len, "png");
    case Embedded::Gif:
        return decodeWithQt(data, len, "gif");
    case Embedded::Jpeg:
        break;
    }
    const QByteArray stream =
        normalizeJpegStream(reinterpret_cast<const uint8_t*>(tables.constData()), size_t(tables.size()), data, len);
    if (stream.isEmpty())
        return {};
    return decodeJpeg(reinterpret_cast<const uint8_t*>(stream.constData()), size_t(stream.size()), kMaxBitmapSide);
}

// Multiplies an opaque image by a plane of width*height alpha bytes. Pixels beyond a short plane
// stay opaque.
void applyAlphaPlane(QImage& image, const std::vector<uint8_t>& alpha)
{
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The plane is packed without row padding, so rows are found by width and not by the
        // image's scan line length.
        const size_t base = size_t(y) * size_t(w);
        if (base >= alpha.size())
            return;
        const int n = int(std::min<size_t>(size_t(w), alpha.size() - base));
        for (int x = 0; x < n; ++x) {
            const int a = alpha[base + size_t(x)];
            const QRgb c = row[x];
            // Adding 127 rounds to nearest: 201 at alpha 128 gives 25855 / 255 = 101, where plain
            // division gives 100. The result cannot exceed `a`, as premultiplied pixels require.
            auto mul = [a](int v) { return (v * a + 127) / 255; };
            row[x] = qRgba(mul(qRed(c)), mul(qGreen(c)), mul(qBlue(c)), a);
        }
    }
}

} // namespace

QImage decodeDefineBits(const uint8_t* data, size_t len, const QByteArray& jpegTables)
{
    if (!data || len == 0)
        return {};
    // No signature check is made here. The shared tables go in front because the scans in `data`
    // depend on them.
    const QByteArray stream = normalizeJpegStream(reinterpret_cast<const uint8_t*>(jpegTables.constData()),
                                                  size_t(jpegTables.size()), data, len);
    if (stream.isEmpty())
        return {};
    return decodeJpeg(reinterpret_cast<const uint8_t*>(stream.constData()), size_t(stream.size()), kMaxBitmapSide);
}

QImage decodeDefineBitsJpeg2(const uint8_t* data, size_t len)
{
    if (!data || len == 0)
        return {};
    return decodeEmbedded(data, len, QByteArray());
}

QImage decodeDefineBitsJpeg3(const uint8_t* data, size_t len, bool jpeg4)
{
    const size_t header = jpeg4 ? 6 : 4; // alpha offset, then the deblocking filter for JPEG4
    if (!data || len <= header)
        return {};
    // The stored offset counts from the end of the header. With JPEG4, len 100 and offset 60, the
    // image gets 60 of the 94 bytes and alpha 34; an offset of 200 is clamped to 94, leaving no
    // alpha and an opaque picture.
    const size_t imageLen = std::min<size_t>(readU32(data), len - header);
    const uint8_t* image = data + header;
    const Embedded kind = sniff(image, imageLen);
    QImage result = decodeEmbedded(image, imageLen, QByteArray());
    if (result.isNull() || kind != Embedded::Jpeg)
        return result; // PNG and GIF carry their own transparency
    const size_t alphaLen = len - header - imageLen;
    if (alphaLen == 0)
        return result;
    // The plane is sized from the decoded picture, one byte per pixel. If inflating fails the
    // vector is empty and the picture stays opaque.
    const size_t pixels = size_t(result.width()) * size_t(result.height());
    applyAlphaPlane(result, inflateBounded(image + imageLen, alphaLen, pixels));
    return result;
}

QImage decodeDefineBitsLossless(const uint8_t* data, size_t len, int version)
{
    if (!data || len < 5 || (version != 1 && version != 2))
        return {};
    const int format = data[0];
    const int width = readU16(data + 1);
    const int height = readU16(data + 3);
    if (!sizeAllowed(width, height))
        return {};
    const bool withAlpha = version == 2;
    size_t pos = 5;
    int tableSize = 0;
    size_t stride = 0;
    switch (format) {
    case 3:
        if (len < 6)
            return {};
        // The byte stores the count less one, so 0 means one colour and 255 means 256.
        tableSize = data[5] + 1;
        pos = 6;
        // Rows are padded to a multiple of 4 bytes: width 5 gives a stride of 8.
        stride = (size_t(width) + 3) & ~size_t(3);
        break;
    case 4:
        stride = (size_t(width) * 2 + 3) & ~size_t(3);
        break;
    case 5:
        stride = size_t(width) * 4;
        break;
    default:
        return {};
    }
    const size_t tableBytes = size_t(tableSize) * (withAlpha ? 4 : 3);
    // The table precedes the pixels in the same zlib stream. Four RGB colours and a 5 x 2 image
    // need 12 + 8 * 2 = 28 bytes.
    const size_t expected = tableBytes + stride * size_t(height);
    const std::vector<uint8_t> raw = inflateBounded(data + pos, len - pos, expected);
    // Passing this test also proves the colour table is complete, so the table loop below can read
    // it without further checks.
    if (raw.size() <= tableBytes)
        return {}; // not one pixel came out

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // A new QImage holds uninitialized memory and the loops below skip pixels that have no data,
    // so the fill must come first.
    image.fill(Qt::transparent); // rows a short stream never reached

    // Stored colours with alpha are premultiplied already; a few writers break that, so colour
    // channels are clamped to alpha to keep the image valid.
    auto premultiplied = [](int r, int g, int b, int a) {
        // For example, red 200 with alpha 128 becomes 128.
        return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
    };
    std::vector<QRgb> table(static_cast<size_t>(tableSize));
    for (int i = 0; i < tableSize; ++i) {
        const uint8_t* e = raw.data() + size_t(i) * (withAlpha ? 4 : 3);
        table[size_t(i)] = withAlpha ? premultiplied(e[0], e[1], e[2], e[3]) : qRgb(e[0], e[1], e[2]);
    }
    const uint8_t* pixels = raw.data() + tableBytes;
    const size_t available = raw.size() - tableBytes;
    for (int y = 0; y < height; ++y) {
        const size_t rowStart = size_t(y) * stride;
        if (rowStart >= available)
            break;
        const uint8_t* src = pixels + rowStart;
        const size_t rowBytes = std::min(stride, available - rowStart);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Inside this switch `continue` goes on to the next pixel, while `break` leaves only
            // the switch and reaches the loop's own break, which ends the row.
            switch (format) {
            case 3: {
                if (size_t(x) >= rowBytes)
                    break;
                const int index = src[x];
                // An index past the table names no colour: leave the pixel transparent.
                if (index < tableSize)
                    dst[x] = table[size_t(index)];
                continue;
            }
            case 4: {
                if (size_t(x) * 2 + 2 > rowBytes)
                    break;
                // Pixels are stored high byte first, unlike the header fields. The top bit is
                // masked off below.
                const int v = (src[x * 2] << 8) | src[x * 2 + 1];
                // Repeating the high bits fills the full range: 31 becomes 255 and 16 becomes 132.
                auto expand = [](int c5) { return (c5 << 3) | (c5 >> 2); };
                dst[x] = qRgb(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
                continue;
            }
            default: {
                if (size_t(x) * 4 + 4 > rowBytes)
                    break;
                const uint8_t* p = src + size_t(x) * 4;
                // Alpha is stored first here, but last in the colour table. Version 1 ignores that
                // byte.
                dst[x] = withAlpha ? premultiplied(p[1], p[2], p[3], p[0]) : qRgb(p[1], p[2], p[3]);
                continue;
            }
            }
            break; // the row ran out
        }
    }
    return image;
}

} // namespace swf
