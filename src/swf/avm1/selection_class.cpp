// The Selection object: which object has the keyboard focus, and the selection inside a focused
// text field. Focus changes tell the object losing focus (onKillFocus), the one gaining it
// (onSetFocus) and Selection's listeners (onSetFocus).

#include "swf/avm1/text_classes.h"

#include "swf/runtime/clip.h"
#include "swf/runtime/clip_parts.h"
#include "swf/runtime/script_stage.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace swf::avm1 {
namespace {

ScriptStage& stageOf(Vm& vm) { return static_cast<ScriptStage&>(vm.host()); }

Value pathOf(Vm& vm, Clip* c) { return c ? Value(vm.str(c->targetPath())) : Value::null(); }

// A clip that reacts to the mouse as a button does: any of the button handlers is there (even
// set to undefined).
bool actsAsButton(Vm& vm, Clip& clip)
{
    for (const char* h :
         {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut"})
        if (vm.has(&clip, QLatin1String(h)))
            return true;
    return false;
}

bool focusable(Vm& vm, Clip& clip)
{
    if (clip.removed || !clip.parent)
        return false; // level roots never take the focus
    switch (clip.kind) {
    case Clip::Kind::EditText:
    case Clip::Kind::Button:
        return true;
    case Clip::Kind::Sprite:
        return vm.toBoolean(vm.get(&clip, QStringLiteral("focusEnabled"))) || actsAsButton(vm, clip);
    default:
        return false;
    }
}

Value selectionGetFocus(Vm& vm, CallArgs&) { return pathOf(vm, stageOf(vm).focus); }

// setFocus(target): a clip, a text field, a button or a target path; null or undefined clears
// the focus. Answers whether the focus is now where it was asked to be.
Value selectionSetFocus(Vm& vm, CallArgs& c)
{
    if (c.count() == 0)
        return Value(false);
    const Value& arg = c.arg(0);
    Clip* target = nullptr;
    if (!arg.isNullish()) {
        StageObject* s = nullptr;
        if (Object* o = arg.object(); o && o->isStageObject())
            s = vm.resolveClip(static_cast<StageObject*>(o));
        else if (arg.isString())
            s = vm.resolveTarget(vm.toString(arg), vm.currentTarget());
        target = dynamic_cast<Clip*>(s);
        if (!target || !focusable(vm, *target))
            return Value(false);
    }
    setFocus(vm, target);
    return Value(true);
}

Clip* focusedField(Vm& vm)
{
    Clip* f = stageOf(vm).focus;
    return f && f->kind == Clip::Kind::EditText && f->text ? f : nullptr;
}

// The field whose selection Selection reports: after a script moved the focus there, only once
// a script set a selection in it.
Clip* reportedField(Vm& vm)
{
    Clip* f = focusedField(vm);
    return f && f->text->selectionShown ? f : nullptr;
}

Value selectionBegin(Vm& vm, CallArgs&)
{
    Clip* f = reportedField(vm);
    return Value(f ? double(std::min(f->text->selAnchor, f->text->selCaret)) : -1.0);
}

Value selectionEnd(Vm& vm, CallArgs&)
{
    Clip* f = reportedField(vm);
    return Value(f ? double(std::max(f->text->selAnchor, f->text->selCaret)) : -1.0);
}

Value selectionCaret(Vm& vm, CallArgs&)
{
    Clip* f = reportedField(vm);
    return Value(f ? double(f->text->selCaret) : -1.0);
}

int indexArg(Vm& vm, const Value& v, int length)
{
    const double d = vm.toNumber(v);
    if (std::isnan(d))
        return 0;
    return int(std::clamp(std::trunc(d), 0.0, double(length)));
}

// setSelection(begin, end): the caret goes to `end`.
Value selectionSetSelection(Vm& vm, CallArgs& c)
{
    Clip* f = focusedField(vm);
    if (!f || c.count() == 0)
        return Value();
    const int length = int(f->text->text.size());
    f->text->selAnchor = indexArg(vm, c.arg(0), length);
    f->text->selCaret =
        c.count() > 1 ? indexArg(vm, c.arg(1), length) : std::max(f->text->selCaret, f->text->selAnchor);
    f->text->selectionShown = true;
    return Value();
}

// A property a script set to a boolean, or nothing.
std::optional<bool> flagOf(Vm& vm, Clip& clip, const char* name)
{
    const Value v = vm.get(&clip, QLatin1String(name));
    if (v.isUndefined())
        return std::nullopt;
    return vm.toBoolean(v);
}

bool tabbable(Vm& vm, Clip& clip)
{
    if (!clip.visible || !clip.parent || flagOf(vm, clip, "tabEnabled") == false)
        return false;
    switch (clip.kind) {
    case Clip::Kind::EditText:
        return clip.text && clip.text->type == u"input";
    case Clip::Kind::Button:
        return true;
    case Clip::Kind::Sprite: {
        const std::optional<bool> enabled = flagOf(vm, clip, "tabEnabled");
        return enabled ? *enabled : actsAsButton(vm, clip);
    }
    default:
        return false;
    }
}

// What Tab may reach under `clip`, in display order: fields, buttons and clips that do not
// refuse it; hidden clips and clips whose tabChildren is false hide their children.
void collectTabCandidates(Vm& vm, Clip& clip, std::vector<Clip*>& out, int nesting)
{
    if (nesting > 64)
        return;
    for (Clip* child : clip.children) {
        if (child->removed || !child->visible)
            continue;
        const bool kind = child->kind == Clip::Kind::EditText || child->kind == Clip::Kind::Button
                          || child->kind == Clip::Kind::Sprite;
        if (kind && flagOf(vm, *child, "tabEnabled") != false)
            out.push_back(child);
        if (child->kind == Clip::Kind::Sprite && flagOf(vm, *child, "tabChildren") != false)
            collectTabCandidates(vm, *child, out, nesting + 1);
    }
}

} // namespace

Clip* nextTabStop(Vm& vm, Clip* root, bool backwards)
{
    if (!root)
        return nullptr;
    std::vector<Clip*> order;
    if (flagOf(vm, *root, "tabChildren") != false)
        collectTabCandidates(vm, *root, order, 0);
    // Once any of them has a tabIndex, only those that have one take part, by that index (-1
    // counts as none; a clip takes part even without button handlers); otherwise the ones Tab
    // reaches by themselves do, by place on the stage, row by row.
    auto indexOf = [&](Clip* c) {
        const Value v = vm.get(c, QStringLiteral("tabIndex"));
        if (v.isUndefined() || v.isNull())
            return std::optional<int32_t>();
        const int32_t i = vm.toInt32(v);
        return i == -1 ? std::optional<int32_t>() : std::optional(i);
    };
    const bool custom = std::any_of(order.begin(), order.end(), [&](Clip* c) { return indexOf(c).has_value(); });
    if (custom) {
        std::vector<std::pair<int32_t, Clip*>> indexed;
        for (Clip* c : order)
            if (auto i = indexOf(c); i && (c->kind == Clip::Kind::Sprite || tabbable(vm, *c)))
                indexed.emplace_back(*i, c);
        std::stable_sort(indexed.begin(), indexed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        order.clear();
        for (const auto& [i, c] : indexed)
            order.push_back(c);
    } else {
        std::vector<std::pair<QPointF, Clip*>> placed;
        for (Clip* c : order)
            if (tabbable(vm, *c))
                placed.emplace_back(c->worldMatrix().toQTransform().mapRect(c->localBounds()).topLeft(), c);
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
        order.clear();
        for (const auto& [p, c] : placed)
            order.push_back(c);
    }
    if (order.empty())
        return nullptr;
    Clip* current = stageOf(vm).focus;
    const auto at = std::find(order.begin(), order.end(), current);
    Clip* next = nullptr;
    if (at == order.end())
        next = backwards ? order.back() : order.front();
    else if (backwards)
        next = at == order.begin() ? order.back() : *(at - 1);
    else
        next = at + 1 == order.end() ? order.front() : *(at + 1);
    return next;
}

void setFocus(Vm& vm, Clip* target)
{
    ScriptStage& stage = stageOf(vm);
    Clip* old = stage.focus;
    // A field that a script gives the focus (again) has all of its text selected.
    if (target && target->kind == Clip::Kind::EditText && target->text) {
        target->text->selAnchor = 0;
        target->text->selCaret = int(target->text->text.size());
        target->text->selectionShown = false;
    }
    stage.focusShown = target != nullptr;
    if (old == target)
        return;
    stage.focus = target;
    // The field losing the focus keeps what an input method composed in it, as typed text, and
    // no selection.
    if (old && old->kind == Clip::Kind::EditText && old->text) {
        TextFieldState& t = *old->text;
        t.selAnchor = t.selCaret = 0;
        if (t.preeditLength > 0) {
            t.preeditLength = 0;
            const Value args[] = {Value(vm.str(QStringLiteral("onChanged"))), Value(static_cast<Object*>(old))};
            vm.callMethod(old, QStringLiteral("broadcastMessage"), args);
        }
    }
    const Value oldValue = old ? Value(static_cast<Object*>(old)) : Value::null();
    const Value newValue = target ? Value(static_cast<Object*>(target)) : Value::null();
    if (old)
        vm.callMethod(old, QStringLiteral("onKillFocus"), std::span<const Value>(&newValue, 1));
    if (target)
        vm.callMethod(target, QStringLiteral("onSetFocus"), std::span<const Value>(&oldValue, 1));
    if (Object* sel = stage.selectionObject) {
        const Value args[] = {Value(vm.str(QStringLiteral("onSetFocus"))), oldValue, newValue};
        vm.callMethod(sel, QStringLiteral("broadcastMessage"), args);
    }
}

void installSelectionClass(Vm& vm, Object* global, Object*& selectionObject)
{
    Object* sel = vm.newObject();
    vm.method(sel, QStringLiteral("getFocus"), selectionGetFocus);
    vm.method(sel, QStringLiteral("setFocus"), selectionSetFocus);
    vm.method(sel, QStringLiteral("getBeginIndex"), selectionBegin);
    vm.method(sel, QStringLiteral("getEndIndex"), selectionEnd);
    vm.method(sel, QStringLiteral("getCaretIndex"), selectionCaret);
    vm.method(sel, QStringLiteral("setSelection"), selectionSetSelection);
    if (Object* b = vm.get(global, QStringLiteral("AsBroadcaster")).object()) {
        const Value args[] = {Value(sel)};
        vm.callMethod(b, QStringLiteral("initialize"), args);
    }
    global->define(QStringLiteral("Selection"), Value(sel), prop::DontEnum);
    selectionObject = sel;
}

} // namespace swf::avm1
