// Bitmap tags: lossless formats, JPEG in every tag form, embedded PNG/GIF, alpha planes, limits.

#include "swf/format/bitmap_decode.h"
#include "swfbuilder.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <random>
#include <vector>

using namespace swf;

namespace {

const uint8_t* bytesOf(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray out;
    for (int b : v)
        out.append(char(uint8_t(b)));
    return out;
}

// Lossless body after the character id: format, width, height, [table size - 1], zlib data.
QByteArray losslessBody(int format, int width, int height, const QByteArray& raw, int tableSize = 0)
{
    QByteArray body;
    body.append(char(format));
    body.append(char(width & 0xff)).append(char(width >> 8));
    body.append(char(height & 0xff)).append(char(height >> 8));
    if (format == 3)
        body.append(char(tableSize - 1));
    return body + swftest::zlibCompress(raw);
}

QRgb pixel(const QImage& img, int x, int y) { return img.pixel(x, y); } // premultiplied as stored

std::string hex(QRgb c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", c);
    return buf;
}

// ---------------------------------------------------------------------------------------------
// JPEG encoding through libjpeg, so the tests do not depend on the decoder they check.

struct EncodeError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

enum class JpegForm { Full, TablesOnly, ImageOnly };

// Encodes `pixels` (components per pixel per `space`). Full: one complete stream; TablesOnly /
// ImageOnly: the abbreviated pair that DefineBits + JPEGTables carry.
QByteArray encodeJpeg(const std::vector<uint8_t>& pixels, int w, int h, J_COLOR_SPACE space, int comps,
                      JpegForm form = JpegForm::Full, bool progressive = false)
{
    jpeg_compress_struct cinfo;
    EncodeError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outLen = 0;
    jpeg_mem_dest(&cinfo, &out, &outLen);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = comps;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    if (form == JpegForm::TablesOnly) {
        jpeg_write_tables(&cinfo);
    } else {
        jpeg_start_compress(&cinfo, form == JpegForm::Full ? TRUE : FALSE);
        if (form == JpegForm::ImageOnly)
            jpeg_suppress_tables(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row =
                const_cast<uint8_t*>(pixels.data()) + size_t(cinfo.next_scanline) * size_t(w) * size_t(comps);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    }
    QByteArray result(reinterpret_cast<const char*>(out), qsizetype(outLen));
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return result;
}

// 32x16 RGB picture: left half red, right half blue (halves on MCU boundaries, so the colours
// survive chroma subsampling).
constexpr int kJw = 32, kJh = 16;
std::vector<uint8_t> twoColourRgb()
{
    std::vector<uint8_t> px;
    for (int y = 0; y < kJh; ++y)
        for (int x = 0; x < kJw; ++x) {
            const bool left = x < kJw / 2;
            px.push_back(left ? 255 : 0);
            px.push_back(0);
            px.push_back(left ? 0 : 255);
        }
    return px;
}

QByteArray twoColourJpeg(JpegForm form = JpegForm::Full, bool progressive = false)
{
    return encodeJpeg(twoColourRgb(), kJw, kJh, JCS_RGB, 3, form, progressive);
}

bool near(QRgb got, int r, int g, int b, int a = 255, int tol = 8)
{
    return std::abs(qRed(got) - r) <= tol && std::abs(qGreen(got) - g) <= tol && std::abs(qBlue(got) - b) <= tol
           && std::abs(qAlpha(got) - a) <= tol;
}

void expectTwoColours(const QImage& img, int alpha = 255)
{
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(img.size(), QSize(kJw, kJh));
    const int p = alpha; // premultiplied full channel
    EXPECT_TRUE(near(pixel(img, 4, 8), p, 0, 0, alpha)) << hex(pixel(img, 4, 8));
    EXPECT_TRUE(near(pixel(img, 28, 8), 0, 0, p, alpha)) << hex(pixel(img, 28, 8));
}

QByteArray u32le(uint32_t v)
{
    return bytes({int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff), int(v >> 24)});
}

// DefineBitsJPEG3/4 body after the character id.
QByteArray jpeg3Body(const QByteArray& image, const QByteArray& alphaZlib, bool jpeg4)
{
    QByteArray body = u32le(uint32_t(image.size()));
    if (jpeg4)
        body += bytes({0x00, 0x01}); // deblocking 1.0 (8.8)
    return body + image + alphaZlib;
}

// Minimal 2x1 GIF89a: palette {red, lime}, pixels {0, 1}.
QByteArray tinyGif()
{
    QByteArray g("GIF89a");
    g += bytes({0x02, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00});
    g += bytes({0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00});
    // LZW, minimum code size 2: clear(4), 0, 1, end(5) in 3-bit codes.
    g += bytes({0x02, 0x02, 0x44, 0x0a, 0x00, 0x3b});
    return g;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lossless

struct LosslessCase {
    const char* name;
    int version, format, width, height, tableSize;
    QByteArray raw;             // table + padded rows, before zlib
    std::vector<QRgb> expected; // premultiplied, row-major
};

TEST(BitmapLossless, DecodesEveryFormatWithRowPadding)
{
    const std::vector<LosslessCase> cases = {
        // 3x2 colour-mapped: 3 RGB entries, rows of 3 indices padded to 4.
        {"v1 format 3",
         1,
         3,
         3,
         2,
         3,
         bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, /*rows*/ 0, 1, 2, 0xEE, 2, 1, 0, 0xEE}),
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 0, 0)}},
        // RGBA table, premultiplied as stored.
        {"v2 format 3",
         2,
         3,
         3,
         1,
         2,
         bytes({128, 0, 0, 128, 0, 0, 0, 0, /*row*/ 0, 1, 0, 0}),
         {qRgba(128, 0, 0, 128), qRgba(0, 0, 0, 0), qRgba(128, 0, 0, 128)}},
        // 3x2 RGB15, big-endian 0RRRRRGGGGGBBBBB, rows of 6 bytes padded to 8.
        {"v1 format 4",
         1,
         4,
         3,
         2,
         0,
         bytes({0x7c, 0x00, 0x03, 0xe0, 0x00, 0x1f, 0xAA, 0xAA, 0x7f, 0xff, 0x00, 0x00, 0x42, 0x10, 0xAA, 0xAA}),
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(132, 132, 132)}},
        // XRGB: the first byte is ignored, every pixel opaque.
        {"v1 format 5",
         1,
         5,
         2,
         1,
         0,
         bytes({0x00, 10, 20, 30, 0x7f, 200, 100, 50}),
         {qRgb(10, 20, 30), qRgb(200, 100, 50)}},
        // ARGB, premultiplied in the file.
        {"v2 format 5",
         2,
         5,
         2,
         1,
         0,
         bytes({255, 10, 20, 30, 64, 64, 32, 0}),
         {qRgba(10, 20, 30, 255), qRgba(64, 32, 0, 64)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body = losslessBody(c.format, c.width, c.height, c.raw, c.tableSize);
        const QImage img = decodeDefineBitsLossless(bytesOf(body), size_t(body.size()), c.version);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(img.size(), QSize(c.width, c.height));
        for (int i = 0; i < c.width * c.height; ++i)
            EXPECT_EQ(hex(pixel(img, i % c.width, i / c.width)), hex(c.expected[size_t(i)])) << "pixel " << i;
    }
}

