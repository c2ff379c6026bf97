#pragma once
// Paints with QPainter: shapes as filled and stroked paths, clip masks through device-sized
// coverage layers so their edges stay anti-aliased. Objects with filters or a blend mode are drawn
// into a layer of their own, filtered in device pixels over the area they touched, and composited
// with the blend mode onto what lies below.

#include "swf/render/renderbackend.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace swf {

class QPainterBackend final : public RenderBackend {
public:
    explicit QPainterBackend(QPainter& painter) : painter_(painter) {}
    ~QPainterBackend() override;

    void beginFrame(const FrameSetup& setup) override;
    void useMovie(const std::shared_ptr<const MovieData>& movie) override;
    void endFrame() override;

    void drawShape(const ShapeDef& shape, const QTransform& transform, const ColorTransform& cx) override;
    void drawMorph(const MorphShapeDef& morph, double ratio, const QTransform& transform,
                   const ColorTransform& cx) override;
    void drawBitmap(const BitmapDef& bitmap, const QTransform& transform, const ColorTransform& cx) override;
    void drawStaticText(const TextDef& text, const QTransform& transform, const ColorTransform& cx) override;
    void drawEditText(const EditTextDef& field, const QTransform& transform, const ColorTransform& cx) override;

    void beginMask() override;
    void beginMasked() override;
    void endMask() override;

    void pushLayer(const LayerParams& params) override;
    void popLayer() override;

    void drawVideoFrame(const QImage& picture, const QTransform& transform, bool smoothing) override;

private:
    // One level of offscreen drawing. A mask level draws its coverage first, then the content it
    // clips; a layer level draws an object for filters and blending; a pass-through level (bitmap
    // caching alone) draws straight into what is below. Images are device-sized; a level whose
    // target has no usable device draws nothing.
    struct Level {
        enum class Kind { Mask, Layer, PassThrough } kind = Kind::Layer;
        QImage coverage; // masks
        QImage content;  // masks and layers
        std::unique_ptr<QPainter> coveragePainter;
        std::unique_ptr<QPainter> contentPainter;
        QPainter::RenderHints hints; // those of the painter the level lands on
        LayerParams params;
        QRect dirty; // device pixels drawn into `content`
        bool usable = false;
    };

    QPainter* target();
    Level* drawingLevel();                         // the level that receives drawing, past pass-through levels
    QImage* imageBelow(size_t index, QRect* clip); // what level `index` composites onto
    bool insideLayerGroup(size_t index) const;
    void touched(const QRectF& deviceRect);
    void touched(const TwipsRect& bounds, const QTransform& transform);
    QImage takeImage(QSize size);
    void giveBack(QImage image, const QRect& dirty);
    void drawGroups(QPainter& p, const std::vector<StyleGroup>& groups, const QTransform& t, const ColorTransform& cx);

    QPainter& painter_;
    FrameSetup setup_;
    FrameSetup frameSetup_;                      // as the frame began (useMovie changes setup_)
    std::shared_ptr<const MovieData> movie_;     // the loaded movie drawn now, if any
    std::vector<std::unique_ptr<Level>> levels_; // held by pointer: painters point at their images
    std::vector<QImage> spare_;                  // cleared device-sized images for the next level
};

} // namespace swf
