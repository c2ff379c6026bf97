#pragma once
// Painting of static text and text fields with QPainter. The painter's transform maps the text
// character's own space (twips) to the device; colours pass through `cx` (the composed colour
// transform) before drawing.

#include "swf/model/edittext.h"
#include "swf/model/font.h"
#include "swf/model/text.h"

#include <QPainter>

namespace swf {

void paintStaticText(QPainter& painter, const TextDef& text, const FontLookup& fonts, const ColorTransform& cx);
// A field with its initial text: the optional box and border, then the text clipped to the box.
// As a mask's coverage the glyphs count whole: a field masks with all of its text, even the part
// that runs past the box.
enum class TextBoxClip { ToBox, None };
void paintEditText(QPainter& painter, const EditTextDef& text, const FontLookup& fonts, const ColorTransform& cx,
                   TextBoxClip clip = TextBoxClip::ToBox);

} // namespace swf
