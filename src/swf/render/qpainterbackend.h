#pragma once
// Paints with QPainter: shapes as filled and stroked paths, clip masks through device-sized
// coverage layers so their edges stay anti-aliased. Layers (blend modes, filters, caching) are
// drawn as plain content for now.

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

private:
    // One clip mask being drawn: its coverage first, then the content it clips. Both are
    // device-sized; a level whose target has no usable device draws nothing.
    struct MaskLevel {
        QImage coverage;
        QImage content;
        std::unique_ptr<QPainter> coveragePainter;
        std::unique_ptr<QPainter> contentPainter;
        QPainter::RenderHints hints; // those of the painter the masked content lands on
        bool usable = false;
    };

    QPainter* target();
    void drawGroups(QPainter& p, const std::vector<StyleGroup>& groups, const QTransform& t, const ColorTransform& cx);

    QPainter& painter_;
    FrameSetup setup_;
    std::vector<std::unique_ptr<MaskLevel>> masks_; // held by pointer: painters point at the images
};

} // namespace swf
