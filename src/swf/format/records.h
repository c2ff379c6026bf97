#pragma once
// Readers for the format's small shared records: RECT, MATRIX, CXFORM, colours.

#include "swf/format/bitreader.h"
#include "swf/format/types.h"

namespace swf {

TwipsRect readRect(BitReader& r);
Matrix readMatrix(BitReader& r);
// CXFORM (no alpha) or CXFORMWITHALPHA.
ColorTransform readColorTransform(BitReader& r, bool withAlpha);
Rgba readRgb(BitReader& r);
Rgba readRgba(BitReader& r);

} // namespace swf
