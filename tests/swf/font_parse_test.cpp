// Embedded fonts: glyph outlines, code tables, metrics, DefineFontInfo, damaged bodies.

#include "font_test_fixtures.h"
#include "swf/model/font.h"

#include <gtest/gtest.h>

using namespace swf;
using fonttest::data;

namespace {

// Builds font tag bodies byte by byte and checks what the parser makes of them. Glyph outlines,
// codes and metrics are compared for the three font tag versions. For the oldest one, a separate
// info body is applied to the parsed font to supply its name, style flags and codes. The last test
// feeds in truncated and contradictory bodies, where a refusal or a partial font is acceptable as
// long as the tables stay within their limits and parsing ends in reasonable time.
constexpr int kDefineFont = 10, kDefineFontInfo = 13, kDefineFont2 = 48, kDefineFontInfo2 = 62, kDefineFont3 = 75;

// DefineFont (v1) body: id, offset table, glyph shapes.
QByteArray defineFont1Body(uint16_t id, const std::vector<QByteArray>& shapes)
{
    swftest::Writer w;
    w.u16(id);
    // Offsets count from the start of the table, so the first one equals the table's size. The
    // body holds no glyph count, and the first offset is what reveals it: 4 means two glyphs.
    // Offsets have 16 bits, so the shapes and table together must stay below 64 KiB.
    size_t offset = 2 * shapes.size();
    for (const QByteArray& s : shapes) {
        w.u16(uint16_t(offset));
        offset += size_t(s.size());
    }
    for (const QByteArray& s : shapes)
        w.raw(s);
    return w.bytes();
}

QByteArray fontInfoBody(uint16_t id, const QByteArray& name, uint8_t flags, const std::vector<uint16_t>& codes, bool v2)
{
    swftest::Writer w;
    w.u16(id);
    // The name length is a single byte, so names must not exceed 255 bytes.
    w.u8(uint8_t(name.size()));
    w.raw(name);
    w.u8(flags);
    if (v2)
        w.u8(1); // language
    // Codes take two bytes in the second version whatever the flags say, and in the first only
    // when bit 0 is set. Otherwise the code is cut to its low byte.
    for (uint16_t c : codes)
        (v2 || (flags & 1)) ? w.u16(c) : w.u8(uint8_t(c));
    return w.bytes();
}

} // namespace

TEST(FontParse, DefineFontGlyphOutlines)
{
    // Glyph 0: box; glyph 1: a box with a box-shaped hole drawn in the same direction; glyph 2:
    // a curve; glyph 3: empty (a space).
    swftest::ShapeBuilder holed(1);
    holed.fill1(1);
    holed.rect(0, -600, 600, 0);
    // This box lies inside the first one. The point (100, -300) is in the outer box alone, and
    // (300, -300) is in both, which under the even-odd rule means outside.
    holed.rect(200, -400, 400, -200);
    swftest::ShapeBuilder curve(1);
    curve.fill1(1).moveTo(0, 0).curveTo(100, -300, 200, 0).lineTo(0, 0);
    swftest::ShapeBuilder empty(1);
    const QByteArray body = defineFont1Body(
        7, {fonttest::boxGlyph(10, -500, 410, 0), holed.glyphShape(), curve.glyphShape(), empty.glyphShape()});

    const auto font = parseDefineFont(kDefineFont, data(body), size_t(body.size()), 5);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->id, 7);
    EXPECT_EQ(font->emSquare, 1024);
    EXPECT_FALSE(font->hasLayout);
    ASSERT_EQ(font->glyphs.size(), 4u);
    // The box is given by its corners, but QRectF takes a width and height: 10 to 410 becomes a
    // width of 400. Upward is negative y, so the top is -500.
    EXPECT_EQ(font->glyphs[0].boundingRect(), QRectF(10, -500, 400, 500));
    EXPECT_TRUE(font->glyphs[0].contains(QPointF(200, -250)));
    // Overlapping contours: the inner one cuts a hole.
    EXPECT_TRUE(font->glyphs[1].contains(QPointF(100, -300)));
    EXPECT_FALSE(font->glyphs[1].contains(QPointF(300, -300)));
    // The curve bulges up to its apex (y = -150 for a control point at -300).
    const QRectF cb = font->glyphs[2].boundingRect();
    EXPECT_NEAR(cb.top(), -150, 1);
    EXPECT_NEAR(cb.right(), 200, 1e-9);
    EXPECT_TRUE(font->glyphs[2].contains(QPointF(100, -50)));
    EXPECT_TRUE(font->glyphs[3].isEmpty());
}