TEST(BitmapLossless, ClampsColourAboveAlphaAndLeavesBadIndicesClear)
{
    // Colour channels larger than alpha break premultiplication; they are clamped to alpha.
    QByteArray body = losslessBody(5, 1, 1, bytes({100, 255, 50, 200}));
    QImage img = decodeDefineBitsLossless(bytesOf(body), size_t(body.size()), 2);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(hex(pixel(img, 0, 0)), hex(qRgba(100, 50, 100, 100)));

    // Index 5 in a 2-entry table names no colour.
    body = losslessBody(3, 2, 1, bytes({255, 0, 0, 0, 255, 0, /*row*/ 1, 5, 0, 0}), 2);
    img = decodeDefineBitsLossless(bytesOf(body), size_t(body.size()), 1);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(hex(pixel(img, 0, 0)), hex(qRgb(0, 255, 0)));
    EXPECT_EQ(qAlpha(pixel(img, 1, 0)), 0);
}

TEST(BitmapLossless, ShortPixelDataKeepsTheRowsItHolds)
{
    // Two rows declared, one row of ARGB present: the second row stays transparent.
    const QByteArray body = losslessBody(5, 1, 2, bytes({255, 1, 2, 3}));
    const QImage img = decodeDefineBitsLossless(bytesOf(body), size_t(body.size()), 2);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(hex(pixel(img, 0, 0)), hex(qRgb(1, 2, 3)));
    EXPECT_EQ(qAlpha(pixel(img, 0, 1)), 0);
}

