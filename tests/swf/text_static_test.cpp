// Static text: DefineText records and glyph painting.

#include "font_test_fixtures.h"
#include "swf/model/text.h"
#include "swf/model/text_def.h"
#include "swf/render/textpaint.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace swf;
using fonttest::data;

namespace {

// Tests static text from encoded tag body to painted pixels. Each test describes text as Record
// values, encodes them with defineTextBody, and hands the bytes to parseDefineText, so the
// expected runs follow from known input. The painting tests also build a font from plain boxes and
// reach it through a lookup by font id, which makes the covered pixels easy to work out by hand.
// The last test feeds truncated and malformed bodies through the same path.
constexpr int kDefineText = 11, kDefineText2 = 33, kDefineFont2 = 48, kDefineFont3 = 75;

// An empty optional means the field is left out of the encoded record, which differs from writing
// zero. height has no flag of its own: it is written only when font is set and otherwise ignored.
struct Record {
    std::optional<uint16_t> font;
    uint16_t height = 0;
    std::optional<Rgba> color;
    std::optional<int16_t> x, y;
    std::vector<std::pair<uint32_t, int32_t>> glyphs; // index, advance
};

// The caller picks widths that fit every glyph. Advances are signed, so 10 bits cover -512 to 511
// and 8 bits only -128 to 127; 3 index bits reach glyph 7.
QByteArray defineTextBody(bool v2, const TwipsRect& bounds, const Matrix& m, int glyphBits, int advanceBits,
                          const std::vector<Record>& records)
{
    swftest::Writer w;
    w.u16(9);
    swftest::writeRect(w, bounds);
    swftest::writeMatrix(w, m);
    w.u8(uint8_t(glyphBits));
    w.u8(uint8_t(advanceBits));
    for (const Record& r : records) {
        // The flags byte announces which fields follow. A record with font, colour, x and y gives
        // 0x8f; one with only y gives 0x82.
        w.u8(uint8_t(0x80 | (r.font ? 0x08 : 0) | (r.color ? 0x04 : 0) | (r.y ? 0x02 : 0) | (r.x ? 0x01 : 0)));
        if (r.font)
            w.u16(*r.font);
        if (r.color)
            v2 ? w.rgba(*r.color) : w.rgb(*r.color);
        // x goes before y although its flag is the lower bit, and the height comes after both,
        // apart from the font id it belongs to.
        if (r.x)
            w.s16(*r.x);
        if (r.y)
            w.s16(*r.y);
        if (r.font)
            w.u16(r.height);
        w.u8(uint8_t(r.glyphs.size()));
        for (const auto& [index, advance] : r.glyphs) {
            w.ub(index, glyphBits);
            w.sb(advance, advanceBits);
        }
    }
    // A zero flags byte ends the record list.
    w.u8(0);
    return w.bytes();
}

// Glyph 0 fills the whole EM square above the baseline, glyph 1 its left half.
std::shared_ptr<FontDef> boxFont(bool font3)
{
    // The DefineFont3 em is 20 times finer, so both fonts must paint the same boxes at the same
    // text height.
    const int em = font3 ? 20480 : 1024;
    fonttest::FontSpec spec;
    spec.font3 = font3;
    spec.glyphs = {{fonttest::boxGlyph(0, -em, em, 0), 'A', int16_t(em / 2)},
                   {fonttest::boxGlyph(0, -em, em / 2, 0), 'B', int16_t(em / 4)}};
    const QByteArray body = fonttest::defineFont2Body(spec);
    return parseDefineFont(font3 ? kDefineFont3 : kDefineFont2, data(body), size_t(body.size()), 8);
}

} // namespace

TEST(TextStatic, RecordsCarryStyleAndPenPosition)
{
    const std::vector<Record> records = {
        {uint16_t(5), 240, Rgba{10, 20, 30, 40}, int16_t(100), int16_t(400), {{0, 300}, {1, -20}}},
        // No font, colour or x: they carry over, and x continues after the last advance.
        {std::nullopt, 0, std::nullopt, std::nullopt, int16_t(800), {{1, 50}}},
        {uint16_t(6), 100, Rgba{1, 2, 3, 255}, int16_t(-60), std::nullopt, {{3, 0}}},
    };
    for (bool v2 : {false, true}) {
        SCOPED_TRACE(v2 ? "DefineText2" : "DefineText");
        const Matrix m{1, 0, 0, 1, 200, -100};
        const QByteArray body = defineTextBody(v2, {-10, 1000, -20, 900}, m, 3, 10, records);
        const auto text = parseDefineText(v2 ? kDefineText2 : kDefineText, data(body), size_t(body.size()), 8);
        ASSERT_TRUE(text);
        EXPECT_EQ(textBounds(*text), (TwipsRect{-10, 1000, -20, 900}));
        EXPECT_EQ(text->matrix, m);
        ASSERT_EQ(text->runs.size(), 3u);
        // DefineText stores colours without alpha, so the 40 is never written and the run must
        // come back opaque.
        const Rgba first = v2 ? Rgba{10, 20, 30, 40} : Rgba{10, 20, 30, 255};

        const GlyphRun& a = text->runs[0];
        EXPECT_EQ(a.fontId, 5);
        EXPECT_EQ(a.height, 240);
        EXPECT_EQ(a.color, first);
        EXPECT_EQ(a.x, 100);
        EXPECT_EQ(a.y, 400);
        ASSERT_EQ(a.glyphs.size(), 2u);
        EXPECT_EQ(a.glyphs[1].index, 1u);
        EXPECT_EQ(a.glyphs[1].advance, -20);

        const GlyphRun& b = text->runs[1];
        EXPECT_EQ(b.fontId, 5);
        EXPECT_EQ(b.height, 240);
        EXPECT_EQ(b.color, first);
        // The pen starts at 100 and moves by both advances, the negative one included, to 380.
        EXPECT_EQ(b.x, 100 + 300 - 20);
        EXPECT_EQ(b.y, 800);

        const GlyphRun& c = text->runs[2];
        EXPECT_EQ(c.fontId, 6);
        // An explicit x replaces the running pen position, which would be 380 + 50 = 430 here.
        EXPECT_EQ(c.x, -60);
        EXPECT_EQ(c.y, 800);
        EXPECT_EQ(c.glyphs[0].index, 3u);
    }
}

