// flash.geom.Transform: a clip's matrix and colour transform as geometry objects. Each read makes
// a fresh Matrix or ColorTransform (changing it changes nothing until it is assigned back); the
// clip is found again by its path on every access, as the Color class does.

#include "swf/avm1/display_classes.h"
#include "swf/avm1/internal.h"

#include "swf/runtime/clip.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {
namespace {

// Holds a path and no Clip pointer, so nothing dangles when the clip goes away. The accessors pass
// through clipOf and return undefined, or ignore the write, when the path leads to no clip.
class TransformObject final : public Object {
public:
    explicit TransformObject(Object* proto) : Object(proto, ObjectClass::Host) {}
    QString targetPath; // empty: no clip
};

// Looks up a class in the global `flash.geom` at the time of the call, so a script that replaces
// the class there gets its own version constructed. Returns null if any step of the path is
// missing.
Object* geomCtor(Vm& vm, const char* name)
{
    Object* flash = vm.get(vm.global(), QStringLiteral("flash")).object();
    Object* geom = flash ? vm.get(flash, QStringLiteral("geom")).object() : nullptr;
    return geom ? vm.get(geom, QLatin1String(name)).object() : nullptr;
}

// Null covers several cases: `self` is not a Transform, its path is empty, or the path now
// resolves to nothing or to something other than a Clip. Callers must check for it.
Clip* clipOf(Vm& vm, const Value& self)
{
    auto* t = dynamic_cast<TransformObject*>(self.object());
    if (!t || t->targetPath.isEmpty())
        return nullptr;
    return dynamic_cast<Clip*>(vm.resolveTarget(t->targetPath, nullptr));
}

// Only the translation changes unit, from twips to pixels: a tx of 200 twips is passed as 10. The
// four scale and skew terms go through as they are.
Value newMatrix(Vm& vm, const Matrix& m)
{
    Object* ctor = geomCtor(vm, "Matrix");
    if (!ctor)
        return Value();
    const Value args[6] = {
        Value(m.a), Value(m.b), Value(m.c), Value(m.d), Value(m.tx / kTwipsPerPixel), Value(m.ty / kTwipsPerPixel)};
    return construct(vm, ctor, args);
}

// Multipliers are stored as fixed point with 256 for 1.0, so 128 is passed as 0.5. Offsets are
// passed unscaled. applyColors does the reverse.
Value newColorTransform(Vm& vm, const ColorTransform& t)
{
    Object* ctor = geomCtor(vm, "ColorTransform");
    if (!ctor)
        return Value();
    const Value args[8] = {Value(t.rMul / 256.0), Value(t.gMul / 256.0), Value(t.bMul / 256.0), Value(t.aMul / 256.0),
                           Value(double(t.rAdd)), Value(double(t.gAdd)), Value(double(t.bAdd)), Value(double(t.aAdd))};
    return construct(vm, ctor, args);
}

// Drops the fraction toward zero, then limits to 16 bits: 300.9 gives 300 and 40000 gives 32767.
// Clamping before the cast matters, because an out-of-range double to int16_t is undefined. NaN
// and the infinities give 0.
int16_t clamp16(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int16_t(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Walks from the clip up to the root. Each parent goes on the left of the product, and this order
// must stay, since combining multipliers and offsets is not commutative.
ColorTransform concatenatedColors(const Clip& clip)
{
    ColorTransform t = clip.colorTransform;
    for (const Clip* p = clip.parent; p; p = p->parent)
        t = p->colorTransform * t;
    return t;
}

Value transformCtor(Vm& vm, CallArgs& c)
{
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    auto* t = vm.heap().make<TransformObject>(proto ? proto : vm.objectProto);
    t->targetPath = constructorTargetPath(vm, c.arg(0));
    return Value(static_cast<Object*>(t));
}

Value getMatrix(Vm& vm, CallArgs& c)
{
    const Clip* clip = clipOf(vm, c.thisValue);
    return clip ? newMatrix(vm, clip->matrix) : Value();
}

// Takes any object with the right property names, not just a Matrix. A term that is not finite
// falls back to its identity value, 1 for a and d and 0 for the others.
void applyMatrix(Vm& vm, Clip& clip, Object* o)
{
    auto n = [&](const char* key, double fallback) {
        return finiteOr(vm.toNumber(vm.get(o, QLatin1String(key))), fallback);
    };
    Matrix m;
    m.a = n("a", 1);
    m.b = n("b", 0);
    m.c = n("c", 0);
    m.d = n("d", 1);
    // Clamping to 1e8 pixels before scaling keeps the result at 2e9 twips at most, within a 32-bit
    // integer. Rounding gives whole twips, so 1.23 px becomes 25 twips and reads back as 1.25.
    m.tx = std::round(std::clamp(n("tx", 0), -1e8, 1e8) * kTwipsPerPixel);
    m.ty = std::round(std::clamp(n("ty", 0), -1e8, 1e8) * kTwipsPerPixel);
    clip.matrix = m;
    clip.partsValid = false; // scale and rotation are read from the new matrix
    clip.scriptTransformed = true;
}

Value setMatrix(Vm& vm, CallArgs& c)
{
    Clip* clip = clipOf(vm, c.thisValue);
    if (Object* o = c.arg(0).object(); clip && o)
        applyMatrix(vm, *clip, o);
    return Value();
}

Value getColorTransform(Vm& vm, CallArgs& c)
{
    const Clip* clip = clipOf(vm, c.thisValue);
    return clip ? newColorTransform(vm, clip->colorTransform) : Value();
}

// Scales the multipliers by 256, so 0.5 is stored as 128, and a multiplier of 128 or more stops at
// 32767. Unlike applyMatrix there is no identity fallback: a multiplier that reads as NaN becomes
// 0.
void applyColors(Vm& vm, Clip& clip, Object* o)
{
    auto n = [&](const char* key) { return vm.toNumber(vm.get(o, QLatin1String(key))); };
    ColorTransform& t = clip.colorTransform;
    t.rMul = clamp16(n("redMultiplier") * 256);
    t.gMul = clamp16(n("greenMultiplier") * 256);
    t.bMul = clamp16(n("blueMultiplier") * 256);
    t.aMul = clamp16(n("alphaMultiplier") * 256);
    t.rAdd = clamp16(n("redOffset"));
    t.gAdd = clamp16(n("greenOffset"));
    t.bAdd = clamp16(n("blueOffset"));
    t.aAdd = clamp16(n("alphaOffset"));
    clip.scriptTransformed = true;
}

Value setColorTransform(Vm& vm, CallArgs& c)
{
    Clip* clip = clipOf(vm, c.thisValue);
    if (Object* o = c.arg(0).object(); clip && o)
        applyColors(vm, *clip, o);
    return Value();
}

Value getConcatenatedMatrix(Vm& vm, CallArgs& c)
{
    const Clip* clip = clipOf(vm, c.thisValue);
    return clip ? newMatrix(vm, clip->worldMatrix()) : Value();
}

Value getConcatenatedColorTransform(Vm& vm, CallArgs& c)
{
    const Clip* clip = clipOf(vm, c.thisValue);
    return clip ? newColorTransform(vm, concatenatedColors(*clip)) : Value();
}

// The clip's bounds on the stage, in whole pixels.
Value getPixelBounds(Vm& vm, CallArgs& c)
{
    const Clip* clip = clipOf(vm, c.thisValue);
    Object* ctor = geomCtor(vm, "Rectangle");
    if (!clip || !ctor)
        return Value();
    QRectF r = clip->worldMatrix().toQTransform().mapRect(clip->localBounds());
    // Rounds outward so that partly covered pixels count. QRect takes its bottom right corner as
    // inclusive, hence the - 1: a left edge of 30 twips and a right edge of 410 give pixels 1 to
    // 20, a width of 20.
    QRect px(QPoint(int(std::floor(r.left() / kTwipsPerPixel)), int(std::floor(r.top() / kTwipsPerPixel))),
             QPoint(int(std::ceil(r.right() / kTwipsPerPixel)) - 1, int(std::ceil(r.bottom() / kTwipsPerPixel)) - 1));
    // A default QRect reports 0 for x, y, width and height, so a clip without area gives an
    // all-zero Rectangle wherever it stands.
    if (r.isEmpty())
        px = QRect();
    const Value args[4] = {Value(double(px.x())), Value(double(px.y())), Value(double(px.width())),
                           Value(double(px.height()))};
    return construct(vm, ctor, args);
}

} // namespace

// `flash.geom` must already exist on the global object; without it the class is not installed, and
// clipTransform then finds no constructor and returns undefined.
void installTransformClass(Vm& vm, Object* global)
{
    Object* flash = vm.get(global, QStringLiteral("flash")).object();
    Object* geom = flash ? vm.get(flash, QStringLiteral("geom")).object() : nullptr;
    if (!geom)
        return;
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(transformCtor, proto, true);
    geom->define(QStringLiteral("Transform"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
    struct Accessor {
        const char* name;
        NativeFn get;
        NativeFn set;
    };
    // A null setter marks the values computed from the clip and its parents, which have no single
    // place to be written back to.
    const Accessor accessors[] = {
        {"matrix", getMatrix, setMatrix},
        {"colorTransform", getColorTransform, setColorTransform},
        {"concatenatedMatrix", getConcatenatedMatrix, nullptr},
        {"concatenatedColorTransform", getConcatenatedColorTransform, nullptr},
        {"pixelBounds", getPixelBounds, nullptr},
    };
    for (const Accessor& a : accessors)
        proto->defineAccessor(QLatin1String(a.name), vm.newNative(a.get), a.set ? vm.newNative(a.set) : nullptr,
                              prop::DontEnum);
}

// A clip's `transform` property: a Transform over the clip; assigning one copies its matrix and
// colour transform onto the clip.
Value clipTransform(Vm& vm, Clip& clip)
{
    Object* ctor = geomCtor(vm, "Transform");
    if (!ctor)
        return Value();
    // The clip is handed over as an ordinary constructor argument; transformCtor reduces it to a
    // path.
    const Value args[1] = {Value(static_cast<Object*>(&clip))};
    return construct(vm, ctor, args);
}

// Reads both parts by property name, so a Transform answers through its getters with fresh objects
// whose numbers are then copied, leaving no link between the two clips. A part that is missing or
// not an object leaves that side of the clip unchanged.
void setClipTransform(Vm& vm, Clip& clip, const Value& v)
{
    Object* o = v.object();
    if (!o)
        return;
    if (Object* m = vm.get(o, QStringLiteral("matrix")).object())
        applyMatrix(vm, clip, m);
    if (Object* colours = vm.get(o, QStringLiteral("colorTransform")).object())
        applyColors(vm, clip, colours);
}

} // namespace swf::avm1