TEST(BitmapLossless, RejectsBadHeaders)
{
    const QByteArray row = bytes({255, 1, 2, 3});
    struct Bad {
        const char* name;
        QByteArray body;
        int version;
    };
    const std::vector<Bad> cases = {
        {"zero width", losslessBody(5, 0, 1, row), 2},
        {"zero height", losslessBody(5, 1, 0, row), 2},
        {"wider than the limit", losslessBody(5, kMaxBitmapSide + 1, 1, row), 2},
        {"taller than the limit", losslessBody(5, 1, kMaxBitmapSide + 1, row), 1},
        {"unknown format", losslessBody(6, 1, 1, row), 1},
        {"unknown version", losslessBody(5, 1, 1, row), 3},
        {"not zlib", bytes({5, 1, 0, 1, 0, 0x12, 0x34, 0x56, 0x78}), 1},
        {"table larger than the data", losslessBody(3, 1, 1, bytes({1, 2, 3}), 200), 1},
        {"header only", bytes({5, 1, 0, 1}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decodeDefineBitsLossless(bytesOf(c.body), size_t(c.body.size()), c.version).isNull());
    }
}

TEST(BitmapLossless, HugeClaimedSizeDoesNotInflateBeyondIt)
{
    // A zlib bomb: 16 MiB of zeros behind a 1x1 header decodes to one pixel.
    const QByteArray zeros(16 << 20, '\0');
    const QByteArray body = bytes({5, 1, 0, 1, 0}) + swftest::zlibCompress(zeros);
    const QImage img = decodeDefineBitsLossless(bytesOf(body), size_t(body.size()), 2);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(1, 1));
}

// ---------------------------------------------------------------------------------------------
// JPEG

TEST(BitmapJpeg, DecodesEveryTagForm)
{
    const QByteArray full = twoColourJpeg();
    const QByteArray tables = twoColourJpeg(JpegForm::TablesOnly);
    const QByteArray image = twoColourJpeg(JpegForm::ImageOnly);
    const QByteArray erroneous = bytes({0xFF, 0xD9, 0xFF, 0xD8}) + full;

    expectTwoColours(decodeDefineBitsJpeg2(bytesOf(full), size_t(full.size())));
    // Older writers put FF D9 FF D8 in front of the real stream.
    expectTwoColours(decodeDefineBitsJpeg2(bytesOf(erroneous), size_t(erroneous.size())));
    // Tables and image in one tag, each with its own SOI/EOI.
    const QByteArray joined = tables + image;
    expectTwoColours(decodeDefineBitsJpeg2(bytesOf(joined), size_t(joined.size())));
    // DefineBits: the tables come from JPEGTables, which may carry the erroneous header too.
    expectTwoColours(decodeDefineBits(bytesOf(image), size_t(image.size()), tables));
    expectTwoColours(decodeDefineBits(bytesOf(image), size_t(image.size()), bytes({0xFF, 0xD9, 0xFF, 0xD8}) + tables));
    // A DefineBits holding a complete stream needs no tables.
    expectTwoColours(decodeDefineBits(bytesOf(full), size_t(full.size()), QByteArray()));
    // Progressive streams.
    const QByteArray progressive = twoColourJpeg(JpegForm::Full, true);
    expectTwoColours(decodeDefineBitsJpeg2(bytesOf(progressive), size_t(progressive.size())));
    // Without tables an abbreviated image cannot be decoded.
    EXPECT_TRUE(decodeDefineBits(bytesOf(image), size_t(image.size()), QByteArray()).isNull());
}

TEST(BitmapJpeg, GrayscaleAndCmykSources)
{
    std::vector<uint8_t> gray(size_t(kJw) * kJh);
    for (int i = 0; i < kJw * kJh; ++i)
        gray[size_t(i)] = (i % kJw) < kJw / 2 ? 40 : 220;
    const QByteArray g = encodeJpeg(gray, kJw, kJh, JCS_GRAYSCALE, 1);
    QImage img = decodeDefineBitsJpeg2(bytesOf(g), size_t(g.size()));
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(near(pixel(img, 4, 4), 40, 40, 40)) << hex(pixel(img, 4, 4));
    EXPECT_TRUE(near(pixel(img, 28, 4), 220, 220, 220)) << hex(pixel(img, 28, 4));

    // libjpeg writes an Adobe marker with CMYK, whose convention is inverted ink (255 = none).
    std::vector<uint8_t> cmyk;
    for (int i = 0; i < kJw * kJh; ++i) {
        const bool left = (i % kJw) < kJw / 2;
        // left: cyan ink only -> (0, 255, 255); right: no ink -> white
        const int c = left ? 255 : 0;
        cmyk.insert(cmyk.end(), {uint8_t(255 - c), 255, 255, 255});
    }
    const QByteArray k = encodeJpeg(cmyk, kJw, kJh, JCS_CMYK, 4);
    img = decodeDefineBitsJpeg2(bytesOf(k), size_t(k.size()));
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(near(pixel(img, 4, 4), 0, 255, 255)) << hex(pixel(img, 4, 4));
    EXPECT_TRUE(near(pixel(img, 28, 4), 255, 255, 255)) << hex(pixel(img, 28, 4));
}

