// flash.geom.Matrix: a 2x3 affine matrix (a, b, c, d, tx, ty) kept as six ordinary properties, so
// that scripts may read, write and enumerate them; the methods read them back as numbers. Also the
// arithmetic of flash.geom.Point, whose constructor and toString live with Rectangle.

#include "swf/avm1/internal.h"

#include <array>
#include <cmath>

namespace swf::avm1 {

namespace {

// Matrix and Point objects have no native state here: their numbers live in script properties,
// fetched when a method starts and stored back when it ends. Matrix methods use read() to get six
// numbers in the order of this table, work on them as a Six, and write() them back in the same
// order. Operations that add a step, such as scale and rotate, go through concat(). Point
// functions fetch coordinates with readPoint() and build results with newPoint(), which
// transform() also uses to apply a matrix to a point. Reordering the table would break the
// arithmetic, which goes by index.
const char* const kKeys[] = {"a", "b", "c", "d", "tx", "ty"};

using Six = std::array<double, 6>;

Six read(Vm& vm, Object* o)
{
    Six m{};
    for (size_t i = 0; i < 6; ++i)
        m[i] = vm.toNumber(vm.get(o, QLatin1String(kKeys[i])));
    return m;
}

void write(Vm& vm, Object* o, const Six& m)
{
    for (size_t i = 0; i < 6; ++i)
        vm.set(o, QLatin1String(kKeys[i]), Value(m[i]));
}

// `m` followed by `n`: the matrix that applies m first, then n.
Six concat(const Six& m, const Six& n)
{
    // A point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty. Order matters: scaling by 2 and
    // then moving by 10 gives tx = 10 and sends x = 3 to 16, while moving first gives tx = 20 and
    // sends it to 26.
    return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],        m[2] * n[0] + m[3] * n[2],
            m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

// `missing` applies when the argument was not passed; a passed undefined is still converted by
// toNumber.
double number(Vm& vm, CallArgs& c, size_t i, double missing) { return c.count() > i ? vm.toNumber(c.arg(i)) : missing; }

Value matrixCtor(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    // No arguments: the identity. Any argument: each of the six as given, undefined when left out.
    for (size_t i = 0; i < 6; ++i) {
        // Indexes 0 and 3 are a and d, the diagonal. Arguments are stored without conversion, so a
        // string stays a string until a method reads it as a number.
        const Value v = c.count() == 0 ? Value(i == 0 || i == 3 ? 1.0 : 0.0) : c.arg(i);
        vm.set(o, QLatin1String(kKeys[i]), v);
    }
    return Value();
}

// Prints the properties as they are, without going through read(), so values that are not numbers
// show up in their own text form. The identity prints as (a=1, b=0, c=0, d=1, tx=0, ty=0).
Value matrixToString(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    QString text = QStringLiteral("(");
    for (size_t i = 0; i < 6; ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += QLatin1String(kKeys[i]) + u'=' + vm.toString(vm.get(o, QLatin1String(kKeys[i])));
    }
    return Value(vm.str(text + u')'));
}

// Taking over the prototype lets the copy find the same methods without running the constructor.
// The six values are copied unconverted, and other properties are left behind.
Value matrixClone(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    Object* copy = vm.newObject();
    copy->setProto(o->proto());
    for (const char* key : kKeys)
        vm.set(copy, QLatin1String(key), vm.get(o, QLatin1String(key)));
    return Value(copy);
}

Value matrixIdentity(Vm& vm, CallArgs& c)
{
    if (Object* o = c.thisValue.object())
        write(vm, o, {1, 0, 0, 1, 0, 0});
    return Value();
}

Value matrixConcat(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    Object* other = c.arg(0).object();
    // Both matrices are read in full before anything is written, so concatenating a matrix with
    // itself works.
    if (o && other)
        write(vm, o, concat(read(vm, o), read(vm, other)));
    return Value();
}

// The scaling comes after the existing matrix, so it also affects the translation: tx = 10 scaled
// by 2 becomes 20.
Value matrixScale(Vm& vm, CallArgs& c)
{
    if (Object* o = c.thisValue.object())
        write(vm, o, concat(read(vm, o), {vm.toNumber(c.arg(0)), 0, 0, vm.toNumber(c.arg(1)), 0, 0}));
    return Value();
}

Value matrixRotate(Vm& vm, CallArgs& c)
{
    if (Object* o = c.thisValue.object()) {
        const double angle = vm.toNumber(c.arg(0));
        const double cos = std::cos(angle), sin = std::sin(angle);
        // The angle is in radians. A quarter turn sends (1, 0) to (0, 1), and tx and ty are turned
        // as well.
        write(vm, o, concat(read(vm, o), {cos, sin, -sin, cos, 0, 0}));
    }
    return Value();
}

// Adding to tx and ty gives what concat() with a pure move would give, since a move that comes
// last leaves a to d alone.
Value matrixTranslate(Vm& vm, CallArgs& c)
{
    if (Object* o = c.thisValue.object()) {
        Six m = read(vm, o);
        m[4] += vm.toNumber(c.arg(0));
        m[5] += vm.toNumber(c.arg(1));
        write(vm, o, m);
    }
    return Value();
}

Value matrixInvert(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    const Six m = read(vm, o);
    const double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0) {
        // A matrix that flattens the plane has no inverse: it becomes the identity.
        write(vm, o, {1, 0, 0, 1, 0, 0});
        return Value();
    }
    // The entry for c is called cc because `c` is the call's arguments.
    const double a = m[3] / det, b = -m[1] / det, cc = -m[2] / det, d = m[0] / det;
    // The new move undoes the old one after it has passed through the inverted a to d. For {2, 0,
    // 0, 4, 10, 20} det is 8 and the result is {0.5, 0, 0, 0.25, -5, -5}, which takes (10, 20)
    // back to (0, 0).
    write(vm, o, {a, b, cc, d, -(a * m[4] + cc * m[5]), -(b * m[4] + d * m[5])});
    return Value();
}

// Scale, then rotate, then move. The rotation is read as given (a missing one makes the matrix
// NaN, as in the reference player); a missing move is none.
Value matrixCreateBox(Vm& vm, CallArgs& c)
{
    if (Object* o = c.thisValue.object()) {
        const double sx = vm.toNumber(c.arg(0)), sy = vm.toNumber(c.arg(1)), angle = vm.toNumber(c.arg(2));
        const double cos = std::cos(angle), sin = std::sin(angle);
        // The previous matrix is not read: all six values are replaced.
        write(vm, o, {cos * sx, sin * sy, -sin * sx, cos * sy, number(vm, c, 3, 0), number(vm, c, 4, 0)});
    }
    return Value();
}

// The matrix a gradient fill uses to cover a box of `width` x `height`: gradients are defined on a
// square of 1638.4 twips' side centred on the origin.
Value matrixCreateGradientBox(Vm& vm, CallArgs& c)
{
    if (Object* o = c.thisValue.object()) {
        const double width = vm.toNumber(c.arg(0)), height = vm.toNumber(c.arg(1));
        // Unlike in createBox, an undefined or missing rotation counts as 0 here.
        const double angle = c.arg(2).isUndefined() ? 0.0 : vm.toNumber(c.arg(2));
        const double cos = std::cos(angle), sin = std::sin(angle);
        const double sx = width / 1638.4, sy = height / 1638.4;
        // The square is centred on the origin, so half the box size is added to place its corner
        // at the given position. With width 100, x = 20 and no rotation, the centre lands at 70
        // and the edges at 20 and 120.
        write(vm, o,
              {cos * sx, sin * sy, -sin * sx, cos * sy, number(vm, c, 3, 0) + width / 2,
               number(vm, c, 4, 0) + height / 2});
    }
    return Value();
}

// Sets x and y directly and does not run Point's constructor.
Value newPoint(Vm& vm, double x, double y)
{
    Object* p = vm.newObject();
    Value geom = vm.get(vm.global(), QStringLiteral("flash"));
    // The prototype is looked up through the script-visible flash.geom.Point on each call, so a
    // replaced class takes effect. If a step of the path is not an object, the result keeps the
    // prototype it got from newObject().
    if (Object* flash = geom.object())
        if (Object* g = vm.get(flash, QStringLiteral("geom")).object())
            if (Object* ctor = vm.get(g, QStringLiteral("Point")).object())
                if (Object* proto = vm.get(ctor, QStringLiteral("prototype")).object())
                    p->setProto(proto);
    vm.set(p, QStringLiteral("x"), Value(x));
    vm.set(p, QStringLiteral("y"), Value(y));
    return Value(p);
}

// withMove decides whether tx and ty count. For {2, 0, 0, 2, 10, 0} the point (3, 4) becomes (16,
// 8) with the move and (6, 8) without it. An argument that is not an object gives a point of NaN
// coordinates.
Value transform(Vm& vm, CallArgs& c, bool withMove)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    const Six m = read(vm, o);
    double x = NAN, y = NAN;
    if (Object* point = c.arg(0).object()) {
        x = vm.toNumber(vm.get(point, QStringLiteral("x")));
        y = vm.toNumber(vm.get(point, QStringLiteral("y")));
    }
    return newPoint(vm, m[0] * x + m[2] * y + (withMove ? m[4] : 0), m[1] * x + m[3] * y + (withMove ? m[5] : 0));
}

