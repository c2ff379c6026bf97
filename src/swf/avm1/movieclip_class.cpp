// MovieClip, Button and TextField prototypes and the player-wide objects (Key, Mouse, Stage,
// Selection, Color) over the scripted stage.

#include "swf/avm1/display_classes.h"
#include "swf/avm1/text_classes.h"

#include "swf/runtime/clip_parts.h"
#include "swf/runtime/script_stage.h"

#include <cmath>

namespace swf::avm1 {
namespace {

// Connects ActionScript calls on clips and on the player-wide objects to the scripted stage.
// installDisplayClasses builds the prototypes and globals out of native functions. When a script
// calls a clip method, thisClip turns `this` into a Clip, the arguments are converted, and the
// work goes to the Clip, to its Drawing or to the ScriptStage found through stageOf. Units change
// at this border: scripts speak in pixels and script depths, while clips hold twips and depths
// shifted by kDepthOffset. A receiver that is no clip makes a clip method do nothing and return
// undefined, so a null check follows the thisClip calls.
ScriptStage* gStage = nullptr; // one scripted stage per machine; set while installing

// The downcast is unchecked: calling one of these natives on a Vm with another kind of host would
// be undefined behaviour.
ScriptStage& stageOf(Vm& vm)
{
    // The host of every machine that has these classes is a ScriptStage.
    return static_cast<ScriptStage&>(vm.host());
}

// Finds the clip a native works on, or null, which callers must check. The fallback to the current
// target or running timeline applies to an undefined `this` alone; a number, a string or a plain
// object as `this` gives null.
Clip* thisClip(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    // Called by name from a script (createEmptyMovieClip(...)): the script's current target
    // (tellTarget moves it), else the running timeline.
    if (!o && c.thisValue.isUndefined()) {
        // A current target that does not resolve to a Clip is no failure: control falls through to
        // the running timeline below.
        if (StageObject* t = vm.currentTarget())
            if (auto* clip = dynamic_cast<Clip*>(vm.resolveClip(t)))
                return clip;
        return stageOf(vm).runningTarget();
    }
    if (!o || !o->isStageObject())
        return nullptr;
    // The object goes through resolveClip before use, and the dynamic_cast turns both a null
    // result and a stage object of another kind into null, so callers need a single test.
    StageObject* s = vm.resolveClip(static_cast<StageObject*>(o));
    return dynamic_cast<Clip*>(s);
}

// Null becomes undefined, so natives can pass on a stage or child lookup without testing it first.
Value clipValue(Clip* c) { return c ? Value(static_cast<Object*>(c)) : Value(); }

// gotoAndPlay/gotoAndStop: a number is a 1-based frame, a string a label or a number in text.
void gotoArg(Vm& vm, Clip* clip, const Value& frame, StageObject::AfterGoto after)
{
    if (!clip)
        return;
    // Text is tried as a label before it is read as a number, so a label named "5" wins over frame
    // 5.
    if (frame.isString()) {
        QString text = frame.str->text;
        // The last colon splits the text, so the path may hold colons itself: "a:b:3" is frame "3"
        // of the path "a:b".
        int colon = int(text.lastIndexOf(u':'));
        if (colon >= 0) {
            // "path:frame" names a frame of another timeline.
            StageObject* other = vm.resolveTarget(text.left(colon), clip);
            // From here on `clip` is the other timeline. If the path leads to no clip the call
            // ends, and the clip the method was called on neither moves nor changes its play
            // state.
            clip = dynamic_cast<Clip*>(other);
            if (!clip)
                return;
            text = text.mid(colon + 1);
        }
        if (clip->gotoLabel(text, after)) {
            stageOf(vm).runQueue();
            return;
        }
        bool ok = false;
        int n = text.toInt(&ok);
        // "12" goes to index 11. Text that is neither a label nor a whole number keeps the current
        // frame and just applies the play or stop half of the call.
        if (ok)
            clip->gotoFrame(n - 1, after);
        else if (after == StageObject::AfterGoto::Stop)
            clip->stop();
        else if (after == StageObject::AfterGoto::Play)
            clip->play();
        return;
    }
    double n = vm.toNumber(frame);
    // A value that is not a number has no frame to go to. gotoAndStop still stops the clip, but
    // gotoAndPlay leaves it as it was, unlike the text case above.
    if (std::isnan(n)) {
        if (after == StageObject::AfterGoto::Stop)
            clip->stop();
        return;
    }
    // Cut toward zero first, then moved from 1-based to 0-based: 2.9 becomes 2, then index 1.
    // Frame 0 reaches gotoFrame as -1, so the range check is not done here.
    clip->gotoFrame(int(std::trunc(n)) - 1, after);
    stageOf(vm).runQueue();
}

Value mcGotoAndPlay(Vm& vm, CallArgs& c)
{
    gotoArg(vm, thisClip(vm, c), c.arg(0), StageObject::AfterGoto::Play);
    return Value();
}
Value mcGotoAndStop(Vm& vm, CallArgs& c)
{
    gotoArg(vm, thisClip(vm, c), c.arg(0), StageObject::AfterGoto::Stop);
    return Value();
}
Value mcPlay(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c))
        k->play();
    return Value();
}
Value mcStop(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c))
        k->stop();
    return Value();
}
Value mcNextFrame(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c))
        k->nextFrame();
    return Value();
}
Value mcPrevFrame(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c))
        k->prevFrame();
    return Value();
}