TEST(BitmapJpeg, AlphaPlaneIsPremultiplied)
{
    const QByteArray full = twoColourJpeg();
    // Rows alternate alpha 255 / 128; the last row is 0.
    QByteArray alpha;
    for (int y = 0; y < kJh; ++y)
        alpha += QByteArray(kJw, char(y == kJh - 1 ? 0 : (y % 2 ? 128 : 255)));
    for (bool jpeg4 : {false, true}) {
        SCOPED_TRACE(jpeg4 ? "JPEG4" : "JPEG3");
        const QByteArray body = jpeg3Body(full, swftest::zlibCompress(alpha), jpeg4);
        const QImage img = decodeDefineBitsJpeg3(bytesOf(body), size_t(body.size()), jpeg4);
        ASSERT_FALSE(img.isNull());
        ASSERT_EQ(img.size(), QSize(kJw, kJh));
        EXPECT_TRUE(near(pixel(img, 4, 0), 255, 0, 0, 255)) << hex(pixel(img, 4, 0));
        EXPECT_TRUE(near(pixel(img, 4, 1), 128, 0, 0, 128)) << hex(pixel(img, 4, 1));
        EXPECT_TRUE(near(pixel(img, 28, 1), 0, 0, 128, 128)) << hex(pixel(img, 28, 1));
        EXPECT_EQ(hex(pixel(img, 28, kJh - 1)), hex(0));
        // Premultiplied invariant holds everywhere.
        for (int y = 0; y < kJh; ++y)
            for (int x = 0; x < kJw; ++x) {
                const QRgb c = pixel(img, x, y);
                ASSERT_LE(std::max({qRed(c), qGreen(c), qBlue(c)}), qAlpha(c));
            }
    }
    // No alpha data: opaque. A short plane leaves the rest opaque.
    QByteArray body = jpeg3Body(full, QByteArray(), false);
    expectTwoColours(decodeDefineBitsJpeg3(bytesOf(body), size_t(body.size()), false));
    body = jpeg3Body(full, swftest::zlibCompress(QByteArray(kJw, '\0')), false);
    QImage img = decodeDefineBitsJpeg3(bytesOf(body), size_t(body.size()), false);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(qAlpha(pixel(img, 4, 0)), 0);
    EXPECT_EQ(qAlpha(pixel(img, 4, 1)), 255);
}

TEST(BitmapEmbedded, PngAndGifPayloads)
{
    QImage src(3, 2, QImage::Format_ARGB32);
    src.fill(qRgba(0, 0, 255, 255));
    src.setPixel(1, 1, qRgba(255, 0, 0, 0));
    src.setPixel(2, 0, qRgba(0, 255, 0, 128));
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(src.save(&buf, "PNG"));
    }
    const QByteArray gif = tinyGif();
    // JPEG2 takes the payload as is; JPEG3 ignores an alpha plane behind a PNG or GIF.
    const QByteArray zeroAlpha = swftest::zlibCompress(QByteArray(16, '\0'));
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "JPEG2" : "JPEG3");
        auto decode = [&](const QByteArray& payload) {
            if (form == 0)
                return decodeDefineBitsJpeg2(bytesOf(payload), size_t(payload.size()));
            const QByteArray body = jpeg3Body(payload, zeroAlpha, false);
            return decodeDefineBitsJpeg3(bytesOf(body), size_t(body.size()), false);
        };
        QImage img = decode(png);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(img.size(), QSize(3, 2));
        EXPECT_EQ(hex(pixel(img, 0, 0)), hex(qRgb(0, 0, 255)));
        EXPECT_EQ(qAlpha(pixel(img, 1, 1)), 0);
        EXPECT_TRUE(near(pixel(img, 2, 0), 0, 128, 0, 128, 1)) << hex(pixel(img, 2, 0));

        img = decode(gif);
        ASSERT_FALSE(img.isNull());
        ASSERT_EQ(img.size(), QSize(2, 1));
        EXPECT_EQ(hex(pixel(img, 0, 0)), hex(qRgb(255, 0, 0)));
        EXPECT_EQ(hex(pixel(img, 1, 0)), hex(qRgb(0, 255, 0)));
    }
}

