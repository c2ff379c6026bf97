#pragma once
// The seam between the display-list walk and whatever paints. The walk resolves every visible
// item (its definition, the composed matrix and the composed colour transform) and hands it to a
// backend; backends know nothing of timelines or display objects.

#include "swf/model/dictionary.h"
#include "swf/model/font.h"
#include "swf/model/moviedata.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <memory>

namespace swf {

// What one frame is drawn into.
struct FrameSetup {
    Rgba background;
    QRect viewport;                         // the area the stage is shown in, in the target's coordinates
    QTransform stageToDevice;               // stage twips to device pixels (the target's own transform included)
    double stageScale = 1;                  // stage twips to device pixels, for strokes that keep their width
    bool stageVisible = false;              // false when the stage or the viewport is empty: background only
    const Dictionary* dictionary = nullptr; // bitmap fills find their bitmaps here
    FontLookup fonts;                       // text finds its embedded fonts here
};

// How an object is composited with what lies below it. Passed through as placed; a backend that
// does not know a setting draws the layer's contents as they are.
struct LayerParams {
    uint8_t blendMode = 0; // 0 and 1 are normal; the others as stored
    QByteArray filters;    // raw FILTERLIST
    bool cacheAsBitmap = false;

    bool needsLayer() const { return blendMode > 1 || !filters.isEmpty() || cacheAsBitmap; }
    friend bool operator==(const LayerParams&, const LayerParams&) = default;
};

// Every `transform` maps the item's own space (twips) to device pixels; every `cx` is the
// colour transform composed down to the item.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // Each frame starts by filling the viewport with the background; nothing draws outside it.
    virtual void beginFrame(const FrameSetup& setup) = 0;
    virtual void endFrame() = 0;

    virtual void drawShape(const ShapeDef& shape, const QTransform& transform, const ColorTransform& cx) = 0;
    // `ratio` in 0..1 between the morph's start and end shapes.
    virtual void drawMorph(const MorphShapeDef& morph, double ratio, const QTransform& transform,
                           const ColorTransform& cx) = 0;
    virtual void drawBitmap(const BitmapDef& bitmap, const QTransform& transform, const ColorTransform& cx) = 0;
    // A decoded video picture (premultiplied ARGB32); `transform` maps its pixels to the device.
    virtual void drawVideoFrame(const QImage& picture, const QTransform& transform, bool smoothing) = 0;
    virtual void drawStaticText(const TextDef& text, const QTransform& transform, const ColorTransform& cx) = 0;
    virtual void drawEditText(const EditTextDef& field, const QTransform& transform, const ColorTransform& cx) = 0;

    // A clip mask: what is drawn between beginMask and beginMasked only adds to the mask's
    // coverage (its colours do not show); what is drawn between beginMasked and endMask shows
    // only where that coverage is. Masks nest inside masked content.
    virtual void beginMask() = 0;
    virtual void beginMasked() = 0;
    virtual void endMask() = 0;

    // Objects with a blend mode, filters or bitmap caching are drawn between these.
    virtual void pushLayer(const LayerParams& params) = 0;
    virtual void popLayer() = 0;

    // What follows comes from `movie` (one a script loaded into a clip): its bitmap fills and
    // fonts are looked up there until the next call; null goes back to the frame's own.
    virtual void useMovie(const std::shared_ptr<const MovieData>& /*movie*/) {}
};

} // namespace swf
