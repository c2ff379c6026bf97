// flash.filters.DisplacementMapFilter as scripts see it: its settings, with the map point kept
// as whole pixels the way the original player keeps it.

#include "swf/avm1/bitmapdata.h"

#include "swf/avm1/internal.h"

#include <cmath>
#include <limits>
#include <optional>

namespace swf::avm1 {
namespace {

class DisplacementObject final : public Object {
public:
    explicit DisplacementObject(Object* proto) : Object(proto, ObjectClass::Host) {}
    int32_t mapX = 0, mapY = 0;
};

// A coordinate as the player stores it: a 32-bit integer, with the "integer indefinite" value a
// failed or non-finite conversion leaves.
int32_t storedCoordinate(double v)
{
    if (!std::isfinite(v) || v >= 2147483648.0 || v < -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

Value newPoint(Vm& vm, double x, double y)
{
    Object* flash = vm.get(vm.global(), QStringLiteral("flash")).object();
    Object* geom = flash ? vm.get(flash, QStringLiteral("geom")).object() : nullptr;
    Object* ctor = geom ? vm.get(geom, QStringLiteral("Point")).object() : nullptr;
    const Value args[2] = {Value(x), Value(y)};
    return ctor ? construct(vm, ctor, args) : Value();
}

// Both coordinates are converted even when the first throws; a throw leaves its coordinate
// at the indefinite value and the first error reaches the script after the point is stored.
// A point without an x or a y becomes (0, 0).
void setMapPoint(Vm& vm, DisplacementObject& f, const Value& v)
{
    Object* o = v.object();
    if (!o) {
        f.mapX = f.mapY = 0;
        return;
    }
    std::optional<Value> error;
    auto coordinate = [&](const char* key, bool& missing) {
        const Value raw = vm.get(o, QLatin1String(key));
        missing = raw.isUndefined();
        try {
            return storedCoordinate(vm.toNumber(raw));
        } catch (ScriptThrow& t) {
            if (!error)
                error = t.value;
            return std::numeric_limits<int32_t>::min();
        }
    };
    bool noX = false, noY = false;
    const int32_t x = coordinate("x", noX);
    const int32_t y = coordinate("y", noY);
    if (noX || noY)
        f.mapX = f.mapY = 0;
    else {
        f.mapX = x;
        f.mapY = y;
    }
    if (error)
        vm.throwValue(*error);
}

Value getMapPoint(Vm& vm, CallArgs& c)
{
    auto* f = dynamic_cast<DisplacementObject*>(c.thisValue.object());
    return f ? newPoint(vm, f->mapX, f->mapY) : Value();
}

Value putMapPoint(Vm& vm, CallArgs& c)
{
    if (auto* f = dynamic_cast<DisplacementObject*>(c.thisValue.object()))
        setMapPoint(vm, *f, c.arg(0));
    return Value();
}

const char* const kPlain[7] = {"mapBitmap", "componentX", "componentY", "scaleX", "scaleY", "mode", "color"};

Value dmCtor(Vm& vm, CallArgs& c)
{
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    auto* f = vm.heap().make<DisplacementObject>(proto ? proto : vm.objectProto);
    const Value defaults[7] = {
        Value(), Value(0.0), Value(0.0), Value(0.0), Value(0.0), Value(vm.str(QStringLiteral("wrap"))), Value(0.0)};
    // Constructor order: mapBitmap, mapPoint, componentX, componentY, scaleX, scaleY, mode, color, alpha.
    f->define(QLatin1String(kPlain[0]), c.count() > 0 ? c.arg(0) : defaults[0]);
    for (size_t i = 1; i < 7; ++i)
        f->define(QLatin1String(kPlain[i]), c.count() > i + 1 ? c.arg(i + 1) : defaults[i]);
    f->define(QStringLiteral("alpha"), c.count() > 8 ? Value(vm.toNumber(c.arg(8))) : Value(0.0));
    if (c.count() > 1)
        setMapPoint(vm, *f, c.arg(1));
    return Value(static_cast<Object*>(f));
}

Value dmClone(Vm& vm, CallArgs& c)
{
    auto* f = dynamic_cast<DisplacementObject*>(c.thisValue.object());
    if (!f)
        return Value();
    auto* copy = vm.heap().make<DisplacementObject>(f->proto());
    copy->mapX = f->mapX;
    copy->mapY = f->mapY;
    for (const char* key : kPlain)
        copy->define(QLatin1String(key), vm.get(f, QLatin1String(key)));
    copy->define(QStringLiteral("alpha"), vm.get(f, QStringLiteral("alpha")));
    return Value(static_cast<Object*>(copy));
}

} // namespace

void installDisplacementMapFilter(Vm& vm, Object* filters)
{
    Object* proto = vm.newObject();
    if (Object* base = vm.get(filters, QStringLiteral("BitmapFilter")).object())
        if (Object* baseProto = vm.get(base, QStringLiteral("prototype")).object())
            proto->setProto(baseProto);
    NativeFunction* ctor = vm.newClass(dmCtor, proto, true);
    proto->defineAccessor(QStringLiteral("mapPoint"), vm.newNative(getMapPoint), vm.newNative(putMapPoint),
                          prop::DontEnum);
    vm.method(proto, QStringLiteral("clone"), dmClone);
    filters->define(QStringLiteral("DisplacementMapFilter"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
}

} // namespace swf::avm1
