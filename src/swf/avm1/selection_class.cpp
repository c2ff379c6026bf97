// The Selection object: which object has the keyboard focus, and the selection inside a focused
// text field. Focus changes tell the object losing focus (onKillFocus), the one gaining it
// (onSetFocus) and Selection's listeners (onSetFocus).

#include "swf/avm1/text_classes.h"

#include "swf/runtime/clip.h"
#include "swf/runtime/clip_parts.h"
#include "swf/runtime/script_stage.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {
namespace {

ScriptStage& stageOf(Vm& vm) { return static_cast<ScriptStage&>(vm.host()); }

Value pathOf(Vm& vm, Clip* c) { return c ? Value(vm.str(c->targetPath())) : Value::null(); }

// A clip that reacts to the mouse as a button does (any of the button handlers set).
bool actsAsButton(Vm& vm, Clip& clip)
{
    for (const char* h :
         {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut"})
        if (vm.get(&clip, QLatin1String(h)).object())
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

} // namespace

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
    if (old == target)
        return;
    stage.focus = target;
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