// Turns a script depth into the form stored in Clip::depth; mcGetDepth does the reverse. The value
// is clamped to the script range before the shift, so -20000 is treated as -16384. Out-of-range
// depths are therefore pulled in, not refused, and a caller that wants a refusal has to test the
// number itself.
int depthArg(Vm& vm, const Value& v)
{
    // Depths are 32-bit integers: larger numbers wrap around (2^32 is depth 0).
    const int32_t d = toInt32Number(vm.toNumber(v));
    return std::clamp(d, -16384, 2130690045) + kDepthOffset;
}

Value mcAttachMovie(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k || c.count() < 3)
        return Value();
    // Optional: null when the fourth argument is not an object.
    Object* init = c.arg(3).object();
    // Depths past the top of the script range attach nothing.
    if (toInt32Number(vm.toNumber(c.arg(2))) > 2130690044)
        return Value();
    // The range test has to come before this call, since depthArg would clamp a depth that is too
    // high and the clip would be attached at the top instead of refused.
    return clipValue(stageOf(vm).attach(k, vm.toString(c.arg(0)), vm.toString(c.arg(1)), depthArg(vm, c.arg(2)), init));
}

// Needs a name and a depth. Unlike attachMovie it has no range test of its own, so a depth that is
// too high is clamped by depthArg and the clip is still made.
Value mcCreateEmptyMovieClip(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k || c.count() < 2)
        return Value();
    Clip* n = stageOf(vm).makeEmptyClip(k, vm.toString(c.arg(0)), depthArg(vm, c.arg(1)));
    return clipValue(n);
}

Value mcCreateTextField(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    // Name, depth, x, y, width and height are all required; with fewer, no field is made.
    if (!k || c.count() < 6)
        return Value();
    // Whole pixels (cut toward zero; NaN and the infinities as 0); a negative size makes the box
    // reach left of or above the field's origin.
    auto whole = [&](size_t i) { return double(vm.toInt32(c.arg(i))); };
    // The box is handed over in pixels; no conversion to twips happens here.
    QRectF r(whole(2), whole(3), whole(4), whole(5));
    Clip* n = stageOf(vm).makeTextField(k, vm.toString(c.arg(0)), depthArg(vm, c.arg(1)), r);
    // The field is created for every version, but scripts below SWF 8 get undefined back and have
    // to reach it by name.
    return vm.currentVersion() >= 8 ? clipValue(n) : Value();
}

// The third argument is an optional init object, passed as null when it is not an object; name and
// depth are required.
Value mcDuplicateMovieClip(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k || c.count() < 2)
        return Value();
    return clipValue(stageOf(vm).duplicate(k, vm.toString(c.arg(0)), depthArg(vm, c.arg(1)), c.arg(2).object()));
}

Value mcRemoveMovieClip(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c))
        stageOf(vm).removeSprite(k);
    return Value();
}

// Undoes the shift added by depthArg. Button uses this function as well, and TextField through
// tfGetDepth, which works because thisClip accepts whatever resolves to a Clip.
Value mcGetDepth(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    return k ? Value(double(k->depth - kDepthOffset)) : Value();
}

Value mcGetNextHighestDepth(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    // Starting at 0 means children at negative depths never pull the answer below 0: children at
    // -5 and 3 give 4, a lone child at -5 gives 0, and so does an empty clip.
    int next = 0;
    for (Clip* child : k->children)
        next = std::max(next, child->depth - kDepthOffset + 1);
    return Value(double(next));
}

// The depth passes through depthArg so that it compares with the stored, shifted depths. An
// unoccupied depth returns undefined.
Value mcGetInstanceAtDepth(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k || c.count() < 1)
        return Value();
    Clip* child = k->childAtDepth(depthArg(vm, c.arg(0)));
    return clipValue(child);
}

// Works out a target depth and the sibling that holds it, if there is one, then exchanges the two.
// The argument may be a clip, a path or a depth. A clip without a parent has no siblings to trade
// with and is left alone.
Value mcSwapDepths(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k || !k->parent || c.count() < 1)
        return Value();
    Clip* parent = k->parent;
    int target;
    Clip* other = nullptr;
    const Value arg = c.arg(0);
    // Refused before the numeric branch, where a NaN would wrap to 0 and move the clip to depth 0.
    if (arg.isUndefined())
        return Value();
    // Text that reads as a number is a depth and other text is a path: "5" means depth 5, "box"
    // means the clip of that name.
    StageObject* named = nullptr;
    if (Object* o = arg.object(); o && o->isStageObject())
        named = vm.resolveClip(static_cast<StageObject*>(o));
    else if (arg.isString() && std::isnan(vm.toNumber(arg)))
        named = vm.resolveTarget(vm.toString(arg), k); // a path to the clip to swap with
    if (named) {
        // Depths have meaning only among children of one parent, so a clip from elsewhere cannot
        // be swapped with.
        other = dynamic_cast<Clip*>(named);
        if (!other || other->parent != parent)
            return Value();
        target = other->depth;
    } else {
        // Depths wrap as 32-bit integers (NaN is 0); numbers outside the script range move nothing.
        const int32_t d = toInt32Number(vm.toNumber(arg));
        if (d < -16384 || d > 2130690044)
            return Value();
        target = d + kDepthOffset;
        other = parent->childAtDepth(target);
    }
    // The clip already stands at that depth, or was named as its own partner. Going on would erase
    // and insert the same clip twice.
    if (other == k)
        return Value();
    // Both clips leave the child list before their depths change and return afterwards, so the
    // list never holds a clip whose depth changed under it. `other` must take k->depth before k
    // gets the target: with k at 3 and other at 7, other becomes 3 and then k becomes 7. If the
    // target depth is free, k simply moves there.
    parent->eraseChild(k);
    if (other) {
        parent->eraseChild(other);
        other->depth = k->depth;
        other->scriptCreated = true;
        parent->insertChild(other);
    }
    k->depth = target;
    // Both moved clips are marked as script-created. tfRemoveTextField tests this flag, so a text
    // field that took part in a swap can afterwards be removed by script.
    k->scriptCreated = true;
    parent->insertChild(k);
    return Value();
}

