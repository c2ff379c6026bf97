// The TextFormat class: a set of optional text attributes with the coercions the runtime applies
// when a script writes one, and getTextExtent over the device font.

#include "swf/avm1/text_classes.h"

#include "swf/avm1/internal.h"

#include "swf/render/devicefonts.h"
#include "swf/runtime/text_format.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace swf::avm1 {
namespace {

// Longest list of tab stops a script can set; a longer `length` is cut.
constexpr int kMaxTabStops = 1024;

// The values double as indexes into kFieldNames, so both lists must keep the same order, and
// FieldCount must stay last because it sizes that table. A new attribute needs an entry in both,
// plus a case in getSpecial and in setSpecial.
enum Field {
    Font,
    Size,
    Color,
    Url,
    Target,
    Bold,
    Italic,
    Underline,
    Align,
    LeftMargin,
    RightMargin,
    Indent,
    Leading,
    BlockIndent,
    TabStops,
    Bullet,
    Kerning,
    LetterSpacing,
    Display,
    FieldCount
};

const char* const kFieldNames[FieldCount] = {"font",        "size",    "color",         "url",         "target",
                                             "bold",        "italic",  "underline",     "align",       "leftMargin",
                                             "rightMargin", "indent",  "leading",       "blockIndent", "tabStops",
                                             "bullet",      "kerning", "letterSpacing", "display"};

// Script access to an attribute goes by name: fieldOf turns the name into a Field, then getSpecial
// or setSpecial switches on it to reach the matching member of `values`. Native code reaches the
// same `values` directly through textFormatValues and newTextFormat, without the coercions of
// setSpecial.
class TextFormatObject final : public Object {
public:
    explicit TextFormatObject(Object* proto) : Object(proto, ObjectClass::Host) {}
    TextFormatValues values;

    bool getSpecial(Vm& vm, const QString& name, Value& out) override;
    bool setSpecial(Vm& vm, const QString& name, const Value& v) override;
    bool hasSpecial(Vm& vm, const QString& name) override { return fieldOf(vm, name) >= 0; }
    void enumerateSpecial(Vm&, std::vector<QString>& names) override
    {
        for (const char* n : kFieldNames)
            names.push_back(QLatin1String(n));
    }

