// Blend modes and bitmap filters as pure image operations on premultiplied pixels.

#include "swf/render/blendmodes.h"
#include "swf/render/filters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace swf {
namespace {

// Checks blending, blurring and filters by running them on tiny images or single pixels and
// comparing the result with values worked out by hand. Pixels are 32-bit premultiplied ARGB values
// that the small helpers below pack, read and write. The blend tests go through single pixels
// first and then a clipped image. The filter list tests build byte strings, parse them and also
// send filters through the encoder and back. The last group applies filters to a white square on a
// transparent layer and probes pixels at known distances from its edges.
uint32_t argb(int a, int r, int g, int b)
{
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

QImage blank(int w, int h)
{
    // A new QImage has uninitialised pixels, so the fill is needed before a test can rely on the
    // background being zero.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

uint32_t px(const QImage& img, int x, int y) { return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x]; }
// scanLine() detaches a shared image before the write, while constScanLine() in px() reads without
// copying. Neither helper checks x or y, so callers must stay inside the image.
void setPx(QImage& img, int x, int y, uint32_t v) { reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = v; }

// Differences of one step come from rounding; anything larger is a wrong formula.
void expectNear(uint32_t actual, uint32_t expected, const char* what)
{
    // Channels are compared one by one because a one-step difference in red changes the whole word
    // by 65536. A tolerance on the packed value would be meaningless.
    for (int shift = 0; shift <= 24; shift += 8) {
        int a = int((actual >> shift) & 0xff), e = int((expected >> shift) & 0xff);
        EXPECT_LE(std::abs(a - e), 1) << what << std::hex << ": got " << actual << " expected " << expected;
    }
}

// The colours are premultiplied, so a row with a half-transparent source must hold colour channels
// no larger than its alpha.
struct BlendCase {
    const char* name;
    BlendMode mode;
    uint32_t dst, src, expected;
};

TEST(BlendModes, HandComputedPixels)
{
    const uint32_t grey = argb(255, 128, 128, 128);
    // The three channels give each formula a full, a middle and a zero source value in one pixel.
    const uint32_t orange = argb(255, 255, 128, 0);
    const uint32_t halfRed = argb(128, 128, 0, 0); // red at half alpha, premultiplied
    // With a half-transparent source, the blended colour is weighted by the source alpha and the
    // rest of the destination shows through. For "multiply half" the unpremultiplied source is
    // pure red, and multiplied with grey it gives (128, 0, 0). Red becomes 128*128/255 +
    // 128*127/255 = 128, and green and blue become 0 + 128*127/255, about 64. Overlay switches
    // formula with the base: for base 192 and source 0 it gives 255 - 2*63*255/255 = 129.
    const BlendCase cases[] = {
        {"normal opaque", BlendMode::Normal, grey, orange, orange},
        {"normal half", BlendMode::Normal, grey, halfRed, argb(255, 192, 64, 64)},
        {"layer is normal", BlendMode::Layer, grey, halfRed, argb(255, 192, 64, 64)},
        {"multiply", BlendMode::Multiply, grey, orange, argb(255, 128, 64, 0)},
        {"multiply half", BlendMode::Multiply, grey, halfRed, argb(255, 128, 64, 64)},
        {"screen", BlendMode::Screen, grey, orange, argb(255, 255, 192, 128)},
        {"lighten", BlendMode::Lighten, grey, orange, argb(255, 255, 128, 128)},
        {"darken", BlendMode::Darken, grey, orange, argb(255, 128, 128, 0)},
        {"difference", BlendMode::Difference, grey, orange, argb(255, 127, 0, 128)},
        {"add", BlendMode::Add, grey, orange, argb(255, 255, 255, 128)},
        {"subtract", BlendMode::Subtract, grey, orange, argb(255, 0, 0, 128)},
        {"invert", BlendMode::Invert, argb(255, 255, 0, 64), orange, argb(255, 0, 255, 191)},
        {"invert half", BlendMode::Invert, argb(255, 255, 0, 64), halfRed, argb(255, 127, 128, 128)},
        {"alpha keeps where opaque", BlendMode::Alpha, argb(255, 200, 100, 0), orange, argb(255, 200, 100, 0)},
        {"alpha halves", BlendMode::Alpha, argb(255, 200, 100, 0), halfRed, argb(128, 100, 50, 0)},
        {"erase clears", BlendMode::Erase, argb(255, 200, 100, 0), orange, argb(0, 0, 0, 0)},
        {"erase halves", BlendMode::Erase, argb(255, 200, 100, 0), halfRed, argb(127, 100, 50, 0)},
        {"overlay dark base", BlendMode::Overlay, argb(255, 64, 64, 64), orange, argb(255, 128, 64, 0)},
        {"overlay light base", BlendMode::Overlay, argb(255, 192, 192, 192), orange, argb(255, 255, 192, 129)},
        {"hardlight", BlendMode::HardLight, argb(255, 64, 192, 64), orange, argb(255, 255, 192, 0)},
        {"transparent source leaves dst", BlendMode::Subtract, grey, 0, grey},
        {"over a transparent layer", BlendMode::Multiply, 0, halfRed, halfRed},
    };
    // The destination is the first argument and the source the second. Swapping them would go
    // unnoticed in symmetric modes such as Multiply, but would break Subtract, Overlay and
    // HardLight.
    for (const BlendCase& c : cases)
        expectNear(blendPixel(c.dst, c.src, c.mode), c.expected, c.name);
}

TEST(BlendModes, ImageCompositeHonoursOffsetAndClip)
{
    QImage dst = blank(4, 4);
    dst.fill(QColor(128, 128, 128));
    QImage src = blank(2, 2);
    src.fill(QColor(255, 128, 0));
    // The source covers columns 1 and 2, and the clip covers columns 0 and 1, so only column 1 may
    // change. Pixel (2,1) lies in the source but outside the clip, and (0,0) lies in the clip but
    // outside the source.
    blendImage(dst, src, QPoint(1, 1), BlendMode::Multiply, QRect(0, 0, 2, 4));
    expectNear(px(dst, 1, 1), argb(255, 128, 64, 0), "inside");
    expectNear(px(dst, 2, 1), argb(255, 128, 128, 128), "clipped away");
    expectNear(px(dst, 0, 0), argb(255, 128, 128, 128), "outside the source");
}

TEST(BlendModes, UnknownValuesAreNormal)
{
    EXPECT_EQ(blendModeFromByte(0), BlendMode::Normal);
    EXPECT_EQ(blendModeFromByte(15), BlendMode::Normal);
    EXPECT_EQ(blendModeFromByte(200), BlendMode::Normal);
    // Together with the check on 15, this pins the upper end of the range: 14 is still a real mode
    // and the next value falls back to Normal.
    EXPECT_EQ(blendModeFromByte(14), BlendMode::HardLight);
}

// Sums one channel over the image so that a blur can be checked for gained or lost light. The
// shift picks the channel: 24 is alpha and 16 is red.
uint64_t channelTotal(const QImage& img, int shift)
{
    uint64_t total = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            total += (px(img, x, y) >> shift) & 0xff;
    return total;
}

TEST(Blur, SinglePixelKeepsItsTotalAndSpreadsEvenly)
{
    // One pass turns the single 255 into 25 pixels of 255/25 = 10.2, stored as 10, for a total of
    // 250. Later passes divide already small numbers again, which is why the tolerance is as wide
    // as 35 percent.
    for (int passes : {1, 2, 3}) {
        // The image must be large enough that three passes, reaching 2 pixels each, stay clear of
        // the border. Otherwise the total would drop for a reason other than rounding.
        QImage img = blank(41, 41);
        setPx(img, 20, 20, argb(255, 255, 255, 255));
        boxBlur(img, 5, 5, passes);
        // a box of 5 spreads 255 thinly: rounding may lose a little per pixel, never gain much
        uint64_t total = channelTotal(img, 24);
        EXPECT_NEAR(double(total), 255.0, 255.0 * 0.35) << passes << " passes";
        EXPECT_EQ(px(img, 20 - 3, 20) >> 24, px(img, 20 + 3, 20) >> 24) << "symmetric after " << passes;
        // A box of 5 reaches 2 pixels per pass, so after three passes the blur ends at row 14 and
        // the probe at row 11 must still be zero.
        EXPECT_EQ(px(img, 20, 20 - 3 * passes), 0u) << "reach grows by half a box per pass";
    }
    QImage solid = blank(31, 31);
    for (int y = 10; y < 21; ++y)
        for (int x = 10; x < 21; ++x)
            setPx(solid, x, y, argb(255, 255, 0, 0));
    uint64_t before = channelTotal(solid, 16);
    // An even box width has no centre pixel, which exercises a different path from the width of 5
    // above. The solid area has five pixels on each side of (15,15), more than two passes of this
    // box gather from, so the middle keeps its exact value.
    boxBlur(solid, 4, 4, 2);
    EXPECT_NEAR(double(channelTotal(solid, 16)), double(before), before * 0.02);
    EXPECT_EQ(px(solid, 15, 15), argb(255, 255, 0, 0)) << "the middle of a large area stays solid";
}

TEST(Blur, CostDoesNotDependOnTheBoxWidth)
{
    // A box as wide as the image gives the mean everywhere along the row: the running sum has no
    // limit of its own.
    QImage img = blank(64, 1);
    for (int x = 0; x < 64; ++x)
        setPx(img, x, 0, x < 32 ? argb(255, 255, 255, 255) : 0);
    // The height of 1 leaves the vertical direction unblurred. From either end the box covers the
    // whole row, and the sum is divided by the box width rather than by the 64 pixels present:
    // 32*255/255 = 32.
    boxBlur(img, 255, 1, 1);
    EXPECT_NEAR(int(px(img, 0, 0) >> 24), 32 * 255 / 255, 2);
    EXPECT_NEAR(int(px(img, 63, 0) >> 24), 32 * 255 / 255, 2);
}

// Copies the integer in the host's byte order, so the bytes come out little-endian on a
// little-endian machine.
QByteArray le32(int32_t v)
{
    QByteArray b(4, 0);
    std::memcpy(b.data(), &v, 4);
    return b;
}
// Writes 16.16 fixed point and truncates toward zero: 0.785398 becomes 51471. Values such as 6 or
// 2.25 survive exactly, so tests can compare them without a tolerance.
QByteArray fixed(double v) { return le32(int32_t(v * 65536)); }
// Writes 8.8 fixed point in two bytes: 1.5 becomes 384, stored as 80 01.
QByteArray fixed8(double v)
{
    int16_t s = int16_t(v * 256);
    return QByteArray(reinterpret_cast<const char*>(&s), 2);
}
QByteArray f32(float v)
{
    QByteArray b(4, 0);
    std::memcpy(b.data(), &v, 4);
    return b;
}

TEST(FilterList, ReadsEachKind)
{
    QByteArray data;
    data += char(4); // four filters
    // drop shadow: black 50%, blur 4x6, 45 degrees, distance 5, strength 1.5, knockout, 3 passes
    data += QByteArray("\x00\x00\x00\x00\x80", 5);
    // The order of these fields is fixed by the format, and no field carries a marker. One missing
    // or misplaced value would shift every later filter in the list.
    data += fixed(4) + fixed(6) + fixed(0.785398) + fixed(5) + fixed8(1.5);
    // The high bits are flags and the low five bits hold the pass count. 0x40 is knockout and 0x20
    // keeps the source object. The inner bit, 0x80, stays clear.
    data += char(0x40 | 0x20 | 3);
    // blur 10x2, 2 passes
    data += char(1);
    data += fixed(10) + fixed(2);
    // Blur has no flags, and its pass count sits in the upper five bits of the byte, unlike in the
    // shadow record above.
    data += char(2 << 3);
    // gradient bevel with two stops
    data += char(7);
    // The stop count comes first, then the colours of both stops, then both ratios. The ratios are
    // not interleaved with the colours.
    data += char(2);
    data += QByteArray("\xff\xff\xff\xff\x00\x00\x00\xff", 8);
    data += QByteArray("\x00\xff", 2);
    data += fixed(3) + fixed(3) + fixed(0) + fixed(2) + fixed8(1);
    data += char(0x80 | 1);
    // colour matrix
    data += char(6);
    // Each coefficient equals its own index, so finding 19 in the last slot shows that the 20
    // floats were read in step.
    for (int i = 0; i < 20; ++i)
        data += f32(float(i));
    auto list = parseFilterList(data);
    // This has to stop the test on failure, because the lines below index the list without
    // checking.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind, FilterKind::DropShadow);
    EXPECT_EQ(qAlpha(list[0].color), 0x80);
    EXPECT_DOUBLE_EQ(list[0].blurY, 6);
    EXPECT_NEAR(list[0].distance, 5, 1e-4);
    EXPECT_DOUBLE_EQ(list[0].strength, 1.5);
    EXPECT_TRUE(list[0].knockout);
    EXPECT_TRUE(list[0].compositeSource);
    EXPECT_FALSE(list[0].inner);
    EXPECT_EQ(list[0].passes, 3);
    EXPECT_EQ(list[1].kind, FilterKind::Blur);
    EXPECT_EQ(list[1].passes, 2);
    EXPECT_DOUBLE_EQ(list[1].blurX, 10);
    EXPECT_EQ(list[2].kind, FilterKind::GradientBevel);
    ASSERT_EQ(list[2].gradient.size(), 2u);
    EXPECT_EQ(list[2].gradient[1].ratio, 255);
    EXPECT_TRUE(list[2].inner);
    EXPECT_EQ(list[3].kind, FilterKind::ColorMatrix);
    EXPECT_FLOAT_EQ(list[3].colorMatrix[19], 19.0f);

    // cut short inside the second filter: the first survives, nothing else
    auto cut = parseFilterList(data.left(1 + 24 + 5));
    // The cut keeps the count byte, the 24-byte shadow record and 5 of the blur record's 10 bytes.
    // The count still promises four filters, so the parser has to stop at the end of the data and
    // drop the half-read blur.
    EXPECT_EQ(cut.size(), 1u);
    EXPECT_TRUE(parseFilterList(QByteArray()).empty());
    EXPECT_TRUE(parseFilterList(QByteArray("\x01\x09", 2)).empty()) << "unknown id";
}

// Filters a script sets are written as a FILTERLIST and read back by the same parser the
// timeline's filters go through: every field of every kind survives, within the fixed-point steps.
TEST(FilterList, WritesWhatItReads)
{
    std::vector<Filter> in(8);
    // Every field is filled for every kind, including those the kind does not store. The sizes and
    // strengths are exact in fixed point, and the flags vary with i so that mixed-up bits show.
    for (int i = 0; i < 8; ++i) {
        Filter& f = in[size_t(i)];
        f.kind = FilterKind(i);
        f.blurX = 3.5 + i;
        f.blurY = 2.25;
        f.passes = 1 + i % 3;
        f.angle = 0.75;
        f.distance = -6.5;
        f.strength = 1.5;
        f.inner = i % 2;
        f.knockout = i % 3 == 0;
        f.compositeSource = i != 0;
        f.onTop = i == 7;
        f.color = qRgba(10, 20, 30, 128);
        f.highlight = qRgba(200, 210, 220, 255);
        // The first stop is red with zero alpha. Its colour survives only if stops are stored
        // unpremultiplied.
        f.gradient = {{qRgba(255, 0, 0, 0), 0}, {qRgba(0, 255, 0, 255), 128}, {qRgba(0, 0, 255, 200), 255}};
        f.matrixX = 3;
        f.matrixY = 2;
        f.divisor = 6;
        f.bias = 0.5f;
        f.matrix = {1, 2, 3, 4, 5, 6};
        f.defaultColor = qRgba(1, 2, 3, 4);
        // clamp and preserveAlpha get opposite values, so exchanging their two bits would be
        // caught.
        f.clamp = false;
        f.preserveAlpha = true;
        for (int k = 0; k < 20; ++k)
            f.colorMatrix[size_t(k)] = 0.5f * float(k);
    }
    const std::vector<Filter> out = parseFilterList(encodeFilterList(in));
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        const Filter &a = in[i], &b = out[i];
        const FilterKind k = a.kind;
        EXPECT_EQ(b.kind, k);
        // These groups state which fields each kind stores, each group narrowing the one before.
        // Glow has strength and flags but no angle or distance, whereas GradientGlow has both.
        // Only stored fields are compared, since the rest cannot come back.
        const bool blurred = k != FilterKind::Convolution && k != FilterKind::ColorMatrix;
        const bool flagged = blurred && k != FilterKind::Blur;
        const bool placed = flagged && k != FilterKind::Glow;
        const bool stops = k == FilterKind::GradientGlow || k == FilterKind::GradientBevel;
        if (blurred) {
            EXPECT_DOUBLE_EQ(b.blurX, a.blurX);
            EXPECT_DOUBLE_EQ(b.blurY, a.blurY);
            EXPECT_EQ(b.passes, a.passes);
        }
        if (flagged) {
            EXPECT_DOUBLE_EQ(b.strength, a.strength);
            EXPECT_EQ(b.inner, a.inner);
            EXPECT_EQ(b.knockout, a.knockout);
            EXPECT_EQ(b.compositeSource, a.compositeSource);
        }
        if (placed) {
            EXPECT_NEAR(b.angle, a.angle, 1.0 / 65536);
            EXPECT_DOUBLE_EQ(b.distance, a.distance);
        }
        if (k == FilterKind::DropShadow || k == FilterKind::Glow || k == FilterKind::Bevel) {
            EXPECT_EQ(b.color, a.color);
        }
        if (k == FilterKind::Bevel || k == FilterKind::GradientBevel || k == FilterKind::GradientGlow) {
            EXPECT_EQ(b.onTop, a.onTop);
        }
        if (k == FilterKind::Bevel) {
            EXPECT_EQ(b.highlight, a.highlight);
        }
        if (stops) {
            ASSERT_EQ(b.gradient.size(), 3u);
            for (size_t s = 0; s < 3; ++s) {
                EXPECT_EQ(b.gradient[s].color, a.gradient[s].color);
                EXPECT_EQ(b.gradient[s].ratio, a.gradient[s].ratio);
            }
        }
        if (k == FilterKind::Convolution) {
            EXPECT_EQ(b.matrixX, 3);
            EXPECT_EQ(b.matrixY, 2);
            EXPECT_EQ(b.matrix, a.matrix);
            EXPECT_FLOAT_EQ(b.divisor, 6);
            EXPECT_FLOAT_EQ(b.bias, 0.5f);
            EXPECT_EQ(b.defaultColor, a.defaultColor);
            EXPECT_FALSE(b.clamp);
            EXPECT_TRUE(b.preserveAlpha);
        }
        if (k == FilterKind::ColorMatrix) {
            EXPECT_EQ(b.colorMatrix, a.colorMatrix);
        }
    }
    // Out-of-range numbers are clamped into their fields instead of wrapping around.
    Filter wide;
    wide.kind = FilterKind::Glow;
    wide.strength = 1e6;
    wide.passes = 99;
    const Filter back = parseFilterList(encodeFilterList({wide})).at(0);
    // The largest 8.8 value is 32767/256, just under 128. Keeping only the low 16 bits of 1e6*256
    // would give 64 instead.
    EXPECT_GT(back.strength, 127.0);
    // The pass count has five bits, so 99 is limited to 31. Wrapping would give 99 & 31 = 3.
    EXPECT_EQ(back.passes, 31);
}

// A 10x10 opaque white square in the middle of a 40x40 transparent layer.
QImage squareLayer()
{
    // The square covers columns and rows 15 to 24, so 25 is the first pixel outside it. The probes
    // in the filter tests depend on these edges.
    QImage img = blank(40, 40);
    for (int y = 15; y < 25; ++y)
        for (int x = 15; x < 25; ++x)
            setPx(img, x, y, argb(255, 255, 255, 255));
    return img;
}

Filter shadow(double distance, bool inner = false, bool knockout = false, bool composite = true)
{
    Filter f;
    f.kind = FilterKind::DropShadow;
    f.color = qRgba(0, 0, 255, 255);
    f.blurX = f.blurY = 1; // no blur: edges stay crisp and easy to check
    f.angle = 0;           // to the right
    f.distance = distance;
    f.inner = inner;
    f.knockout = knockout;
    f.compositeSource = composite;
    return f;
}

TEST(Filters, DropShadowOuterInnerKnockoutAndHidden)
{
    {
        QImage img = squareLayer();
        // Moved by 3, the shadow covers columns 18 to 27. Column 26 is in the shadow but past the
        // object's edge at 24, and column 13 is outside both.
        applyFilter(img, shadow(3), 1.0);
        EXPECT_EQ(px(img, 20, 20), argb(255, 255, 255, 255)) << "object on top";
        EXPECT_EQ(px(img, 26, 20), argb(255, 0, 0, 255)) << "shadow to the right";
        EXPECT_EQ(px(img, 13, 20), 0u) << "nothing to the left";
    }
    {
        QImage img = squareLayer();
        applyFilter(img, shadow(3, false, true), 1.0);
        EXPECT_EQ(px(img, 20, 20), 0u) << "knockout removes the object and the shadow under it";
        EXPECT_EQ(px(img, 26, 20), argb(255, 0, 0, 255));
    }
    {
        QImage img = squareLayer();
        applyFilter(img, shadow(3, false, false, false), 1.0);
        EXPECT_EQ(px(img, 20, 20), argb(255, 0, 0, 255)) << "hidden object: only the shadow";
    }
    {
        QImage img = squareLayer();
        // An inner shadow comes from the area around the object, moved by the same offset. That
        // area ends at column 14, so after a shift of 3 it covers columns 15 to 17 of the square,
        // and column 23 stays white.
        applyFilter(img, shadow(3, true), 1.0);
        EXPECT_EQ(px(img, 16, 20), argb(255, 0, 0, 255)) << "inner shadow on the side facing the light";
        EXPECT_EQ(px(img, 23, 20), argb(255, 255, 255, 255)) << "far side untouched";
        EXPECT_EQ(px(img, 10, 20), 0u) << "nothing outside";
    }
}

TEST(Filters, GlowStrengthAndBlurSpread)
{
    Filter g;
    g.kind = FilterKind::Glow;
    g.color = qRgba(255, 0, 0, 255);
    g.blurX = g.blurY = 6;
    g.strength = 2;
    QImage img = squareLayer();
    applyFilter(img, g, 1.0);
    // Two and four pixels past the edge. The comparison is strict, so the doubled strength must
    // not push both to the same full value.
    uint32_t near = px(img, 26, 20), far = px(img, 28, 20);
    EXPECT_GT(near >> 24, far >> 24) << "the glow fades away from the edge";
    EXPECT_GT(near >> 24, 0u);
    EXPECT_EQ(px(img, 20, 20), argb(255, 255, 255, 255));
    EXPECT_EQ(px(img, 35, 20), 0u) << "no glow past the blur's reach";
}

TEST(Filters, BevelLightsOneSideAndShadesTheOther)
{
    Filter b;
    b.kind = FilterKind::Bevel;
    b.highlight = qRgba(255, 255, 0, 255);
    b.color = qRgba(0, 0, 0, 255);
    b.blurX = b.blurY = 2;
    b.distance = 2;
    b.angle = 0; // light from the left, shade on the right
    b.inner = true;
    // Blurring leaves only a weak difference at the edges. The strength raises it far enough for
    // the outermost columns, 15 and 24, to pass the thresholds below.
    b.strength = 4;
    QImage img = squareLayer();
    applyFilter(img, b, 1.0);
    uint32_t left = px(img, 15, 20), right = px(img, 24, 20);
    // White and yellow both have full red, so only the drop in blue shows that the highlight was
    // applied.
    EXPECT_EQ(qRed(left), 255);
    EXPECT_LT(qBlue(left), 64) << "lit side yellow";
    EXPECT_LT(qRed(right), 64) << "shaded side dark";
    EXPECT_EQ(px(img, 12, 20), 0u) << "inner bevel stays inside";
}

TEST(Filters, ColorMatrixAndConvolution)
{
    Filter m;
    m.kind = FilterKind::ColorMatrix;
    // swap red and blue, add 10 to green
    m.colorMatrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    QImage img = blank(1, 1);
    setPx(img, 0, 0, argb(255, 200, 100, 50));
    // Each matrix row holds four factors and an offset in 0..255 units. Green is 100 + 10 = 110,
    // while red and blue trade 200 and 50.
    applyFilter(img, m, 1.0);
    EXPECT_EQ(px(img, 0, 0), argb(255, 50, 110, 200));

    Filter c;
    c.kind = FilterKind::Convolution;
    c.matrixX = 3;
    c.matrixY = 1;
    c.matrix = {1, 0, 0}; // take the left neighbour: the picture moves right
    c.divisor = 1;
    c.clamp = false;
    c.defaultColor = qRgba(0, 255, 0, 255);
    // Alpha has to be convolved too. Column 2 starts transparent and would stay so if its own
    // alpha were kept.
    c.preserveAlpha = false;
    QImage row = blank(3, 1);
    setPx(row, 0, 0, argb(255, 255, 0, 0));
    setPx(row, 1, 0, argb(255, 0, 0, 255));
    applyFilter(row, c, 1.0);
    EXPECT_EQ(px(row, 0, 0), argb(255, 0, 255, 0)) << "outside reads the default colour";
    // Column 1 must read the original red of column 0, not the green just written there, so the
    // filter cannot feed its output back into its input.
    EXPECT_EQ(px(row, 1, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(px(row, 2, 0), argb(255, 0, 0, 255));
}

TEST(Filters, MarginsCoverTheEffect)
{
    Filter s = shadow(4);
    s.blurX = s.blurY = 4;
    s.passes = 2;
    QMargins m = filterMargins({s}, 1.0);
    // Two passes of a 4-wide box reach 2*2 = 4 pixels. The offset away from this side does not
    // reduce the margin.
    EXPECT_EQ(m.left(), 4);
    EXPECT_EQ(m.right(), 8) << "blur reach plus the offset toward the shadow";
    EXPECT_EQ(filterMargins({s}, 2.0).right(), 16) << "a zoomed stage scales the effect";
    Filter cm;
    cm.kind = FilterKind::ColorMatrix;
    EXPECT_TRUE(filterMargins({cm}, 1.0).isNull());
    Filter hostile;
    hostile.kind = FilterKind::Blur;
    // This is far beyond the range of int, so the size must be limited before it is converted or
    // multiplied by the pass count.
    hostile.blurX = 1e30;
    hostile.passes = 200;
    EXPECT_LT(filterMargins({hostile}, 1.0).left(), 5000) << "sizes a movie asks for are capped";
}

} // namespace
} // namespace swf