TEST(BitmapLimits, OversizedPicturesAreRefusedBeforeDecoding)
{
    // Patch the frame header of a valid JPEG to claim 9000 x 16.
    QByteArray jpeg = twoColourJpeg();
    const int sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    jpeg[sof + 5] = char(9000 >> 8); // height
    jpeg[sof + 6] = char(9000 & 0xff);
    EXPECT_TRUE(decodeDefineBitsJpeg2(bytesOf(jpeg), size_t(jpeg.size())).isNull());

    // A PNG whose header claims 9000 x 1.
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(small.save(&buf, "PNG"));
    png[16] = 0;
    png[17] = 0;
    png[18] = char(9000 >> 8);
    png[19] = char(9000 & 0xff);                       // IHDR width
    const uLong crc = crc32(0, bytesOf(png) + 12, 17); // chunk type + data
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    {
        // The patched header itself is sound: Qt reads its size.
        QBuffer check(&png);
        check.open(QIODevice::ReadOnly);
        ASSERT_EQ(QImageReader(&check, "png").size(), QSize(9000, 1));
    }
    EXPECT_TRUE(decodeDefineBitsJpeg2(bytesOf(png), size_t(png.size())).isNull());
}

TEST(BitmapLimits, EndlessProgressiveScansAreCutOff)
{
    // Repeating the last scan of a progressive stream: a few extra passes still decode, hundreds
    // of them (a known way to make decoders spin) are refused.
    const QByteArray prog = twoColourJpeg(JpegForm::Full, true);
    const int lastScan = prog.lastIndexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(lastScan, 0);
    const QByteArray scan = prog.mid(lastScan, prog.size() - 2 - lastScan);
    auto withRepeats = [&](int n) {
        QByteArray b = prog.left(prog.size() - 2);
        for (int i = 0; i < n; ++i)
            b += scan;
        return b + QByteArray("\xFF\xD9", 2);
    };
    const QByteArray few = withRepeats(5), many = withRepeats(400);
    EXPECT_FALSE(decodeDefineBitsJpeg2(bytesOf(few), size_t(few.size())).isNull());
    EXPECT_TRUE(decodeDefineBitsJpeg2(bytesOf(many), size_t(many.size())).isNull());
}

TEST(BitmapLimits, CutStreamsYieldWhatTheyHold)
{
    // A JPEG cut in its scan data still gives a picture of the full size.
    const QByteArray full = twoColourJpeg();
    const int scan = full.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const QByteArray cut = full.left(scan + 16); // the scan header and two bytes of its data
    const QImage img = decodeDefineBitsJpeg2(bytesOf(cut), size_t(cut.size()));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(kJw, kJh));
}

TEST(BitmapLimits, EveryTruncationAndRandomDamageIsSafe)
{
    const QByteArray full = twoColourJpeg(JpegForm::Full, true);
    const QByteArray tables = twoColourJpeg(JpegForm::TablesOnly);
    const QByteArray image = twoColourJpeg(JpegForm::ImageOnly);
    QByteArray alpha(kJw * kJh, char(100));
    const QByteArray j3 = jpeg3Body(full, swftest::zlibCompress(alpha), false);
    const QByteArray j4 = jpeg3Body(full, swftest::zlibCompress(alpha), true);
    const QByteArray l3 = losslessBody(3, 3, 2, bytes({1, 2, 3, 4, 5, 6, 0, 1, 1, 0, 1, 0, 0, 0}), 2);
    const QByteArray l5 = losslessBody(5, 2, 2, QByteArray(16, char(0x80)));

    auto runAll = [&](const QByteArray& b, const QByteArray& d) {
        const auto* p = bytesOf(b);
        const size_t n = size_t(b.size());
        (void)decodeDefineBits(p, n, tables);
        (void)decodeDefineBits(bytesOf(d), size_t(d.size()), b);
        (void)decodeDefineBitsJpeg2(p, n);
        (void)decodeDefineBitsJpeg3(p, n, false);
        (void)decodeDefineBitsJpeg3(p, n, true);
        (void)decodeDefineBitsLossless(p, n, 1);
        (void)decodeDefineBitsLossless(p, n, 2);
    };
    for (const QByteArray& body : {full, image, j3, j4, l3, l5}) {
        for (int len = 0; len <= body.size(); ++len) {
            // A detached copy, so reading past the prefix would be caught by sanitizers.
            const QByteArray prefix(body.constData(), len);
            runAll(prefix, image);
        }
    }
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = (round % 2) ? j3 : full;
        for (int k = 0; k < 4; ++k)
            damaged[int(rng() % uint32_t(damaged.size()))] = char(rng());
        runAll(damaged, image);
    }
    SUCCEED();
}
