// The TextSnapshot class: the characters of the static texts a clip holds, read once when the
// snapshot is made, for searching and copying out.

#include "swf/avm1/text_classes.h"

#include "swf/avm1/internal.h"

#include "swf/model/font.h"
#include "swf/model/moviedata.h"
#include "swf/model/text_def.h"
#include "swf/runtime/clip.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {
namespace {

// A snapshot never holds more characters than this, whatever the movie holds.
constexpr qsizetype kMaxSnapshotChars = 1 << 20;

class TextSnapshotObject final : public Object {
public:
    explicit TextSnapshotObject(Object* proto) : Object(proto, ObjectClass::Host) {}
    bool valid = false;     // made for a clip
    QString chars;          // every glyph's character, in order
    std::vector<int> lines; // indexes of characters that start a new line (never 0)
};

TextSnapshotObject* snapshotOf(CallArgs& c) { return dynamic_cast<TextSnapshotObject*>(c.thisValue.object()); }

// Characters of one static text, with where its lines start.
void appendText(const Clip& text, TextSnapshotObject& out)
{
    if (!text.movie)
        return;
    auto def = text.movie->dictionary.get<TextDef>(text.characterId);
    if (!def)
        return;
    bool first = true;
    double penX = 0, penY = 0;
    for (const GlyphRun& run : def->runs) {
        const FontDef* font = text.movie->dictionary.font(run.fontId);
        // A further text, a run on another baseline, or one that goes back left of where the
        // last one ended starts a line.
        if (!out.chars.isEmpty() && (first || run.y != penY || run.x < penX))
            out.lines.push_back(int(out.chars.size()));
        first = false;
        penX = run.x;
        penY = run.y;
        for (const GlyphEntry& g : run.glyphs)
            penX += g.advance;
        for (const GlyphEntry& g : run.glyphs) {
            if (out.chars.size() >= kMaxSnapshotChars)
                return;
            const uint16_t code = font && g.index < font->codes.size() ? font->codes[g.index] : 0;
            out.chars.append(QChar(code));
        }
    }
}

Value snapshotCtor(Vm& vm, CallArgs& c)
{
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    auto* snap = vm.heap().make<TextSnapshotObject>(proto ? proto : vm.objectProto);
    if (Object* o = c.arg(0).object(); o && o->isStageObject())
        if (auto* clip = dynamic_cast<Clip*>(vm.resolveClip(static_cast<StageObject*>(o)))) {
            snap->valid = true;
            for (const Clip* child : clip->children)
                if (child->kind == Clip::Kind::StaticText && child->ownsTextSnapshot && !child->removed)
                    appendText(*child, *snap);
        }
    return Value(static_cast<Object*>(snap));
}

Value snapshotGetCount(Vm&, CallArgs& c)
{
    TextSnapshotObject* s = snapshotOf(c);
    if (!s || !s->valid)
        return Value();
    return Value(double(s->chars.size()));
}

int clampIndex(Vm& vm, const Value& v, int lo, int hi)
{
    double d = vm.toNumber(v);
    if (std::isnan(d))
        d = 0;
    return int(std::clamp(std::trunc(d), double(lo), double(std::max(lo, hi))));
}

// getText(start, end[, includeLineEndings]): the range [start, end), always at least one character.
Value snapshotGetText(Vm& vm, CallArgs& c)
{
    TextSnapshotObject* s = snapshotOf(c);
    if (!s || s->chars.isEmpty() || c.count() < 2 || c.count() > 3)
        return Value();
    const int count = int(s->chars.size());
    const int start = clampIndex(vm, c.arg(0), 0, count - 1);
    const int end = clampIndex(vm, c.arg(1), start + 1, count);
    const bool lineEndings = c.count() > 2 && vm.toBoolean(c.arg(2));
    QString out;
    for (int i = start; i < end; ++i) {
        if (lineEndings && i > start && std::find(s->lines.begin(), s->lines.end(), i) != s->lines.end())
            out.append(u'\n');
        out.append(s->chars[i]);
    }
    return Value(vm.str(out));
}

// findText(start, text, caseSensitive): index of the first match at or after start, or -1.
Value snapshotFindText(Vm& vm, CallArgs& c)
{
    TextSnapshotObject* s = snapshotOf(c);
    if (!s || c.count() != 3)
        return Value();
    double start = vm.toNumber(c.arg(0));
    const QString needle = vm.toString(c.arg(1));
    const bool caseSensitive = vm.toBoolean(c.arg(2));
    if (std::isnan(start) || start < 0 || start >= double(s->chars.size()) || needle.isEmpty())
        return Value(-1);
    const qsizetype at =
        s->chars.indexOf(needle, qsizetype(start), caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return Value(double(at));
}

Value snapshotGetSelected(Vm&, CallArgs&) { return Value(false); }
Value snapshotGetSelectedText(Vm& vm, CallArgs&) { return Value(vm.emptyString()); }
Value snapshotNoop(Vm&, CallArgs&) { return Value(); }
Value snapshotHitTest(Vm&, CallArgs&) { return Value(-1); }
Value snapshotRunInfo(Vm& vm, CallArgs&) { return Value(vm.newArray()); }

// MovieClip.getTextSnapshot: a snapshot made by whatever `TextSnapshot` names at the moment.
Value mcGetTextSnapshot(Vm& vm, CallArgs& c)
{
    Object* ctor = vm.get(vm.global(), QStringLiteral("TextSnapshot")).object();
    if (!ctor)
        return Value();
    const Value arg = c.thisValue;
    return construct(vm, ctor, std::span<const Value>(&arg, 1));
}

} // namespace

void installTextSnapshotClass(Vm& vm, Object* global, Object* movieClipProto)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(snapshotCtor, proto, true);
    // Plain (enumerable) properties, as scripts see them; a for-in lists them in reverse order.
    const std::pair<const char*, NativeFn> methods[] = {
        {"getCount", snapshotGetCount},
        {"setSelected", snapshotNoop},
        {"getSelected", snapshotGetSelected},
        {"getText", snapshotGetText},
        {"getSelectedText", snapshotGetSelectedText},
        {"hitTestTextNearPos", snapshotHitTest},
        {"findText", snapshotFindText},
        {"setSelectColor", snapshotNoop},
        {"getTextRunInfo", snapshotRunInfo},
    };
    for (const auto& [name, fn] : methods)
        vm.method(proto, QLatin1String(name), fn, 0);
    global->define(QStringLiteral("TextSnapshot"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
    if (movieClipProto)
        vm.method(movieClipProto, QStringLiteral("getTextSnapshot"), mcGetTextSnapshot);
}

} // namespace swf::avm1