TEST(FontParse, DefineFont2And3Variants)
{
    struct Case {
        const char* name;
        int tag;
        bool wideOffsets, wideCodes;
        double em;
    };
    const Case cases[] = {
        {"Font2 narrow", kDefineFont2, false, false, 1024},
        {"Font2 wide offsets and codes", kDefineFont2, true, true, 1024},
        {"Font3", kDefineFont3, false, true, 20480},
        {"Font3 with the wide-codes flag clear reads 8-bit codes", kDefineFont3, false, false, 20480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fonttest::FontSpec spec;
        spec.id = 42;
        spec.name = "Tëst"; // UTF-8 in SWF 6+
        spec.font3 = c.tag == kDefineFont3;
        spec.wideOffsets = c.wideOffsets;
        spec.wideCodes = c.wideCodes;
        // DefineFont3 normally carries wide codes, so the fixture has to be told explicitly to
        // write 8-bit ones for the last case.
        spec.narrowFont3Codes = !c.wideCodes;
        spec.bold = true;
        spec.ascent = 900;
        spec.descent = 200;
        spec.leading = -20;
        // The code is chosen to fit the table width: 0xE9 still fits in one byte, while 0x263A
        // would lose its high byte in a narrow table.
        const uint16_t highCode = c.wideCodes ? 0x263A : 0xE9;
        spec.glyphs = {{fonttest::boxGlyph(0, -700, 500, 0), 'A', 600},
                       {fonttest::boxGlyph(0, -300, 300, 0), highCode, 350},
                       {swftest::ShapeBuilder(1).glyphShape(), ' ', 250}};
        const QByteArray body = fonttest::defineFont2Body(spec);
        const auto font = parseDefineFont(c.tag, data(body), size_t(body.size()), 8);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->id, 42);
        EXPECT_EQ(font->name, QString::fromUtf8("Tëst"));
        EXPECT_TRUE(font->bold);
        EXPECT_FALSE(font->italic);
        EXPECT_EQ(font->emSquare, c.em);
        ASSERT_EQ(font->glyphs.size(), 3u);
        EXPECT_EQ(font->glyphs[0].boundingRect(), QRectF(0, -700, 500, 700));
        EXPECT_EQ(font->glyphs[1].boundingRect(), QRectF(0, -300, 300, 300));
        EXPECT_TRUE(font->glyphs[2].isEmpty());
        EXPECT_EQ(font->codes, (std::vector<uint16_t>{'A', highCode, ' '}));
        EXPECT_TRUE(font->hasLayout);
        EXPECT_EQ(font->ascent, 900);
        EXPECT_EQ(font->descent, 200);
        EXPECT_EQ(font->leading, -20);
        // Advances stay in the font's own units. The Font3 cases expect the same 600 although
        // their em square is 20 times larger, so scaling is left to whoever uses emSquare.
        EXPECT_EQ(font->advances, (std::vector<double>{600, 350, 250}));
        EXPECT_EQ(glyphIndexForCode(*font, highCode), 1);
        // A code the font lacks gives -1, which callers must check before using the result as an
        // index.
        EXPECT_EQ(glyphIndexForCode(*font, 'Z'), -1);
    }
}

