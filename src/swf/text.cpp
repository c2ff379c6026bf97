/*
 * Parses no text: the parser returns null, bounds come back empty and painting draws nothing.
 */
#include "swf/text.h"

namespace swf {

struct TextDef {
};

std::shared_ptr<TextDef> parseDefineText(int, const uint8_t*, size_t, int) { return nullptr; }
TwipsRect textBounds(const TextDef&) { return {}; }
void paintStaticText(QPainter&, const TextDef&, const FontLookup&, const ColorTransform&) {}

} // namespace swf
