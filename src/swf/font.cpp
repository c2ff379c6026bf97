/*
 * Reads a font id from two little-endian bytes, or 0 if fewer; the parser returns null.
 */
#include "swf/font.h"

namespace swf {

std::shared_ptr<FontDef> parseDefineFont(int, const uint8_t*, size_t, int) { return nullptr; }
void applyDefineFontInfo(FontDef&, int, const uint8_t*, size_t, int) {}
uint16_t fontInfoFontId(const uint8_t* body, size_t len) { return len >= 2 ? uint16_t(body[0] | body[1] << 8) : 0; }

} // namespace swf
