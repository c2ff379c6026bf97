// String and Math.

#include "swf/avm1/internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>

namespace swf::avm1 {

namespace {

// Implements the native functions behind the script-visible String class and Math object, and
// attaches them to the global object. The prototype's text methods turn the receiver into text
// with thisString, bring positions into range or reject them, and build a new value through the
// Vm; text is counted in UTF-16 code units. Case mapping uses two sorted range tables. The Math
// functions convert their first two arguments even where they ignore them, and random keeps its
// state in the Vm's internals. The install functions bind by name, while mathNative picks among
// the same Math functions by number.
QString thisString(Vm& vm, CallArgs& c)
{
    if (c.thisValue.isObject()) {
        // A String object gives up its wrapped text directly. Any other receiver goes through the
        // general conversion below, so these methods also work when borrowed by numbers or plain
        // objects.
        Value p;
        if (c.thisValue.obj->primitiveValue(p) && p.isString())
            return p.str->text;
    }
    return vm.toString(c.thisValue);
}

// String(x) yields a primitive and new String(x) a wrapper object; both start from the same
// converted text. With no argument the text is empty, which is not the same as passing undefined,
// since that is converted like any other value.
Value stringCtor(Vm& vm, CallArgs& c)
{
    Str* s = c.count() > 0 ? vm.toStr(c.arg(0)) : vm.emptyString();
    if (c.isConstruct) {
        auto* o = vm.heap().make<PrimitiveObject>(vm.stringProto, ObjectClass::String, Value(s));
        // The length is stored as a property when the wrapper is made and counts UTF-16 code
        // units, so a character outside the basic plane counts as two.
        o->define(QStringLiteral("length"), Value(double(s->text.size())), prop::Hidden);
        return Value(static_cast<Object*>(o));
    }
    return Value(s);
}

// Serves both toString and valueOf. A primitive receiver is returned as it is and a wrapper gives
// its inner string value, so neither case builds a new string.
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

// Positions and counts are 32-bit integers to the player: larger numbers wrap around.
int32_t position(Vm& vm, const Value& v) { return vm.toInt32(v); }

Value stringCharAt(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    const int32_t i = position(vm, c.arg(0));
    // A position outside the text gives an empty string, not undefined. Negative positions are not
    // counted from the end here, unlike in slice and substr.
    if (i < 0 || i >= s.size())
        return Value(vm.emptyString());
    return Value(vm.str(QString(s[i])));
}

Value stringCharCodeAt(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    const int32_t i = position(vm, c.arg(0));
    // The same range test as in charAt, but the answer is NaN, because this method returns
    // numbers.
    if (i < 0 || i >= s.size())
        return Value(std::nan(""));
    // Returns one code unit, so a surrogate pair is read as two separate numbers at two positions.
    return Value(double(s[i].unicode()));
}

Value stringConcat(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    // Arguments are converted and appended from left to right, in that order, which a script can
    // observe if its objects have their own toString.
    for (const Value& v : c.args)
        s += vm.toString(v);
    return Value(vm.str(s));
}

// The search and extraction methods answer undefined when called with no argument at all.
Value stringIndexOf(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    if (c.count() == 0)
        return Value();
    QString what = vm.toString(c.arg(0));
    // A negative start is treated as 0, so the search then covers the whole text.
    const int32_t start = c.count() > 1 ? std::max(0, position(vm, c.arg(1))) : 0;
    // A start equal to the length still goes to the search, where an empty search text can match
    // at the very end; only a start past the end is answered with -1 here.
    if (start > s.size())
        return Value(-1.0);
    return Value(double(s.indexOf(what, start)));
}

Value stringLastIndexOf(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    if (c.count() == 0)
        return Value();
    QString what = vm.toString(c.arg(0));
    // A missing or undefined start means searching back from the end. The start is the last
    // position at which a match may begin, not where it must end.
    int32_t start = c.count() > 1 && !c.arg(1).isUndefined() ? position(vm, c.arg(1)) : int32_t(s.size());
    // Qt reads a negative start as counting from the end of the string, so it has to be answered
    // here before lastIndexOf sees it.
    if (start < 0)
        return Value(-1.0);
    start = std::min<int32_t>(start, int32_t(s.size()));
    return Value(double(s.lastIndexOf(what, start)));
}

Value stringSlice(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    if (c.count() == 0)
        return Value();
    const int64_t len = s.size();
    // Resolves one slice bound: undefined takes the default, a negative value counts from the end,
    // and the result is clamped to 0..len. For "hello", -3 becomes 2 and -9 becomes -4 and then 0.
    // The 64-bit type keeps adding len from overflowing.
    auto rel = [&](const Value& v, int64_t dflt) {
        if (v.isUndefined())
            return dflt;
        int64_t d = position(vm, v);
        if (d < 0)
            d += len;
        return std::clamp<int64_t>(d, 0, len);
    };
    const int64_t a = rel(c.arg(0), 0), b = rel(c.arg(1), len);
    // Crossed or equal bounds give an empty string; they are not swapped as substring does.
    // slice(3, 1) on "hello" is "", while substring(3, 1) is "el".
    if (b <= a)
        return Value(vm.emptyString());
    return Value(vm.str(s.mid(a, b - a)));
}

// Both bounds are clamped to 0..len, so a negative one becomes 0 instead of counting from the end,
// and are then put in ascending order. A missing or undefined second bound means the end of the
// text.
Value stringSubstring(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    if (c.count() == 0)
        return Value();
    const int64_t len = s.size();
    int64_t a = std::clamp<int64_t>(position(vm, c.arg(0)), 0, len);
    int64_t b = c.count() > 1 && !c.arg(1).isUndefined() ? std::clamp<int64_t>(position(vm, c.arg(1)), 0, len) : len;
    if (a > b)
        std::swap(a, b);
    return Value(vm.str(s.mid(a, b - a)));
}

// Takes a start and a count, not two bounds. A negative start counts from the end and stops at 0.
Value stringSubstr(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    if (c.count() == 0)
        return Value();
    const int64_t len = s.size();
    int64_t a = position(vm, c.arg(0));
    if (a < 0)
        a = std::max<int64_t>(0, a + len);
    // The start must be capped before the count is worked out: it keeps len - a from going
    // negative, which would give the clamp below an upper limit under its lower one.
    a = std::min(a, len);
    int64_t n = c.count() > 1 && !c.arg(1).isUndefined() ? position(vm, c.arg(1)) : len - a;
    // A negative count becomes 0 and a large one is cut to what is left. For "hello", substr(-3,
    // 9) has a = 2 and n = 3 and gives "llo".
    n = std::clamp<int64_t>(n, 0, len - a);
    return Value(vm.str(s.mid(a, n)));
}

Value stringSplit(Vm& vm, CallArgs& c)
{
    QString s = thisString(vm, c);
    std::vector<Value> out;
    // Without a separator the whole string is the one piece, whatever the limit says.
    if (c.count() == 0 || c.arg(0).isUndefined()) {
        out.push_back(Value(vm.str(s)));
        return Value(vm.newArray(out));
    }
    // Without a limit the 32-bit maximum stands in, which is why the type is 64 bits wide. A
    // negative limit becomes 0 and yields an empty array.
    const int64_t limit =
        c.count() > 1 && !c.arg(1).isUndefined() ? std::max(0, position(vm, c.arg(1))) : int64_t(UINT32_MAX);
    QString sep = vm.toString(c.arg(0));
    // An empty separator is handled apart from split, giving exactly one piece for each code unit
    // with no empty pieces at the ends. An empty text therefore gives an empty array here, but one
    // empty piece with a real separator.
    if (sep.isEmpty()) {
        for (QChar ch : s)
            out.push_back(Value(vm.str(QString(ch))));
    } else {
        for (const QString& part : s.split(sep))
            out.push_back(Value(vm.str(part)));
    }
    // The limit is applied after splitting, so surplus pieces are dropped and not joined to the
    // last one. "a,b,c" split at "," with limit 2 gives "a" and "b".
    if (int64_t(out.size()) > limit)
        out.resize(size_t(limit));
    return Value(vm.newArray(out));
}

// The player's case tables: one code unit to one code unit, covering the letters Unicode had
// around 2000 (Georgian capitals map to the modern letters, no special casing, no later scripts).
struct CaseRange {
    // Both ends are inclusive. The tables must stay sorted by first and must not overlap, because
    // mapCase looks at a single candidate range.
    char16_t first, last;
    // With step 2 only every second code unit from first on is mapped, as in blocks where capital
    // and small letters alternate. Step 1 maps the whole range.
    uint8_t step;
    // Added to the code unit to get its counterpart. It is signed, since a counterpart may lie on
    // either side.
    int16_t delta;
};
constexpr CaseRange kToLower[] = {
    {0x0041, 0x005A, 1, 32},    {0x00C0, 0x00D6, 1, 32},    {0x00D8, 0x00DE, 1, 32},   {0x0100, 0x012E, 2, 1},
    {0x0130, 0x0130, 1, -199},  {0x0132, 0x0136, 2, 1},     {0x0139, 0x0147, 2, 1},    {0x014A, 0x0176, 2, 1},
    {0x0178, 0x0178, 1, -121},  {0x0179, 0x017D, 2, 1},     {0x0181, 0x0181, 1, 210},  {0x0182, 0x0184, 2, 1},
    {0x0186, 0x0186, 1, 206},   {0x0187, 0x0187, 1, 1},     {0x0189, 0x018A, 1, 205},  {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 1, 79},    {0x018F, 0x018F, 1, 202},   {0x0190, 0x0190, 1, 203},  {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 1, 205},   {0x0194, 0x0194, 1, 207},   {0x0196, 0x0196, 1, 211},  {0x0197, 0x0197, 1, 209},
    {0x0198, 0x0198, 1, 1},     {0x019C, 0x019C, 1, 211},   {0x019D, 0x019D, 1, 213},  {0x019F, 0x019F, 1, 214},
    {0x01A0, 0x01A4, 2, 1},     {0x01A6, 0x01A6, 1, 218},   {0x01A7, 0x01A7, 1, 1},    {0x01A9, 0x01A9, 1, 218},
    {0x01AC, 0x01AC, 1, 1},     {0x01AE, 0x01AE, 1, 218},   {0x01AF, 0x01AF, 1, 1},    {0x01B1, 0x01B2, 1, 217},
    {0x01B3, 0x01B5, 2, 1},     {0x01B7, 0x01B7, 1, 219},   {0x01B8, 0x01B8, 1, 1},    {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 1, 2},     {0x01C5, 0x01C5, 1, 1},     {0x01C7, 0x01C7, 1, 2},    {0x01C8, 0x01C8, 1, 1},
    {0x01CA, 0x01CA, 1, 2},     {0x01CB, 0x01DB, 2, 1},     {0x01DE, 0x01EE, 2, 1},    {0x01F1, 0x01F1, 1, 2},
    {0x01F2, 0x01F4, 2, 1},     {0x01F6, 0x01F6, 1, -97},   {0x01F7, 0x01F7, 1, -56},  {0x01F8, 0x021E, 2, 1},
    {0x0222, 0x0232, 2, 1},     {0x0386, 0x0386, 1, 38},    {0x0388, 0x038A, 1, 37},   {0x038C, 0x038C, 1, 64},
    {0x038E, 0x038F, 1, 63},    {0x0391, 0x03AB, 1, 32},    {0x03D8, 0x03EE, 2, 1},    {0x03F4, 0x03F4, 1, -60},
    {0x0400, 0x040F, 1, 80},    {0x0410, 0x042F, 1, 32},    {0x0460, 0x0480, 2, 1},    {0x048A, 0x04BE, 2, 1},
    {0x04C1, 0x04C3, 2, 1},     {0x04C7, 0x04C7, 1, 1},     {0x04CB, 0x04CB, 1, 1},    {0x04D0, 0x04F8, 2, 1},
    {0x0531, 0x0556, 1, 48},    {0x10A0, 0x10C5, 1, 48},    {0x1E00, 0x1E94, 2, 1},    {0x1EA0, 0x1EF8, 2, 1},
    {0x1F08, 0x1F0F, 1, -8},    {0x1F18, 0x1F1D, 1, -8},    {0x1F28, 0x1F2F, 1, -8},   {0x1F38, 0x1F3F, 1, -8},
    {0x1F48, 0x1F4D, 1, -8},    {0x1F59, 0x1F5F, 2, -8},    {0x1F68, 0x1F6F, 1, -8},   {0x1F88, 0x1F8F, 1, -8},
    {0x1F98, 0x1F9F, 1, -8},    {0x1FA8, 0x1FAF, 1, -8},    {0x1FB8, 0x1FB9, 1, -8},   {0x1FBA, 0x1FBB, 1, -74},
    {0x1FBC, 0x1FBC, 1, -9},    {0x1FC8, 0x1FCB, 1, -86},   {0x1FCC, 0x1FCC, 1, -9},   {0x1FD8, 0x1FD9, 1, -8},
    {0x1FDA, 0x1FDB, 1, -100},  {0x1FE8, 0x1FE9, 1, -8},    {0x1FEA, 0x1FEB, 1, -112}, {0x1FEC, 0x1FEC, 1, -7},
    {0x1FF8, 0x1FF9, 1, -128},  {0x1FFA, 0x1FFB, 1, -126},  {0x1FFC, 0x1FFC, 1, -9},   {0x2126, 0x2126, 1, -7517},
    {0x212A, 0x212A, 1, -8383}, {0x212B, 0x212B, 1, -8262}, {0x2160, 0x216F, 1, 16},   {0x24B6, 0x24CF, 1, 26},
    {0xFF21, 0xFF3A, 1, 32},
};
// This is not a mirror image of kToLower. Several small letters can share one capital, such as
// 0x0073 and 0x017F, which both map to 0x0053, so a change in one table does not carry over to the
// other by itself.
constexpr CaseRange kToUpper[] = {
    {0x0061, 0x007A, 1, -32},  {0x00E0, 0x00F6, 1, -32},   {0x00F8, 0x00FE, 1, -32},  {0x00FF, 0x00FF, 1, 121},
    {0x0101, 0x012F, 2, -1},   {0x0131, 0x0131, 1, -232},  {0x0133, 0x0137, 2, -1},   {0x013A, 0x0148, 2, -1},
    {0x014B, 0x0177, 2, -1},   {0x017A, 0x017E, 2, -1},    {0x017F, 0x017F, 1, -300}, {0x0183, 0x0185, 2, -1},
    {0x0188, 0x0188, 1, -1},   {0x018C, 0x018C, 1, -1},    {0x0192, 0x0192, 1, -1},   {0x0195, 0x0195, 1, 97},
    {0x0199, 0x0199, 1, -1},   {0x01A1, 0x01A5, 2, -1},    {0x01A8, 0x01A8, 1, -1},   {0x01AD, 0x01AD, 1, -1},
    {0x01B0, 0x01B0, 1, -1},   {0x01B4, 0x01B6, 2, -1},    {0x01B9, 0x01B9, 1, -1},   {0x01BD, 0x01BD, 1, -1},
    {0x01BF, 0x01BF, 1, 56},   {0x01C5, 0x01C5, 1, -1},    {0x01C6, 0x01C6, 1, -2},   {0x01C8, 0x01C8, 1, -1},
    {0x01C9, 0x01C9, 1, -2},   {0x01CB, 0x01CB, 1, -1},    {0x01CC, 0x01CC, 1, -2},   {0x01CE, 0x01DC, 2, -1},
    {0x01DD, 0x01DD, 1, -79},  {0x01DF, 0x01EF, 2, -1},    {0x01F2, 0x01F2, 1, -1},   {0x01F3, 0x01F3, 1, -2},
    {0x01F5, 0x01F5, 1, -1},   {0x01F9, 0x021F, 2, -1},    {0x0223, 0x0233, 2, -1},   {0x0253, 0x0253, 1, -210},
    {0x0254, 0x0254, 1, -206}, {0x0256, 0x0257, 1, -205},  {0x0259, 0x0259, 1, -202}, {0x025B, 0x025B, 1, -203},
    {0x0260, 0x0260, 1, -205}, {0x0263, 0x0263, 1, -207},  {0x0268, 0x0268, 1, -209}, {0x0269, 0x0269, 1, -211},
    {0x026F, 0x026F, 1, -211}, {0x0272, 0x0272, 1, -213},  {0x0275, 0x0275, 1, -214}, {0x0280, 0x0280, 1, -218},
    {0x0283, 0x0283, 1, -218}, {0x0288, 0x0288, 1, -218},  {0x028A, 0x028B, 1, -217}, {0x0292, 0x0292, 1, -219},
    {0x0345, 0x0345, 1, 84},   {0x03AC, 0x03AC, 1, -38},   {0x03AD, 0x03AF, 1, -37},  {0x03B1, 0x03CB, 1, -32},
    {0x03CC, 0x03CC, 1, -64},  {0x03CD, 0x03CE, 1, -63},   {0x03D0, 0x03D0, 1, -62},  {0x03D1, 0x03D1, 1, -57},
    {0x03D5, 0x03D5, 1, -47},  {0x03D6, 0x03D6, 1, -54},   {0x03D9, 0x03EF, 2, -1},   {0x03F0, 0x03F0, 1, -86},
    {0x03F1, 0x03F1, 1, -80},  {0x03F2, 0x03F2, 1, -79},   {0x03F5, 0x03F5, 1, -96},  {0x0430, 0x044F, 1, -32},
    {0x0450, 0x045F, 1, -80},  {0x0461, 0x0481, 2, -1},    {0x048B, 0x04BF, 2, -1},   {0x04C2, 0x04C4, 2, -1},
    {0x04C8, 0x04C8, 1, -1},   {0x04CC, 0x04CC, 1, -1},    {0x04D1, 0x04F9, 2, -1},   {0x0561, 0x0586, 1, -48},
    {0x1E01, 0x1E95, 2, -1},   {0x1E9B, 0x1E9B, 1, -59},   {0x1EA1, 0x1EF9, 2, -1},   {0x1F00, 0x1F07, 1, 8},
    {0x1F10, 0x1F15, 1, 8},    {0x1F20, 0x1F27, 1, 8},     {0x1F30, 0x1F37, 1, 8},    {0x1F40, 0x1F45, 1, 8},
    {0x1F51, 0x1F57, 2, 8},    {0x1F60, 0x1F67, 1, 8},     {0x1F70, 0x1F71, 1, 74},   {0x1F72, 0x1F75, 1, 86},
    {0x1F76, 0x1F77, 1, 100},  {0x1F78, 0x1F79, 1, 128},   {0x1F7A, 0x1F7B, 1, 112},  {0x1F7C, 0x1F7D, 1, 126},
    {0x1F80, 0x1F87, 1, 8},    {0x1F90, 0x1F97, 1, 8},     {0x1FA0, 0x1FA7, 1, 8},    {0x1FB0, 0x1FB1, 1, 8},
    {0x1FB3, 0x1FB3, 1, 9},    {0x1FBE, 0x1FBE, 1, -7205}, {0x1FC3, 0x1FC3, 1, 9},    {0x1FD0, 0x1FD1, 1, 8},
    {0x1FE0, 0x1FE1, 1, 8},    {0x1FE5, 0x1FE5, 1, 7},     {0x1FF3, 0x1FF3, 1, 9},    {0x2170, 0x217F, 1, -16},
    {0x24D0, 0x24E9, 1, -26},  {0xFF41, 0xFF5A, 1, -32},
};

// Finds the first range that starts after ch and steps back one, which leaves the only range that
// could hold it. In kToLower, 0x0102 falls in 0x0100..0x012E at offset 2, fits step 2 and becomes
// 0x0103; 0x0101 is at offset 1 and comes back unchanged.
char16_t mapCase(char16_t ch, std::span<const CaseRange> table)
{
    auto it =
        std::upper_bound(table.begin(), table.end(), ch, [](char16_t c, const CaseRange& r) { return c < r.first; });
    // ch lies below the first range, so there is no earlier entry to step back to.
    if (it == table.begin())
        return ch;
    const CaseRange& r = *(it - 1);
    if (ch > r.last || (ch - r.first) % r.step != 0)
        return ch;
    return char16_t(ch + r.delta);
}

// Works on its own copy and replaces unit by unit, so the length never changes. Surrogates lie in
// no range of either table and pass through untouched.
QString mapCase(QString s, std::span<const CaseRange> table)
{
    for (QChar& ch : s)
        ch = QChar(mapCase(ch.unicode(), table));
    return s;
}

Value stringToUpper(Vm& vm, CallArgs& c) { return Value(vm.str(mapCase(thisString(vm, c), kToUpper))); }
Value stringToLower(Vm& vm, CallArgs& c) { return Value(vm.str(mapCase(thisString(vm, c), kToLower))); }

Value stringFromCharCode(Vm& vm, CallArgs& c)
{
    QString s;
    for (const Value& v : c.args) {
        // Only the low 16 bits count: 65601 is 0x10041 and gives 0x0041, the letter A.
        uint32_t code = uint32_t(vm.toInt32(v)) & 0xFFFF;
        // A zero code ends the string, and the arguments after it are not even converted. The
        // codes 65, 0, 66 give "A".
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
    // The result is thrown away; the call is made for the side effects that a script's valueOf may
    // have.
    if (c.count() > 1)
        vm.toNumber(c.arg(1));
    return first;
}

// Defines a one-argument Math function. The expression sees the converted argument as x, and going
// through arg0 gives each of these functions the same argument handling, with NaN as x when
// nothing is passed.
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
    // Both conversions happen before the count is checked, so a script's valueOf runs even when
    // the answer is going to be NaN.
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
    // With no arguments the answer is the identity of the operation: minus infinity for max and
    // plus infinity for min.
    if (c.count() == 0)
        return Value(max ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    double a = vm.toNumber(c.arg(0));
    double b = vm.toNumber(c.arg(1));
    // NaN has to be caught first, because std::max and std::min compare with less-than and would
    // return one or the other operand depending on the order.
    if (std::isnan(a) || std::isnan(b))
        return Value(std::nan(""));
    return Value(max ? std::max(a, b) : std::min(a, b));
}

Value mathMin(Vm& vm, CallArgs& c) { return mathMinMax(vm, c, false); }
Value mathMax(Vm& vm, CallArgs& c) { return mathMinMax(vm, c, true); }

Value mathRandom(Vm& vm, CallArgs& c)
{
    arg0(vm, c);
    // A reference, so the three shift steps below advance the generator held by the Vm and the
    // next call carries on from there. The state must not be zero, because the steps turn zero
    // into zero.
    uint32_t& s = vm.internals().randomState;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Dividing a 32-bit value by 2 to the 32nd gives a result from 0 up to, but not including, 1.
    return Value(double(s) / 4294967296.0);
}

Value mathNone(Vm& vm, CallArgs& c)
{
    arg0(vm, c);
    return Value(std::nan(""));
}

} // namespace

// Returns a function object for a slot number. The order of the table is the numbering itself, so
// entries must not be moved or sorted; index 3, for example, is mathSin.
Object* mathNative(Vm& vm, double index)
{
    // The Math table in the player's numbering; its unused slots still read two arguments.
    static constexpr NativeFn table[] = {
        mathAbs,  mathMin,   mathMax,    mathSin,   mathCos,  mathAtan2, mathTan,  mathExp,  mathLog,
        mathSqrt, mathRound, mathRandom, mathFloor, mathCeil, mathAtan,  mathAsin, mathAcos, mathPow,
    };
    NativeFn fn = mathNone;
    // The check is made on the double before the cast, since casting NaN or an out-of-range value
    // to size_t is undefined. NaN fails both comparisons and keeps mathNone; a fraction such as
    // 1.9 is cut to 1.
    if (index >= 0 && index < double(std::size(table)))
        fn = table[size_t(index)];
    return vm.newNative(fn);
}

void installStringBuiltins(Vm& vm, Object* global)
{
    // The prototype is itself a String wrapper around the empty text, so the methods also work
    // when called on it directly. It must exist before newClass, which takes it, and before any
    // wrapper is built by stringCtor.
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
    // fromCharCode goes on the constructor, not the prototype, so scripts call it as
    // String.fromCharCode.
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
    // The constants are hidden from enumeration and cannot be deleted or overwritten. The Math
    // binding itself is defined below with DontEnum alone.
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
