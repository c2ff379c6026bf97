#include "avm1_asm.h"
#include "core_test_support.h"

#include "swf/format/tagcodes.h"
#include "swf/model/morphshape.h"

using namespace swftest;
using coretest::load;
using coretest::near;
using coretest::rgb;

namespace {

// SHAPE records of one closed rectangle with fill 1 on its right side (no style arrays).
QByteArray rectRecords(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool withStyle)
{
    ShapeBuilder s(3);
    if (withStyle) {
        s.addSolidFill(Rgba{});
        s.fill1(1);
    }
    s.rect(x0, y0, x1, y1);
    QByteArray full = s.shapeWithStyle();
    // Drop the style arrays (one fill style: 1 count byte + 1 type byte + 4 colour bytes, then 1
    // byte of line count) that shapeWithStyle writes, keeping the bit counts and records.
    return withStyle ? full.mid(7) : full.mid(2);
}

// DefineMorphShape: a red 50x50 px square at the origin turning into a blue one at (100, 50) px.
QByteArray morphTag(uint16_t id)
{
    Writer w;
    w.u16(id);
    writeRect(w, TwipsRect{0, 1000, 0, 1000});
    writeRect(w, TwipsRect{2000, 3000, 1000, 2000});
    QByteArray start = rectRecords(0, 0, 1000, 1000, true);
    QByteArray end = rectRecords(2000, 1000, 3000, 2000, false);
    Writer styles;
    styles.u8(1);    // one morph fill style
    styles.u8(0x00); // solid
    styles.rgba(Rgba{255, 0, 0, 255});
    styles.rgba(Rgba{0, 0, 255, 255});
    styles.u8(0); // no line styles
    QByteArray styleBytes = styles.bytes();
    w.u32(uint32_t(styleBytes.size() + start.size())); // offset from here to the end edges
    w.raw(styleBytes);
    w.raw(start);
    w.raw(end);
    return makeTag(tag::DefineMorphShape, w.bytes(), true);
}

TEST(Morph, RatioBlendsEdgesAndColours)
{
    const struct {
        uint16_t ratio;
        int insideX, insideY;
        QRgb colour;
        int outsideX, outsideY;
    } cases[] = {
        {0, 25, 25, qRgb(255, 0, 0), 125, 75},
        {65535, 125, 75, qRgb(0, 0, 255), 25, 25},
        {32768, 75, 50, qRgb(128, 0, 127), 25, 10},
    };
    for (const auto& c : cases) {
        MovieBuilder b;
        b.add(setBackgroundColor(Rgba{255, 255, 255, 255})).add(morphTag(1));
        Place p = Place::character(1, 1);
        p.ratio = c.ratio;
        b.add(placeObject2(p)).add(showFrame());
        auto movie = load(b.build());
        ASSERT_TRUE(movie->data().dictionary.get<swf::MorphShapeDef>(1));
        QImage img = coretest::render(movie);
        EXPECT_TRUE(near(img.pixel(c.insideX, c.insideY), c.colour, 2))
            << "ratio " << c.ratio << " inside " << rgb(img.pixel(c.insideX, c.insideY));
        EXPECT_TRUE(near(img.pixel(c.outsideX, c.outsideY), qRgb(255, 255, 255)))
            << "ratio " << c.ratio << " outside " << rgb(img.pixel(c.outsideX, c.outsideY));
    }
}

TEST(Morph, HalfwayBoundsAndEdges)
{
    QByteArray tagBytes = morphTag(7);
    // The tag body follows a long tag header (6 bytes).
    auto morph = swf::parseDefineMorphShape(swf::tag::DefineMorphShape,
                                            reinterpret_cast<const uint8_t*>(tagBytes.constData()) + 6,
                                            size_t(tagBytes.size() - 6));
    ASSERT_TRUE(morph);
    EXPECT_EQ(morph->startEdges.size(), 4u);
    EXPECT_EQ(morph->endEdges.size(), 4u);
    EXPECT_EQ(swf::morphBoundsAt(*morph, 0.5), (TwipsRect{1000, 2000, 500, 1500}));
    swf::StyleGroup g = swf::morphAt(*morph, 0.5);
    ASSERT_EQ(g.fillPaths.size(), 1u);
    EXPECT_EQ(g.fillPaths[0].boundingRect(), QRectF(1000, 500, 1000, 1000));
    // Damaged: an offset pointing past the body still gives a usable start shape.
    QByteArray damaged = tagBytes.mid(6);
    damaged[2 + 9 + 9] = char(0xFF); // offset's low byte (after id and two 9-byte rects)
    auto partial = swf::parseDefineMorphShape(
        swf::tag::DefineMorphShape, reinterpret_cast<const uint8_t*>(damaged.constData()), size_t(damaged.size()));
    ASSERT_TRUE(partial);
    swf::morphAt(*partial, 0.3); // must not read out of range whatever it pairs
}

} // namespace

TEST(Morph, ScriptsMeasureTheShapeAtItsRatio)
{
    // The morph sits in sprite "m" at a ratio; getBounds reads the box of the shape as drawn,
    // not the box around both end shapes.
    for (uint16_t ratio : {uint16_t(0), uint16_t(65535)}) {
        MovieBuilder b;
        b.version = 8;
        b.add(morphTag(1));
        Place inside = Place::character(1, 1);
        inside.ratio = ratio;
        b.add(defineSprite(2, {placeObject2(inside), showFrame()}));
        Place clip = Place::character(2, 1);
        clip.name = "m";
        b.add(placeObject2(clip));
        avm1asm::Asm a;
        for (const char* edge : {"xMin", "xMax", "yMin", "yMax"}) {
            a.push("m").op(0x1C).push(1, "m").op(0x1C).push("getBounds").op(0x52); // m.getBounds(m)
            a.push(edge).op(0x4E).trace();
        }
        b.add(doAction(a.bytes())).add(showFrame());
        swf::Player player(load(b.build()));
        QStringList lines;
        player.setTraceHandler([&](const QString& line) { lines << line; });
        (void)player.currentFrame();
        const TwipsRect want = ratio ? TwipsRect{2000, 3000, 1000, 2000} : TwipsRect{0, 1000, 0, 1000};
        QStringList expected;
        for (int32_t v : {want.xMin, want.xMax, want.yMin, want.yMax})
            expected << QString::number(v / 20);
        EXPECT_EQ(lines, expected) << "ratio " << ratio;
    }
}