    // Returns the index of the name in kFieldNames, or -1 for a name that is no attribute. Case
    // counts only when the VM says so: `leftmargin` finds LeftMargin in a case-insensitive movie
    // and gives -1 in a case-sensitive one.
    static int fieldOf(Vm& vm, const QString& name)
    {
        const Qt::CaseSensitivity cs = vm.caseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (int i = 0; i < FieldCount; ++i)
            if (name.compare(QLatin1String(kFieldNames[i]), cs) == 0)
                return i;
        return -1;
    }
};

// A number the runtime stores as a whole number: halves go to the even neighbour, and what does
// not fit 32 bits (NaN and the infinities too) becomes the lowest integer.
int roundedInt(double d)
{
    // This test must come before the cast at the end, since converting NaN or an infinity to int
    // is undefined in C++.
    if (!std::isfinite(d))
        return INT32_MIN;
    // 2.5 gives 2 and 3.5 gives 4. The range check below looks at the rounded value, so
    // 2147483647.5, which rounds up to 2147483648, is caught as well.
    const double r = std::nearbyint(d); // the default rounding mode rounds halves to even
    if (r < double(INT32_MIN) || r > double(INT32_MAX))
        return INT32_MIN;
    return int(r);
}

// Turns an attribute that was never set, or was cleared, into the script's null; otherwise `make`
// converts the stored value. `make` is not called for an empty optional.
template <typename T>
Value optional(const std::optional<T>& v, auto make)
{
    return v ? make(*v) : Value::null();
}

// Returns false, leaving `out` alone, when the name is no attribute. For a known attribute it
// returns true even if nothing is set, with null in `out`.
bool TextFormatObject::getSpecial(Vm& vm, const QString& name, Value& out)
{
    const int f = fieldOf(vm, name);
    if (f < 0)
        return false;
    TextFormatValues& t = values;
    // One converter for each kind of script value: strings, numbers and booleans. Whole numbers
    // and the colour leave as doubles, the number type of the script.
    auto s = [&](const QString& x) { return Value(vm.str(x)); };
    auto n = [](auto x) { return Value(double(x)); };
    auto b = [](bool x) { return Value(x); };
    switch (Field(f)) {
    case Font:
        out = optional(t.font, s);
        break;
    case Url:
        out = optional(t.url, s);
        break;
    case Target:
        out = optional(t.target, s);
        break;
    case Align:
        out = optional(t.align, s);
        break;
    case Size:
        out = optional(t.size, n);
        break;
    case LeftMargin:
        out = optional(t.leftMargin, n);
        break;
    case RightMargin:
        out = optional(t.rightMargin, n);
        break;
    case Indent:
        out = optional(t.indent, n);
        break;
    case Leading:
        out = optional(t.leading, n);
        break;
    case BlockIndent:
        out = optional(t.blockIndent, n);
        break;
    case Color:
        out = optional(t.color, n);
        break;
    case LetterSpacing:
        out = optional(t.letterSpacing, n);
        break;
    case Bold:
        out = optional(t.bold, b);
        break;
    case Italic:
        out = optional(t.italic, b);
        break;
    case Underline:
        out = optional(t.underline, b);
        break;
    case Bullet:
        out = optional(t.bullet, b);
        break;
    case Kerning:
        out = optional(t.kerning, b);
        break;
    case TabStops:
        if (!t.tabStops) {
            out = Value::null();
        } else {
            // Each read builds a new array from the stored stops, so a script that changes an
            // element must assign the array back for the format to change.
            std::vector<Value> items;
            for (int stop : *t.tabStops)
                items.emplace_back(double(stop));
            out = Value(vm.newArray(items));
        }
        break;
    case Display:
        out = s(t.display);
        break;
    case FieldCount:
        return false;
    }
    return true;
}

// Returns false only for a name that is no attribute. A known name whose value is refused, such as
// an unknown alignment, still returns true, so the write counts as handled. Apart from display, a
// nullish value clears the attribute, which then reads back as null.
bool TextFormatObject::setSpecial(Vm& vm, const QString& name, const Value& v)
{
    const int f = fieldOf(vm, name);
    if (f < 0)
        return false;
    TextFormatValues& t = values;
    // Display is handled ahead of the rest because it has no unset state: a nullish value gives
    // "block" here instead of clearing it. The comparison is case-sensitive, so "Inline" gives
    // "block" too.
    if (Field(f) == Display) {
        // Only the exact names count; anything else means the default.
        const QString s = v.isNullish() ? QString() : vm.toString(v);
        t.display = (s == u"inline" || s == u"none") ? s : QStringLiteral("block");
        return true;
    }
    const bool unset = v.isNullish();
    // These helpers share `unset` and `v`, and each fits one type of optional member. The value is
    // converted only when it is not nullish.
    auto str = [&](std::optional<QString>& o) { o = unset ? std::nullopt : std::optional(vm.toString(v)); };
    auto whole = [&](std::optional<int>& o) { o = unset ? std::nullopt : std::optional(roundedInt(vm.toNumber(v))); };
    // Margins are never negative; NaN counts as 0.
    auto margin = [&](std::optional<int>& o) {
        if (unset) {
            o.reset();
            return;
        }
        const double d = vm.toNumber(v);
        o = roundedInt(d > 0 ? d : 0);
    };
    auto flag = [&](std::optional<bool>& o) { o = unset ? std::nullopt : std::optional(vm.toBoolean(v)); };
    switch (Field(f)) {
    case Font:
        str(t.font);
        break;
    case Url:
        str(t.url);
        break;
    case Target:
        str(t.target);
        break;
    case Align:
        if (unset) {
            t.align.reset();
        } else {
            // An unknown alignment leaves the one set before.
            const QString a = vm.toString(v).toLower();
            if (a == u"left" || a == u"center" || a == u"right" || a == u"justify")
                t.align = a;
        }
        break;
    case Size:
        whole(t.size);
        break;
    case Indent:
        whole(t.indent);
        break;
    case Leading:
        whole(t.leading);
        break;
    case BlockIndent:
        whole(t.blockIndent);
        break;
    case LeftMargin:
        margin(t.leftMargin);
        break;
    case RightMargin:
        margin(t.rightMargin);
        break;
    case Color:
        // The number wraps to 32 bits and is not cut to 24, so -1 is stored as 0xFFFFFFFF.
        t.color = unset ? std::nullopt : std::optional(uint32_t(vm.toInt32(v)));
        break;
    case LetterSpacing:
        // Unlike size, indent and leading, the spacing keeps its fraction: 0.5 stays 0.5.
        t.letterSpacing = unset ? std::nullopt : std::optional(vm.toNumber(v));
        break;
    case Bold:
        flag(t.bold);
        break;
    case Italic:
        flag(t.italic);
        break;
    case Underline:
        flag(t.underline);
        break;
    case Bullet:
        flag(t.bullet);
        break;
    case Kerning:
        flag(t.kerning);
        break;
    case TabStops:
        // Any object with a `length` and numbered properties will do, not just an array. A value
        // that is neither an object nor nullish leaves the earlier stops in place.
        if (Object* list = unset ? nullptr : v.object()) {
            const double length = vm.toNumber(vm.get(list, QStringLiteral("length")));
            // The length is clamped while still a double, so the cast to int cannot overflow: 2.7
            // gives 2, -3 gives 0 and 5000 gives 1024. NaN and the infinities give 0, which stores
            // an empty list, not an unset one.
            const int count = std::isfinite(length) ? int(std::clamp(length, 0.0, double(kMaxTabStops))) : 0;
            std::vector<int> stops;
            for (int i = 0; i < count; ++i)
                stops.push_back(roundedInt(vm.toNumber(vm.get(list, QString::number(i)))));
            t.tabStops = std::move(stops);
        } else if (unset) {
            t.tabStops.reset();
        }
        break;
    case Display:
    case FieldCount:
        break;
    }
    return true;
}

// TextFormat(font, size, color, bold, italic, underline, url, target, align, leftMargin,
// rightMargin, indent, leading)
Value textFormatCtor(Vm& vm, CallArgs& c)
{
    // Maps the argument position to a Field. The order differs from the enum, where Color is
    // followed by Url and Target, while here Bold comes next.
    static const Field order[] = {Font,   Size,  Color,      Bold,        Italic, Underline, Url,
                                  Target, Align, LeftMargin, RightMargin, Indent, Leading};
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    auto* tf = vm.heap().make<TextFormatObject>(proto ? proto : vm.objectProto);
    // Arguments go through setSpecial, so they get the same coercions as later writes: a size of
    // 12.5 is stored as 12, and a null argument leaves its attribute unset. Arguments past the
    // last entry of `order` are ignored.
    for (size_t i = 0; i < c.count() && i < std::size(order); ++i)
        tf->setSpecial(vm, QLatin1String(kFieldNames[order[i]]), c.arg(i));
    return Value(static_cast<Object*>(tf));
}

// getTextExtent(text[, width]): the size the text takes in the format's device font, and the
// size of a field that shows it (2 px gutter on each side). With a width the text wraps at it.
Value textFormatGetTextExtent(Vm& vm, CallArgs& c)
{
    auto* tf = dynamic_cast<TextFormatObject*>(c.thisValue.object());
    if (!tf || c.count() == 0)
        return Value();
    // The cut to 65536 characters bounds the measuring work for very long strings.
    const QString text = vm.toString(c.arg(0)).left(1 << 16);
    std::optional<double> wrapWidth;
    if (c.count() > 1 && !c.arg(1).isUndefined()) {
        const double w = vm.toNumber(c.arg(1));
        // A width that is NaN or infinite counts as no width, so the text is measured as one line.
        if (std::isfinite(w))
            wrapWidth = w;
    }
    const TextFormatValues& t = tf->values;
    // An unset size counts as 12. The clamp keeps the request positive and bounded: a size of 0
    // measures as 1.
    const int size = std::clamp(t.size.value_or(12), 1, 1000);
    DeviceFontRequest request;
    // Size 12 asks for a font of 240 units. The metrics therefore come back in twips, which is why
    // each use of them below divides by 20 to get pixels.
    request.pixelSize = size * 20; // twips
    request.bold = t.bold.value_or(false);
    request.italic = t.italic.value_or(false);
    // Without a host font system the sizes are estimated from the point size alone.
    std::optional<QFontMetricsF> metrics;
    if (auto provider = deviceFontProvider())
        if (auto font = provider->deviceFont(request))
            metrics.emplace(*font);
    auto advance = [&](const QString& s) {
        return metrics ? metrics->horizontalAdvance(s) / 20 : 0.55 * size * double(s.size());
    };
    double width = 0;
    int lines = 1;
    if (wrapWidth) {
        // Greedy wrapping at spaces, as a field with wordWrap does.
        const double limit = std::max(1.0, *wrapWidth - 4);
        const double space = advance(QStringLiteral(" "));
        double line = 0;
        for (const QString& word : text.split(u' ')) {
            const double w = advance(word);
            const double withSpace = line > 0 ? line + space + w : w;
            // A word is never split: one wider than the limit takes a line of its own, and `width`
            // can then exceed the limit.
            if (line > 0 && withSpace > limit) {
                ++lines;
                line = w;
            } else {
                line = withSpace;
            }
            width = std::max(width, line);
        }
    } else {
        width = advance(text);
    }
    const double ascent = std::round(metrics ? metrics->ascent() / 20 : 0.9 * size);
    const double descent = std::round(metrics ? metrics->descent() / 20 : 0.25 * size);
    const double lineHeight = ascent + descent + t.leading.value_or(0);
    // Leading counts between lines but not after the last. Estimated at size 12 with leading 2,
    // ascent 11 and descent 3 give a line height of 16, so two lines take 32 - 2 = 30 and the
    // field height is 34.
    const double height = lineHeight * lines - t.leading.value_or(0);
    Object* out = vm.newObject();
    out->define(QStringLiteral("ascent"), Value(ascent));
    out->define(QStringLiteral("descent"), Value(descent));
    out->define(QStringLiteral("width"), Value(std::round(width)));
    out->define(QStringLiteral("height"), Value(height));
    out->define(QStringLiteral("textFieldHeight"), Value(height + 4));
    // A given width is returned as it came, unrounded; otherwise the field is the rounded text
    // width plus both gutters, so 66 gives 70.
    out->define(QStringLiteral("textFieldWidth"), Value(wrapWidth ? *wrapWidth : std::round(width) + 4));
    return Value(out);
}

} // namespace