// ---- Point arithmetic ----

bool readPoint(Vm& vm, const Value& v, double& x, double& y)
{
    // Both outputs are set even on failure, so callers that ignore the result carry on with NaN
    // instead of uninitialised values.
    Object* p = v.object();
    x = p ? vm.toNumber(vm.get(p, QStringLiteral("x"))) : NAN;
    y = p ? vm.toNumber(vm.get(p, QStringLiteral("y"))) : NAN;
    return p != nullptr;
}

Value pointAdd(Vm& vm, CallArgs& c)
{
    double x, y, ox, oy;
    readPoint(vm, c.thisValue, x, y);
    readPoint(vm, c.arg(0), ox, oy);
    return newPoint(vm, x + ox, y + oy);
}

Value pointSubtract(Vm& vm, CallArgs& c)
{
    double x, y, ox, oy;
    readPoint(vm, c.thisValue, x, y);
    readPoint(vm, c.arg(0), ox, oy);
    return newPoint(vm, x - ox, y - oy);
}

Value pointClone(Vm& vm, CallArgs& c)
{
    double x, y;
    readPoint(vm, c.thisValue, x, y);
    return newPoint(vm, x, y);
}

Value pointEquals(Vm& vm, CallArgs& c)
{
    double x, y, ox, oy;
    readPoint(vm, c.thisValue, x, y);
    if (!readPoint(vm, c.arg(0), ox, oy))
        return Value(false);
    // NaN compares unequal to everything, so a point with a NaN coordinate does not equal even
    // itself, and a `this` that is not an object gives false.
    return Value(x == ox && y == oy);
}

