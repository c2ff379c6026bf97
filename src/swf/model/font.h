#pragma once
// Embedded fonts: glyph outlines, code tables and layout metrics of DefineFont/2/3 and
// DefineFontInfo/2.

#include <QPainterPath>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace swf {

struct FontDef {
    uint16_t id = 0;
    QString name;
    bool bold = false, italic = false, smallText = false;
    bool hasLayout = false;
    double emSquare = 1024;           // 20480 for DefineFont3
    std::vector<QPainterPath> glyphs; // in font units (EM square), y down as stored
    std::vector<uint16_t> codes;      // code point of each glyph (may be empty before DefineFontInfo)
    std::vector<double> advances;     // in font units... (twips for layout fonts, as stored)
    double ascent = 0, descent = 0, leading = 0;
};

// tag: 10 (DefineFont), 48 (DefineFont2), 75 (DefineFont3). body includes the font id.
std::shared_ptr<FontDef> parseDefineFont(int tagCode, const uint8_t* body, size_t len, int swfVersion);
// tag 13 (DefineFontInfo) / 62 (DefineFontInfo2): fills name, flags and codes of `font`.
void applyDefineFontInfo(FontDef& font, int tagCode, const uint8_t* body, size_t len, int swfVersion);
uint16_t fontInfoFontId(const uint8_t* body, size_t len); // the font id a DefineFontInfo refers to
using FontLookup = std::function<const FontDef*(uint16_t fontId)>;

// Index of the glyph drawn for `code`, or -1 when the font has none.
int glyphIndexForCode(const FontDef& font, uint16_t code);

} // namespace swf