// Returns null when the object is null or no TextFormat. The pointer leads into the object itself,
// so it must not outlive it, and changes made through it skip the coercions of setSpecial.
TextFormatValues* textFormatValues(Object* o)
{
    auto* tf = dynamic_cast<TextFormatObject*>(o);
    return tf ? &tf->values : nullptr;
}

// Makes a TextFormat from native code without running the constructor: the values are copied over
// whole. The prototype comes from whatever the global `TextFormat` names at the moment, with the
// plain object prototype as fallback.
Object* newTextFormat(Vm& vm, const TextFormatValues& values)
{
    Object* ctor = vm.get(vm.global(), QStringLiteral("TextFormat")).object();
    Object* proto = ctor ? vm.get(ctor, QStringLiteral("prototype")).object() : nullptr;
    auto* tf = vm.heap().make<TextFormatObject>(proto ? proto : vm.objectProto);
    tf->values = values;
    return tf;
}

// Only getTextExtent goes on the prototype. The attributes are not defined there, since each
// instance answers for them in getSpecial and setSpecial.
void installTextFormatClass(Vm& vm, Object* global)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(textFormatCtor, proto, true);
    vm.method(proto, QStringLiteral("getTextExtent"), textFormatGetTextExtent);
    global->define(QStringLiteral("TextFormat"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
}

} // namespace swf::avm1
