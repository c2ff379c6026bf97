#pragma once
// Turns fill and line styles into Qt brushes and pens, with the colour transform applied.

#include "swf/model/dictionary.h"
#include "swf/model/styles.h"

#include <QBrush>
#include <QImage>
#include <QPen>

#include <array>

namespace swf {

// 256 colours across the gradient square, non-premultiplied, after `cx`.
std::array<Rgba, 256> gradientRamp(const Gradient& g, const ColorTransform& cx);

// Brush for a fill style in the shape's own space (twips). Bitmap fills look their bitmap up
// in `dict`; a missing bitmap gives a null brush (Qt::NoBrush).
QBrush fillBrush(const FillStyle& fill, const ColorTransform& cx, const Dictionary& dict);

// Pen for a line style. `deviceScale` is the scale from the shape's space to device pixels;
// `stageScale` the scale from stage twips to device pixels (for strokes that do not scale).
QPen linePen(const LineStyle& line, const ColorTransform& cx, const Dictionary& dict, double deviceScale,
             double stageScale);

// A copy of `image` (premultiplied) with every pixel passed through `cx`.
QImage transformImage(const QImage& image, const ColorTransform& cx);

} // namespace swf
