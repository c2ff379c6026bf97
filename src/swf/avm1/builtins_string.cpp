// String and Math.

#include "swf/avm1/internal.h"

#include <cmath>
#include <limits>
#include <random>

namespace swf::avm1 {

namespace {

QString thisString(Vm& vm, CallArgs& c)
{
    if (c.thisValue.isObject()) {
        Value p;
        if (c.thisValue.obj->primitiveValue(p) && p.isString())
            return p.str->text;
    }
    return vm.toString(c.thisValue);
}

Value stringCtor(Vm& vm, CallArgs& c)
{
    Str* s = c.count() > 0 ? vm.toStr(c.arg(0)) : vm.emptyString();
    if (c.isConstruct) {
        auto* o = vm.heap().make<PrimitiveObject>(vm.stringProto, ObjectClass::String, Value(s));
        o->define(QStringLiteral("length"), Value(double(s->text.size())), prop::Hidden);
        return Value(static_cast<Object*>(o));
    }
    return Value(s);
}

Value stringToString(Vm& vm, CallArgs& c)
{
    if (c.thisValue.isString())
        return c.thisValue;
    if (Object* o = c.thisValue.object()) {
        Value p;
        if (o->primitiveValue(p) && p.isString())
            return p;
    }
    return Value(vm.toStr(c.thisValue));
}

Value stringCharAt(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    double i = vm.toInteger(c.arg(0));
    if (i < 0 || i >= s.size())
        return Value(vm.emptyString());
    return Value(vm.str(QString(s[int(i)])));
}

Value stringCharCodeAt(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    double i = vm.toInteger(c.arg(0));
    if (i < 0 || i >= s.size())
        return Value(std::nan(""));
    return Value(double(s[int(i)].unicode()));
}

Value stringConcat(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    for (const Value& v : c.args)
        s += vm.toString(v);
    return Value(vm.str(s));
}

Value stringIndexOf(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    if (c.count() == 0)
        return Value(-1);
    QString what = vm.toString(c.arg(0));
    double start = c.count() > 1 ? vm.toInteger(c.arg(1)) : 0;
    if (start < 0)
        start = 0;
    if (start > s.size())
        return Value(what.isEmpty() ? double(s.size()) : -1.0);
    return Value(double(s.indexOf(what, int(start))));
}

Value stringLastIndexOf(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    if (c.count() == 0)
        return Value(-1);
    QString what = vm.toString(c.arg(0));
    double start = c.count() > 1 && !c.arg(1).isUndefined() ? vm.toInteger(c.arg(1)) : double(s.size());
    if (start < 0)
        return Value(-1);
    if (start > s.size())
        start = s.size();
    return Value(double(s.lastIndexOf(what, int(start))));
}

Value stringSlice(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    const double len = s.size();
    auto rel = [&](const Value& v, double dflt) {
        if (v.isUndefined())
            return dflt;
        double d = vm.toInteger(v);
        if (d < 0)
            d += len;
        return std::clamp(d, 0.0, len);
    };
    if (c.count() == 0)
        return Value(vm.str(s));
    double a = rel(c.arg(0), 0), b = rel(c.arg(1), len);
    if (b <= a)
        return Value(vm.emptyString());
    return Value(vm.str(s.mid(int(a), int(b - a))));
}

Value stringSubstring(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    const double len = s.size();
    double a = std::clamp(vm.toInteger(c.arg(0)), 0.0, len);
    double b = c.count() > 1 && !c.arg(1).isUndefined() ? std::clamp(vm.toInteger(c.arg(1)), 0.0, len) : len;
    if (a > b)
        std::swap(a, b);
    return Value(vm.str(s.mid(int(a), int(b - a))));
}

Value stringSubstr(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    const double len = s.size();
    double a = vm.toInteger(c.arg(0));
    if (a < 0)
        a = std::max(0.0, a + len);
    a = std::min(a, len);
    double n = c.count() > 1 && !c.arg(1).isUndefined() ? vm.toInteger(c.arg(1)) : len - a;
    if (n < 0)
        n = std::max(0.0, n + len - a) >= 0 ? 0 : 0;
    n = std::clamp(n, 0.0, len - a);
    return Value(vm.str(s.mid(int(a), int(n))));
}

Value stringSplit(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    std::vector<Value> out;
    double limit = c.count() > 1 && !c.arg(1).isUndefined() ? vm.toInteger(c.arg(1)) : 4294967295.0;
    if (c.count() == 0 || c.arg(0).isUndefined()) {
        out.push_back(Value(vm.str(s)));
    } else {
        QString sep = vm.toString(c.arg(0));
        if (sep.isEmpty()) {
            if (vm.currentVersion() < 6 && false)
                out.push_back(Value(vm.str(s)));
            else
                for (QChar ch : s)
                    out.push_back(Value(vm.str(QString(ch))));
        } else {
            for (const QString& part : s.split(sep))
                out.push_back(Value(vm.str(part)));
        }
    }
    if (limit >= 0 && double(out.size()) > limit)
        out.resize(size_t(limit));
    return Value(vm.newArray(out));
}

Value stringToUpper(Vm& vm, CallArgs& c) { return Value(vm.str(thisString(vm, c).toUpper())); }
Value stringToLower(Vm& vm, CallArgs& c) { return Value(vm.str(thisString(vm, c).toLower())); }

Value stringFromCharCode(Vm& vm, CallArgs& c)
{
    QString s;
    for (const Value& v : c.args) {
        uint32_t code = uint32_t(vm.toInt32(v)) & 0xFFFF;
        if (code == 0)
            break;
        s += QChar(char16_t(code));
    }
    return Value(vm.str(s));
}

// Math ------------------------------------------------------------------------------------------

// The player's Math functions all read two arguments, used or not (valueOf runs for each of the
// first two, never for a third).
double arg0(Vm& vm, CallArgs& c)
{
    double first = c.count() > 0 ? vm.toNumber(c.arg(0)) : std::nan("");
    if (c.count() > 1)
        vm.toNumber(c.arg(1));
    return first;
}

#define MATH1(name, expr)                                                                                              \
    Value name(Vm& vm, CallArgs& c)                                                                                    \
    {                                                                                                                  \
        double x = arg0(vm, c);                                                                                        \
        return Value(double(expr));                                                                                    \
    }
MATH1(mathAbs, std::fabs(x))
MATH1(mathAcos, std::acos(x))
MATH1(mathAsin, std::asin(x))
MATH1(mathAtan, std::atan(x))
MATH1(mathCeil, std::ceil(x))
MATH1(mathCos, std::cos(x))
MATH1(mathExp, std::exp(x))
MATH1(mathFloor, std::floor(x))
MATH1(mathLog, std::log(x))
MATH1(mathSin, std::sin(x))
MATH1(mathSqrt, std::sqrt(x))
MATH1(mathTan, std::tan(x))
MATH1(mathRound, std::floor(x + 0.5))
#undef MATH1

Value mathAtan2(Vm& vm, CallArgs& c)
{
    double a = vm.toNumber(c.arg(0)), b = vm.toNumber(c.arg(1));
    if (c.count() < 2)
        return Value(std::nan(""));
    return Value(std::atan2(a, b));
}

Value mathPow(Vm& vm, CallArgs& c)
{
    // A missing exponent is NaN, and pow(1, NaN) is 1 as the player prints it.
    double a = vm.toNumber(c.arg(0)), b = c.count() > 1 ? vm.toNumber(c.arg(1)) : std::nan("");
    return Value(std::pow(a, b));
}

// min and max compare two values; a missing second one is undefined (NaN from SWF 7).
Value mathMinMax(Vm& vm, CallArgs& c, bool max)
{
    if (c.count() == 0)
        return Value(max ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    double a = vm.toNumber(c.arg(0));
    double b = vm.toNumber(c.arg(1));
    if (std::isnan(a) || std::isnan(b))
        return Value(std::nan(""));
    return Value(max ? std::max(a, b) : std::min(a, b));
}

Value mathMin(Vm& vm, CallArgs& c) { return mathMinMax(vm, c, false); }
Value mathMax(Vm& vm, CallArgs& c) { return mathMinMax(vm, c, true); }

Value mathRandom(Vm& vm, CallArgs& c)
{
    arg0(vm, c);
    uint32_t& s = vm.internals().randomState;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return Value(double(s) / 4294967296.0);
}

Value mathNone(Vm& vm, CallArgs& c)
{
    arg0(vm, c);
    return Value(std::nan(""));
}

} // namespace

Object* mathNative(Vm& vm, double index)
{
    // The Math table in the player's numbering; its unused slots still read two arguments.
    static constexpr NativeFn table[] = {
        mathAbs,  mathMin,   mathMax,    mathSin,   mathCos,  mathAtan2, mathTan,  mathExp,  mathLog,
        mathSqrt, mathRound, mathRandom, mathFloor, mathCeil, mathAtan,  mathAsin, mathAcos, mathPow,
    };
    NativeFn fn = mathNone;
    if (index >= 0 && index < double(std::size(table)))
        fn = table[size_t(index)];
    return vm.newNative(fn);
}

void installStringBuiltins(Vm& vm, Object* global)
{
    vm.stringProto = vm.heap().make<PrimitiveObject>(vm.objectProto, ObjectClass::String, Value(vm.emptyString()));
    NativeFunction* ctor = vm.newClass(stringCtor, vm.stringProto, true);
    Object* p = vm.stringProto;
    vm.method(p, QStringLiteral("toString"), stringToString);
    vm.method(p, QStringLiteral("valueOf"), stringToString);
    vm.method(p, QStringLiteral("charAt"), stringCharAt);
    vm.method(p, QStringLiteral("charCodeAt"), stringCharCodeAt);
    vm.method(p, QStringLiteral("concat"), stringConcat);
    vm.method(p, QStringLiteral("indexOf"), stringIndexOf);
    vm.method(p, QStringLiteral("lastIndexOf"), stringLastIndexOf);
    vm.method(p, QStringLiteral("slice"), stringSlice);
    vm.method(p, QStringLiteral("substring"), stringSubstring);
    vm.method(p, QStringLiteral("substr"), stringSubstr);
    vm.method(p, QStringLiteral("split"), stringSplit);
    vm.method(p, QStringLiteral("toUpperCase"), stringToUpper);
    vm.method(p, QStringLiteral("toLowerCase"), stringToLower);
    vm.method(ctor, QStringLiteral("fromCharCode"), stringFromCharCode);
    global->define(QStringLiteral("String"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
}

void installMathBuiltins(Vm& vm, Object* global)
{
    Object* m = vm.newObject();
    struct {
        const char* name;
        NativeFn fn;
    } fns[] = {
        {"abs", mathAbs},   {"acos", mathAcos}, {"asin", mathAsin}, {"atan", mathAtan},     {"atan2", mathAtan2},
        {"ceil", mathCeil}, {"cos", mathCos},   {"exp", mathExp},   {"floor", mathFloor},   {"log", mathLog},
        {"max", mathMax},   {"min", mathMin},   {"pow", mathPow},   {"random", mathRandom}, {"round", mathRound},
        {"sin", mathSin},   {"sqrt", mathSqrt}, {"tan", mathTan},
    };
    for (const auto& f : fns)
        vm.method(m, QLatin1String(f.name), f.fn);
    const uint16_t k = prop::DontEnum | prop::DontDelete | prop::ReadOnly;
    m->define(QStringLiteral("E"), Value(M_E), k);
    m->define(QStringLiteral("LN10"), Value(M_LN10), k);
    m->define(QStringLiteral("LN2"), Value(M_LN2), k);
    m->define(QStringLiteral("LOG10E"), Value(M_LOG10E), k);
    m->define(QStringLiteral("LOG2E"), Value(M_LOG2E), k);
    m->define(QStringLiteral("PI"), Value(M_PI), k);
    m->define(QStringLiteral("SQRT1_2"), Value(M_SQRT1_2), k);
    m->define(QStringLiteral("SQRT2"), Value(M_SQRT2), k);
    global->define(QStringLiteral("Math"), Value(m), prop::DontEnum);
}

} // namespace swf::avm1
