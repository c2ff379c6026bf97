// Where BitmapData meets the stage: MovieClip.attachBitmap and beginBitmapFill show a script's
// pixels, BitmapData.loadBitmap copies a library bitmap by its linkage name.

#include "swf/avm1/bitmapdata.h"
#include "swf/avm1/display_classes.h"

#include "swf/avm1/internal.h"
#include "swf/model/dictionary.h"
#include "swf/model/moviedata.h"
#include "swf/render/bitmap_pixels.h"
#include "swf/render/qpainterbackend.h"
#include "swf/runtime/clip_parts.h"
#include "swf/runtime/script_stage.h"
#include "swf/runtime/stagerenderer.h"

#include <QPainter>

#include <cmath>

namespace swf::avm1 {
namespace {

// The cast is unchecked: these functions need a Vm whose host is a ScriptStage.
ScriptStage& stageOf(Vm& vm) { return static_cast<ScriptStage&>(vm.host()); }

// Null when the receiver is not a stage object or does not resolve to a Clip; callers then return
// undefined.
Clip* receiverClip(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o || !o->isStageObject())
        return nullptr;
    return dynamic_cast<Clip*>(vm.resolveClip(static_cast<StageObject*>(o)));
}

// The drawing is made on first use and belongs to the clip, so the reference must not outlive it.
Drawing& drawingOf(Clip* k)
{
    if (!k->drawing)
        k->drawing = std::make_unique<Drawing>();
    return *k->drawing;
}

FillKind bitmapFillKind(bool repeat, bool smooth)
{
    if (repeat)
        return smooth ? FillKind::RepeatingBitmap : FillKind::RepeatingBitmapHard;
    return smooth ? FillKind::ClippedBitmap : FillKind::ClippedBitmapHard;
}

// attachBitmap(bitmap, depth, pixelSnapping, smoothing): the pixels shown at a depth of the clip,
// one stage pixel each, following later changes to the bitmap.
Value mcAttachBitmap(Vm& vm, CallArgs& c)
{
    Clip* k = receiverClip(vm, c);
    std::shared_ptr<BitmapPixels> px = bitmapPixelsOf(c.arg(0));
    // The depth is required; without it nothing is attached.
    if (!k || !px || c.count() < 2)
        return Value();
    // The bitmap gets a new empty clip of its own at that depth and is drawn there as a filled
    // rectangle, leaving the receiver's own drawing alone. The pixelSnapping argument is not read.
    Clip* holder = stageOf(vm).makeEmptyClip(k, QString(), vm.toInt32(c.arg(1)));
    if (!holder)
        return Value();
    FillStyle f;
    f.kind = bitmapFillKind(false, c.count() > 3 && vm.toBoolean(c.arg(3)));
    f.scriptPixels = px;
    f.matrix = Matrix{20, 0, 0, 20, 0, 0}; // bitmap pixels to twips
    Drawing& d = drawingOf(holder);
    // The outline is in twips: a 100 by 50 bitmap gives a rectangle of 2000 by 1000.
    const double w = px->width() * 20.0, h = px->height() * 20.0;
    d.moveTo(QPointF(0, 0));
    d.beginFill(f);
    d.lineTo(QPointF(w, 0));
    d.lineTo(QPointF(w, h));
    d.lineTo(QPointF(0, h));
    d.lineTo(QPointF(0, 0));
    d.endFill();
    return Value();
}

// beginBitmapFill(bitmap, matrix, repeat = true, smoothing = false).
Value mcBeginBitmapFill(Vm& vm, CallArgs& c)
{
    Clip* k = receiverClip(vm, c);
    std::shared_ptr<BitmapPixels> px = bitmapPixelsOf(c.arg(0));
    if (!k || !px)
        return Value();
    FillStyle f;
    // The defaults differ: a missing repeat means true, a missing smoothing means false.
    f.kind = bitmapFillKind(c.count() <= 2 || vm.toBoolean(c.arg(2)), c.count() > 3 && vm.toBoolean(c.arg(3)));
    f.scriptPixels = px;
    Matrix m{1, 0, 0, 1, 0, 0};
    if (Object* o = c.arg(1).object()) {
        // A member that is undefined falls back to its identity value, so a partial matrix object
        // still works.
        auto n = [&](const char* key, double dflt) {
            const Value v = vm.get(o, QLatin1String(key));
            return v.isUndefined() ? dflt : vm.toNumber(v);
        };
        m = Matrix{n("a", 1), n("b", 0), n("c", 0), n("d", 1), n("tx", 0), n("ty", 0)};
    }
    // The script's matrix is in pixels and the fill's in twips. An identity matrix gives the same
    // factor of 20 as attachBitmap.
    f.matrix = Matrix{20, 0, 0, 20, 0, 0} * m;
    // Only opens the fill; the shape has to come from later drawing calls on the clip.
    drawingOf(k).beginFill(f);
    return Value();
}

// BitmapData.loadBitmap(linkageName): a copy of the library bitmap, or undefined.
Value loadBitmap(Vm& vm, CallArgs& c)
{
    if (c.count() < 1)
        return Value();
    // The name is looked up in the root clip's movie, whichever clip's script makes the call.
    Clip* root = stageOf(vm).root();
    if (!root || !root->movie)
        return Value();
    const MovieData& movie = *root->movie;
    const QString name = vm.toString(c.arg(0));
    auto it = movie.exports.find(name);
    if (it == movie.exports.end())
        return Value();
    auto bitmap = movie.dictionary.get<BitmapDef>(it->second);
    if (!bitmap || bitmap->image.isNull())
        return Value();
    // One 32-bit value per pixel with alpha in the top byte, which both the scan and the row copy
    // below rely on.
    const QImage image = bitmap->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The new bitmap is transparent only if some pixel has alpha below 255; the scan stops at the
    // first one found.
    bool transparent = false;
    for (int y = 0; y < image.height() && !transparent; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] >> 24) != 0xFF) {
                transparent = true;
                break;
            }
    }
    std::shared_ptr<BitmapPixels> px = BitmapPixels::create(image.width(), image.height(), transparent);
    if (!px)
        return Value();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::copy(line, line + image.width(), &px->at(0, y));
    }
    // The prototype comes from the object loadBitmap was called on, normally the class itself,
    // with the plain object prototype as a fallback.
    Object* proto = c.thisValue.object() ? vm.get(c.thisValue.object(), QStringLiteral("prototype")).object() : nullptr;
    auto* b = vm.heap().make<BitmapDataObject>(proto ? proto : vm.objectProto);
    b->pixels = std::move(px);
    return Value(static_cast<Object*>(b));
}

