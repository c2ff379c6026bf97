/*
 * Parsing gives a null pointer, the bounds are a default TwipsRect, and painting draws nothing.
 */
#include "swf/edittext.h"

namespace swf {

struct EditTextDef {
};

std::shared_ptr<EditTextDef> parseDefineEditText(const uint8_t*, size_t, int) { return nullptr; }
TwipsRect editTextBounds(const EditTextDef&) { return {}; }
void paintEditText(QPainter&, const EditTextDef&, const FontLookup&, const ColorTransform&) {}

} // namespace swf
