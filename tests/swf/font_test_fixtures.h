#pragma once
// Small embedded fonts for the font and text tests, written with the test SWF writer.

#include "swfbuilder.h"

#include <QByteArray>

#include <vector>

namespace fonttest {

struct Glyph {
    QByteArray shape; // SHAPE record as glyphs store it
    uint16_t code = 0;
    int16_t advance = 0;
};

// A filled box glyph from (x0, y0) to (x1, y1) in font units (y down, baseline at 0).
inline QByteArray boxGlyph(int x0, int y0, int x1, int y1)
{
    swftest::ShapeBuilder s(1);
    s.fill1(1);
    s.rect(x0, y0, x1, y1);
    return s.glyphShape();
}

struct FontSpec {
    uint16_t id = 1;
    QByteArray name = "Box";
    bool font3 = false;
    bool wideOffsets = false;
    bool wideCodes = false;
    bool narrowFont3Codes = false; // DefineFont3 with the wide-codes flag clear, as some tools write
    bool bold = false, italic = false;
    bool layout = true;
    uint16_t ascent = 0, descent = 0;
    int16_t leading = 0;
    std::vector<Glyph> glyphs;
};

// DefineFont2 / DefineFont3 body, font id included.
inline QByteArray defineFont2Body(const FontSpec& f)
{
    swftest::Writer w;
    w.u16(f.id);
    const bool wideCodes = f.wideCodes || (f.font3 && !f.narrowFont3Codes);
    w.u8(uint8_t((f.layout ? 0x80 : 0) | (f.wideOffsets ? 0x08 : 0) | (wideCodes ? 0x04 : 0) | (f.italic ? 0x02 : 0)
                 | (f.bold ? 0x01 : 0)));
    w.u8(1); // language
    w.u8(uint8_t(f.name.size()));
    w.raw(f.name);
    w.u16(uint16_t(f.glyphs.size()));
    const size_t offsetSize = f.wideOffsets ? 4 : 2;
    size_t offset = offsetSize * (f.glyphs.size() + 1);
    for (const Glyph& g : f.glyphs) {
        f.wideOffsets ? w.u32(uint32_t(offset)) : w.u16(uint16_t(offset));
        offset += size_t(g.shape.size());
    }
    f.wideOffsets ? w.u32(uint32_t(offset)) : w.u16(uint16_t(offset)); // code table
    for (const Glyph& g : f.glyphs)
        w.raw(g.shape);
    for (const Glyph& g : f.glyphs)
        wideCodes ? w.u16(g.code) : w.u8(uint8_t(g.code));
    if (f.layout) {
        w.u16(f.ascent);
        w.u16(f.descent);
        w.s16(f.leading);
        for (const Glyph& g : f.glyphs)
            w.s16(g.advance);
        for (size_t i = 0; i < f.glyphs.size(); ++i)
            swftest::writeRect(w, {0, 0, 0, 0});
        w.u16(0); // kerning count
    }
    return w.bytes();
}

inline const uint8_t* data(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

} // namespace fonttest
