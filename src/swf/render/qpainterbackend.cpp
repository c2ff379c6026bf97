/*
 * Draws a frame through a stack of offscreen levels that sits on top of the caller's painter. Each
 * draw call asks target() for the painter to use, draws, and reports the area to touched(), which
 * grows the dirty rectangle of the receiving level. endMask and popLayer take the top level off,
 * composite its result onto whatever is now the target, and hand its images back for reuse. Calls
 * must nest: beginMask, beginMasked, endMask, and pushLayer with popLayer, all between beginFrame
 * and endFrame. The dirty rectangle limits compositing, filtering and clearing, so drawing that
 * goes unreported can be lost or left behind in a reused image.
 */
#include "swf/render/qpainterbackend.h"

#include "swf/model/edittext_def.h"
#include "swf/model/text_def.h"
#include "swf/render/bitmap_pixels.h"
#include "swf/render/blendmodes.h"
#include "swf/render/filters.h"
#include "swf/render/paintstyles.h"
#include "swf/render/textpaint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swf {
namespace {

// The bitmap's rectangle in its own pixels, before the fill matrix. Script pixels come first, as
// in fillBrush; without a dictionary or bitmap the rectangle is empty.
QRectF clippedBitmapRect(const FillStyle& fill, const Dictionary* dict)
{
    if (fill.scriptPixels)
        return QRectF(0, 0, fill.scriptPixels->width(), fill.scriptPixels->height());
    auto bitmap = dict ? dict->get<BitmapDef>(fill.bitmapId) : nullptr;
    if (!bitmap)
        return {};
    return QRectF(0, 0, bitmap->image.width(), bitmap->image.height());
}

// Anti-aliasing and strokes that keep their width reach a little past an item's bounds.
constexpr double kBoundsSlack = 3;

// Serves popLayer when it cannot blend the pixels itself.
QPainter::CompositionMode compositionFor(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Multiply:
        return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::Lighten:
        return QPainter::CompositionMode_Lighten;
    case BlendMode::Darken:
        return QPainter::CompositionMode_Darken;
    case BlendMode::Difference:
        return QPainter::CompositionMode_Difference;
    case BlendMode::Add:
        return QPainter::CompositionMode_Plus;
    case BlendMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case BlendMode::HardLight:
        return QPainter::CompositionMode_HardLight;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// blendImage is given an image only in this format, the one takeImage creates.
bool blendable(const QImage* image) { return image && image->format() == QImage::Format_ARGB32_Premultiplied; }

} // namespace

QPainterBackend::~QPainterBackend() = default;

// Searches from the top down. The result may be an unusable level, which callers must check; null
// means that drawing goes straight to the frame's painter.
QPainterBackend::Level* QPainterBackend::drawingLevel()
{
    for (size_t i = levels_.size(); i-- > 0;)
        if (levels_[i]->kind != Level::Kind::PassThrough)
            return levels_[i].get();
    return nullptr;
}

// Adds a device rectangle to the level's dirty area, widened by the slack and rounded outwards:
// 10.2..20.5 becomes 7.2..23.5 and then 7..24. Nothing is tracked when drawing goes straight to
// the frame's painter.
void QPainterBackend::touched(const QRectF& deviceRect)
{
    Level* level = drawingLevel();
    if (!level || !level->usable)
        return;
    QRectF r = deviceRect.adjusted(-kBoundsSlack, -kBoundsSlack, kBoundsSlack, kBoundsSlack);
    QRect whole(QPoint(0, 0), level->content.size());
    // Infinite or NaN edges cannot be turned into whole pixels, so the whole image counts as
    // drawn.
    if (!std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top()) || !std::isfinite(r.bottom()))
        level->dirty = whole;
    else
        level->dirty |= r.toAlignedRect().intersected(whole);
}

void QPainterBackend::touched(const TwipsRect& bounds, const QTransform& transform)
{
    if (bounds.isEmpty()) {
        Level* level = drawingLevel();
        if (level)
            level->dirty = QRect(QPoint(0, 0), level->content.size()); // no bounds known: assume anything
        return;
    }
    // mapRect returns the box around the mapped corners, so rotated and skewed items are covered
    // too.
    touched(transform.mapRect(bounds.toQRectF()));
}

