/*
 * Encodes small generated pictures as JPEG and decodes them again, comparing size and corner
 * colours within a tolerance because the format is lossy. Marker bytes in the encoded stream show
 * which kind of JPEG was written. Damaged streams are made from a good one, and the decoder must
 * refuse them without touching the caller's image.
 */
#include "thumbs/jpegcodec.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Subtracting the half from the whole covers odd sizes: 61 splits into 30 and 31. At 1 x 1 the red
// part is empty and blue fills the pixel.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(200, 30, 30));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(20, 40, 220));
    return image;
}

int ChannelDistance(QRgb a, QRgb b)
{
    return std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
}

TEST(JpegCodec, RoundTripKeepsSizeAndColours)
{
    for (const QSize size : {QSize(120, 90), QSize(61, 45), QSize(1, 1)}) {
        SCOPED_TRACE(size.width());
        const QImage original = Pattern(size.width(), size.height());
        const QByteArray jpeg = EncodeJpeg(original);
        ASSERT_TRUE(jpeg.startsWith("\xff\xd8"));
        QImage decoded;
        ASSERT_TRUE(DecodeJpeg(jpeg, decoded));
        ASSERT_EQ(decoded.size(), original.size());
        // Opposite corners lie inside the flat red and blue areas, away from edges where
        // compression errors are largest.
        for (const QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)})
            EXPECT_LE(ChannelDistance(decoded.pixel(p), original.pixel(p)), 40) << p.x() << "," << p.y();
    }
}

TEST(JpegCodec, WritesBaselineAtTheAskedQuality)
{
    const QImage image = Pattern(120, 90);
    const QByteArray q80 = EncodeJpeg(image, 80);
    EXPECT_TRUE(q80.contains("\xff\xc0")) << "baseline frame marker";
    EXPECT_FALSE(q80.contains("\xff\xc2")) << "no progressive frame";
    EXPECT_LT(EncodeJpeg(image, 20).size(), q80.size());
    EXPECT_LT(q80.size(), EncodeJpeg(image, 100).size());
}

TEST(JpegCodec, BadStreamsAreRefusedAndLeaveTheImageAlone)
{
    const QByteArray good = EncodeJpeg(Pattern(120, 90));
    QByteArray hugeHeader = good;
    // Claim 60000 x 60000 pixels in the frame header.
    const int sof = hugeHeader.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    // After the two marker bytes come a two-byte length and one byte of precision, so height and
    // width start at offset 5, high byte first: 0xea60 is 60000.
    hugeHeader[sof + 5] = char(0xea);
    hugeHeader[sof + 6] = char(0x60);
    hugeHeader[sof + 7] = char(0xea);
    hugeHeader[sof + 8] = char(0x60);
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not a picture at all")},
        {"marker only", QByteArray("\xff\xd8", 2)},
        {"header only", good.left(good.indexOf("\xff\xda"))},
        {"huge", hugeHeader},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A small green image makes any write by a failed decode visible.
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        EXPECT_FALSE(DecodeJpeg(bytes, image));
        EXPECT_EQ(image.size(), QSize(3, 3));
        EXPECT_EQ(image.pixel(1, 1), QColor(Qt::green).rgb());
    }
    QImage image;
    EXPECT_TRUE(EncodeJpeg(QImage()).isEmpty());
    // A stream cut in its scan data still gives a picture (libjpeg fills the rest), never a crash.
    DecodeJpeg(good.left(good.size() * 2 / 3), image);
}

} // namespace