// The edges are stored exactly as given, so the caller converts from twips to pixels first.
Object* rectObject(Vm& vm, const QRectF& r, bool asBounds)
{
    Object* o = vm.newObject();
    if (asBounds) {
        o->define(QStringLiteral("xMin"), Value(r.left()));
        o->define(QStringLiteral("xMax"), Value(r.right()));
        o->define(QStringLiteral("yMin"), Value(r.top()));
        o->define(QStringLiteral("yMax"), Value(r.bottom()));
    }
    return o;
}

// The clip at the top of the movie `k` belongs to: a loaded movie's holder, or a level.
const Clip* movieTop(const Clip* k)
{
    // The walk may end at `k` itself. A result that still has a parent is a loaded movie's holder
    // and one without is a level, which is the distinction mcGetBounds relies on.
    while (k->parent && !k->movieRoot)
        k = k->parent;
    return k;
}

// Serves both getBounds and getRect. The clip's local box in twips is mapped to the world, from
// there into the target clip's space, and is divided down to pixels last.
Value mcGetBounds(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    ScriptStage& stage = stageOf(vm);
    // A SWF 8 or later script of a loaded movie asking about one of that movie's clips turns
    // the far corner one twip out for good; the first movie's own scripts leave it.
    if (vm.currentVersion() >= 8 && movieTop(k)->parent)
        stage.boundsOfNothingRounded = true;
    QRectF b = k->localBounds();
    QTransform toTarget;
    Clip* target = k;
    // Without an argument the clip's own space is used. An argument that is not a clip, a path in
    // text included, returns undefined instead of falling back to that.
    if (c.count() >= 1) {
        Object* o = c.arg(0).object();
        target = o && o->isStageObject() ? dynamic_cast<Clip*>(vm.resolveClip(static_cast<StageObject*>(o))) : nullptr;
        if (!target)
            return Value();
    }
    // Qt applies the left factor first, so this goes from k to the world and then into the target.
    // A target whose matrix cannot be inverted, such as one scaled to zero, leaves the result in
    // world space.
    if (target != k) {
        bool ok = false;
        QTransform inv = target->worldMatrix().toQTransform().inverted(&ok);
        toTarget = k->worldMatrix().toQTransform() * (ok ? inv : QTransform());
    }
    // isNull means that width and height are both zero, so a box flat in one direction still
    // counts as content and is mapped normally.
    if (b.isNull()) {
        // A clip with nothing in it stands at the far corner of the twip range; which twip
        // depends on what called before and, for a loaded movie's clip, on the first movie's
        // version.
        const bool loadedUnderSwf8 = movieTop(k)->parent && vm.rootVersion() >= 8;
        // The two corners differ by one twip: 0x8000000 / 20 is 6710886.4 and 0x7ffffff / 20 is
        // 6710886.35. The target's transform is not applied to this corner.
        const double edge = (stage.boundsOfNothingRounded || loadedUnderSwf8 ? 0x8000000 : 0x7ffffff) / 20.0;
        QRectF none(edge, edge, 0, 0);
        return Value(rectObject(vm, none, true));
    }
    QRectF r = toTarget.mapRect(b);
    QRectF px(r.left() / 20, r.top() / 20, r.width() / 20, r.height() / 20);
    return Value(rectObject(vm, px, true));
}

// The point's own x and y, both numbers, in whole twips; false leaves the point as it is.
bool pointArg(Vm& vm, Object* pt, QPointF& out)
{
    const QString xName = QStringLiteral("x"), yName = QStringLiteral("y");
    if (!pt || !vm.hasOwn(pt, xName) || !vm.hasOwn(pt, yName))
        return false;
    const Value x = vm.get(pt, xName), y = vm.get(pt, yName);
    if (!x.isNumber() || !y.isNumber())
        return false;
    // With 20 twips to the pixel, 1.23 becomes 24.6 and then 25 twips.
    out = QPointF(std::round(x.num * kTwipsPerPixel), std::round(y.num * kTwipsPerPixel));
    return true;
}

// Moves the point through `m`; the result lands on whole twips too (the nearest one, or the
// next one up for the way back into a clip).
void movePoint(Vm& vm, Object* pt, const QPointF& twips, const QTransform& m, bool up = false)
{
    const QPointF p = m.map(twips);
    // The small slack keeps floating-point noise from raising a value that is really whole: with
    // `up`, 40.0000001 stays 40 twips while 40.2 becomes 41, which is 2.05 pixels.
    auto snap = [up](double v) { return (up ? std::ceil(v - 1e-6) : std::round(v)) / kTwipsPerPixel; };
    // The caller's own object is overwritten, which is why localToGlobal and globalToLocal return
    // undefined.
    vm.set(pt, QStringLiteral("x"), Value(snap(p.x())));
    vm.set(pt, QStringLiteral("y"), Value(snap(p.y())));
}