// Scales the point to the length asked for (a zero point stays where it is).
Value pointNormalize(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    double x, y;
    if (!readPoint(vm, c.thisValue, x, y))
        return Value();
    const double length = std::hypot(x, y);
    // The test is false for NaN as well as for zero, which prevents a division by zero and leaves
    // such points unchanged. Normalizing (3, 4) to 10 gives length 5, k = 2 and the point (6, 8).
    if (length > 0) {
        const double k = vm.toNumber(c.arg(0)) / length;
        vm.set(o, QStringLiteral("x"), Value(x * k));
        vm.set(o, QStringLiteral("y"), Value(y * k));
    }
    return Value();
}

// Changes the point in place, whereas pointAdd() returns a new one.
Value pointOffset(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    double x, y;
    if (!readPoint(vm, c.thisValue, x, y))
        return Value();
    vm.set(o, QStringLiteral("x"), Value(x + vm.toNumber(c.arg(0))));
    vm.set(o, QStringLiteral("y"), Value(y + vm.toNumber(c.arg(1))));
    return Value();
}

Value pointDistance(Vm& vm, CallArgs& c)
{
    double x, y, ox, oy;
    readPoint(vm, c.arg(0), x, y);
    readPoint(vm, c.arg(1), ox, oy);
    // hypot avoids overflow in the intermediate squares; (0, 0) and (3, 4) are 5 apart.
    return Value(std::hypot(x - ox, y - oy));
}