// BitmapData.draw of a clip: the clip and its children as the stage would draw them, but in
// the clip's own coordinates (its placement ignored) mapped by `matrix` onto the bitmap.
bool drawClip(Vm& vm, const Value& v, QPainter& painter, const QTransform& matrix)
{
    Object* o = v.object();
    if (!o || !o->isStageObject())
        return false;
    auto* clip = dynamic_cast<Clip*>(vm.resolveClip(static_cast<StageObject*>(o)));
    if (!clip || !clip->movie)
        return false;
    ScriptStage& stage = stageOf(vm);
    DisplayObject item = stage.snapshotOf(clip);
    // The snapshot carries the clip's placement and colour transform. Both are reset on the copy,
    // so the clip on the stage is not changed.
    item.matrix = Matrix{};
    item.colorTransform = ColorTransform{};
    DisplayObject root;
    root.children.push_back(std::move(item));
    const MovieData& data = *clip->movie;
    FrameSetup setup;
    setup.background = Rgba{0, 0, 0, 0};
    setup.viewport = QRect(QPoint(0, 0), QSize(painter.device()->width(), painter.device()->height()));
    // Qt applies the left factor first: twips become pixels, then matrix maps them. A point at
    // 2000 twips becomes 100 pixels, and 200 under a doubling matrix.
    setup.stageToDevice = QTransform::fromScale(0.05, 0.05) * matrix;
    // The square root of the determinant gives one average scale: 2 across and 8 down make 4, so
    // 0.2 here. The absolute value allows for mirrored matrices, whose determinant is negative.
    setup.stageScale = 0.05 * std::sqrt(std::abs(matrix.determinant()));
    setup.stageVisible = true;
    // The definitions come from the clip's own movie, which may have been loaded into the stage's
    // movie.
    setup.dictionary = &data.dictionary;
    setup.fonts = data.fontLookup();
    // The player's frame thread may be painting the same shapes: the stage's movie holds the lock
    // for every movie loaded into it.
    std::lock_guard painting(stage.movie().paintMutex);
    // Declared after the lock, so the backend is destroyed before the lock is released.
    QPainterBackend backend(painter);
    renderFrame(data, root, backend, setup);
    return true;
}

} // namespace

void installBitmapDisplay(Vm& vm, Object* global, Object* movieClipProto)
{
    // A shared hook through which BitmapData code can reach the stage drawing above.
    drawClipIntoBitmap = drawClip;
    vm.method(movieClipProto, QStringLiteral("attachBitmap"), mcAttachBitmap);
    vm.method(movieClipProto, QStringLiteral("beginBitmapFill"), mcBeginBitmapFill);
    Object* flash = vm.get(global, QStringLiteral("flash")).object();
    Object* display = flash ? vm.get(flash, QStringLiteral("display")).object() : nullptr;
    // The class must already exist under flash.display when this runs; otherwise loadBitmap is
    // left out without an error.
    if (Object* cls = display ? vm.get(display, QStringLiteral("BitmapData")).object() : nullptr)
        vm.method(cls, QStringLiteral("loadBitmap"), loadBitmap);
}

} // namespace swf::avm1
