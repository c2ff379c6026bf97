#include "swf/render/qpainterbackend.h"

#include "swf/render/paintstyles.h"
#include "swf/render/textpaint.h"

#include <cmath>

namespace swf {
namespace {

QRectF clippedBitmapRect(const FillStyle& fill, const Dictionary* dict)
{
    auto bitmap = dict ? dict->get<BitmapDef>(fill.bitmapId) : nullptr;
    if (!bitmap)
        return {};
    return QRectF(0, 0, bitmap->image.width(), bitmap->image.height());
}

} // namespace

QPainterBackend::~QPainterBackend() = default;

QPainter* QPainterBackend::target()
{
    if (masks_.empty())
        return &painter_;
    MaskLevel& level = *masks_.back();
    if (!level.usable)
        return nullptr;
    return level.contentPainter ? level.contentPainter.get() : level.coveragePainter.get();
}

void QPainterBackend::beginFrame(const FrameSetup& setup)
{
    setup_ = setup;
    masks_.clear();
    painter_.save();
    painter_.setClipRect(setup.viewport, Qt::IntersectClip);
    painter_.fillRect(setup.viewport, setup.background.toQColor());
    if (setup.stageVisible) {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing, true);
    }
}

void QPainterBackend::endFrame()
{
    masks_.clear(); // a walk cut short leaves nothing half drawn behind
    if (setup_.stageVisible)
        painter_.restore();
    painter_.restore();
}

void QPainterBackend::drawShape(const ShapeDef& shape, const QTransform& transform, const ColorTransform& cx)
{
    if (QPainter* p = target())
        drawGroups(*p, shape.groups, transform, cx);
}

void QPainterBackend::drawMorph(const MorphShapeDef& morph, double ratio, const QTransform& transform,
                                const ColorTransform& cx)
{
    QPainter* p = target();
    if (!p)
        return;
    std::vector<StyleGroup> groups{morphAt(morph, ratio)};
    drawGroups(*p, groups, transform, cx);
}

void QPainterBackend::drawBitmap(const BitmapDef& bitmap, const QTransform& transform, const ColorTransform& cx)
{
    QPainter* p = target();
    if (!p)
        return;
    p->save();
    p->setWorldTransform(QTransform::fromScale(kTwipsPerPixel, kTwipsPerPixel) * transform);
    p->drawImage(0, 0, cx.isIdentity() ? bitmap.image : transformImage(bitmap.image, cx));
    p->restore();
}

void QPainterBackend::drawStaticText(const TextDef& text, const QTransform& transform, const ColorTransform& cx)
{
    QPainter* p = target();
    if (!p)
        return;
    p->save();
    p->setWorldTransform(transform);
    paintStaticText(*p, text, setup_.fonts, cx);
    p->restore();
}

void QPainterBackend::drawEditText(const EditTextDef& field, const QTransform& transform, const ColorTransform& cx)
{
    QPainter* p = target();
    if (!p)
        return;
    p->save();
    p->setWorldTransform(transform);
    paintEditText(*p, field, setup_.fonts, cx);
    p->restore();
}

void QPainterBackend::beginMask()
{
    QPainter* parent = target();
    auto owned = std::make_unique<MaskLevel>();
    MaskLevel& level = *owned;
    QPaintDevice* device = parent ? parent->device() : nullptr;
    QSize size = device ? QSize(device->width(), device->height()) : QSize();
    if (!size.isEmpty()) {
        level.usable = true;
        level.coverage = QImage(size, QImage::Format_ARGB32_Premultiplied);
        level.coverage.fill(Qt::transparent);
        level.content = QImage(size, QImage::Format_ARGB32_Premultiplied);
        level.content.fill(Qt::transparent);
        level.coveragePainter = std::make_unique<QPainter>(&level.coverage);
        level.hints = parent->renderHints();
        level.coveragePainter->setRenderHints(level.hints);
    }
    masks_.push_back(std::move(owned));
}

void QPainterBackend::beginMasked()
{
    if (masks_.empty())
        return;
    MaskLevel& level = *masks_.back();
    if (!level.usable)
        return;
    level.coveragePainter->end();
    level.coveragePainter.reset();
    level.contentPainter = std::make_unique<QPainter>(&level.content);
    level.contentPainter->setRenderHints(level.hints);
}

void QPainterBackend::endMask()
{
    if (masks_.empty())
        return;
    std::unique_ptr<MaskLevel> owned = std::move(masks_.back());
    masks_.pop_back();
    MaskLevel& level = *owned;
    if (!level.usable || !level.contentPainter)
        return;
    QPainter& lp = *level.contentPainter;
    lp.resetTransform();
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    lp.drawImage(0, 0, level.coverage);
    lp.end();
    QPainter* p = target();
    if (!p)
        return;
    p->save();
    p->resetTransform();
    p->drawImage(0, 0, level.content);
    p->restore();
}

void QPainterBackend::pushLayer(const LayerParams&) {}

void QPainterBackend::popLayer() {}

void QPainterBackend::drawGroups(QPainter& p, const std::vector<StyleGroup>& groups, const QTransform& t,
                                 const ColorTransform& cx)
{
    const Dictionary* dict = setup_.dictionary;
    double deviceScale = std::sqrt(std::abs(t.determinant()));
    if (!std::isfinite(deviceScale) || !t.isInvertible())
        return; // a degenerate or broken matrix draws nothing
    static const Dictionary kNoBitmaps;
    const Dictionary& bitmaps = dict ? *dict : kNoBitmaps;
    p.save();
    p.setWorldTransform(t);
    for (const StyleGroup& g : groups) {
        for (size_t i = 0; i < g.fillPaths.size() && i < g.fills.size(); ++i) {
            const QPainterPath& path = g.fillPaths[i];
            if (path.isEmpty())
                continue;
            const FillStyle& fill = g.fills[i];
            QBrush brush = fillBrush(fill, cx, bitmaps);
            if (brush.style() == Qt::NoBrush)
                continue;
            p.setRenderHint(QPainter::SmoothPixmapTransform, !fill.isBitmap() || fill.bitmapSmoothed());
            if (fill.isBitmap() && fill.bitmapClipped()) {
                QPainterPath area;
                area.addPolygon(fill.matrix.toQTransform().map(QPolygonF(clippedBitmapRect(fill, dict))));
                area.closeSubpath();
                p.fillPath(path.intersected(area), brush);
            } else {
                p.fillPath(path, brush);
            }
            if (i < g.seamPaths.size() && !g.seamPaths[i].isEmpty()) {
                QPen seamPen(brush, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
                seamPen.setCosmetic(true);
                p.strokePath(g.seamPaths[i], seamPen);
            }
        }
        for (size_t i = 0; i < g.linePaths.size() && i < g.lines.size(); ++i) {
            const QPainterPath& path = g.linePaths[i];
            if (path.isEmpty())
                continue;
            p.strokePath(path, linePen(g.lines[i], cx, bitmaps, deviceScale, setup_.stageScale));
        }
    }
    p.restore();
}

} // namespace swf
