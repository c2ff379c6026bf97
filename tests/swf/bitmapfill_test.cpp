/*
 * Renders small generated movies and compares single pixels with the colours a bitmap fill must
 * give there. A helper writes a 2x2 bitmap tag, a second one fills a square with it through a
 * scaling matrix, and the tests load the built movie and probe the image. Bitmap and fill are tied
 * together by character id 5, and the bitmap tag goes in ahead of the shape that refers to it.
 */
#include "core_test_support.h"

using namespace swftest;
using coretest::load;
using coretest::rgb;

namespace {

// DefineBitsLossless, format 5: a 2x2 picture red, green / blue, white.
QByteArray checkerBitmap(uint16_t id)
{
    Writer w;
    w.u16(id);
    w.u8(5);
    w.u16(2);
    w.u16(2);
    // Four bytes per pixel: an unused byte, then red, green, blue. A row of two pixels takes 8
    // bytes, already a multiple of four, so no row padding is needed.
    const uint8_t pixels[] = {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255};
    w.raw(zlibCompress(QByteArray(reinterpret_cast<const char*>(pixels), sizeof pixels)));
    return makeTag(20, w.bytes(), true);
}

QImage renderBitmapFill(swftest::FillStyle::Type type)
{
    // Each bitmap pixel spans 10x10 stage pixels; the shape is 40x40 px.
    ShapeBuilder s(3);
    // Shapes measure in twips, 20 to the pixel: scale 200 makes a bitmap pixel 10 px wide, and 800
    // makes the square 40 px.
    s.fill1(s.addFill(swftest::FillStyle::bitmap(type, 5, Matrix{200, 0, 0, 200, 0, 0}))).rect(0, 0, 800, 800);
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{0, 0, 0, 255})).add(checkerBitmap(5));
    b.add(s.defineShape(1, TwipsRect{0, 800, 0, 800})).add(placeObject2(Place::character(1, 1))).add(showFrame());
    return coretest::render(load(b.build()));
}

TEST(BitmapFill, RepeatingAndClippedHardFills)
{
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255),
               black = qRgb(0, 0, 0);
    const struct {
        swftest::FillStyle::Type type;
        int x, y;
        QRgb expected;
    } probes[] = {
        {swftest::FillStyle::RepeatingBitmapHard, 5, 5, red},
        {swftest::FillStyle::RepeatingBitmapHard, 9, 9, red}, // unsmoothed: no blend at the edge
        {swftest::FillStyle::RepeatingBitmapHard, 10, 9, green},
        {swftest::FillStyle::RepeatingBitmapHard, 15, 15, white},
        {swftest::FillStyle::RepeatingBitmapHard, 25, 5, red}, // the picture repeats
        {swftest::FillStyle::RepeatingBitmapHard, 35, 35, white},
        {swftest::FillStyle::ClippedBitmapHard, 5, 15, blue},
        {swftest::FillStyle::ClippedBitmapHard, 45, 45, black}, // outside the shape
    };
    // For repeating fills the expected cell is the coordinate divided by 10, modulo 2: (35, 35)
    // gives column 1, row 1, which is white.
    for (const auto& p : probes) {
        QImage img = renderBitmapFill(p.type);
        EXPECT_EQ(img.pixel(p.x, p.y), p.expected)
            << "type " << int(p.type) << " at " << p.x << "," << p.y << " got " << rgb(img.pixel(p.x, p.y));
    }
}

TEST(BitmapFill, ColourTransformAppliesToBitmapPixels)
{
    ShapeBuilder s(3);
    s.fill1(s.addFill(
                swftest::FillStyle::bitmap(swftest::FillStyle::RepeatingBitmapHard, 5, Matrix{200, 0, 0, 200, 0, 0})))
        .rect(0, 0, 400, 400);
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{0, 0, 0, 255}))
        .add(checkerBitmap(5))
        .add(s.defineShape(1, TwipsRect{0, 400, 0, 400}));
    Place p = Place::character(1, 1);
    // A multiplier of 256 means 1.0, and the add term follows the multiplication. White's blue
    // becomes 255 + 128 = 383 and is held at 255.
    p.colorTransform = ColorTransform{0, 256, 256, 256, 0, 0, 128, 0}; // red off, blue +128
    b.add(placeObject2(p)).add(showFrame());
    QImage img = coretest::render(load(b.build()));
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 0, 128));     // was red
    EXPECT_EQ(img.pixel(15, 5), qRgb(0, 255, 128));  // was green
    EXPECT_EQ(img.pixel(15, 15), qRgb(0, 255, 255)); // was white
}

} // namespace
