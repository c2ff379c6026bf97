// flash.geom.ColorTransform: four multipliers and four offsets a script hands to
// BitmapData.colorTransform, draw and Transform.

#include "swf/avm1/bitmapdata.h"

#include "swf/avm1/internal.h"

namespace swf::avm1 {
namespace {

// Implements the script's colour transform as an ordinary object with eight numeric properties,
// which the methods read and write by name. The order of kKeys matters: multipliers fill slots 0
// to 3 and offsets 4 to 7, with channels in the same order, so slot i + 4 is the offset for
// multiplier i. The constructor's arguments follow that order too. The rgb accessor is a view over
// the three colour offsets and stores nothing itself.
const char* const kKeys[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                              "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

Value ctCtor(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    // Missing arguments give the identity, multipliers 1 and offsets 0. The test is on the
    // argument count, so an undefined passed explicitly is converted to a number instead of taking
    // the default.
    for (size_t i = 0; i < 8; ++i)
        vm.set(o, QLatin1String(kKeys[i]), c.count() > i ? Value(vm.toNumber(c.arg(i))) : Value(i < 4 ? 1.0 : 0.0));
    return Value();
}

Value ctToString(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    QString s = QStringLiteral("(");
    for (size_t i = 0; i < 8; ++i) {
        if (i)
            s += QStringLiteral(", ");
        s += QLatin1String(kKeys[i]) + '=' + vm.toString(vm.get(o, QLatin1String(kKeys[i])));
    }
    return Value(vm.str(s + ')'));
}

// Packs the low eight bits of each colour offset, so values outside 0 to 255 wrap: 256 reads as 0
// and -1 as 255.
Value ctGetRgb(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    const uint32_t r = uint32_t(vm.toInt32(vm.get(o, QStringLiteral("redOffset")))) & 0xFF;
    const uint32_t g = uint32_t(vm.toInt32(vm.get(o, QStringLiteral("greenOffset")))) & 0xFF;
    const uint32_t b = uint32_t(vm.toInt32(vm.get(o, QStringLiteral("blueOffset")))) & 0xFF;
    return Value(double((r << 16) | (g << 8) | b));
}

// Setting rgb makes a tint: the colour multipliers drop to 0 and the offsets take the colour.
Value ctSetRgb(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    const uint32_t rgb = uint32_t(vm.toInt32(c.arg(0)));
    // Stops at 3 to leave alphaMultiplier alone; alphaOffset is not written either.
    for (int i = 0; i < 3; ++i)
        vm.set(o, QLatin1String(kKeys[i]), Value(0.0));
    vm.set(o, QStringLiteral("redOffset"), Value(double((rgb >> 16) & 0xFF)));
    vm.set(o, QStringLiteral("greenOffset"), Value(double((rgb >> 8) & 0xFF)));
    vm.set(o, QStringLiteral("blueOffset"), Value(double(rgb & 0xFF)));
    return Value();
}

// this = this applied after `second`.
Value ctConcat(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    Object* s = c.arg(0).object();
    if (!o || !s)
        return Value();
    // Both transforms are read in full before anything is written, so concatenating an object with
    // itself still works from the old values.
    double a[8], b[8];
    for (size_t i = 0; i < 8; ++i) {
        a[i] = vm.toNumber(vm.get(o, QLatin1String(kKeys[i])));
        b[i] = vm.toNumber(vm.get(s, QLatin1String(kKeys[i])));
    }
    for (size_t i = 0; i < 4; ++i) {
        // Follows from a * (b * x + bOff) + aOff. With this at 0.5 and 10 and `second` at 2 and
        // 20, the offset becomes 10 + 0.5 * 20 = 20 and the multiplier 1.
        vm.set(o, QLatin1String(kKeys[i + 4]), Value(a[i + 4] + a[i] * b[i + 4]));
        vm.set(o, QLatin1String(kKeys[i]), Value(a[i] * b[i]));
    }
    return Value();
}

} // namespace

void installColorTransformClass(Vm& vm, Object* geom)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(ctCtor, proto);
    vm.method(proto, QStringLiteral("toString"), ctToString);
    vm.method(proto, QStringLiteral("concat"), ctConcat);
    proto->defineAccessor(QStringLiteral("rgb"), vm.newNative(ctGetRgb), vm.newNative(ctSetRgb), prop::DontEnum);
    geom->define(QStringLiteral("ColorTransform"), Value(static_cast<Object*>(ctor)));
}

} // namespace swf::avm1
