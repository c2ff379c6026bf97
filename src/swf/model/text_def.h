#pragma once
// The parsed form of a static text character, for the text painter and its tests.

#include "swf/model/text.h"

#include <vector>

namespace swf {

struct GlyphEntry {
    uint32_t index = 0;  // into the font's glyphs
    int32_t advance = 0; // twips to the next glyph's pen position
};

// A run of glyphs sharing font, colour and height. x/y are the pen position of the first glyph
// (twips, in the text's own space; y is the baseline).
struct GlyphRun {
    uint16_t fontId = 0;
    Rgba color;
    double x = 0, y = 0;
    double height = 0; // twips; the font's EM square is drawn at this size
    std::vector<GlyphEntry> glyphs;
};

struct TextDef {
    uint16_t id = 0;
    TwipsRect bounds;
    Matrix matrix;
    std::vector<GlyphRun> runs;
};

} // namespace swf
