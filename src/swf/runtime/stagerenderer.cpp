#include "swf/runtime/stagerenderer.h"

#include "swf/format/limits.h"
#include "swf/render/paintstyles.h"

#include <cmath>

namespace swf {
namespace {

// Masks draw every fill fully opaque: only their coverage counts.
constexpr ColorTransform kMaskColors{0, 0, 0, 0, 255, 255, 255, 255};

bool invisibleAlpha(const ColorTransform& cx) { return cx.aMul <= 0 && cx.aAdd <= 0; }

QRectF clippedBitmapRect(const FillStyle& fill, const Dictionary& dict)
{
    auto bitmap = dict.get<BitmapDef>(fill.bitmapId);
    if (!bitmap)
        return {};
    return QRectF(0, 0, bitmap->image.width(), bitmap->image.height());
}

} // namespace

void Renderer::draw(QPainter& painter, const DisplayObject& root, const QTransform& base, double stageScale)
{
    stageScale_ = stageScale;
    budget_ = limits::kMaxDrawsPerFrame;
    maskPass_ = false;
    maskNesting_ = 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawRange(painter, root.children, 0, root.children.size(), base, ColorTransform{}, 0);
    painter.restore();
}

void Renderer::drawRange(QPainter& p, const std::vector<DisplayObject>& list, size_t begin, size_t end,
                         const QTransform& parent, const ColorTransform& parentCx, int nesting)
{
    size_t i = begin;
    while (i < end) {
        const DisplayObject& obj = list[i];
        if (obj.clipDepth > 0) {
            size_t j = i + 1;
            while (j < end && list[j].depth <= obj.clipDepth)
                ++j;
            if (!maskPass_)
                drawMasked(p, obj, list, i + 1, j, parent, parentCx, nesting);
            else
                drawRange(p, list, i + 1, j, parent, parentCx, nesting); // inside a mask, masks only add coverage
            i = j;
            continue;
        }
        drawObject(p, obj, parent, parentCx, nesting);
        ++i;
    }
}

void Renderer::drawMasked(QPainter& p, const DisplayObject& mask, const std::vector<DisplayObject>& list, size_t begin,
                          size_t end, const QTransform& parent, const ColorTransform& parentCx, int nesting)
{
    if (begin >= end || maskNesting_ >= limits::kMaxMaskNesting)
        return; // nothing under the mask, or masks nested past reason: draw nothing
    QPaintDevice* device = p.device();
    if (!device)
        return;
    QSize size(device->width(), device->height());
    if (size.isEmpty())
        return;
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(p.renderHints());
        ++maskNesting_;
        drawRange(lp, list, begin, end, parent, parentCx, nesting);
        --maskNesting_;
        QImage coverage(size, QImage::Format_ARGB32_Premultiplied);
        coverage.fill(Qt::transparent);
        {
            QPainter mp(&coverage);
            mp.setRenderHints(p.renderHints());
            bool wasMask = maskPass_;
            maskPass_ = true;
            DisplayObject m = mask;
            m.clipDepth = 0;
            drawObject(mp, m, parent, kMaskColors, nesting);
            maskPass_ = wasMask;
        }
        lp.resetTransform();
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.drawImage(0, 0, coverage);
    }
    p.save();
    p.resetTransform();
    p.drawImage(0, 0, layer);
    p.restore();
}

void Renderer::drawObject(QPainter& p, const DisplayObject& obj, const QTransform& parent,
                          const ColorTransform& parentCx, int nesting)
{
    if (!obj.visible || budget_ == 0 || nesting > limits::kMaxNesting)
        return;
    --budget_;
    QTransform t = obj.matrix.toQTransform() * parent;
    ColorTransform cx = parentCx * obj.colorTransform;
    if (invisibleAlpha(cx))
        return;
    const Dictionary& dict = movie_.dictionary;
    const Character* c = dict.find(obj.characterId);
    if (!obj.children.empty() || (c && (std::holds_alternative<std::shared_ptr<const SpriteDef>>(*c) ||
                                        std::holds_alternative<std::shared_ptr<const ButtonDef>>(*c)))) {
        drawRange(p, obj.children, 0, obj.children.size(), t, cx, nesting + 1);
        return;
    }
    if (!c)
        return;
    if (auto* shape = std::get_if<std::shared_ptr<const ShapeDef>>(c)) {
        drawGroups(p, (*shape)->groups, t, cx);
    } else if (auto* morph = std::get_if<std::shared_ptr<const MorphShapeDef>>(c)) {
        std::vector<StyleGroup> groups{morphAt(**morph, obj.ratio / 65535.0)};
        drawGroups(p, groups, t, cx);
    } else if (auto* text = std::get_if<std::shared_ptr<const TextDef>>(c)) {
        p.save();
        p.setWorldTransform(t);
        paintStaticText(p, **text, movie_.fontLookup(), cx);
        p.restore();
    } else if (auto* edit = std::get_if<std::shared_ptr<const EditTextDef>>(c)) {
        p.save();
        p.setWorldTransform(t);
        paintEditText(p, **edit, movie_.fontLookup(), cx);
        p.restore();
    } else if (auto* bitmap = std::get_if<std::shared_ptr<const BitmapDef>>(c)) {
        p.save();
        p.setWorldTransform(QTransform::fromScale(kTwipsPerPixel, kTwipsPerPixel) * t);
        p.drawImage(0, 0, cx.isIdentity() ? (*bitmap)->image : transformImage((*bitmap)->image, cx));
        p.restore();
    }
}

void Renderer::drawGroups(QPainter& p, const std::vector<StyleGroup>& groups, const QTransform& t,
                          const ColorTransform& cx)
{
    const Dictionary& dict = movie_.dictionary;
    double deviceScale = std::sqrt(std::abs(t.determinant()));
    if (!std::isfinite(deviceScale) || !t.isInvertible())
        return; // a degenerate or broken matrix draws nothing
    p.save();
    p.setWorldTransform(t);
    for (const StyleGroup& g : groups) {
        for (size_t i = 0; i < g.fillPaths.size() && i < g.fills.size(); ++i) {
            const QPainterPath& path = g.fillPaths[i];
            if (path.isEmpty())
                continue;
            const FillStyle& fill = g.fills[i];
            QBrush brush = fillBrush(fill, cx, dict);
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
            p.strokePath(path, linePen(g.lines[i], cx, dict, deviceScale, stageScale_));
        }
    }
    p.restore();
}

} // namespace swf