TEST(FontParse, FontInfoSuppliesNamesFlagsAndCodes)
{
    const QByteArray body = defineFont1Body(3, {fonttest::boxGlyph(0, -10, 10, 0), fonttest::boxGlyph(0, -20, 20, 0)});
    struct Case {
        const char* name;
        int tag;
        uint8_t flags;
        std::vector<uint16_t> codes;
        bool bold, italic;
    };
    // Bit 0 of the flags selects wide codes, 0x02 is bold and 0x04 italic, so 0x05 means italic
    // with wide codes.
    const Case cases[] = {
        {"8-bit codes", kDefineFontInfo, 0x02, {'x', 'y'}, true, false},
        {"wide codes", kDefineFontInfo, 0x05, {0x4E2D, 'y'}, false, true},
        {"FontInfo2", kDefineFontInfo2, 0x01, {0x3042, 0x3044}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The font is parsed afresh for each case, because applying the info changes it in place.
        auto font = parseDefineFont(kDefineFont, data(body), size_t(body.size()), 6);
        ASSERT_TRUE(font);
        EXPECT_TRUE(font->codes.empty());
        const QByteArray info = fontInfoBody(3, "Serif", c.flags, c.codes, c.tag == kDefineFontInfo2);
        // The font id can be read on its own, so the matching font can be looked up before the
        // rest of the info is applied.
        EXPECT_EQ(fontInfoFontId(data(info), size_t(info.size())), 3);
        applyDefineFontInfo(*font, c.tag, data(info), size_t(info.size()), 6);
        EXPECT_EQ(font->name, QStringLiteral("Serif"));
        EXPECT_EQ(font->bold, c.bold);
        EXPECT_EQ(font->italic, c.italic);
        EXPECT_EQ(font->codes, c.codes);
        EXPECT_EQ(glyphIndexForCode(*font, c.codes[1]), 1);
    }
    // A code table shorter than the glyph list keeps the codes it has.
    auto font = parseDefineFont(kDefineFont, data(body), size_t(body.size()), 6);
    const QByteArray shortInfo = fontInfoBody(3, "S", 0x00, {'q'}, false);
    applyDefineFontInfo(*font, kDefineFontInfo, data(shortInfo), size_t(shortInfo.size()), 6);
    // The code list is not padded, so it can be shorter than the glyph list. Code that indexes
    // codes by glyph must check its size first.
    EXPECT_EQ(font->codes, (std::vector<uint16_t>{'q'}));
}

TEST(FontParse, DamagedBodiesStayInBounds)
{
    fonttest::FontSpec spec;
    spec.glyphs = {{fonttest::boxGlyph(0, -700, 500, 0), 'A', 600}, {fonttest::boxGlyph(0, -300, 300, 0), 'b', 350}};
    const QByteArray font2 = fonttest::defineFont2Body(spec);
    spec.font3 = true;
    spec.wideOffsets = true;
    const QByteArray font3 = fonttest::defineFont2Body(spec);
    const QByteArray font1 = defineFont1Body(1, {spec.glyphs[0].shape, spec.glyphs[1].shape});
    const QByteArray info = fontInfoBody(1, "N", 0x01, {'a', 'b'}, false);

    const std::pair<QByteArray, int> bodies[] = {{font1, kDefineFont}, {font2, kDefineFont2}, {font3, kDefineFont3}};
    for (const auto& [body, tag] : bodies) {
        for (int len = 0; len <= body.size(); ++len) {
            // The prefix is copied into its own buffer, so a read past len cannot quietly find the
            // rest of the intact body.
            const QByteArray prefix(body.constData(), len);
            {
                const auto font = parseDefineFont(tag, data(prefix), size_t(len), 8);
                if (!font)
                    continue;
                EXPECT_LE(font->glyphs.size(), 2u);
                EXPECT_LE(font->codes.size(), 2u);
                EXPECT_LE(font->advances.size(), 2u);
                for (int il = 0; il <= info.size(); il += 3) {
                    // A copy is needed because each shortened info body must start from the same
                    // font.
                    FontDef copy = *font;
                    const QByteArray ip(info.constData(), il);
                    // The info body was written without a language byte but is applied as the
                    // second version. At full length, the first of its four code bytes is taken as
                    // the language, and the remaining three hold one whole code.
                    applyDefineFontInfo(copy, kDefineFontInfo2, data(ip), size_t(il), 8);
                    EXPECT_LE(copy.codes.size(), copy.glyphs.size());
                }
            }
        }
    }

    // A glyph count far beyond the body, and offsets pointing past its end.
    QByteArray lying = font2;
    // Skips the id, the flags, the language, the name length and the name to reach the 16-bit
    // glyph count, which then claims 65535 glyphs.
    const int countPos = 2 + 1 + 1 + 1 + int(spec.name.size());
    lying[countPos] = char(0xff);
    lying[countPos + 1] = char(0xff);
    auto font = parseDefineFont(kDefineFont2, data(lying), size_t(lying.size()), 8);
    ASSERT_TRUE(font);
    // Even the narrowest offset takes two bytes, so a body of this size cannot describe more
    // glyphs than half its length.
    EXPECT_LE(font->glyphs.size(), size_t(lying.size()) / 2);

    const QByteArray wild = defineFont1Body(1, {QByteArray(4, char(0xff))}) + QByteArray("\xff\xff", 2);
    font = parseDefineFont(kDefineFont, data(wild), size_t(wild.size()), 8);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->glyphs.size(), 1u);
    // Glyph offsets that overlap: every other glyph spans the same long run of edges. Reading it
    // again for each of them would take minutes; the font's record budget stops that.
    swftest::ShapeBuilder many(1);
    many.fill1(1).moveTo(0, 0);
    // The edges run back and forth between x = 0 and x = 100 on one line, so the outline has width
    // but no height.
    for (int i = 0; i < 40000; ++i)
        many.lineTo((i % 2) ? 0 : 100, 0);
    const QByteArray shared = many.glyphShape();
    const uint32_t glyphCount = 40000;
    swftest::Writer o;
    o.u16(5);
    o.u8(0x08); // wide offsets
    o.u8(0);
    o.u8(0);
    o.u16(uint16_t(glyphCount));
    // The table has one entry more than there are glyphs, for the offset of the code table. It
    // takes 4*40001 = 160004 bytes, which 16-bit offsets could not address.
    const uint32_t tableStart = 4 * (glyphCount + 1);
    // A glyph reaches from its offset to the next one. Even glyphs therefore span the whole run,
    // and odd ones start at its end and are empty. Without a limit, 20000 glyphs of 40000 edges
    // would mean 800 million edge records.
    for (uint32_t i = 0; i < glyphCount; ++i)
        o.u32(i % 2 ? tableStart + uint32_t(shared.size()) : tableStart);
    o.u32(tableStart + uint32_t(shared.size()));
    o.raw(shared);
    const QByteArray overlapping = o.bytes();
    font = parseDefineFont(kDefineFont2, data(overlapping), size_t(overlapping.size()), 8);
    ASSERT_TRUE(font);
    // Running out of budget must not shorten the glyph list, because codes and text refer to
    // glyphs by index.
    ASSERT_EQ(font->glyphs.size(), size_t(glyphCount));
    EXPECT_EQ(font->glyphs[0].boundingRect(), QRectF(0, 0, 100, 0));
    EXPECT_TRUE(font->glyphs[1].isEmpty());

    // Unknown tags are refused.
    EXPECT_FALSE(parseDefineFont(11, data(font2), size_t(font2.size()), 8));
}