// The point `f` of the way from the second point to the first (f = 1 gives the first).
Value pointInterpolate(Vm& vm, CallArgs& c)
{
    double x, y, ox, oy;
    readPoint(vm, c.arg(0), x, y);
    readPoint(vm, c.arg(1), ox, oy);
    const double f = vm.toNumber(c.arg(2));
    // f is not limited to 0..1: between (10, 0) and (0, 0), 0.25 gives x = 2.5 and 2 goes past the
    // first point to 20.
    return newPoint(vm, ox + f * (x - ox), oy + f * (y - oy));
}

// The angle is in radians, measured from the positive x axis, so angle 0 gives (length, 0).
Value pointPolar(Vm& vm, CallArgs& c)
{
    const double length = vm.toNumber(c.arg(0)), angle = vm.toNumber(c.arg(1));
    return newPoint(vm, length * std::cos(angle), length * std::sin(angle));
}

Value matrixTransformPoint(Vm& vm, CallArgs& c) { return transform(vm, c, true); }
Value matrixDeltaTransformPoint(Vm& vm, CallArgs& c) { return transform(vm, c, false); }

} // namespace

void installMatrixClass(Vm& vm, Object* geom)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(matrixCtor, proto);
    vm.method(proto, QStringLiteral("toString"), matrixToString);
    vm.method(proto, QStringLiteral("clone"), matrixClone);
    vm.method(proto, QStringLiteral("identity"), matrixIdentity);
    vm.method(proto, QStringLiteral("concat"), matrixConcat);
    vm.method(proto, QStringLiteral("scale"), matrixScale);
    vm.method(proto, QStringLiteral("rotate"), matrixRotate);
    vm.method(proto, QStringLiteral("translate"), matrixTranslate);
    vm.method(proto, QStringLiteral("invert"), matrixInvert);
    vm.method(proto, QStringLiteral("createBox"), matrixCreateBox);
    vm.method(proto, QStringLiteral("createGradientBox"), matrixCreateGradientBox);
    vm.method(proto, QStringLiteral("transformPoint"), matrixTransformPoint);
    vm.method(proto, QStringLiteral("deltaTransformPoint"), matrixDeltaTransformPoint);
    geom->define(QStringLiteral("Matrix"), Value(static_cast<Object*>(ctor)));
}

// Adds to a Point class the caller has already made. Functions that work on `this` go on the
// prototype; distance, interpolate and polar take all their input as arguments and go on the class
// itself.
void installPointArithmetic(Vm& vm, Object* pointClass, Object* pointProto)
{
    vm.method(pointProto, QStringLiteral("add"), pointAdd);
    vm.method(pointProto, QStringLiteral("subtract"), pointSubtract);
    vm.method(pointProto, QStringLiteral("clone"), pointClone);
    vm.method(pointProto, QStringLiteral("equals"), pointEquals);
    vm.method(pointProto, QStringLiteral("normalize"), pointNormalize);
    vm.method(pointProto, QStringLiteral("offset"), pointOffset);
    vm.method(pointClass, QStringLiteral("distance"), pointDistance);
    vm.method(pointClass, QStringLiteral("interpolate"), pointInterpolate);
    vm.method(pointClass, QStringLiteral("polar"), pointPolar);
}

} // namespace swf::avm1