Value mcLocalToGlobal(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    Object* pt = c.arg(0).object();
    QPointF p;
    if (k && pointArg(vm, pt, p))
        movePoint(vm, pt, p, k->worldMatrix().toQTransform());
    return Value();
}

// The way back from world space needs the inverse of the clip's matrix. If there is none, as for a
// clip scaled to zero, the point keeps its values.
Value mcGlobalToLocal(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    Object* pt = c.arg(0).object();
    QPointF p;
    if (!k || !pointArg(vm, pt, p))
        return Value();
    bool ok = false;
    QTransform inv = k->worldMatrix().toQTransform().inverted(&ok);
    if (ok)
        movePoint(vm, pt, p, inv, true);
    return Value();
}

Value mcHitTest(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    // Two or more arguments mean a point test. The point is turned into twips but not mapped by
    // this clip's matrix, and the optional third argument is passed on as a boolean. With fewer
    // arguments the first must be a clip.
    if (c.count() >= 2) {
        QPointF p(vm.toNumber(c.arg(0)) * kTwipsPerPixel, vm.toNumber(c.arg(1)) * kTwipsPerPixel);
        return Value(k->hitTestPoint(p, vm.toBoolean(c.arg(2))));
    }
    Object* o = c.arg(0).object();
    Clip* other = o && o->isStageObject() ? dynamic_cast<Clip*>(vm.resolveClip(static_cast<StageObject*>(o))) : nullptr;
    if (!other)
        return Value(false);
    QRectF a = k->localBounds(), b = other->localBounds();
    // A clip without content hits nothing. Its null box would otherwise be mapped and compared as
    // a point.
    if (a.isNull() || b.isNull())
        return Value(false);
    // mapRect returns the upright box around the mapped corners, so a rotated clip is tested by
    // that larger box and not by its outline. Boxes that merely share an edge do not intersect.
    QRectF wa = k->worldMatrix().toQTransform().mapRect(a), wb = other->worldMatrix().toQTransform().mapRect(b);
    return Value(wa.intersects(wb));
}

Value mcStartDrag(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    double rect[4];
    // The limits count only if all four follow the lock flag; otherwise `rect` stays unfilled and
    // null is passed. The array lives on this stack frame, so startDrag must not keep the pointer.
    bool hasRect = c.count() >= 5;
    for (int i = 0; i < 4 && hasRect; ++i)
        rect[i] = vm.toNumber(c.arg(size_t(i + 1)));
    stageOf(vm).startDrag(k, vm.toBoolean(c.arg(0)), hasRect ? rect : nullptr);
    return Value();
}

Value mcStopDrag(Vm& vm, CallArgs&)
{
    stageOf(vm).stopDrag();
    return Value();
}

// loadMovie(url): the movie or picture at `url` replaces what the clip shows, at the next frame;
// loadMovie("") and unloadMovie() empty it.
Value mcLoadMovie(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c))
        stageOf(vm).requestMovieLoad(k, -1, c.count() > 0 ? vm.toString(c.arg(0)) : QString(), nullptr);
    return Value();
}

// The version of the movie the clip's content comes from; -1 for a loaded picture.
Value mcGetSWFVersion(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    return Value(stageOf(vm).isPicture(k->movie) ? -1 : k->movie->info.version);
}

Value mcUnloadMovie(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c))
        stageOf(vm).requestMovieLoad(k, -1, QString(), nullptr);
    return Value();
}

Value mcLoadVariables(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k || c.count() == 0)
        return Value();
    // Variables travel as a URL request aimed at the clip's path, not through requestMovieLoad,
    // and the loadVariables flag is what tells the request apart from a movie load.
    UrlRequest r;
    r.url = vm.toString(c.arg(0));
    r.target = k->targetPath();
    r.loadTarget = true;
    r.loadVariables = true;
    r.source = k;
    stageOf(vm).requestUrl(r);
    return Value();
}

// Answers both getBytesLoaded and getBytesTotal. The two are thus equal, and a script that waits
// for loaded to reach total goes on at once.
Value mcGetBytesTotal(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    return Value(stageOf(vm).bytesTotalOf(k));
}

// Does not look at `this`, so it works whatever it is called on. The method word is compared in
// upper case, so "post" is Post; other words, or none, send no variables method.
Value mcGetURL(Vm& vm, CallArgs& c)
{
    UrlRequest r;
    r.url = vm.toString(c.arg(0));
    r.target = c.count() > 1 ? vm.toString(c.arg(1)) : QString();
    QString method = c.count() > 2 ? vm.toString(c.arg(2)).toUpper() : QString();
    r.method = method == u"GET" ? UrlMethod::Get : method == u"POST" ? UrlMethod::Post : UrlMethod::None;
    stageOf(vm).requestUrl(r);
    return Value();
}

Value mcNoop(Vm&, CallArgs&) { return Value(); }