// Returns a fully transparent image, reusing a spare of exactly this size when there is one. Reuse
// depends on giveBack having cleared everything that was drawn.
QImage QPainterBackend::takeImage(QSize size)
{
    for (size_t i = 0; i < spare_.size(); ++i) {
        if (spare_[i].size() == size) {
            QImage img = std::move(spare_[i]);
            spare_.erase(spare_.begin() + qsizetype(i));
            return img;
        }
    }
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before anything is painted over
    // it.
    img.fill(Qt::transparent);
    return img;
}

// Clears an image and keeps it for takeImage. `dirty` has to cover all that was drawn, and
// painters on the image must be finished first.
void QPainterBackend::giveBack(QImage image, const QRect& dirty)
{
    if (image.isNull())
        return;
    // Clear only what was drawn: most layers touch a small part of the device.
    QRect r = dirty.intersected(image.rect());
    // Pixels take four bytes, and all zeros is transparent black. bottom() is the last row inside
    // the rectangle, hence <=; for a null rectangle it lies above top() and the loop does not run.
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(image.scanLine(y) + size_t(r.left()) * 4, 0, size_t(r.width()) * 4);
    // At most four spares are kept; further images are simply freed.
    if (spare_.size() < 4)
        spare_.push_back(std::move(image));
}

// The painter that receives drawing now, or null when the level is unusable and drawing must be
// skipped. A mask level has its coverage painter until beginMasked swaps it for the content
// painter.
QPainter* QPainterBackend::target()
{
    Level* level = drawingLevel();
    if (!level)
        return &painter_;
    if (!level->usable)
        return nullptr;
    return level->contentPainter ? level->contentPainter.get() : level->coveragePainter.get();
}

// Switches dictionary and fonts to a loaded movie, or back to the frame's own when `movie` is
// null. movie_ shares ownership because setup_ keeps a bare pointer into the movie's dictionary.
void QPainterBackend::useMovie(const std::shared_ptr<const MovieData>& movie)
{
    movie_ = movie;
    setup_.dictionary = movie ? &movie->dictionary : frameSetup_.dictionary;
    setup_.fonts = movie ? movie->fontLookup() : frameSetup_.fonts;
}

void QPainterBackend::beginFrame(const FrameSetup& setup)
{
    setup_ = setup;
    frameSetup_ = setup;
    movie_.reset();
    levels_.clear();
    painter_.save();
    // Intersecting keeps any clip the caller has already set on the painter.
    painter_.setClipRect(setup.viewport, Qt::IntersectClip);
    painter_.fillRect(setup.viewport, setup.background.toQColor());
    // This second save is undone in endFrame under the same flag. useMovie changes only the
    // dictionary and fonts in setup_, so the flag still matches there.
    if (setup.stageVisible) {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing, true);
    }
}

void QPainterBackend::endFrame()
{
    // Within a Level the painters are declared after the images, so they are destroyed first and
    // do not outlive the image they paint on.
    levels_.clear(); // a walk cut short leaves nothing half drawn behind
    spare_.clear();
    if (setup_.stageVisible)
        painter_.restore();
    painter_.restore();
}

void QPainterBackend::drawShape(const ShapeDef& shape, const QTransform& transform, const ColorTransform& cx)
{
    if (QPainter* p = target()) {
        drawGroups(*p, shape.groups, transform, cx);
        touched(shape.bounds, transform);
    }
}

void QPainterBackend::drawMorph(const MorphShapeDef& morph, double ratio, const QTransform& transform,
                                const ColorTransform& cx)
{
    QPainter* p = target();
    if (!p)
        return;
    // The groups and the bounds below must use the same ratio, or the dirty area would not fit the
    // shape drawn.
    std::vector<StyleGroup> groups{morphAt(morph, ratio)};
    drawGroups(*p, groups, transform, cx);
    touched(morphBoundsAt(morph, ratio), transform);
}

