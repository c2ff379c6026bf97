/*
 * Fits a movie's stage into a viewport and walks its display list, sending what it finds to a
 * RenderBackend with matrix and colour transform worked out. The walk goes from a list of siblings
 * to one object and then to its content, which is a leaf for the backend or another list, so the
 * methods recurse through each other. They share the movie whose dictionary is in use, a draw
 * budget and the mask state; code that switches the movie or enters a mask restores the former
 * state before returning. Mask and layer calls must nest in matched pairs.
 */
#include "swf/runtime/stagerenderer.h"

#include "swf/format/limits.h"
#include "swf/model/edittext_def.h"
#include "swf/model/text_def.h"
#include "swf/runtime/clip_parts.h"
#include "swf/runtime/videopictures.h"

#include <algorithm>
#include <cmath>

namespace swf {
namespace {

// Masks draw every fill fully opaque: only their coverage counts.
constexpr ColorTransform kMaskColors{0, 0, 0, 0, 255, 255, 255, 255};

// With both parts at zero or below, no source alpha gives a result above zero. A zero multiplier
// with a positive add still shows and must not count as invisible.
bool invisibleAlpha(const ColorTransform& cx) { return cx.aMul <= 0 && cx.aAdd <= 0; }

LayerParams layerOf(const DisplayObject& obj) { return LayerParams{obj.blendMode, obj.filters, obj.cacheAsBitmap}; }

// A filled rectangle (twips) as a shape the backends draw like any other.
std::shared_ptr<const ShapeDef> rectangleShape(const QRectF& r, Rgba color)
{
    if (r.isEmpty())
        return nullptr;
    Drawing d;
    FillStyle fill;
    fill.kind = FillKind::Solid;
    fill.color = color;
    d.beginFill(fill);
    d.moveTo(r.topLeft());
    d.lineTo(r.topRight());
    d.lineTo(r.bottomRight());
    d.lineTo(r.bottomLeft());
    d.lineTo(r.topLeft());
    d.endFill();
    return d.shape();
}

// What an object shows, in its own space (twips): its character's bounds and its children's,
// through their matrices. Empty when it shows nothing.
QRectF contentBounds(const Dictionary& dict, const DisplayObject& obj, int nesting)
{
    QRectF r;
    auto add = [&r](const QRectF& b) {
        if (!b.isEmpty())
            r = r.isEmpty() ? b : r.united(b);
    };
    auto rect = [](const TwipsRect& t) { return t.isEmpty() ? QRectF() : t.toQRectF(); };
    if (const Character* c = dict.find(obj.characterId)) {
        if (auto* shape = std::get_if<std::shared_ptr<const ShapeDef>>(c))
            add(rect((*shape)->bounds));
        else if (auto* morph = std::get_if<std::shared_ptr<const MorphShapeDef>>(c)) {
            add(rect((*morph)->startBounds));
            add(rect((*morph)->endBounds));
        } else if (auto* text = std::get_if<std::shared_ptr<const TextDef>>(c))
            add(rect((*text)->bounds));
        else if (auto* field = std::get_if<std::shared_ptr<const EditTextDef>>(c))
            add(rect((*field)->bounds));
        else if (auto* bitmap = std::get_if<std::shared_ptr<const BitmapDef>>(c))
            add(QRectF(0, 0, (*bitmap)->image.width() * kTwipsPerPixel, (*bitmap)->image.height() * kTwipsPerPixel));
        else if (auto* video = std::get_if<std::shared_ptr<const VideoStreamDef>>(c))
            add(QRectF(0, 0, (*video)->width * kTwipsPerPixel, (*video)->height * kTwipsPerPixel));
    }
    // The depth limit ends the recursion, and children beyond it add nothing. Each child's
    // rectangle goes through its own matrix into this object's space before it joins the union.
    if (nesting < limits::kMaxNesting)
        for (const DisplayObject& child : obj.children)
            if (child.visible)
                add(child.matrix.toQTransform().mapRect(contentBounds(dict, child, nesting + 1)));
    return r;
}

// A background is a bitmap's worth of whole pixels: an upright rectangle's edges move to the
// nearest pixel edges on the device.
QRectF pixelAligned(const QRectF& r, const QTransform& t)
{
    if (r.isEmpty() || t.type() > QTransform::TxScale)
        return r;
    const QRectF device = t.mapRect(r);
    const QRectF snapped(QPointF(std::round(device.left()), std::round(device.top())),
                         QPointF(std::round(device.right()), std::round(device.bottom())));
    bool invertible = false;
    const QTransform back = t.inverted(&invertible);
    // The snapped edges return to the object's space because the caller draws them through t
    // again. A rectangle so thin that both edges round to the same pixel, such as 10.1 to 10.4,
    // keeps its unsnapped size instead of vanishing.
    return invertible && !snapped.isEmpty() ? back.mapRect(snapped) : r;
}

} // namespace

FrameSetup frameSetup(const MovieData& movie, const QRect& viewport, bool fit, const QTransform& deviceTransform)
{
    const MovieInfo& info = movie.info;
    FrameSetup setup;
    setup.background = info.background;
    setup.viewport = viewport;
    setup.dictionary = &movie.dictionary;
    setup.fonts = movie.fontLookup();
    double sw = (double(info.stageRect.xMax) - info.stageRect.xMin) / kTwipsPerPixel;
    double sh = (double(info.stageRect.yMax) - info.stageRect.yMin) / kTwipsPerPixel;
    // An empty stage or viewport leaves here before the divisions below, with stageToDevice,
    // stageScale and stageVisible as FrameSetup initialises them.
    if (!(sw > 0 && sh > 0 && !viewport.isEmpty()))
        return setup;
    // The smaller ratio wins so that the whole stage fits. A 550 by 400 stage in an 800 by 600
    // viewport scales by 800 / 550 and becomes about 581.8 high; half of the spare 18.2 rounds to
    // an offset of 9.
    double s = fit ? std::min(viewport.width() / sw, viewport.height() / sh) : 1.0;
    // Whole-pixel offsets keep the stage's pixels on device pixels.
    double ox = viewport.x() + std::round((viewport.width() - sw * s) / 2);
    double oy = viewport.y() + std::round((viewport.height() - sh * s) / 2);
    double k = s / kTwipsPerPixel;
    QTransform stageToViewport(k, 0, 0, k, ox - info.stageRect.xMin * k, oy - info.stageRect.yMin * k);
    setup.stageToDevice = stageToViewport * deviceTransform;
    // The square root of the determinant turns the device transform's change of area into a scale
    // of length, giving device units per twip. A mirrored transform has a negative determinant,
    // hence the absolute value.
    setup.stageScale = k * std::sqrt(std::abs(deviceTransform.determinant()));
    setup.stageVisible = true;
    return setup;
}

void renderFrame(const MovieData& movie, const DisplayObject& root, RenderBackend& backend, const FrameSetup& setup)
{
    backend.beginFrame(setup);
    if (setup.stageVisible)
        StageRenderer(movie, backend).draw(root, setup.stageToDevice);
    backend.endFrame();
}

void StageRenderer::draw(const DisplayObject& root, const QTransform& base)
{
    budget_ = limits::kMaxDrawsPerFrame;
    maskPass_ = false;
    maskNesting_ = 0;
    base_ = base;
    // A movie loaded into level 0 over the first one draws from its own definitions.
    withMovie(root.movie, [&] { drawRange(root.children, 0, root.children.size(), base, ColorTransform{}, 0); });
}

template <class Draw>
void StageRenderer::withMovie(const std::shared_ptr<const MovieData>& movie, Draw&& draw)
{
    if (!movie || movie.get() == movie_) {
        draw();
        return;
    }
    // The outer movie is kept in both forms because the frame's own movie has no shared pointer
    // here: outerLoaded is then null, and the last useMovie call passes that null on. For a loaded
    // movie the copy also keeps it alive meanwhile.
    const MovieData* outer = movie_;
    std::shared_ptr<const MovieData> outerLoaded = loaded_;
    movie_ = movie.get();
    loaded_ = movie;
    backend_.useMovie(movie);
    draw();
    movie_ = outer;
    loaded_ = outerLoaded;
    backend_.useMovie(outerLoaded);
}

void StageRenderer::drawRange(const std::vector<DisplayObject>& list, size_t begin, size_t end,
                              const QTransform& parent, const ColorTransform& parentCx, int nesting)
{
    size_t i = begin;
    while (i < end) {
        const DisplayObject& obj = list[i];
        if (obj.clipDepth > 0) {
            // The list must be in ascending depth order, because the scan stops at the first
            // deeper entry. A mask at depth 2 with clipDepth 5 takes the entries after it up to
            // depth 5 and leaves one at depth 6 to this loop. A mask inside that run is paired up
            // by the nested drawRange call.
            size_t j = i + 1;
            while (j < end && list[j].depth <= obj.clipDepth)
                ++j;
            if (!maskPass_)
                drawMasked(obj, list, i + 1, j, parent, parentCx, nesting);
            else
                drawRange(list, i + 1, j, parent, parentCx, nesting); // inside a mask, masks only add coverage
            i = j;
            continue;
        }
        drawObject(obj, parent, parentCx, nesting);
        ++i;
    }
}

void StageRenderer::drawMasked(const DisplayObject& mask, const std::vector<DisplayObject>& list, size_t begin,
                               size_t end, const QTransform& parent, const ColorTransform& parentCx, int nesting)
{
    if (begin >= end || maskNesting_ >= limits::kMaxMaskNesting)
        return; // nothing under the mask, or masks nested past reason: draw nothing
    backend_.beginMask();
    {
        bool wasMask = maskPass_;
        maskPass_ = true;
        DisplayObject m = mask;
        m.clipDepth = 0;
        drawObject(m, parent, kMaskColors, nesting);
        maskPass_ = wasMask;
    }
    backend_.beginMasked();
    ++maskNesting_;
    drawRange(list, begin, end, parent, parentCx, nesting);
    --maskNesting_;
    backend_.endMask();
}

void StageRenderer::drawObject(const DisplayObject& obj, const QTransform& parent, const ColorTransform& parentCx,
                               int nesting)
{
    // The budget is shared by the whole walk, masks included, so once it is spent the remaining
    // objects return here at once.
    if (!obj.visible || budget_ == 0 || nesting > limits::kMaxNesting)
        return;
    --budget_;
    // A movie loaded into a clip draws from its own definitions.
    withMovie(obj.movie, [&] { drawPlaced(obj, parent, parentCx, nesting); });
}

void StageRenderer::drawPlaced(const DisplayObject& obj, const QTransform& parent, const ColorTransform& parentCx,
                               int nesting)
{
    QTransform t = obj.matrix.toQTransform() * parent;
    ColorTransform cx = parentCx * obj.colorTransform;
    if (invisibleAlpha(cx))
        return;
    // A mask's coverage ignores how its parts would blend or be filtered.
    const LayerParams layer = layerOf(obj);
    const bool layered = !maskPass_ && layer.needsLayer();
    const bool masked = obj.dynamicMask && !maskPass_ && maskNesting_ < limits::kMaxMaskNesting;
    if (masked) {
        backend_.beginMask();
        // This branch runs only outside a mask pass, so the flag can go back to plain false
        // afterwards instead of to a saved value.
        maskPass_ = true;
        // The mask object's matrix is applied to base_ and not to the parent, so it must already
        // lead to the stage's space.
        drawObject(*obj.dynamicMask, base_, kMaskColors, nesting + 1);
        maskPass_ = false;
        backend_.beginMasked();
        ++maskNesting_;
    }
    // The layer opens inside the mask and must close before endMask, or the two pairs would cross.
    if (layered)
        backend_.pushLayer(layer);
    if (obj.opaqueBackground) {
        // The background goes beneath the content and inside the layer, and cx is not applied to
        // it. With nothing to cover, rectangleShape gives null and the fill is skipped.
        if (const auto background = rectangleShape(pixelAligned(backgroundRectOf(obj), t), *obj.opaqueBackground))
            backend_.drawShape(*background, t, maskPass_ ? kMaskColors : ColorTransform{});
    }
    if (obj.scrollRect)
        drawScrolled(obj, t, cx, nesting);
    else
        drawContent(obj, t, cx, nesting);
    if (layered)
        backend_.popLayer();
    if (masked) {
        --maskNesting_;
        backend_.endMask();
    }
}

// The area an opaque background covers: what the scripted stage measured, else what the object
// shows.
QRectF StageRenderer::backgroundRectOf(const DisplayObject& obj) const
{
    if (!obj.backgroundRect.isEmpty())
        return obj.backgroundRect;
    return contentBounds(movie_->dictionary, obj, 0);
}

// The content moved up and left by the rectangle's corner and clipped to its size.
void StageRenderer::drawScrolled(const DisplayObject& obj, const QTransform& t, const ColorTransform& cx, int nesting)
{
    const QRectF& r = *obj.scrollRect;
    // A scroll rectangle at (200, 100) puts the content's point (200, 100) on the object's origin.
    // The window below is drawn with the unshifted t, so it stays put while the content moves
    // under it.
    const QTransform shifted = QTransform::fromTranslate(-r.x(), -r.y()) * t;
    if (maskPass_) {
        drawContent(obj, shifted, cx, nesting); // a mask's coverage: clipping it is not worth a layer
        return;
    }
    // An empty window, or one nested too deep, shows nothing rather than unclipped content.
    if (r.isEmpty() || maskNesting_ >= limits::kMaxMaskNesting)
        return;
    const auto window = rectangleShape(QRectF(QPointF(0, 0), r.size()), Rgba{255, 255, 255, 255});
    if (!window)
        return;
    backend_.beginMask();
    backend_.drawShape(*window, t, kMaskColors);
    backend_.beginMasked();
    ++maskNesting_;
    drawContent(obj, shifted, cx, nesting);
    --maskNesting_;
    backend_.endMask();
}

void StageRenderer::drawContent(const DisplayObject& obj, const QTransform& t, const ColorTransform& cx, int nesting)
{
    // What a script drew goes under the clip's children; a scripted text field draws its own
    // current definition instead of the character.
    if (obj.drawing)
        backend_.drawShape(*obj.drawing, t, cx);
    if (obj.editText) {
        backend_.drawEditText(*obj.editText, t, cx);
        return;
    }
    const Dictionary& dict = movie_->dictionary;
    const Character* c = dict.find(obj.characterId);
    // A picture held by the object takes precedence over its children and character. A video
    // character, when there is one, still supplies the declared size and smoothing.
    if (!obj.videoFrame.isNull()) {
        auto* video = c ? std::get_if<std::shared_ptr<const VideoStreamDef>>(c) : nullptr;
        drawVideoPicture(obj.videoFrame, video ? video->get() : nullptr, t);
        return;
    }
    if (!obj.children.empty()
        || (c
            && (std::holds_alternative<std::shared_ptr<const SpriteDef>>(*c)
                || std::holds_alternative<std::shared_ptr<const ButtonDef>>(*c)))) {
        drawRange(obj.children, 0, obj.children.size(), t, cx, nesting + 1);
        return;
    }
    if (!c)
        return;
    // The object's ratio has two meanings below: a morph takes it as a fraction, 13107 / 65535
    // being 0.2 of the way, and a video takes it as a frame number.
    if (auto* shape = std::get_if<std::shared_ptr<const ShapeDef>>(c))
        backend_.drawShape(**shape, t, cx);
    else if (auto* morph = std::get_if<std::shared_ptr<const MorphShapeDef>>(c))
        backend_.drawMorph(**morph, obj.ratio / 65535.0, t, cx);
    else if (auto* text = std::get_if<std::shared_ptr<const TextDef>>(c))
        backend_.drawStaticText(**text, t, cx);
    else if (auto* edit = std::get_if<std::shared_ptr<const EditTextDef>>(c))
        backend_.drawEditText(**edit, t, cx);
    else if (auto* bitmap = std::get_if<std::shared_ptr<const BitmapDef>>(c))
        backend_.drawBitmap(**bitmap, t, cx);
    else if (auto* video = std::get_if<std::shared_ptr<const VideoStreamDef>>(c))
        drawVideo(*video, obj.ratio, t);
}

void StageRenderer::drawVideo(const std::shared_ptr<const VideoStreamDef>& stream, int frame, const QTransform& t)
{
    if (stream->width <= 0 || stream->height <= 0)
        return;
    drawVideoPicture(videoPicture(stream, frame), stream.get(), t);
}

void StageRenderer::drawVideoPicture(const QImage& picture, const VideoStreamDef* def, const QTransform& t)
{
    if (picture.isNull())
        return;
    // The picture fills the video's declared size, whatever size the codec decoded (its own size
    // when nothing declares one).
    const double w = def && def->width > 0 ? def->width : picture.width();
    const double h = def && def->height > 0 ? def->height : picture.height();
    // Picture pixels become twips here: a picture 160 pixels wide with a declared width of 320
    // gets 20 * 320 / 160 = 40 twips per pixel. The null check above also keeps the divisors from
    // being zero.
    const QTransform fit =
        QTransform::fromScale(kTwipsPerPixel * w / picture.width(), kTwipsPerPixel * h / picture.height());
    backend_.drawVideoFrame(picture, fit * t, def && def->smoothing);
}

} // namespace swf