// setMask(clip) masks this clip by another (which is then not drawn itself); setMask(null) undoes it.
Value mcSetMask(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    Clip* mask = nullptr;
    const Value arg = c.arg(0);
    if (Object* o = arg.object(); o && o->isStageObject())
        mask = dynamic_cast<Clip*>(vm.resolveClip(static_cast<StageObject*>(o)));
    else if (arg.isString())
        mask = dynamic_cast<Clip*>(vm.resolveTarget(vm.toString(arg), k));
    // The link is kept from both ends, k->mask and mask->maskedBy, and both must change together.
    // The back pointer is cleared only if it still names k, so that another clip's link is not
    // broken.
    if (k->mask && k->mask->maskedBy == k)
        k->mask->maskedBy = nullptr;
    k->mask = nullptr;
    // By now the old mask is gone. Null, a path that finds no clip, or the clip itself therefore
    // all end with no mask, and still return true.
    if (!mask || mask == k)
        return Value(true);
    // If A was masked by M and B now takes M, A's pointer must be cleared, or A would go on using
    // a mask whose back pointer names B.
    if (mask->maskedBy && mask->maskedBy->mask == mask)
        mask->maskedBy->mask = nullptr; // a clip masks one clip at a time
    mask->maskedBy = k;
    k->mask = mask;
    return Value(true);
}

// ---- drawing API ----------------------------------------------------------------------------------

Drawing& drawingOf(Clip* k)
{
    // Made on first use, so clips that are never drawn on carry no Drawing. Calls such as clear or
    // endFill create one too.
    if (!k->drawing)
        k->drawing = std::make_unique<Drawing>();
    return *k->drawing;
}

// Packs 0xRRGGBB and a percentage into bytes: 0xFF8000 gives 255, 128, 0, bits above the low 24
// are dropped, and an alpha of 20 becomes 51. A missing alpha is fully opaque, while one that is
// not a number is fully transparent.
Rgba colorArg(Vm& vm, const Value& rgb, const Value& alpha)
{
    uint32_t x = uint32_t(vm.toInt32(rgb));
    double a = alpha.isUndefined() ? 100 : vm.toNumber(alpha);
    if (std::isnan(a))
        a = 0;
    a = std::clamp(a, 0.0, 100.0);
    return Rgba{uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x), uint8_t(std::lround(a * 2.55))};
}

// NaN and infinities become 0 so that they never enter a path. Unlike pointArg, this does not
// round to whole twips.
QPointF twipsPoint(Vm& vm, const Value& x, const Value& y)
{
    double px = vm.toNumber(x), py = vm.toNumber(y);
    if (!std::isfinite(px))
        px = 0;
    if (!std::isfinite(py))
        py = 0;
    return QPointF(px * kTwipsPerPixel, py * kTwipsPerPixel);
}

Value mcMoveTo(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c); k && c.count() >= 2)
        drawingOf(k).moveTo(twipsPoint(vm, c.arg(0), c.arg(1)));
    return Value();
}

Value mcLineTo(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c); k && c.count() >= 2)
        drawingOf(k).lineTo(twipsPoint(vm, c.arg(0), c.arg(1)));
    return Value();
}

// The first pair is the control point and the second the end point. With fewer than four arguments
// nothing is drawn.
Value mcCurveTo(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c); k && c.count() >= 4)
        drawingOf(k).curveTo(twipsPoint(vm, c.arg(0), c.arg(1)), twipsPoint(vm, c.arg(2), c.arg(3)));
    return Value();
}

Value mcBeginFill(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    if (c.count() == 0 || c.arg(0).isNullish()) {
        drawingOf(k).endFill();
        return Value();
    }
    FillStyle f;
    f.kind = FillKind::Solid;
    f.color = colorArg(vm, c.arg(0), c.arg(1));
    drawingOf(k).beginFill(f);
    return Value();
}