void QPainterBackend::drawBitmap(const BitmapDef& bitmap, const QTransform& transform, const ColorTransform& cx)
{
    QPainter* p = target();
    if (!p)
        return;
    p->save();
    // With QTransform the left factor applies first: bitmap pixels are scaled to twips, then
    // placed by `transform`. touched() below needs the same product.
    p->setWorldTransform(QTransform::fromScale(kTwipsPerPixel, kTwipsPerPixel) * transform);
    p->drawImage(0, 0, cx.isIdentity() ? bitmap.image : transformImage(bitmap.image, cx));
    p->restore();
    touched((QTransform::fromScale(kTwipsPerPixel, kTwipsPerPixel) * transform).mapRect(QRectF(bitmap.image.rect())));
}

void QPainterBackend::drawVideoFrame(const QImage& picture, const QTransform& transform, bool smoothing)
{
    QPainter* p = target();
    if (!p || picture.isNull())
        return;
    p->save();
    // Unlike drawBitmap, this adds no twips scale: `transform` has to map picture pixels directly.
    p->setWorldTransform(transform);
    p->setRenderHint(QPainter::SmoothPixmapTransform, smoothing);
    p->drawImage(0, 0, picture);
    p->restore();
    touched(transform.mapRect(QRectF(picture.rect())));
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
    touched(text.bounds, transform);
}

void QPainterBackend::drawEditText(const EditTextDef& field, const QTransform& transform, const ColorTransform& cx)
{
    QPainter* p = target();
    if (!p)
        return;
    p->save();
    p->setWorldTransform(transform);
    const Level* level = drawingLevel();
    // True only while the field is drawn straight into a mask's coverage. A layer opened inside
    // the mask has a level of its own, so a field there is clipped to its box as usual.
    const bool coverage = level && level->kind == Level::Kind::Mask && p == level->coveragePainter.get();
    paintEditText(*p, field, setup_.fonts, cx, coverage ? TextBoxClip::None : TextBoxClip::ToBox);
    p->restore();
    touched(field.bounds, transform);
}

// Opens a mask: from here until beginMasked, drawing lands in the coverage image. Both images
// match the size of the device drawn to so far, so that device pixels line up when the level is
// composited.
void QPainterBackend::beginMask()
{
    QPainter* parent = target();
    auto owned = std::make_unique<Level>();
    Level& level = *owned;
    level.kind = Level::Kind::Mask;
    QPaintDevice* device = parent ? parent->device() : nullptr;
    QSize size = device ? QSize(device->width(), device->height()) : QSize();
    if (!size.isEmpty()) {
        level.usable = true;
        level.coverage = takeImage(size);
        level.content = takeImage(size);
        level.coveragePainter = std::make_unique<QPainter>(&level.coverage);
        level.hints = parent->renderHints();
        level.coveragePainter->setRenderHints(level.hints);
    }
    // Pushed even when unusable, so that endMask finds its own level; meanwhile target() returns
    // null and the drawing is skipped.
    levels_.push_back(std::move(owned));
}

// Switches the mask from coverage to content. Call it once per mask, since the coverage painter is
// gone afterwards.
void QPainterBackend::beginMasked()
{
    if (levels_.empty() || levels_.back()->kind != Level::Kind::Mask)
        return;
    Level& level = *levels_.back();
    if (!level.usable)
        return;
    level.coveragePainter->end();
    level.coveragePainter.reset();
    level.contentPainter = std::make_unique<QPainter>(&level.content);
    level.contentPainter->setRenderHints(level.hints);
}