TEST(TextStatic, PaintsGlyphsAtTheirPositionsThroughTheColourTransform)
{
    for (bool font3 : {false, true}) {
        SCOPED_TRACE(font3 ? "DefineFont3" : "DefineFont2");
        const auto font = boxFont(font3);
        ASSERT_TRUE(font);
        // Height 200 twips (10 px); glyph 0 at x 100, glyph 1 at 100 + 300; baseline 400.
        // The text matrix moves everything 10 px right.
        const std::vector<Record> records = {
            {uint16_t(1), 200, Rgba{255, 0, 0, 255}, int16_t(100), int16_t(400), {{0, 300}, {1, 300}}}};
        const QByteArray body = defineTextBody(true, {0, 1200, 0, 800}, Matrix{1, 0, 0, 1, 200, 0}, 1, 10, records);
        const auto text = parseDefineText(kDefineText2, data(body), size_t(body.size()), 8);
        ASSERT_TRUE(text);

        QImage img(60, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            // Text coordinates are twips, 20 to a pixel.
            p.scale(1 / 20.0, 1 / 20.0);
            ColorTransform cx;
            // Multipliers count 256 as one, so red becomes 255 * 128 / 256 = 127 after truncation,
            // while green rises from 0 to 255.
            cx.rMul = 128;
            cx.gAdd = 255;
            const FontLookup lookup = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };
            paintStaticText(p, *text, lookup, cx);
        }
        auto at = [&](int x, int y) { return img.pixel(x, y); };
        // Glyph 0: x 15..25 px, y 10..20 px; glyph 1: x 30..35 px.
        EXPECT_EQ(at(20, 15), qRgb(127, 255, 0));
        EXPECT_EQ(at(16, 11), qRgb(127, 255, 0));
        EXPECT_EQ(at(32, 15), qRgb(127, 255, 0));
        // These points lie in the gap between the glyphs, right of the half-width box, above,
        // below the baseline, and left of glyph 0. The last would be covered if the text matrix
        // were ignored.
        for (auto [x, y] : {std::pair{27, 15}, {37, 15}, {20, 8}, {20, 22}, {13, 15}})
            EXPECT_EQ(qAlpha(at(x, y)), 0) << x << "," << y;
    }
}

TEST(TextStatic, MissingFontsGlyphsAndDamageAreHarmless)
{
    const auto font = boxFont(false);
    const std::vector<Record> records = {
        {uint16_t(1), 200, Rgba{0, 0, 0, 255}, int16_t(0), int16_t(200), {{0, 100}, {7, 100}}},
        {uint16_t(2), 200, std::nullopt, std::nullopt, std::nullopt, {{0, 100}}}};
    const QByteArray body = defineTextBody(false, {0, 400, 0, 400}, {}, 3, 8, records);
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    const FontLookup lookup = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };
    // Runs up to and including the full length, so the last pass paints the complete text. No
    // pixels are compared; the loop only has to finish.
    for (int len = 0; len <= body.size(); ++len) {
        // Copies just len bytes, so the parser is not handed a buffer in which the rest of the
        // body still follows.
        const QByteArray prefix(body.constData(), len);
        const auto text = parseDefineText(kDefineText, data(prefix), size_t(len), 8);
        if (!text)
            continue;
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.scale(1 / 20.0, 1 / 20.0);
        paintStaticText(p, *text, lookup, {}); // glyph 7 and font 2 do not exist
        paintStaticText(p, *text, FontLookup(), {});
    }
    // Field widths beyond 32 bits cannot be read: the text keeps its bounds, without glyphs.
    swftest::Writer w;
    w.u16(9);
    swftest::writeRect(w, {0, 400, 0, 400});
    swftest::writeMatrix(w, {});
    w.u8(40);
    w.u8(8);
    w.raw(QByteArray(12, char(0x8f)));
    const QByteArray wide = w.bytes();
    const auto text = parseDefineText(kDefineText, data(wide), size_t(wide.size()), 8);
    ASSERT_TRUE(text);
    EXPECT_EQ(textBounds(*text), (TwipsRect{0, 400, 0, 400}));
    EXPECT_TRUE(text->runs.empty());
    // One byte cannot even hold the two-byte id, so there is no text at all, unlike the case above
    // that keeps its bounds.
    EXPECT_FALSE(parseDefineText(kDefineText, data(wide), 1, 8));
}