// The arguments beginGradientFill and lineGradientStyle share: type, colors, alphas, ratios,
// matrix, then optionally spreadMethod, interpolationMethod and focalPointRatio. False when they
// make no gradient.
bool gradientFromArgs(Vm& vm, CallArgs& c, FillStyle& f)
{
    // The runtime refuses, changing nothing: a missing matrix or extra arguments, a type other
    // than exactly "linear" or "radial", arrays of different lengths, a ratio outside (-1, 256).
    if (c.count() < 5 || c.count() > 8)
        return false;
    const QString type = vm.toString(c.arg(0));
    if (type != u"linear" && type != u"radial")
        return false;
    // Anything that is not an object is refused here, before properties are read from it.
    Object* colors = c.arg(1).object();
    Object* alphas = c.arg(2).object();
    Object* ratios = c.arg(3).object();
    Object* m = c.arg(4).object();
    if (!colors || !alphas || !ratios || !m)
        return false;
    // `f` is filled in as the checks go on, so after a false return it may hold half a gradient.
    // Callers pass a fresh FillStyle and drop it on refusal.
    f.kind = type == u"radial" ? FillKind::RadialGradient : FillKind::LinearGradient;
    const int n = vm.toInt32(vm.get(colors, QStringLiteral("length")));
    if (n != vm.toInt32(vm.get(alphas, QStringLiteral("length")))
        || n != vm.toInt32(vm.get(ratios, QStringLiteral("length"))))
        return false;
    // The full lengths have to match, but just the first 15 entries are used: three arrays of 20
    // give 15 stops. A zero or negative length gives none and is refused below.
    for (int i = 0; i < std::clamp(n, 0, 15); ++i) {
        QString idx = QString::number(i);
        GradientStop s;
        s.color = colorArg(vm, vm.get(colors, idx), vm.get(alphas, idx));
        const double ratio = vm.toNumber(vm.get(ratios, idx));
        // NaN fails both comparisons, so it gets through and becomes 0 below. Values just outside
        // the byte range pass as well and are cut: -0.5 gives 0 and 255.5 gives 255.
        if (ratio <= -1 || ratio >= 256)
            return false;
        s.ratio = uint8_t(std::isnan(ratio) ? 0.0 : std::clamp(ratio, 0.0, 255.0));
        f.gradient.stops.push_back(s);
    }
    if (f.gradient.stops.empty())
        return false;
    // spreadMethod, interpolationMethod and focalPointRatio (Flash 8): unknown words keep the defaults.
    if (c.count() > 5) {
        const QString spread = vm.toString(c.arg(5));
        if (spread == u"reflect")
            f.gradient.spread = SpreadMode::Reflect;
        else if (spread == u"repeat")
            f.gradient.spread = SpreadMode::Repeat;
    }
    if (c.count() > 6 && vm.toString(c.arg(6)) == u"linearRGB")
        f.gradient.interpolation = InterpolationMode::LinearRgb;
    // Applies to radial gradients alone. A focal ratio of 0, or one that is not finite, leaves a
    // plain radial fill; 0.3 becomes 76 / 256, or 0.296875.
    if (c.count() > 7 && f.kind == FillKind::RadialGradient) {
        const double focal = vm.toNumber(c.arg(7));
        if (std::isfinite(focal) && focal != 0) {
            f.kind = FillKind::FocalGradient;
            // Kept as a shape record keeps it: 8.8 fixed point, cut toward zero.
            f.gradient.focalPoint = std::trunc(std::clamp(focal, -1.0, 1.0) * 256) / 256;
        }
    }
    auto num = [&](const char* name) { return vm.toNumber(vm.get(m, QLatin1String(name))); };
    Value mt = vm.get(m, QStringLiteral("matrixType"));
    // The gradient square spans 32768 units; matrices map it into the clip (pixels for
    // translations, which become twips here).
    if (mt.isString() && mt.str->text == u"box") {
        // 1638.4 is 32768 / 20, so the scale takes the gradient square straight to twips: w = 100
        // gives about 0.061, and 32768 times that is 2000 twips. The square is centred on its
        // origin, so rotation turns about the middle of the box and the translation points there:
        // x = 10 with w = 100 gives 60 pixels, or 1200 twips.
        double w = num("w"), h = num("h"), r = num("r"), x = num("x"), y = num("y");
        if (std::isnan(r))
            r = 0;
        double cs = std::cos(r), sn = std::sin(r);
        double sx = w / 1638.4, sy = h / 1638.4;
        f.matrix = Matrix{cs * sx, sn * sx, -sn * sy, cs * sy, (x + w / 2) * 20, (y + h / 2) * 20};
    } else if (vm.get(m, QStringLiteral("tx")).isUndefined() && !vm.get(m, QStringLiteral("g")).isUndefined()) {
        // The 3x3 form {a, b, d, e, g, h}.
        f.matrix = Matrix{num("a"), num("b"), num("d"), num("e"), num("g") * 20, num("h") * 20};
    } else {
        // The form {a, b, c, d, tx, ty}. It is also used when an object has both tx and g, as the
        // 3x3 form requires tx to be missing. The four scale terms are taken as they are; the
        // translation alone is multiplied up to twips.
        f.matrix = Matrix{num("a"), num("b"), num("c"), num("d"), num("tx") * 20, num("ty") * 20};
    }
    return true;
}

Value mcBeginGradientFill(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    // No type at all ends the fill, as beginFill() does; any other refusal keeps it.
    if (c.count() == 0 || c.arg(0).isUndefined()) {
        drawingOf(k).endFill();
        return Value();
    }
    FillStyle f;
    if (gradientFromArgs(vm, c, f))
        drawingOf(k).beginFill(f);
    return Value();
}

// The lines of the style in force are painted with the gradient from here on.
Value mcLineGradientStyle(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    FillStyle f;
    if (!k || !gradientFromArgs(vm, c, f))
        return Value();
    Drawing& drawing = drawingOf(k);
    if (!drawing.hasLine)
        return Value();
    // Starts from a copy of the style in force, so width, caps and joins carry over and the fill
    // is the one thing replaced. With no line in force there is nothing to paint, and the call is
    // ignored.
    LineStyle line = drawing.line;
    line.hasFill = true;
    line.fill = f;
    drawing.lineStyle(true, line);
    return Value();
}

Value mcLineStyle(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (!k)
        return Value();
    // No thickness switches lines off. That differs from a thickness of 0, which sets a line of
    // width 0.
    if (c.count() == 0 || c.arg(0).isUndefined()) {
        drawingOf(k).lineStyle(false, LineStyle{});
        return Value();
    }
    LineStyle l;
    double w = vm.toNumber(c.arg(0));
    if (!std::isfinite(w))
        w = 0;
    // Clamped before scaling, so the largest value is 255 * 20 = 5100, which fits 16 bits.
    // Fractions of a twip are cut: 1.52 pixels is 30.4, stored as 30.
    l.width = uint16_t(std::clamp(w, 0.0, 255.0) * kTwipsPerPixel);
    l.color = colorArg(vm, c.arg(1), c.arg(2));
    if (c.count() > 4) {
        QString scale = vm.toString(c.arg(4));
        // The word names the direction that still scales, so "vertical" switches off horizontal
        // scaling and "horizontal" switches off vertical; "none" switches off both.
        l.noHScale = scale == u"none" || scale == u"vertical";
        l.noVScale = scale == u"none" || scale == u"horizontal";
    }
    if (c.count() > 5) {
        QString cap = vm.toString(c.arg(5));
        // A word that is not recognised gives round caps, as the join below falls back to round.
        // Leaving the argument out keeps the default of LineStyle instead.
        l.startCap = l.endCap = cap == u"none" ? CapStyle::None : cap == u"square" ? CapStyle::Square : CapStyle::Round;
    }
    if (c.count() > 6) {
        QString join = vm.toString(c.arg(6));
        l.join = join == u"miter" ? JoinStyle::Miter : join == u"bevel" ? JoinStyle::Bevel : JoinStyle::Round;
    }
    if (c.count() > 7)
        l.miterLimit = std::clamp(vm.toNumber(c.arg(7)), 1.0, 255.0);
    drawingOf(k).lineStyle(true, l);
    return Value();
}