void QPainterBackend::endMask()
{
    if (levels_.empty() || levels_.back()->kind != Level::Kind::Mask)
        return;
    // The level leaves the stack before compositing, so that target() and touched() below refer to
    // the level beneath it.
    std::unique_ptr<Level> owned = std::move(levels_.back());
    levels_.pop_back();
    Level& level = *owned;
    if (!level.usable)
        return;
    level.coveragePainter.reset();
    // Without beginMasked there is no content painter: nothing is composited, and the images just
    // go back.
    if (level.contentPainter) {
        QPainter& lp = *level.contentPainter;
        lp.resetTransform();
        // DestinationIn multiplies the content by the coverage's alpha: opaque content under a
        // coverage of 128 keeps about half its opacity, which gives soft mask edges. The transform
        // is reset because both images are in device pixels.
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.drawImage(level.dirty.topLeft(), level.coverage, level.dirty);
        lp.end();
        level.contentPainter.reset();
        if (QPainter* p = target()) {
            p->save();
            p->resetTransform();
            p->drawImage(level.dirty.topLeft(), level.content, level.dirty);
            p->restore();
            touched(QRectF(level.dirty));
        }
    }
    // The coverage was drawn without tracking: clear all of it.
    QRect wholeCoverage = level.coverage.rect();
    giveBack(std::move(level.coverage), wholeCoverage);
    giveBack(std::move(level.content), level.dirty);
}

// Pushes one level whatever the parameters are, so that each popLayer has its own level to remove.
void QPainterBackend::pushLayer(const LayerParams& params)
{
    auto owned = std::make_unique<Level>();
    Level& level = *owned;
    level.params = params;
    const BlendMode mode = blendModeFromByte(params.blendMode);
    if (params.filters.isEmpty() && mode == BlendMode::Normal) {
        // Bitmap caching alone looks the same as drawing directly.
        level.kind = Level::Kind::PassThrough;
        level.usable = true;
        levels_.push_back(std::move(owned));
        return;
    }
    level.kind = Level::Kind::Layer;
    QPainter* parent = target();
    QPaintDevice* device = parent ? parent->device() : nullptr;
    QSize size = device ? QSize(device->width(), device->height()) : QSize();
    bool drawn = !size.isEmpty();
    // Alpha and erase act on the group they are drawn into; with none, the object is not drawn.
    if (blendModeNeedsGroup(mode) && !insideLayerGroup(levels_.size()))
        drawn = false;
    // If not drawn, the level is still pushed but stays unusable, and whatever is drawn inside it
    // is dropped.
    if (drawn) {
        level.usable = true;
        level.content = takeImage(size);
        level.contentPainter = std::make_unique<QPainter>(&level.content);
        level.hints = parent->renderHints();
        level.contentPainter->setRenderHints(level.hints);
    }
    levels_.push_back(std::move(owned));
}

// Looks at the levels beneath `index` only, and past masks and pass-through levels: a layer
// further down still counts as the group.
bool QPainterBackend::insideLayerGroup(size_t index) const
{
    for (size_t i = std::min(index, levels_.size()); i-- > 0;)
        if (levels_[i]->kind == Level::Kind::Layer)
            return true;
    return false;
}

// Finds the image whose pixels a blend mode can read and change. When a level makes it return
// null, `clip` is left untouched, so check the result before using it.
QImage* QPainterBackend::imageBelow(size_t index, QRect* clip)
{
    for (size_t i = std::min(index, levels_.size()); i-- > 0;) {
        Level& l = *levels_[i];
        if (l.kind == Level::Kind::PassThrough)
            continue;
        if (!l.usable)
            return nullptr;
        if (l.kind == Level::Kind::Mask && !l.contentPainter)
            return nullptr; // drawing coverage: colours do not count
        *clip = l.content.rect();
        return &l.content;
    }
    *clip = setup_.viewport;
    // Null when the frame's painter does not paint on a QImage. blendImage works without a
    // painter, so the viewport is passed along to limit it.
    return dynamic_cast<QImage*>(painter_.device());
}

