#pragma once
// Static text (DefineText/DefineText2): runs of embedded-font glyphs placed at fixed positions.

#include "swf/format/types.h"
#include "swf/model/font.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace swf {

struct TextDef; // bounds, matrix, glyph runs (font id, colour, x/y in twips, height, glyph index + advance)
// tags 11 (DefineText) and 33 (DefineText2); body includes the character id.
std::shared_ptr<TextDef> parseDefineText(int tagCode, const uint8_t* body, size_t len, int swfVersion);
TwipsRect textBounds(const TextDef&);

} // namespace swf
