#pragma once
// Static text (DefineText/DefineText2): runs of embedded-font glyphs placed at fixed positions.

#include "swf/model/font.h"
#include "swf/format/types.h"

#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace swf {

struct TextDef; // bounds, matrix, glyph runs (font id, colour, x/y in twips, height, glyph index + advance)
// tags 11 (DefineText) and 33 (DefineText2); body includes the character id.
std::shared_ptr<TextDef> parseDefineText(int tagCode, const uint8_t* body, size_t len, int swfVersion);
TwipsRect textBounds(const TextDef&);
// The painter's transform maps the text character's own space (twips) to the device. Colours pass
// through `cx` (the composed colour transform) before drawing.
void paintStaticText(QPainter& painter, const TextDef& text, const FontLookup& fonts, const ColorTransform& cx);

} // namespace swf
