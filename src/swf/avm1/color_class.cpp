// The Color class: tints and colour transforms a script puts on a clip (setRGB, setTransform) and
// reads back. The clip is found again by its path on every call, like the Sound class's target.

#include "swf/avm1/display_classes.h"

#include "swf/runtime/clip.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {
namespace {

// Lets a script tint a clip by writing straight into the clip's colorTransform. A ColorObject
// holds only a path, so the script methods resolve the clip anew through targetOf and return
// undefined when nothing is found. The transform lives on the clip, so two Color objects with the
// same target see each other's changes. setTransform and getTransform both walk kFields, which
// pairs each script key with a transform member and its unit.
class ColorObject final : public Object {
public:
    explicit ColorObject(Object* proto) : Object(proto, ObjectClass::Host) {}
    QString targetPath; // empty: no clip
};

// Null covers a `this` that is not a ColorObject, an empty path, and a path that leads to
// something other than a Clip. Callers must test for it before touching the transform.
Clip* targetOf(Vm& vm, CallArgs& c)
{
    auto* color = dynamic_cast<ColorObject*>(c.thisValue.object());
    if (!color || color->targetPath.isEmpty())
        return nullptr;
    return dynamic_cast<Clip*>(vm.resolveTarget(color->targetPath, nullptr));
}

int16_t clamp16(double v)
{
    // NaN and infinities become 0 here, because std::clamp passes NaN through and converting that
    // to an integer is undefined. Finite values lose their fraction toward zero, then saturate:
    // 40000 gives 32767.
    if (!std::isfinite(v))
        return 0;
    return int16_t(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

Value colorCtor(Vm& vm, CallArgs& c)
{
    // The new object takes the callee's current prototype, falling back to the plain object
    // prototype when that is not an object.
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    auto* color = vm.heap().make<ColorObject>(proto ? proto : vm.objectProto);
    color->targetPath = constructorTargetPath(vm, c.arg(0));
    return Value(static_cast<Object*>(color));
}

// A tint: every colour channel replaced by the given one, alpha kept.
Value colorSetRGB(Vm& vm, CallArgs& c)
{
    Clip* clip = targetOf(vm, c);
    if (!clip || c.count() == 0)
        return Value();
    const uint32_t rgb = uint32_t(vm.toInt32(c.arg(0)));
    ColorTransform& t = clip->colorTransform;
    // With the multipliers at 0 only the offsets decide the colour: 0xFF8000 stores 255, 128 and
    // 0. Bits above the low 24 are masked off.
    t.rMul = t.gMul = t.bMul = 0;
    t.rAdd = int16_t((rgb >> 16) & 0xFF);
    t.gAdd = int16_t((rgb >> 8) & 0xFF);
    t.bAdd = int16_t(rgb & 0xFF);
    clip->scriptTransformed = true;
    return Value();
}

Value colorGetRGB(Vm& vm, CallArgs& c)
{
    Clip* clip = targetOf(vm, c);
    if (!clip)
        return Value();
    const ColorTransform& t = clip->colorTransform;
    // Only the offsets are read, so multipliers set through setTransform don't show. Masking keeps
    // a negative offset inside its own byte: -1 reads as 255.
    return Value(double(((t.rAdd & 0xFF) << 16) | ((t.gAdd & 0xFF) << 8) | (t.bAdd & 0xFF)));
}

// The transform object's keys: percents (a) and offsets (b) per channel.
struct Field {
    const char* name;
    int16_t ColorTransform::*member;
    bool percent;
};
constexpr Field kFields[] = {
    {"ra", &ColorTransform::rMul, true},  {"rb", &ColorTransform::rAdd, false}, {"ga", &ColorTransform::gMul, true},
    {"gb", &ColorTransform::gAdd, false}, {"ba", &ColorTransform::bMul, true},  {"bb", &ColorTransform::bAdd, false},
    {"aa", &ColorTransform::aMul, true},  {"ab", &ColorTransform::aAdd, false},
};

Value colorSetTransform(Vm& vm, CallArgs& c)
{
    Clip* clip = targetOf(vm, c);
    Object* o = c.arg(0).object();
    if (!clip || !o)
        return Value();
    for (const Field& f : kFields) {
        const QString key = QLatin1String(f.name);
        if (!vm.has(o, key))
            continue; // a key left out keeps its value
        const double v = vm.toNumber(vm.get(o, key));
        // Multipliers are stored in 256ths, so 50 percent becomes 128. The fraction is cut: 33
        // gives 84.48, stored as 84, which getTransform reports as 32.8125.
        clip->colorTransform.*f.member = clamp16(f.percent ? v * 256.0 / 100.0 : v);
    }
    clip->scriptTransformed = true;
    return Value();
}

Value colorGetTransform(Vm& vm, CallArgs& c)
{
    Clip* clip = targetOf(vm, c);
    if (!clip)
        return Value();
    Object* out = vm.newObject();
    for (const Field& f : kFields) {
        const double v = clip->colorTransform.*f.member;
        out->define(QLatin1String(f.name), Value(f.percent ? v * 100.0 / 256.0 : v));
    }
    return Value(out);
}

} // namespace

void installColorClass(Vm& vm, Object* global)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(colorCtor, proto, true);
    global->define(QStringLiteral("Color"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
    vm.method(proto, QStringLiteral("setRGB"), colorSetRGB);
    vm.method(proto, QStringLiteral("getRGB"), colorGetRGB);
    vm.method(proto, QStringLiteral("setTransform"), colorSetTransform);
    vm.method(proto, QStringLiteral("getTransform"), colorGetTransform);
}

} // namespace swf::avm1