Value mcEndFill(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c))
        drawingOf(k).endFill();
    return Value();
}

Value mcClear(Vm& vm, CallArgs& c)
{
    if (Clip* k = thisClip(vm, c))
        drawingOf(k).clear();
    return Value();
}

// ---- TextField -----------------------------------------------------------------------------------

Value tfGetDepth(Vm& vm, CallArgs& c) { return mcGetDepth(vm, c); }

// Only fields made or moved by script can go; one placed by the timeline ignores the call.
Value tfRemoveTextField(Vm& vm, CallArgs& c)
{
    Clip* k = thisClip(vm, c);
    if (k && k->scriptCreated)
        stageOf(vm).removeClip(k, false);
    return Value();
}

// ---- Key, Mouse, Stage ---------------------------------------------------------------------------

Value keyIsDown(Vm& vm, CallArgs& c) { return Value(stageOf(vm).keyIsDown(int(vm.toInt32(c.arg(0))))); }
Value keyGetCode(Vm& vm, CallArgs&) { return Value(double(stageOf(vm).lastKey())); }
Value keyGetAscii(Vm& vm, CallArgs&) { return Value(double(stageOf(vm).lastChar())); }
Value keyIsToggled(Vm& vm, CallArgs& c) { return Value(stageOf(vm).keyIsToggled(int(vm.toInt32(c.arg(0))))); }

// Returns whether the pointer was visible before the call, so the old state is read before it is
// overwritten: a first hide returns 1, a second returns 0. mouseShow reports the same way, giving
// 0 after a hide.
Value mouseHide(Vm& vm, CallArgs&)
{
    bool was = !stageOf(vm).pointerHidden;
    stageOf(vm).pointerHidden = true;
    return Value(was ? 1 : 0);
}

Value mouseShow(Vm& vm, CallArgs&)
{
    bool wasHidden = stageOf(vm).pointerHidden;
    stageOf(vm).pointerHidden = false;
    return Value(wasHidden ? 0 : 1);
}

// The size of the movie in level 0 (one loaded over the first brings its own).
Value stageWidth(Vm& vm, CallArgs&) { return Value(double(stageOf(vm).root()->movie->info.stageWidth())); }
Value stageHeight(Vm& vm, CallArgs&) { return Value(double(stageOf(vm).root()->movie->info.stageHeight())); }

// Constructor shared by MovieClip, Button and TextField: it hands back the new object untouched,
// as their behaviour sits on the prototypes.
Value ctorReturnThis(Vm&, CallArgs& c) { return c.thisValue; }

// Adds the listener methods by calling AsBroadcaster.initialize through the machine. AsBroadcaster
// must therefore be in `global` before installDisplayClasses runs; if it is not, the target is
// silently left without them.
void makeBroadcaster(Vm& vm, Object* global, Object* target)
{
    Value bc = vm.get(global, QStringLiteral("AsBroadcaster"));
    if (Object* b = bc.object()) {
        Value args[] = {Value(target)};
        vm.callMethod(b, QStringLiteral("initialize"), args);
    }
}

// Defines a property computed on each read. No setter is supplied, and the flags keep it out of
// enumeration and protect it from deletion.
void getter(Vm& vm, Object* on, const char* name, NativeFn fn)
{
    NativeFunction* g = vm.newNative(fn);
    on->defineAccessor(QLatin1String(name), g, nullptr, prop::DontEnum | prop::DontDelete);
}

} // namespace

// Accepts a stage object or a path, the latter resolved from the script's current target. Null,
// undefined and a target that cannot be found give a null string.
QString constructorTargetPath(Vm& vm, const Value& arg)
{
    StageObject* target = nullptr;
    if (Object* o = arg.object(); o && o->isStageObject())
        target = vm.resolveClip(static_cast<StageObject*>(o));
    else if (!arg.isNullish())
        target = vm.resolveTarget(vm.toString(arg), vm.currentTarget());
    return target ? target->targetPath() : QString();
}