// Finishes the top layer: copies the drawn region, filters the copy, then composites it onto what
// lies below. A mask on top is left for endMask.
void QPainterBackend::popLayer()
{
    if (levels_.empty() || levels_.back()->kind == Level::Kind::Mask)
        return;
    std::unique_ptr<Level> owned = std::move(levels_.back());
    levels_.pop_back();
    Level& level = *owned;
    if (level.kind == Level::Kind::PassThrough || !level.usable)
        return;
    // The painter has to end before the image is copied and reused.
    level.contentPainter->end();
    level.contentPainter.reset();
    QRect region = level.dirty;
    // Nothing was drawn, so there is nothing to filter or composite.
    if (region.isEmpty()) {
        giveBack(std::move(level.content), region);
        return;
    }
    const BlendMode mode = blendModeFromByte(level.params.blendMode);
    const std::vector<Filter> filters = parseFilterList(level.params.filters);
    QImage pixels;
    if (!filters.empty()) {
        // Filter sizes are in stage pixels: a zoomed stage zooms them too.
        const double scale = setup_.stageScale * kTwipsPerPixel;
        // Filters can spread past the drawn pixels, so the region grows by their margins but stays
        // within the device. `scale` is device pixels per stage pixel: with 20 twips to a pixel, a
        // stageScale of 0.1 gives 2.
        region = region.marginsAdded(filterMargins(filters, scale)).intersected(level.content.rect());
        pixels = level.content.copy(region);
        applyFilters(pixels, filters, scale);
    } else {
        pixels = level.content.copy(region);
    }
    // The filters ran on a copy, so only the original dirty area needs clearing, not the widened
    // region.
    giveBack(std::move(level.content), level.dirty);

    QRect clip;
    QImage* below = imageBelow(levels_.size(), &clip);
    if (blendable(below) && target()) {
        blendImage(*below, pixels, region.topLeft(), mode, clip);
    } else if (QPainter* p = target()) {
        // A device we cannot read back: the blend modes QPainter has, normal for the rest.
        p->save();
        p->resetTransform();
        p->setCompositionMode(compositionFor(mode));
        p->drawImage(region.topLeft(), pixels);
        p->restore();
    }
    // Passes the region down, so that an enclosing mask or layer includes it in its own dirty
    // area.
    touched(QRectF(region));
}

// Paints the groups in order, each with its fills first and its lines on top, so later groups
// cover earlier ones.
void QPainterBackend::drawGroups(QPainter& p, const std::vector<StyleGroup>& groups, const QTransform& t,
                                 const ColorTransform& cx)
{
    const Dictionary* dict = setup_.dictionary;
    // One scale for both axes, the square root of the area scale: stretching by 4 and 1 gives 2.
    // linePen uses it to tell which strokes are thinner than a pixel.
    double deviceScale = std::sqrt(std::abs(t.determinant()));
    if (!std::isfinite(deviceScale) || !t.isInvertible())
        return; // a degenerate or broken matrix draws nothing
    // fillBrush needs a reference, so an empty dictionary serves when the frame has none; bitmap
    // lookups then find nothing.
    static const Dictionary kNoBitmaps;
    const Dictionary& bitmaps = dict ? *dict : kNoBitmaps;
    p.save();
    p.setWorldTransform(t);
    for (const StyleGroup& g : groups) {
        // Paths and styles are paired by index; surplus entries in either list are ignored.
        for (size_t i = 0; i < g.fillPaths.size() && i < g.fills.size(); ++i) {
            const QPainterPath& path = g.fillPaths[i];
            if (path.isEmpty())
                continue;
            const FillStyle& fill = g.fills[i];
            QBrush brush = fillBrush(fill, cx, bitmaps);
            if (brush.style() == Qt::NoBrush)
                continue;
            p.setRenderHint(QPainter::SmoothPixmapTransform, !fill.isBitmap() || fill.bitmapSmoothed());
            // A texture brush repeats, so a clipped bitmap is limited by cutting the path to the
            // bitmap's outline. Mapping a polygon rather than a rectangle keeps the outline exact
            // under rotation and skew.
            if (fill.isBitmap() && fill.bitmapClipped()) {
                QPainterPath area;
                area.addPolygon(fill.matrix.toQTransform().map(QPolygonF(clippedBitmapRect(fill, dict))));
                area.closeSubpath();
                p.fillPath(path.intersected(area), brush);
            } else {
                p.fillPath(path, brush);
            }
            // Seams reuse the fill's brush, so gradients and textures run on across them; the
            // cosmetic pen holds them at one device pixel at any scale.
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
