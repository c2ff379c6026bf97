#pragma once
// flash.display.BitmapData objects and the pieces other classes need of them (attachBitmap,
// beginBitmapFill, the renderer's bitmap drawing).

#include "swf/avm1/vm.h"

#include <memory>

class QPainter;
class QTransform;

namespace swf {
class BitmapPixels;
}

namespace swf::avm1 {

class BitmapDataObject final : public Object {
public:
    explicit BitmapDataObject(Object* proto);
    std::shared_ptr<BitmapPixels> pixels; // null once disposed
};

// The pixels of a BitmapData value; null for anything else or a disposed one.
std::shared_ptr<BitmapPixels> bitmapPixelsOf(const Value& v);

// Installs BitmapData into flash.display.
void installBitmapDataClass(Vm& vm, Object* displayPackage);
// The methods that make or move many pixels at once (bitmapdata_ops.cpp).
void installBitmapDataMethods(Vm& vm, Object* proto, Object* ctor);
// draw, applyFilter, generateFilterRect and perlinNoise (bitmapdata_draw.cpp).
void installBitmapDataPainting(Vm& vm, Object* proto);
// Paints a display object (a clip value) with `matrix` on `painter`; false when `clip` is none.
// Set by the stage that can render clips; null leaves BitmapData.draw to bitmaps alone.
using DrawClipFn = bool (*)(Vm& vm, const Value& clip, QPainter& painter, const QTransform& matrix);
extern DrawClipFn drawClipIntoBitmap;
// flash.geom.ColorTransform.
void installColorTransformClass(Vm& vm, Object* geomPackage);
// flash.filters.DisplacementMapFilter.
void installDisplacementMapFilter(Vm& vm, Object* filtersPackage);

} // namespace swf::avm1