// Builds the classes and objects, publishes them in `global` and also stores the main ones on the
// stage. The stage's pointers keep naming these objects even if a script later assigns something
// else to the global name. AsBroadcaster has to be defined beforehand, because Key, Mouse and
// Stage are made broadcasters here.
void installDisplayClasses(ScriptStage& stage, Vm& vm, Object* global)
{
    gStage = &stage;
    // MovieClip
    Object* mcProto = vm.newObject();
    NativeFunction* mcCtor = vm.newClass(ctorReturnThis, mcProto);
    global->define(QStringLiteral("MovieClip"), Value(static_cast<Object*>(mcCtor)), prop::DontEnum);
    const std::pair<const char*, NativeFn> mcMethods[] = {
        {"gotoAndPlay", mcGotoAndPlay},
        {"gotoAndStop", mcGotoAndStop},
        {"play", mcPlay},
        {"stop", mcStop},
        {"nextFrame", mcNextFrame},
        {"prevFrame", mcPrevFrame},
        {"attachMovie", mcAttachMovie},
        {"createEmptyMovieClip", mcCreateEmptyMovieClip},
        {"createTextField", mcCreateTextField},
        {"duplicateMovieClip", mcDuplicateMovieClip},
        {"removeMovieClip", mcRemoveMovieClip},
        {"getDepth", mcGetDepth},
        {"getNextHighestDepth", mcGetNextHighestDepth},
        {"getInstanceAtDepth", mcGetInstanceAtDepth},
        {"swapDepths", mcSwapDepths},
        {"getBounds", mcGetBounds},
        {"getRect", mcGetBounds},
        {"localToGlobal", mcLocalToGlobal},
        {"globalToLocal", mcGlobalToLocal},
        {"hitTest", mcHitTest},
        {"startDrag", mcStartDrag},
        {"stopDrag", mcStopDrag},
        {"getBytesLoaded", mcGetBytesTotal},
        {"getBytesTotal", mcGetBytesTotal},
        {"getURL", mcGetURL},
        {"loadMovie", mcLoadMovie},
        {"unloadMovie", mcUnloadMovie},
        {"loadVariables", mcLoadVariables},
        {"setMask", mcSetMask},
        {"moveTo", mcMoveTo},
        {"lineTo", mcLineTo},
        {"curveTo", mcCurveTo},
        {"beginFill", mcBeginFill},
        {"beginGradientFill", mcBeginGradientFill},
        {"beginBitmapFill", mcNoop},
        {"lineStyle", mcLineStyle},
        {"lineGradientStyle", mcLineGradientStyle},
        {"endFill", mcEndFill},
        {"clear", mcClear},
        {"getSWFVersion", mcGetSWFVersion},
    };
    for (const auto& [name, fn] : mcMethods)
        if (fn)
            vm.method(mcProto, QLatin1String(name), fn);
    // SWF 5 scripts do not see getDepth (it came with SWF 6).
    if (Property* p = mcProto->findOwn(QStringLiteral("getDepth"), true))
        p->flags |= prop::OnlySwf6Up;
    stage.movieClipProto = mcProto;
    installBitmapDisplay(vm, global, mcProto);

    // Button
    Object* btnProto = vm.newObject();
    NativeFunction* btnCtor = vm.newClass(ctorReturnThis, btnProto);
    global->define(QStringLiteral("Button"), Value(static_cast<Object*>(btnCtor)), prop::DontEnum);
    vm.method(btnProto, QStringLiteral("getDepth"), mcGetDepth);
    stage.buttonProto = btnProto;

    // TextField
    Object* tfProto = vm.newObject();
    NativeFunction* tfCtor = vm.newClass(ctorReturnThis, tfProto);
    global->define(QStringLiteral("TextField"), Value(static_cast<Object*>(tfCtor)), prop::DontEnum);
    vm.method(tfProto, QStringLiteral("getDepth"), tfGetDepth);
    vm.method(tfProto, QStringLiteral("removeTextField"), tfRemoveTextField);
    installTextFieldClass(vm, tfProto);
    stage.textFieldProto = tfProto;
    installVideoClass(stage, vm, global);

    // Key
    Object* key = vm.newObject();
    // Scripts hand these codes back to the natives: Key.isDown(Key.LEFT) reaches keyIsDown with
    // 37. They are defined read-only, so a script cannot shift what a name means.
    const std::pair<const char*, int> keyCodes[] = {
        {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40},
        {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},      {"INSERT", 45},
        {"LEFT", 37},     {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},     {"SHIFT", 16},
        {"SPACE", 32},    {"TAB", 9},       {"UP", 38},      {"ALT", 18},
    };
    for (const auto& [name, code] : keyCodes)
        key->define(QLatin1String(name), Value(code), prop::Hidden | prop::ReadOnly);
    vm.method(key, QStringLiteral("isDown"), keyIsDown);
    vm.method(key, QStringLiteral("getCode"), keyGetCode);
    vm.method(key, QStringLiteral("getAscii"), keyGetAscii);
    vm.method(key, QStringLiteral("isToggled"), keyIsToggled);
    makeBroadcaster(vm, global, key);
    global->define(QStringLiteral("Key"), Value(key), prop::DontEnum);
    stage.keyObject = key;

    // Mouse
    Object* mouse = vm.newObject();
    vm.method(mouse, QStringLiteral("hide"), mouseHide);
    vm.method(mouse, QStringLiteral("show"), mouseShow);
    makeBroadcaster(vm, global, mouse);
    global->define(QStringLiteral("Mouse"), Value(mouse), prop::DontEnum);
    stage.mouseObject = mouse;

    // Stage
    Object* st = vm.newObject();
    // Accessors, not stored values, so a read reports the size of the movie that is in level 0 at
    // that moment.
    getter(vm, st, "width", stageWidth);
    getter(vm, st, "height", stageHeight);
    st->define(QStringLiteral("scaleMode"), Value(vm.str(QStringLiteral("showAll"))), prop::DontEnum);
    st->define(QStringLiteral("align"), Value(vm.emptyString()), prop::DontEnum);
    st->define(QStringLiteral("showMenu"), Value(true), prop::DontEnum);
    makeBroadcaster(vm, global, st);
    global->define(QStringLiteral("Stage"), Value(st), prop::DontEnum);
    stage.stageObject = st;

    installSelectionClass(vm, global, stage.selectionObject);
}

} // namespace swf::avm1
