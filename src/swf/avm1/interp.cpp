// The interpreter: runs decoded action blocks and script functions.

#include "swf/avm1/internal.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace swf::avm1 {

namespace {

// Used where text has no numeric reading: legacyNum returns it for "0x" text in SWF 5, and
// CharToAscii pushes it for an empty string.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// GetProperty and SetProperty index this table directly with the number a script gives, so a
// name's position is its meaning: 0 is `_x`, 10 is `_rotation`, 21 is `_ymouse`. Inserting or
// reordering entries would make existing scripts read and write other properties. Both actions
// check the index against the table's size before using it.
const char* const kPropertyNames[] = {
    "_x",          "_y",     "_xscale",      "_yscale",    "_currentframe", "_totalframes",  "_alpha",
    "_visible",    "_width", "_height",      "_rotation",  "_target",       "_framesloaded", "_name",
    "_droptarget", "_url",   "_highquality", "_focusrect", "_soundbuftime", "_quality",      "_xmouse",
    "_ymouse",
};

// Compares a script name with a Latin-1 literal; `cs` comes from the frame, whose names are
// case-sensitive from SWF 7 on. With `cs` false, "_ROOT" matches "_root".
bool eqName(const QString& a, const char* b, bool cs)
{
    return a.compare(QLatin1String(b), cs ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// Looks `name` up along the chain of `o` like Vm::get, but also reports whether it exists and on
// which object of the chain it was found (for super).
bool getPresent(Vm& vm, Object* o, const QString& name, Value& out, Object** holder = nullptr)
{
    // A null object simply has no properties, which lets CallMethod pass the prototype above a
    // class without checking that there is one. When the result is false, `out` and `holder` keep
    // what they held.
    if (!o)
        return false;
    // A clip reference is resolved to the clip it stands for now before anything is read. When
    // nothing answers to it, the name counts as absent, so callers go on to the next scope.
    if (o->isStageObject()) {
        o = vm.resolveClip(static_cast<StageObject*>(o));
        if (!o)
            return false;
    }
    int depth = 0;
    // Scripts can change prototype links, so the chain may loop back on itself. At most 256
    // objects are visited; after that the name counts as missing instead of the search running
    // forever.
    for (Object* cur = o; cur && depth < 256; cur = cur->proto(), ++depth) {
        if (vm.hasOwn(cur, name)) {
            if (holder)
                *holder = cur;
            if (cur == o) {
                out = vm.get(o, name);
            } else {
                // Read through the full path so getters see the right `this`.
                out = vm.get(o, name);
            }
            return true;
        }
    }
    return false;
}

} // namespace

// Executes one Frame's stretch of actions. The operand stack is shared by every nested call
// through Vm::Internals, and the frame's `stackBase` marks where its own operands begin. A script
// call made by an action builds another Frame and another Interpreter further up the C++ stack,
// while the outer one waits inside its switch. The caller must fill in the block, scope, registers
// and `stackBase` before run().
class Interpreter {
public:
    Interpreter(Vm& vm, Frame& f) : vm_(vm), in_(vm.internals()), f_(f), stack_(in_.stack) {}

    void run(int pc, int end);

private:
    // --- Stack ---------------------------------------------------------------------------------
    Value pop()
    {
        // The frame's own base is the floor: popping an empty frame yields undefined and leaves
        // the stack alone, so code with too few operands cannot consume those of its caller.
        if (stack_.size() <= f_.stackBase)
            return Value();
        Value v = stack_.back();
        stack_.pop_back();
        return v;
    }
    // The limit is tested before the store, so a script that pushes in a loop is stopped at
    // `maxStack` values, counted over all nested frames together because they share one vector.
    void push(const Value& v)
    {
        if (stack_.size() >= vm_.limits().maxStack)
            vm_.abortRun(QStringLiteral("the script's stack grew past the player's limit"));
        stack_.push_back(v);
    }
    // Makes an undefined slot when the frame's stack is empty, so there is something to refer to.
    // The reference points into the vector, so a later push may invalidate it; copy the value
    // first if more is to be pushed.
    Value& top()
    {
        if (stack_.size() <= f_.stackBase)
            stack_.push_back(Value());
        return stack_.back();
    }
    // A fully loaded clip counts every frame up to the format's 16000 as loaded.
    static bool frameLoaded(StageObject* t, int frame)
    {
        // `frame` counts from 0. With 5 of 10 frames loaded, index 4 is loaded and index 5 is not;
        // once all 10 are in, an index past the end such as 500 counts as loaded too.
        if (frame < t->framesLoaded())
            return true;
        return t->framesLoaded() >= t->totalFrames() && frame <= 16000;
    }
    // SWF 4 has no Boolean type, so its comparisons and logic give the numbers 1 and 0. The newer
    // actions such as Equals2 push a Boolean directly instead.
    Value boolValue(bool b) { return f_.version < 5 ? Value(b ? 1.0 : 0.0) : Value(b); }
    // Converting an object can run its script-defined toString or valueOf. Both conversions here
    // may therefore throw a ScriptThrow, change variables or grow the shared stack before they
    // return.
    QString str(const Value& v) { return vm_.toString(v); }
    double num(const Value& v) { return vm_.toNumber(v); }
    // The SWF 4 arithmetic, comparison and property actions read strings their own way: SWF 5
    // knows no "0x" form; from SWF 6 "0x" is hexadecimal and a leading 0 with only octal digits
    // after it is octal.
    double legacyNum(const Value& v)
    {
        // In SWF 6, "-017" skips the sign, sees a leading 0 and reads the digits 1 and 7 as 0*8+1
        // = 1, then 1*8+7 = 15, giving -15. "08" and "0.5" hold a character that is no octal digit
        // and go to the ordinary conversion, as does a lone "0", which has no digit after it.
        // "0x1F" is NaN in SWF 5 and left to the ordinary conversion from SWF 6.
        if (v.isString() && f_.version >= 5) {
            const QString t = v.str->text.trimmed();
            const bool neg = t.startsWith('-');
            const int i = (neg || t.startsWith('+')) ? 1 : 0;
            if (t.size() > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
                if (f_.version < 6)
                    return kNaN;
            } else if (f_.version >= 6 && t.size() > i + 1 && t[i] == '0') {
                double octal = 0;
                bool allOctal = true;
                for (int k = i + 1; k < t.size() && allOctal; ++k) {
                    // A wrong digit still goes into the sum, which does no harm: it ends the loop
                    // and the sum is then dropped in favour of num().
                    const ushort c = t[k].unicode();
                    allOctal = c >= '0' && c <= '7';
                    octal = octal * 8 + (c - '0');
                }
                if (allOctal)
                    return neg ? -octal : octal;
            }
        }
        return num(v);
    }
    Str* mk(const QString& s) { return vm_.str(s); }

    // --- Variables -----------------------------------------------------------------------------
    bool specialVariable(const QString& name, Value& out);
    Value getVariable(const QString& name);
    // The object a path-qualified variable name lives on; undefined for a plain name.
    Value holderOfPath(const QString& name);
    Value timelineHolding(const QString& name);
    void setVariable(const QString& name, const Value& v);
    bool splitPath(const QString& name, StageObject** clip, QString* var);
    bool resolveDotPath(const QStringList& parts, int count, Value& out);
    bool pathStep(Object* holder, const QStringList& parts, int i, Value& next);
    bool walkPath(Value v, const QStringList& parts, int from, int count, Value& out);
    StageObject* targetFor(const Value& v);
    StageObject* tellTargetOf(const Value& v);
    StageObject* invalidTargetFallback(StageObject* clip, bool named);
    void setTarget(StageObject* clip, bool reset);

    // --- Calls ----------------------------------------------------------------------------------
    std::vector<Value> popArgs()
    {
        // The count lies on top with the first argument right beneath it, so popping gives the
        // arguments in call order: a stack of b, a, 2 becomes {a, b}.
        double n = num(pop());
        // A count that is NaN, infinite, zero or negative means no arguments; a fraction is cut
        // off, so 2.9 takes two.
        int64_t count = std::isfinite(n) && n > 0 ? int64_t(n) : 0;
        const int64_t avail = int64_t(stack_.size() - f_.stackBase);
        std::vector<Value> args;
        // Reserves for what is really on the stack, so a huge count in the bytecode does not turn
        // into a huge allocation.
        args.reserve(size_t(std::min<int64_t>(count, avail)));
        for (int64_t i = 0; i < count; ++i) {
            // A count larger than the stack is filled up with undefined from pop(), but not
            // without end: past the real values the loop stops after index 65536. With 3 values
            // and a count of a million, the result has 65537 entries.
            if (i >= avail && i > 65536)
                break;
            args.push_back(pop());
        }
        return args;
    }
    void defineFunction(const Action& a);
    void gotoFrame2(const Value& frame, bool play, int bias);

    void checkBudget();
    bool handleThrow(const Value& v, int& pc);

    // `stack_` is bound through `in_`, and members are initialised in the order they are declared,
    // so `in_` has to stay ahead of `stack_`.
    Vm& vm_;
    Vm::Internals& in_;
    Frame& f_;
    std::vector<Value>& stack_;
};

// Enforces the limits on steps, time and memory, and is the interpreter's point for collecting
// garbage. run() calls it between two actions, when none of that interpreter's values sit in C++
// locals, and does so every 256 steps, so a step limit can be overrun by up to 255 actions.
void Interpreter::checkBudget()
{
    const Limits& lim = vm_.limits();
    // A limit of 0 switches that test off. The frame total adds the current run to the earlier
    // ones, because beginRun() moves `steps` into `frameSteps` only when the next outermost run
    // starts.
    if ((lim.maxSteps && in_.steps > lim.maxSteps)
        || (lim.maxStepsPerFrame && in_.frameSteps + in_.steps > lim.maxStepsPerFrame))
        vm_.abortRun(QStringLiteral("A script has executed for too long and was stopped."));
    // Reading the clock costs more than counting, so this part runs every 4096 steps. 4096 is a
    // multiple of the 256 on which run() calls in, so these steps are not missed; changing either
    // mask has to keep that relation.
    if ((in_.steps & 0xFFF) == 0) {
        auto elapsed = std::chrono::steady_clock::now() - in_.runStart;
        if (std::chrono::duration<double>(elapsed).count() > lim.maxSeconds)
            vm_.abortRun(QStringLiteral("A script has executed for too long and was stopped."));
        // At a `nativeDepth` above 0, some C++ function further down the call stack may hold
        // values the collector cannot see, and collecting would free them under it. The collection
        // then waits until a later check finds no native code in between.
        if (in_.nativeDepth == 0 && vm_.heap().allocatedSinceCollect() > 1'000'000)
            vm_.collectGarbage();
        // Garbage also counts as cells, so a collection gets the chance to bring the number down
        // before the run is ended. Under native code no collection is possible and the raw count
        // decides.
        if (vm_.heap().cellCount() > lim.maxCells) {
            if (in_.nativeDepth == 0)
                vm_.collectGarbage();
            if (vm_.heap().cellCount() > lim.maxCells)
                vm_.abortRun(QStringLiteral("A script made more objects than the player allows."));
        }
    }
}

// Answers the names the machine supplies itself: `this`, `super`, `_global`, `_root` and
// `_levelN`. True means the name is settled, even when the answer is undefined, and getVariable
// then skips the scope chain; false leaves the name to ordinary lookup.
bool Interpreter::specialVariable(const QString& name, Value& out)
{
    // Variable reads come through here constantly, so most names are turned away by their first
    // letter. A new special name needs its initial added here or the tests below are not reached.
    if (name.isEmpty() || (name[0] != '_' && name[0] != 't' && name[0] != 'T' && name[0] != 's' && name[0] != 'S'))
        return false;
    const bool cs = f_.cs;
    if (eqName(name, "this", cs)) {
        // A script may assign `this` like a variable (a function's own local, or a timeline
        // variable); that value hides the real one.
        if (f_.callee) {
            // The stored value is taken without going through vm_.get, and properties with a
            // getter are passed over, so reading `this` runs no script code here.
            if (f_.varObject)
                if (Property* p = f_.varObject->findOwn(name, cs); p && !p->isAccessor()) {
                    out = p->value;
                    return true;
                }
        } else {
            // Timeline code has no activation object, so each scope inward of _global is searched,
            // `with` objects included. _global is left out, so a property named `this` there does
            // not hide the real one.
            for (Scope* s = f_.scope; s; s = s->parent)
                if (s->obj && s->obj != vm_.global())
                    if (Property* p = s->obj->findOwn(name, cs); p && !p->isAccessor()) {
                        out = p->value;
                        return true;
                    }
        }
        // A DefineFunction2 body that keeps `this` in a register (or drops it) reads the
        // timeline's `this` by name from SWF 6 on; SWF 5 has none.
        if (f_.callee && f_.thisFromTimeline)
            out = f_.version >= 6 && f_.baseTarget ? Value(static_cast<Object*>(f_.baseTarget)) : Value();
        else
            out = f_.thisValue;
        return true;
    }
    if (name[0] != '_') {
        if (f_.callee && eqName(name, "super", cs)) {
            // The holder is the object the running method was found on, so `super` starts above
            // that class and not above the instance's class. Without a holder, the prototype of
            // `this` stands in for it.
            Object* h = f_.holder;
            if (!h && f_.thisValue.isObject())
                h = f_.thisValue.obj->proto();
            out = Value(vm_.heap().make<SuperObject>(f_.thisValue, h, h ? h->proto() : nullptr));
            return true;
        }
        // Words that merely begin with t or s, such as "total" or "score", end up here and go on
        // to normal lookup.
        return false;
    }
    if (eqName(name, "_global", cs) || eqName(name, "_root", cs)) {
        // A script may set a variable of that name; it hides the real one.
        for (Scope* s = f_.scope; s; s = s->parent)
            if (s->obj && s->obj != vm_.global())
                if (Property* p = s->obj->findOwn(name, cs); p && !p->isAccessor()) {
                    out = p->value;
                    return true;
                }
    }
    // SWF 5 code falls through here, so `_global` is an ordinary name to it and is found only
    // where something defines it.
    if (eqName(name, "_global", cs) && f_.version >= 6) {
        out = Value(vm_.global());
        return true;
    }
    if (eqName(name, "_root", cs)) {
        // The root is that of the current target, so a movie loaded into another level sees its
        // own. When the target resolves to nothing, level 0 is used.
        StageObject* t = vm_.resolveClip(f_.target);
        StageObject* r = t ? t->rootObject() : vm_.host().level(0);
        out = r ? Value(static_cast<Object*>(r)) : Value();
        return true;
    }
    if (name.startsWith(QLatin1String("_level"), cs ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
        bool ok = false;
        // "_level5" leaves "5" and asks for level 5; a level that does not exist reads as
        // undefined. In "_levelUp" the rest is no number, so it stays an ordinary variable name.
        int lvl = name.mid(6).toInt(&ok);
        if (ok) {
            StageObject* l = vm_.host().level(lvl);
            out = l ? Value(static_cast<Object*>(l)) : Value();
            return true;
        }
    }
    return false;
}

// Splits "a/b:c", "/:c", "a.b.c" into a clip and a variable name; false when `name` is plain.
bool Interpreter::splitPath(const QString& name, StageObject** clip, QString* var)
{
    // The last colon divides path and variable: "a/b:c" gives path "a/b" and variable "c", while
    // ":c" has an empty path and means the current target. True says only that the name had the
    // form of a path; `*clip` is null when the path leads nowhere, so callers must test it.
    int colon = name.lastIndexOf(':');
    if (colon >= 0) {
        QString path = name.left(colon);
        *var = name.mid(colon + 1);
        *clip = path.isEmpty() ? vm_.resolveClip(f_.target) : vm_.resolveTarget(path, f_.target);
        return true;
    }
    // "/a/b/var" gives path "/a/b" and variable "var". In "/var" nothing stands before the slash,
    // which here means the root, unlike the empty path before a colon.
    if (name.contains('/')) {
        // "/a/b/var" without a colon: the last part is the variable.
        int slash = name.lastIndexOf('/');
        QString path = name.left(slash);
        *var = name.mid(slash + 1);
        *clip = path.isEmpty() ? vm_.resolveTarget(QStringLiteral("/"), f_.target) : vm_.resolveTarget(path, f_.target);
        return true;
    }
    return false;
}

// One step of a dotted path. A step that more steps follow goes into a child clip of that name
// even where a variable of the same name would hide the clip; the last step of the whole path
// reads the name as any member is read.
bool Interpreter::pathStep(Object* holder, const QStringList& parts, int i, Value& next)
{
    // The test uses the full length of `parts`, not the `count` a caller walks to. When
    // setVariable resolves only "a.b" of "a.b.c", `b` is still a step that others follow, so a
    // child clip named b wins over a variable b.
    if (i + 1 < int(parts.size()) && holder->isStageObject()) {
        if (StageObject* clip = vm_.resolveClip(static_cast<StageObject*>(holder)))
            if (StageObject* child = clip->childByName(parts[i], f_.cs)) {
                next = Value(static_cast<Object*>(child));
                return true;
            }
    }
    return getPresent(vm_, holder, parts[i], next);
}

// Steps `from`..`count - 1` of `parts`, starting at `v`.
bool Interpreter::walkPath(Value v, const QStringList& parts, int from, int count, Value& out)
{
    // With `from` equal to `count` there is nothing to walk and `v` itself is the result. On
    // failure `out` stays untouched, which lets resolveDotPath try the next scope.
    for (int i = from; i < count; ++i) {
        // Only objects can be stepped into: a path that goes on past a string or number fails
        // here, so it does not reach the members primitives have through their prototypes.
        if (!v.isObject())
            return false;
        Value next;
        if (!pathStep(v.obj, parts, i, next))
            return false;
        v = next;
    }
    out = v;
    return true;
}

// "a.b.c": the first scope where every step exists wins.
bool Interpreter::resolveDotPath(const QStringList& parts, int count, Value& out)
{
    if (parts.isEmpty() || parts[0].isEmpty())
        return false;
    Value first;
    // The comma expression reads `_parent` and then counts as true whatever was found. Calling
    // getVariable here cannot loop back, since a single part contains no dot. A path that starts
    // from such a name is followed from that one object and not tried against the scopes.
    if (specialVariable(parts[0], first)
        || (eqName(parts[0], "_parent", f_.cs) && (first = getVariable(parts[0]), true)))
        return walkPath(first, parts, 1, count, out);
    // The whole path has to work out in one scope. If a local `a` has no `b`, the search for "a.b"
    // goes on outwards and can still find the timeline's `a.b`.
    for (Scope* sc = f_.scope; sc; sc = sc->parent) {
        if (sc->obj && pathStep(sc->obj, parts, 0, first) && walkPath(first, parts, 1, count, out))
            return true;
    }
    return false;
}

// Reads a variable by any form of name. Slash and colon paths are tried first, then dotted paths
// from SWF 5 on, then the machine's special names, and last the scope chain from the innermost
// scope out. A name found nowhere reads as undefined.
Value Interpreter::getVariable(const QString& name)
{
    Value out;
    if (name.contains(':') || name.contains('/')) {
        StageObject* clip = nullptr;
        QString var;
        if (splitPath(name, &clip, &var)) {
            // A path with nothing after its colon, like "a/b:", names the clip itself.
            if (var.isEmpty() || !clip)
                return clip ? Value(static_cast<Object*>(clip)) : Value();
            if (var.contains('.') && f_.version >= 5) {
                // "clip:a.b": the variable part is itself a dotted path from the clip.
                const QStringList parts = var.split('.');
                return walkPath(Value(static_cast<Object*>(clip)), parts, 0, int(parts.size()), out) ? out : Value();
            }
            return vm_.get(clip, var);
        }
    }
    if (name.contains('.') && f_.version >= 5) {
        const QStringList parts = name.split('.');
        if (resolveDotPath(parts, int(parts.size()), out))
            return out;
        return Value();
    }
    if (specialVariable(name, out))
        return out;
    for (Scope* s = f_.scope; s; s = s->parent) {
        Object* o = s->obj;
        // SWF 4 had no global object: NaN, Infinity and the classes are plain unset names there.
        if (o == vm_.global() && f_.version < 5)
            continue;
        if (o && o->isStageObject() && !vm_.resolveClip(static_cast<StageObject*>(o))) {
            // A timeline that left the stage reads its variables from the root instead.
            StageObject* root = static_cast<StageObject*>(o)->rootObject();
            root = root ? vm_.resolveClip(root) : nullptr;
            // Level 0 is the last resort when the root has gone as well. The result may be null,
            // which getPresent takes as "not here".
            o = root ? root : vm_.host().level(0);
        }
        if (getPresent(vm_, o, name, out))
            return out;
    }
    return Value();
}

// CallFunction uses the result as `this`, so a function called as "/mc:f" or "mc.f" runs on mc.
Value Interpreter::holderOfPath(const QString& name)
{
    if (name.contains(':') || name.contains('/')) {
        StageObject* clip = nullptr;
        QString var;
        if (splitPath(name, &clip, &var) && clip && !var.isEmpty())
            return Value(static_cast<Object*>(clip));
        return Value();
    }
    if (name.contains('.') && f_.version >= 5) {
        const QStringList parts = name.split('.');
        Value holder;
        // Stops one part short: for "mc.f" only "mc" is resolved, and for "a.b.f" it is "a.b". A
        // holder that is no object gives undefined, as a plain name does.
        if (parts.size() > 1 && resolveDotPath(parts, int(parts.size()) - 1, holder) && holder.isObject())
            return holder;
    }
    return Value();
}

// Finds the `this` for a function called by its plain name. The first scope that has the name
// decides: a timeline is returned, while an activation or a `with` object gives undefined, because
// a local function is called without a receiver.
Value Interpreter::timelineHolding(const QString& name)
{
    if (name.contains(':') || name.contains('/') || name.contains('.'))
        return Value();
    for (Scope* s = f_.scope; s; s = s->parent) {
        Object* o = s->obj;
        if (!o || (o == vm_.global() && f_.version < 5))
            continue;
        if (o->isStageObject()) {
            o = vm_.resolveClip(static_cast<StageObject*>(o));
            if (!o)
                continue;
        }
        if (vm_.has(o, name))
            return o->isStageObject() ? Value(o) : Value();
    }
    return Value();
}

// Writes a variable by any form of name, mirroring getVariable. Path forms write straight to the
// object they name and give up silently when the path does not resolve; they do not fall back to
// making a variable with dots or slashes in its name.
void Interpreter::setVariable(const QString& name, const Value& v)
{
    if (name.contains(':') || name.contains('/')) {
        StageObject* clip = nullptr;
        QString var;
        if (splitPath(name, &clip, &var)) {
            if (clip && !var.isEmpty())
                vm_.set(clip, var, v);
            return;
        }
    }
    if (name.contains('.') && f_.version >= 5) {
        const QStringList parts = name.split('.');
        Value base;
        // For "a.b.c" the parts "a.b" must lead to an object, and `c` is then set on it. The
        // missing steps of a path are not created.
        if (resolveDotPath(parts, int(parts.size()) - 1, base) && base.isObject())
            vm_.set(base.obj, parts.back(), v);
        return;
    }
    if (f_.callee && f_.varObject && eqName(name, "this", f_.cs)) {
        // Assigning `this` in a function makes a local of that name.
        vm_.set(f_.varObject, name, v);
        return;
    }
    for (Scope* s = f_.scope; s; s = s->parent) {
        if (s->obj == vm_.global() && !s->parent)
            break; // globals are only written when they exist there; checked below
        // The innermost scope that already has the name receives the value, so an assignment in a
        // function can change a variable of the timeline it was defined on.
        if (s->obj && vm_.has(s->obj, name)) {
            vm_.set(s->obj, name, v);
            return;
        }
    }
    if (f_.varObject)
        vm_.set(f_.varObject, name, v);
}

// Turns the operand of SetTarget2 into a clip. Null, undefined and empty text give null, and
// invalidTargetFallback then decides what the frame targets; an ordinary object is looked up by
// what its conversion to text says.
StageObject* Interpreter::tellTargetOf(const Value& v)
{
    if (v.isNullish())
        return nullptr;
    Object* o = v.object();
    // A clip counts by its path (a newer clip of the same name may answer); other objects by
    // their text.
    const QString path = o && o->isStageObject() ? static_cast<StageObject*>(o)->targetPath() : str(v);
    if (path.isEmpty())
        return nullptr;
    return vm_.resolveTarget(path, f_.target);
}

StageObject* Interpreter::invalidTargetFallback(StageObject* clip, bool named)
{
    // Up to SWF 6 a path that names nothing targets the root, and no target at all (undefined)
    // leaves the script's own clip.
    if (!clip && f_.version <= 6) {
        // In SWF 6, a path that names nothing gives the root of the script's clip, while undefined
        // gives the script's clip itself. From SWF 7 on the null passes through and becomes the
        // target.
        if (named && f_.baseTarget)
            if (StageObject* root = f_.baseTarget->rootObject())
                return root;
        return f_.baseTarget;
    }
    return clip;
}

// Finds the clip for the property, clone, remove and drag actions. In contrast to tellTargetOf, an
// object that is no clip is not turned into text but gives null, and an empty string means the
// current target. The callers do nothing, or push undefined, on null.
StageObject* Interpreter::targetFor(const Value& v)
{
    if (Object* o = v.object()) {
        if (o->isStageObject())
            return vm_.resolveClip(static_cast<StageObject*>(o));
        return nullptr;
    }
    QString path = str(v);
    if (path.isEmpty())
        return vm_.resolveClip(f_.target);
    StageObject* base = f_.target;
    if (base && !vm_.resolveClip(base)) {
        // Paths from a target that left the stage start at its root.
        if (StageObject* root = base->rootObject())
            base = vm_.resolveClip(root);
    }
    return vm_.resolveTarget(path, base);
}

// With `reset` the frame returns to the clip it started on and `clip` is ignored. Otherwise `clip`
// becomes the target, null included.
void Interpreter::setTarget(StageObject* clip, bool reset)
{
    if (reset) {
        f_.target = f_.baseTarget;
    } else {
        f_.target = clip;
    }
    // Timeline code reads and writes the target's variables.
    if (!f_.callee) {
        Scope* globalScope = in_.frames.empty() ? nullptr : nullptr;
        (void)globalScope;
        // Only the outermost scope, _global's, is carried over and a new one for the target is put
        // inside it. Building on the current scope instead would stack up one link per SetTarget
        // and leave the variables of earlier targets visible. Functions skip all this and keep
        // their locals and closure.
        Scope* base = f_.scope;
        while (base && base->parent)
            base = base->parent;
        // With no target, variables still go to the script's own clip although `f_.target` is
        // null.
        Object* varObj = f_.target ? static_cast<Object*>(f_.target) : f_.baseTarget;
        f_.scope = vm_.heap().make<Scope>(varObj, base);
        f_.varObject = varObj;
    }
}

// Makes the function object for a DefineFunction action. It takes along the scope chain, the
// constant pool and the target in force at this moment, since the body runs later, in a frame of
// its own.
void Interpreter::defineFunction(const Action& a)
{
    // The definition lives inside the block, and the function keeps a bare pointer to it. The
    // function therefore also shares ownership of the block, or the pointer would dangle once the
    // block was dropped.
    const FunctionDef& def = f_.block->functions[size_t(a.a)];
    std::shared_ptr<const ActionBlock> keep;
    // The block stays alive through the cache or the running function that holds it.
    for (auto it = in_.blocks.cbegin(); it != in_.blocks.cend(); ++it)
        if (it.value().block.get() == f_.block) {
            keep = it.value().block;
            break;
        }
    if (!keep && f_.callee) {
        if (auto* sf = dynamic_cast<ScriptFunction*>(f_.callee))
            keep = sf->block;
    }
    // SWF 5 functions see only the timeline and _global, not their caller's locals.
    Scope* scope = f_.scope;
    auto* fn = vm_.heap().make<ScriptFunction>(vm_.functionProto, keep, &def, scope, f_.poolIndex, f_.target);
    // Each function gets its own prototype object that points back through `constructor`, so it
    // can be used with `new` straight away. Both links are hidden.
    Object* proto = vm_.newObject();
    proto->define(QStringLiteral("constructor"), Value(static_cast<Object*>(fn)), prop::Hidden);
    fn->define(QStringLiteral("prototype"), Value(proto), prop::Hidden);
    const QString& name = def.name->text;
    // A function without a name is an expression and leaves its value on the stack. A named one is
    // stored as a variable and pushes nothing, so the two leave different stack heights.
    if (name.isEmpty()) {
        push(Value(static_cast<Object*>(fn)));
    } else if (f_.varObject) {
        vm_.set(f_.varObject, name, Value(static_cast<Object*>(fn)));
    }
}

// Scripts count frames from 1 and gotoFrame from 0, and `bias` is added on top: "5" with a bias of
// 10 goes to index 5 - 1 + 10 = 14. Text may name another clip before its last colon, as in
// "mc:intro". Text that is no whole number is a label, to which the bias does not apply.
void Interpreter::gotoFrame2(const Value& frame, bool play, int bias)
{
    using AG = StageObject::AfterGoto;
    const AG after = play ? AG::Play : AG::Stop;
    StageObject* target = vm_.resolveClip(f_.target);
    if (frame.isString()) {
        QString s = frame.str->text;
        int colon = s.lastIndexOf(':');
        if (colon >= 0) {
            target = vm_.resolveTarget(s.left(colon), f_.target);
            s = s.mid(colon + 1);
        }
        if (!target)
            return;
        bool ok = false;
        int n = s.toInt(&ok);
        if (ok)
            target->gotoFrame(n - 1 + bias, after);
        else
            target->gotoLabel(s, after);
        return;
    }
    if (!target)
        return;
    double n = num(frame);
    // A value that is no number moves nothing, rather than being taken as frame 0.
    if (std::isnan(n))
        return;
    target->gotoFrame(int(toIntegerNumber(n)) - 1 + bias, after);
}

// Looks for a region of this frame that takes the exception, from the innermost out. On success it
// sets `pc` to the catch or finally code and run() carries on there; on false the frame has no
// regions left and the exception goes on to the caller.
bool Interpreter::handleThrow(const Value& v, int& pc)
{
    while (!f_.tries.empty()) {
        TryState& ts = f_.tries.back();
        // Drops what the interrupted code left on the stack, so the handler starts at the height
        // at which the Try action ran. It only ever shortens the stack and does not cut into
        // operands beneath the frame's base.
        if (stack_.size() > ts.stackHeight && ts.stackHeight >= f_.stackBase)
            stack_.resize(ts.stackHeight);
        // Catch is open only to a throw from the try body. A throw from the catch code itself
        // finds the phase InCatch and moves on to the finally code or to the next region out.
        if (ts.phase == TryState::InTry && ts.def->hasCatch) {
            ts.phase = TryState::InCatch;
            if (ts.def->catchInRegister) {
                if (ts.def->catchRegister < f_.regs.size())
                    f_.regs[ts.def->catchRegister] = v;
            } else if (ts.def->catchName) {
                setVariable(ts.def->catchName->text, v);
            }
            pc = ts.def->catchStart;
            return true;
        }
        if ((ts.phase == TryState::InTry || ts.phase == TryState::InCatch) && ts.def->hasFinally) {
            ts.phase = TryState::InFinally;
            // The exception is parked while the finally code runs; run() throws it again when it
            // sees the region's end.
            ts.hasPending = true;
            ts.pending = v;
            pc = ts.def->finallyStart;
            return true;
        }
        // Reached when the region has no handler for this phase, such as a throw from inside
        // finally. An exception still parked in the region is dropped with it and the new one
        // takes its place.
        f_.tries.pop_back();
    }
    return false;
}

// Runs the actions from `pc` up to `end`. The inner loop first closes regions that end at `pc`,
// then executes one action. A ScriptThrow, whether from an action here or from a function it
// called, lands in the handler at the bottom, and the outer loop resumes where handleThrow points.
// RunAbort is not caught here, so a script cannot hold off a limit with try.
void Interpreter::run(int pc, int end)
{
    const ActionBlock& block = *f_.block;
    // The pointer is held for the whole run, nested calls included, so the block's action list
    // must not change once it is being executed.
    const Action* actions = block.actions.data();
    // A script whose own clip is removed by a call it makes ends right after that call.
    const bool baseOnStage = f_.baseTarget && f_.baseTarget->onStage();
    auto baseRemoved = [&] { return baseOnStage && !f_.baseTarget->onStage(); };
    for (;;) {
        try {
            while (pc < end) {
                // Leaving With and Try regions at their ends.
                while (!f_.withs.empty() && pc >= f_.withs.back().end) {
                    f_.scope = f_.withs.back().saved;
                    f_.withs.pop_back();
                }
                if (!f_.tries.empty()) {
                    TryState& ts = f_.tries.back();
                    // Arriving exactly at the catch code while still in the try phase means the
                    // body finished without a throw, so the catch code is jumped over. `continue`
                    // runs the checks again, because the new `pc` may be the end of an enclosing
                    // region too.
                    if (ts.phase == TryState::InTry && pc == ts.def->catchStart) {
                        if (ts.def->hasFinally) {
                            ts.phase = TryState::InFinally;
                            pc = ts.def->finallyStart;
                        } else {
                            pc = ts.def->end;
                            f_.tries.pop_back();
                        }
                        continue;
                    }
                    if (ts.phase == TryState::InCatch && pc == ts.def->finallyStart) {
                        if (ts.def->hasFinally) {
                            ts.phase = TryState::InFinally;
                        } else {
                            f_.tries.pop_back();
                        }
                        continue;
                    }
                    if (ts.phase == TryState::InFinally && pc == ts.def->end) {
                        // `ts` refers to the element that the pop destroys, so it is copied first.
                        // The pop also has to come before the throw: handleThrow then starts its
                        // search with the next region out.
                        TryState done = ts;
                        f_.tries.pop_back();
                        if (done.hasPending)
                            throw ScriptThrow{done.pending};
                        continue;
                    }
                    if (pc < ts.def->tryStart || pc >= ts.def->end) {
                        // Left the region without a throw: what the block pushed stays.
                        f_.tries.pop_back();
                        continue;
                    }
                }
                ++in_.steps;
                // The low byte of the counter is zero once in 256 steps, which keeps the cost of
                // the limit checks away from most actions.
                if ((in_.steps & 0xFF) == 0)
                    checkBudget();
                // `pc` already points at the following action while this one executes, so relative
                // skips such as WaitForFrame's count from there. Jumps simply overwrite it.
                const Action& a = actions[pc++];
                switch (a.code) {
                case op::End:
                    pc = end;
                    break;
                // --- SWF 3 timeline actions ----------------------------------------------------
                case op::NextFrame:
                    // The target is resolved anew in each timeline action rather than once per
                    // run, because an earlier action may have removed or replaced the clip. With
                    // no clip the action does nothing.
                    if (StageObject* t = vm_.resolveClip(f_.target))
                        t->nextFrame();
                    break;
                case op::PrevFrame:
                    if (StageObject* t = vm_.resolveClip(f_.target))
                        t->prevFrame();
                    break;
                case op::Play:
                    if (StageObject* t = vm_.resolveClip(f_.target))
                        t->play();
                    break;
                case op::Stop:
                    if (StageObject* t = vm_.resolveClip(f_.target))
                        t->stop();
                    break;
                case op::ToggleQuality:
                    vm_.host().toggleQuality();
                    break;
                case op::StopSounds:
                    vm_.host().stopSounds();
                    break;
                case op::GotoFrame:
                    // The stored frame number goes through unchanged, without the minus one that
                    // GotoFrame2 applies to numbers from scripts.
                    if (StageObject* t = vm_.resolveClip(f_.target))
                        t->gotoFrame(a.a, StageObject::AfterGoto::Stop);
                    break;
                case op::GoToLabel:
                    if (StageObject* t = vm_.resolveClip(f_.target))
                        t->gotoLabel(a.s1->text, StageObject::AfterGoto::Keep);
                    break;
                case op::GetURL: {
                    UrlRequest r;
                    r.url = a.s1->text;
                    r.target = a.s2->text;
                    r.source = vm_.resolveClip(f_.target);
                    vm_.host().requestUrl(r);
                    break;
                }
                case op::WaitForFrame: {
                    StageObject* t = vm_.resolveClip(f_.target);
                    // The operand is a number of actions to skip when the frame is not there yet.
                    // It is cut off at `end` so that a large count cannot lead out of the stretch
                    // being run.
                    if (t && !frameLoaded(t, a.a))
                        pc = std::min(end, pc + a.u8);
                    break;
                }
                case op::WaitForFrame2: {
                    Value fr = pop();
                    StageObject* t = vm_.resolveClip(f_.target);
                    double n = num(fr);
                    // This form takes the frame from the stack, counted from 1, so 10 tests index
                    // 9. The clamp comes before the conversion because a double outside the range
                    // of int has no defined conversion. NaN and infinity skip nothing.
                    if (t && std::isfinite(n) && !frameLoaded(t, int(std::clamp(n, -1.0, 1e9)) - 1))
                        pc = std::min(end, pc + a.u8);
                    break;
                }
                // The path starts from the script's own clip and not from the current target, so
                // two SetTarget actions in a row do not nest. SetTarget2 goes through
                // tellTargetOf, which starts from the current target.
                case op::SetTarget: {
                    const QString& path = a.s1->text;
                    if (path.isEmpty())
                        setTarget(nullptr, true);
                    else if (f_.baseTarget && !vm_.resolveClip(f_.baseTarget))
                        setTarget(nullptr, false); // paths from a removed clip lead nowhere
                    else
                        setTarget(invalidTargetFallback(vm_.resolveTarget(path, f_.baseTarget), true), false);
                    break;
                }
                case op::SetTarget2: {
                    Value t = pop();
                    if (t.isString() && t.str->text.isEmpty())
                        setTarget(nullptr, true);
                    else
                        setTarget(invalidTargetFallback(tellTargetOf(t), !t.isNullish()), false);
                    break;
                }
                // --- Arithmetic ------------------------------------------------------------------
                case op::Add: {
                    // The right operand lies on top, so it is popped first. The same holds for the
                    // other actions with two operands, and it matters wherever the order counts,
                    // as in Subtract.
                    Value vb = pop(), vx = pop();
                    double x = legacyNum(vx), b = legacyNum(vb);
                    push(Value(x + b));
                    break;
                }
                case op::Subtract: {
                    Value vb = pop(), vx = pop();
                    double x = legacyNum(vx), b = legacyNum(vb);
                    push(Value(x - b));
                    break;
                }
                case op::Multiply: {
                    Value vb = pop(), vx = pop();
                    double x = legacyNum(vx), b = legacyNum(vb);
                    push(Value(x * b));
                    break;
                }
                case op::Divide: {
                    Value vb = pop(), vx = pop();
                    double x = legacyNum(vx), b = legacyNum(vb);
                    // SWF 4 gives the text "#ERROR#" for a division by zero. Later versions follow
                    // floating-point rules: 1/0 is infinity and 0/0 is NaN.
                    if (b == 0 && f_.version < 5)
                        push(Value(mk(QStringLiteral("#ERROR#"))));
                    else
                        push(Value(x / b));
                    break;
                }
                case op::Modulo: {
                    Value vb = pop(), vx = pop();
                    double x = legacyNum(vx), b = legacyNum(vb);
                    // fmod takes the sign of the left operand, so -7 % 3 is -1, and it works on
                    // fractions. A right operand of 0 gives NaN.
                    push(Value(std::fmod(x, b)));
                    break;
                }
                case op::Increment:
                    // The right side is evaluated first and top() is then called again for the
                    // store. That order counts: num() may run a valueOf that grows the stack, and
                    // a reference taken before it could point at freed memory.
                    top() = Value(num(top()) + 1);
                    break;
                case op::Decrement:
                    top() = Value(num(top()) - 1);
                    break;
                case op::Add2: {
                    Value b = pop(), x = pop();
                    // The right operand is converted before the left one, which a script can
                    // notice when both have a valueOf.
                    Value pb = vm_.toPrimitive(b), pa = vm_.toPrimitive(x);
                    // A valueOf that hands back an object leaves the operand itself in play: it is
                    // then converted again, by toString or a second valueOf.
                    if (pa.isObject())
                        pa = x;
                    if (pb.isObject())
                        pb = b;
                    // One string is enough to make this a concatenation: 1 and "2" give "12",
                    // while 1 and 2 give 3.
                    if (pa.isString() || pb.isString()) {
                        push(Value(mk(str(pa) + str(pb))));
                    } else {
                        push(Value(num(pa) + num(pb)));
                    }
                    break;
                }
                case op::Equals: {
                    Value vb = pop(), vx = pop();
                    double b = legacyNum(vb), x = legacyNum(vx);
                    push(boolValue(x == b));
                    break;
                }
                case op::Less: {
                    Value vb = pop(), vx = pop();
                    double x = legacyNum(vx), b = legacyNum(vb);
                    push(boolValue(x < b));
                    break;
                }
                case op::And: {
                    // Both operands are popped whatever the first one says. Using && directly on
                    // the two pop() calls would leave a value on the stack whenever the first was
                    // false.
                    bool b = vm_.toBoolean(pop()), x = vm_.toBoolean(pop());
                    push(boolValue(x && b));
                    break;
                }
                case op::Or: {
                    bool b = vm_.toBoolean(pop()), x = vm_.toBoolean(pop());
                    push(boolValue(x || b));
                    break;
                }
                case op::Not:
                    push(boolValue(!vm_.toBoolean(pop())));
                    break;
                case op::Less2:
                case op::Greater: {
                    Value b = pop(), x = pop();
                    // a > b is computed as b < a. After the swap `x` holds the operand that was on
                    // top, so the order of conversion changes along with it.
                    if (a.code == op::Greater)
                        std::swap(b, x);
                    // x < b
                    auto plainObject = [](const Value& v) { return v.isObject() && !v.obj->isStageObject(); };
                    Value px = comparisonPrimitive(vm_, x);
                    // The second operand is not even converted once the first has no primitive.
                    Value pb = plainObject(px) ? Value() : comparisonPrimitive(vm_, b);
                    if (plainObject(px) || plainObject(pb)) {
                        // A plain object with no primitive value is never less than anything (a
                        // clip counts as NaN below).
                        push(Value(false));
                    } else if (px.isString() && pb.isString()) {
                        // Two strings are compared by character codes, not as numbers, so "10" <
                        // "9" is true. One number among them is enough for the numeric comparison
                        // below.
                        push(Value(px.str->text < pb.str->text));
                    } else {
                        double dx = num(px), db = num(pb);
                        // A comparison with NaN pushes undefined rather than false. It acts as
                        // false in a condition, but a script can tell the two apart.
                        if (std::isnan(dx) || std::isnan(db))
                            push(Value());
                        else
                            push(Value(dx < db));
                    }
                    break;
                }
                case op::Equals2: {
                    Value b = pop(), x = pop();
                    push(Value(abstractEquals(vm_, x, b)));
                    break;
                }
                case op::StrictEquals: {
                    Value b = pop(), x = pop();
                    push(Value(strictEquals(x, b)));
                    break;
                }
                case op::BitAnd:
                case op::BitOr:
                case op::BitXor:
                case op::BitLShift:
                case op::BitRShift:
                case op::BitURShift: {
                    int32_t b = vm_.toInt32(pop()), x = vm_.toInt32(pop());
                    double r = 0;
                    switch (a.code) {
                    case op::BitAnd:
                        r = x & b;
                        break;
                    case op::BitOr:
                        r = x | b;
                        break;
                    case op::BitXor:
                        r = x ^ b;
                        break;
                    case op::BitLShift:
                        // The shift is done on the unsigned value and then brought back to signed.
                        // The count is taken modulo 32, so shifting by 33 shifts by 1.
                        r = int32_t(uint32_t(x) << (b & 31));
                        break;
                    case op::BitRShift:
                        r = x >> (b & 31);
                        break;
                    default:
                        // Stays unsigned all the way into the double, so -1 >>> 0 gives 4294967295
                        // and not -1.
                        r = uint32_t(x) >> (b & 31);
                        break;
                    }
                    push(Value(r));
                    break;
                }
                case op::ToInteger:
                    push(Value(double(vm_.toInt32(pop()))));
                    break;
                case op::ToNumber:
                    push(Value(num(pop())));
                    break;
                case op::ToString:
                    push(Value(vm_.toStr(pop())));
                    break;
                // --- Strings -----------------------------------------------------------------------
                case op::StringEquals: {
                    QString b = str(pop()), x = str(pop());
                    push(boolValue(x == b));
                    break;
                }
                case op::StringLess: {
                    QString b = str(pop()), x = str(pop());
                    push(boolValue(x < b));
                    break;
                }
                case op::StringGreater: {
                    QString b = str(pop()), x = str(pop());
                    push(boolValue(x > b));
                    break;
                }
                case op::StringAdd: {
                    QString b = str(pop()), x = str(pop());
                    push(Value(mk(x + b)));
                    break;
                }
                case op::StringLength:
                case op::MBStringLength: {
                    QString s = str(pop());
                    if (a.code == op::StringLength && f_.version < 6)
                        push(Value(double(s.toLatin1().size())));
                    else
                        push(Value(double(s.size())));
                    break;
                }
                case op::StringExtract:
                case op::MBStringExtract: {
                    double count = num(pop());
                    double index = num(pop());
                    QString s = str(pop());
                    // Positions count from 1: index 2 and count 3 on "hello" become i = 1, c = 3
                    // and give "ell". An index of 0 or less, or NaN, means the start.
                    int64_t i = std::isnan(index) ? 0 : int64_t(toIntegerNumber(index)) - 1;
                    if (i < 0)
                        i = 0;
                    int64_t c = std::isnan(count) ? 0 : int64_t(toIntegerNumber(count));
                    // The start has to be limited before the length is worked out, since `s.size()
                    // - i` would otherwise go negative. A negative count or one reaching past the
                    // end takes the rest of the text; index 9 on "hello" gives an empty string.
                    if (i > s.size())
                        i = s.size();
                    if (c < 0 || i + c > s.size())
                        c = s.size() - i;
                    push(Value(mk(s.mid(int(i), int(c)))));
                    break;
                }
                case op::CharToAscii:
                case op::MBCharToAscii: {
                    QString s = str(pop());
                    if (s.isEmpty())
                        push(Value(kNaN));
                    else if (a.code == op::MBCharToAscii && s[0].isHighSurrogate() && s.size() > 1)
                        push(Value(double(QChar::surrogateToUcs4(s[0], s[1]))));
                    else
                        push(Value(double(s[0].unicode())));
                    break;
                }
                case op::AsciiToChar:
                case op::MBAsciiToChar: {
                    double n = num(pop());
                    uint32_t code = uint32_t(toInt32Number(n));
                    // The plain form keeps the low 8 bits, so 321 becomes 65, "A". Code 0 gives an
                    // empty string in both forms, not one holding a zero character.
                    if (a.code == op::AsciiToChar)
                        code &= 0xFF;
                    QString s;
                    if (code > 0xFFFF && code <= 0x10FFFF) {
                        char32_t c = char32_t(code);
                        s = QString::fromUcs4(&c, 1);
                    } else if (code != 0) {
                        s = QChar(char16_t(code & 0xFFFF));
                    }
                    push(Value(mk(s)));
                    break;
                }
                // --- Stack ---------------------------------------------------------------------------
                case op::Push: {
                    // One action stands for a whole run of pushes: `a.a` is the first item in the
                    // block's list and `a.b` the number of items. They are pushed in order, so the
                    // last one ends on top.
                    const PushItem* items = block.pushes.data() + a.a;
                    for (int i = 0; i < a.b; ++i) {
                        const PushItem& it = items[i];
                        switch (it.kind) {
                        case PushItem::Constant:
                            push(it.value);
                            break;
                        case PushItem::Register:
                            // A register the frame does not have reads as undefined, so the push
                            // still happens and the stack height comes out right.
                            push(it.index < f_.regs.size() ? f_.regs[it.index] : Value());
                            break;
                        case PushItem::PoolIndex:
                            // Pool entries are looked up at run time, because the same push can
                            // run under whichever pool the frame has chosen. With no pool, or an
                            // index past its end, undefined is pushed.
                            if (f_.poolIndex >= 0 && it.index < block.pools[size_t(f_.poolIndex)].size())
                                push(Value(block.pools[size_t(f_.poolIndex)][it.index]));
                            else
                                push(Value());
                            break;
                        }
                    }
                    break;
                }
                case op::Pop:
                    pop();
                    break;
                case op::PushDuplicate: {
                    // Copied out first: pushing top() directly would hand push() a reference into
                    // the vector it is about to grow.
                    Value v = top();
                    push(v);
                    break;
                }
                case op::StackSwap: {
                    Value b = pop(), x = pop();
                    push(b);
                    push(x);
                    break;
                }
                case op::StoreRegister:
                    // The value stays on the stack. A register number beyond the frame's registers
                    // is ignored; timeline code and plain functions have four.
                    if (a.u8 < f_.regs.size())
                        f_.regs[a.u8] = top();
                    break;
                case op::ConstantPool:
                    // Only the choice of pool changes here. Functions defined from now on remember
                    // this index, so their bodies keep reading the same pool.
                    f_.poolIndex = a.a;
                    break;
                // --- Control flow ---------------------------------------------------------------
                case op::Jump:
                    pc = a.a;
                    break;
                case op::If:
                    if (vm_.toBoolean(pop()))
                        pc = a.a;
                    break;
                case op::Call: {
                    Value fr = pop();
                    StageObject* t = vm_.resolveClip(f_.target);
                    QString s = fr.isNumber() ? QString() : str(fr);
                    // Stays at -1 when no frame is found, and nothing is called then. A number or
                    // numeric text counts from 1, so 3 becomes index 2; other text is a label, and
                    // "mc:label" looks in another clip.
                    int frame = -1;
                    if (!fr.isNumber()) {
                        int colon = s.lastIndexOf(':');
                        if (colon >= 0) {
                            t = vm_.resolveTarget(s.left(colon), f_.target);
                            s = s.mid(colon + 1);
                        }
                        bool ok = false;
                        int n = s.toInt(&ok);
                        if (ok)
                            frame = n - 1;
                        else if (t)
                            frame = t->frameOfLabel(s);
                    } else {
                        frame = int(toIntegerNumber(fr.num)) - 1;
                    }
                    if (t && frame >= 0)
                        t->callFrame(frame);
                    break;
                }
                case op::GotoFrame2:
                    // Bit 0 of the flags says whether to play on after the jump; `a.b` is the bias
                    // added to a numeric frame.
                    gotoFrame2(pop(), a.u8 & 1, a.b);
                    break;
                case op::GetURL2: {
                    Value target = pop();
                    Value url = pop();
                    UrlRequest r;
                    r.url = str(url);
                    r.target = str(target);
                    // As stored: the method in the low two bits, "target is a clip" in bit 6,
                    // "load variables" in bit 7.
                    const int method = a.u8 & 3;
                    r.method = method == 1 ? UrlMethod::Get : method == 2 ? UrlMethod::Post : UrlMethod::None;
                    r.loadTarget = (a.u8 & 0x40) != 0;
                    r.loadVariables = (a.u8 & 0x80) != 0;
                    r.source = vm_.resolveClip(f_.target);
                    vm_.host().requestUrl(r);
                    break;
                }
                case op::Return:
                    // Leaves run() at once from any depth of the loop. Operands a function still
                    // has on the stack are cleared by FrameGuard.
                    f_.returnValue = pop();
                    f_.returned = true;
                    return;
                case op::Throw:
                    throw ScriptThrow{pop()};
                case op::Try: {
                    TryState ts;
                    ts.def = &block.tries[size_t(a.a)];
                    // Remembered so that handleThrow can cut the stack back to where it stood when
                    // the region was entered.
                    ts.stackHeight = stack_.size();
                    f_.tries.push_back(ts);
                    break;
                }
                case op::With: {
                    Value v = pop();
                    Object* o = v.object();
                    // A primitive is wrapped in an object so its members can be reached by name.
                    // Null and undefined are left without an object, and the test below skips the
                    // body.
                    if (!o && !v.isNullish())
                        o = vm_.toObject(v);
                    // At most 16 With regions may be open in one frame; a deeper one has its body
                    // skipped just like one on null.
                    if (f_.withs.size() >= 16 || !o) {
                        pc = a.b; // skip the body, as the player does for unusable objects
                        break;
                    }
                    // The current scope is saved before the next line replaces it. run() puts it
                    // back when `pc` reaches `a.b`.
                    f_.withs.push_back({a.b, f_.scope});
                    f_.scope = vm_.heap().make<Scope>(o, f_.scope, true);
                    break;
                }
                // --- Variables --------------------------------------------------------------------
                case op::GetVariable: {
                    Value n = pop();
                    push(getVariable(str(n)));
                    break;
                }
                case op::SetVariable: {
                    Value v = pop();
                    Value n = pop();
                    setVariable(str(n), v);
                    break;
                }
                case op::DefineLocal: {
                    Value v = pop();
                    QString n = str(pop());
                    // Writes to the frame's variable object without searching the scope chain.
                    // That is what sets `var x = 1` apart from `x = 1`, which may change an x
                    // further out.
                    if (f_.varObject)
                        vm_.set(f_.varObject, n, v);
                    break;
                }
                case op::DefineLocal2: {
                    QString n = str(pop());
                    // A declaration without a value leaves an existing variable as it is, so
                    // running `var x;` twice does not reset x.
                    if (f_.varObject && !vm_.has(f_.varObject, n))
                        vm_.set(f_.varObject, n, Value());
                    break;
                }
                case op::Delete: {
                    QString n = str(pop());
                    Value o = pop();
                    push(Value(o.isObject() && vm_.remove(o.obj, n)));
                    break;
                }
                case op::Delete2: {
                    QString n = str(pop());
                    bool done = false;
                    for (Scope* s = f_.scope; s; s = s->parent) {
                        // Only the nearest scope that owns the name is touched; a variable of the
                        // same name further out survives and becomes visible again. The result is
                        // false when no scope owns it.
                        if (s->obj && vm_.hasOwn(s->obj, n)) {
                            done = vm_.remove(s->obj, n);
                            break;
                        }
                    }
                    push(Value(done));
                    break;
                }
                case op::Trace: {
                    Value v = pop();
                    QString line;
                    try {
                        line = v.isUndefined() ? QStringLiteral("undefined") : str(v);
                    } catch (const ScriptThrow&) {
                        // A throwing toString still leaves the object's type in the log; the
                        // exception then goes on to the script's handlers.
                        vm_.host().trace(QStringLiteral("[type Object]"));
                        throw;
                    }
                    line.replace('\r', '\n');
                    vm_.host().trace(line);
                    break;
                }
                case op::GetTime:
                    push(Value(std::floor(vm_.host().timerMs())));
                    break;
                case op::RandomNumber: {
                    double max = num(pop());
                    // One xorshift step, which advances the state even when the result is going to
                    // be 0. The state must not become 0, since every later step would then give 0
                    // as well; from the non-zero seed the step does not get there.
                    uint32_t& s = in_.randomState;
                    s ^= s << 13;
                    s ^= s >> 17;
                    s ^= s << 5;
                    int64_t m = std::isfinite(max) ? int64_t(max) : 0;
                    // The result lies between 0 and m - 1, so a maximum of 5 gives 0 to 4. Zero, a
                    // negative number, NaN and infinity all give 0.
                    push(Value(m > 0 ? double(s % uint64_t(m)) : 0.0));
                    break;
                }
                // --- Properties of clips ---------------------------------------------------------
                case op::GetProperty: {
                    double idx = legacyNum(pop());
                    Value t = pop();
                    StageObject* clip = targetFor(t);
                    // NaN or an infinite index becomes -1, which fails the range test below, so
                    // undefined is pushed instead of the table being read outside its bounds.
                    int i = std::isfinite(idx) ? int(idx) : -1;
                    if (clip && i >= 0 && i < int(std::size(kPropertyNames)))
                        push(vm_.get(clip, QLatin1String(kPropertyNames[i])));
                    else
                        push(Value());
                    break;
                }
                case op::SetProperty: {
                    Value v = pop();
                    double idx = legacyNum(pop());
                    Value t = pop();
                    StageObject* clip = targetFor(t);
                    int i = std::isfinite(idx) ? int(idx) : -1;
                    if (clip && i >= 0 && i < int(std::size(kPropertyNames)))
                        vm_.set(clip, QLatin1String(kPropertyNames[i]), v);
                    break;
                }
                case op::CloneSprite: {
                    double depth = num(pop());
                    QString name = str(pop());
                    StageObject* src = targetFor(pop());
                    if (src)
                        vm_.host().cloneSprite(src, name, int(toIntegerNumber(depth)));
                    break;
                }
                case op::RemoveSprite:
                    if (StageObject* c = targetFor(pop()))
                        vm_.host().removeSprite(c);
                    break;
                case op::StartDrag: {
                    StageObject* c = targetFor(pop());
                    bool lock = vm_.toBoolean(pop());
                    bool constrain = vm_.toBoolean(pop());
                    double rect[4];
                    // The limits are popped last one first, so `rect` ends up in the order they
                    // were pushed. They are taken off even when there is no clip to drag, or they
                    // would stay behind as operands for the next action.
                    if (constrain) {
                        rect[3] = num(pop());
                        rect[2] = num(pop());
                        rect[1] = num(pop());
                        rect[0] = num(pop());
                    }
                    if (c)
                        vm_.host().startDrag(c, lock, constrain ? rect : nullptr);
                    break;
                }
                case op::EndDrag:
                    vm_.host().stopDrag();
                    break;
                case op::TargetPath: {
                    Value v = pop();
                    Object* o = v.object();
                    if (o && o->isStageObject()) {
                        StageObject* c = vm_.resolveClip(static_cast<StageObject*>(o));
                        push(c ? Value(mk(c->targetPath())) : Value());
                    } else {
                        push(Value());
                    }
                    break;
                }
                // --- Objects ---------------------------------------------------------------------
                case op::GetMember: {
                    Value n = pop();
                    Value o = pop();
                    push(vm_.getValueMember(o, str(n)));
                    break;
                }
                case op::SetMember: {
                    Value v = pop();
                    Value n = pop();
                    Value o = pop();
                    // Values other than objects are left alone: a member set on a string or number
                    // is dropped without an error. Reading a member, in contrast, goes through
                    // getValueMember for any value.
                    if (o.isObject())
                        vm_.set(o.obj, str(n), v);
                    break;
                }
                case op::InitArray: {
                    double n = num(pop());
                    int64_t count = std::isfinite(n) && n > 0 ? int64_t(n) : 0;
                    // Checked before anything is built, because missing elements are filled with
                    // undefined and the count alone decides how long the array gets.
                    if (uint64_t(count) > vm_.limits().maxArrayLength)
                        vm_.abortRun(QStringLiteral("an array grew past the player's limit"));
                    auto* arr = static_cast<ArrayObject*>(vm_.newArray());
                    arr->items.reserve(size_t(std::min<int64_t>(count, 1 << 16)));
                    for (int64_t i = 0; i < count; ++i)
                        arr->items.push_back(pop());
                    push(Value(static_cast<Object*>(arr)));
                    break;
                }
                case op::InitObject: {
                    double n = num(pop());
                    int64_t count = std::isfinite(n) && n > 0 ? int64_t(n) : 0;
                    Object* o = vm_.newObject();
                    std::vector<std::pair<Value, Value>> pairs;
                    // Stops when the frame's operands run out, so a count that is too large adds
                    // no undefined entries, unlike InitArray.
                    for (int64_t i = 0; i < count && stack_.size() > f_.stackBase; ++i) {
                        Value v = pop();
                        Value k = pop();
                        pairs.push_back({k, v});
                    }
                    // The stores begin only after every pair has left the stack, because
                    // converting a key may run script code that uses the same stack. They go in
                    // the order popped, so of two pairs with the same key the one that lay deeper
                    // is written last.
                    for (auto it = pairs.begin(); it != pairs.end(); ++it)
                        vm_.set(o, str(it->first), it->second);
                    push(Value(o));
                    break;
                }
                case op::TypeOf:
                    push(Value(mk(QString::fromLatin1(vm_.typeOf(pop())))));
                    break;
                case op::InstanceOf: {
                    Value ctor = pop();
                    Value o = pop();
                    push(Value(ctor.isObject() && vm_.instanceOf(o, ctor.obj)));
                    break;
                }
                case op::CastOp: {
                    // The object is on top here and the constructor beneath it, the reverse of
                    // InstanceOf. A failed cast gives null, not undefined.
                    Value o = pop();
                    Value ctor = pop();
                    push(ctor.isObject() && vm_.instanceOf(o, ctor.obj) ? o : Value::null());
                    break;
                }
                case op::ImplementsOp: {
                    Value ctor = pop();
                    // The interfaces are popped even if the class turns out to be no object, so
                    // the stack is left as the following actions expect it.
                    std::vector<Value> ifaces = popArgs();
                    Object* c = ctor.object();
                    if (c) {
                        Object* proto = vm_.get(c, QStringLiteral("prototype")).object();
                        if (proto)
                            proto->interfaces = vm_.newArray(ifaces);
                    }
                    break;
                }
                case op::Extends: {
                    Value superclass = pop();
                    Value subclass = pop();
                    Object* sup = superclass.object();
                    Object* sub = subclass.object();
                    if (sup && sub) {
                        Object* superProto = vm_.get(sup, QStringLiteral("prototype")).object();
                        // The subclass gets a fresh prototype object that inherits from the
                        // superclass's. It replaces the one made with the function, so methods put
                        // on the old prototype before this point are no longer found.
                        auto* proto = vm_.heap().make<Object>(superProto);
                        proto->define(QStringLiteral("__proto__"), superProto ? Value(superProto) : Value(),
                                      prop::Hidden);
                        // This is the link that super(...) follows: CallMethod reads
                        // `__constructor__` from the holder, here the subclass's prototype, and
                        // gets the superclass.
                        proto->define(QStringLiteral("__constructor__"), Value(sup), prop::Hidden);
                        vm_.set(sub, QStringLiteral("prototype"), Value(proto));
                    }
                    break;
                }
                case op::Enumerate:
                case op::Enumerate2: {
                    Value v = pop();
                    if (a.code == op::Enumerate)
                        v = getVariable(str(v));
                    // The list ends with undefined (loops test it with == null).
                    push(Value());
                    if (Object* o = v.object()) {
                        std::vector<QString> names = vm_.enumerate(o);
                        // Pushed from the back, so the first name in the list ends on top and the
                        // loop sees it first. For a value that is no object the loop finds just
                        // the closing undefined.
                        for (auto it = names.rbegin(); it != names.rend(); ++it)
                            push(Value(mk(*it)));
                    }
                    break;
                }
                case op::DefineFunction:
                case op::DefineFunction2:
                    defineFunction(a);
                    // The body follows in the same action list, so it has to be jumped over; it
                    // runs only when the function is called.
                    pc = a.b;
                    break;
                case op::CallFunction: {
                    QString name = str(pop());
                    // The arguments are taken off before the function is looked up, so the stack
                    // is balanced even when the name leads to nothing and undefined is pushed.
                    std::vector<Value> args = popArgs();
                    Value fn = getVariable(name);
                    Object* fo = fn.object();
                    if (fo && fo->isFunction()) {
                        // A function named through a path ("mc.f", "/mc:f") runs on what holds it,
                        // one found on a timeline of the scope chain on that timeline; others (a
                        // local function, a value called by itself) get no `this`.
                        Value self = holderOfPath(name);
                        if (self.isUndefined())
                            self = timelineHolding(name);
                        push(callFunction(vm_, fo, self, args, nullptr, true));
                    } else {
                        push(Value());
                    }
                    if (baseRemoved())
                        pc = end;
                    break;
                }
                case op::CallMethod: {
                    Value name = pop();
                    Value o = pop();
                    std::vector<Value> args = popArgs();
                    // An undefined or empty name means that the object itself is what gets called,
                    // as in `f()` on a function value or `super()`.
                    const bool noName = name.isUndefined() || (name.isString() && name.str->text.isEmpty());
                    Object* obj = o.object();
                    if (noName) {
                        if (obj && obj->objectClass() == ObjectClass::Super) {
                            // super(...): the constructor of the class above.
                            auto* s = static_cast<SuperObject*>(obj);
                            Value ctor = s->holder ? vm_.get(s->holder, QStringLiteral("__constructor__")) : Value();
                            if (Object* c = ctor.object(); c && c->isFunction())
                                push(callFunction(vm_, c, s->thisValue, args, s->superProto, true));
                            else
                                push(Value());
                        } else if (obj && obj->isFunction()) {
                            push(callFunction(vm_, obj, Value(), args, nullptr, true));
                        } else {
                            push(Value());
                        }
                        break;
                    }
                    const QString n = str(name);
                    if (obj && obj->objectClass() == ObjectClass::Super) {
                        auto* s = static_cast<SuperObject*>(obj);
                        Value m;
                        Object* holder = nullptr;
                        // The holder is where the method was really found. If C extends B extends
                        // A and only A has `m`, a super.m() in C runs A's with A's prototype as
                        // holder, so a `super` in there looks above A instead of finding the same
                        // method again.
                        getPresent(vm_, s->superProto, n, m, &holder);
                        if (Object* mo = m.object(); mo && mo->isFunction())
                            push(callFunction(vm_, mo, s->thisValue, args, holder, true));
                        else
                            push(Value());
                        break;
                    }
                    Value thisValue = o;
                    Object* holder = nullptr;
                    Value m;
                    if (obj) {
                        if (!getPresent(vm_, obj, n, m, &holder))
                            m = vm_.get(obj, n); // __resolve
                    } else if (!o.isNullish()) {
                        m = vm_.getValueMember(o, n);
                        // The prototype belonging to the primitive's type stands as holder, so
                        // `super` in a method called on a string starts above the String
                        // prototype.
                        holder = o.isString() ? vm_.stringProto : o.isNumber() ? vm_.numberProto : vm_.booleanProto;
                    }
                    if (Object* mo = m.object(); mo && mo->isFunction())
                        push(callFunction(vm_, mo, thisValue, args, holder, true));
                    else
                        push(Value());
                    // Only a call on something counts (a method of undefined is no call).
                    if (!o.isNullish() && baseRemoved())
                        pc = end;
                    break;
                }
                case op::NewObject: {
                    QString name = str(pop());
                    std::vector<Value> args = popArgs();
                    Value ctor = getVariable(name);
                    if (Object* c = ctor.object(); c && c->isFunction())
                        push(construct(vm_, c, args));
                    else
                        push(Value());
                    if (baseRemoved())
                        pc = end;
                    break;
                }
                case op::NewMethod: {
                    Value name = pop();
                    Value o = pop();
                    std::vector<Value> args = popArgs();
                    Value ctor;
                    // Without a name the popped object is the constructor itself, as in
                    // CallMethod; otherwise the constructor is a member of it, as in `new
                    // pkg.Cls()`.
                    if (name.isUndefined() || (name.isString() && name.str->text.isEmpty()))
                        ctor = o;
                    else
                        ctor = vm_.getValueMember(o, str(name));
                    if (Object* c = ctor.object(); c && c->isFunction())
                        push(construct(vm_, c, args));
                    else
                        push(Value());
                    if (!o.isNullish() && baseRemoved())
                        pc = end;
                    break;
                }
                case op::FSCommand2:
                    // The command has no effect here, but its arguments must come off the stack
                    // and a result must go on, because the actions after it count on both.
                    popArgs();
                    push(Value());
                    break;
                default:
                    // Unknown actions are skipped, as the player does.
                    break;
                }
            }
            // Normal completion leaves here. The outer loop goes round again only after a throw
            // that a region of this frame has taken.
            return;
        } catch (ScriptThrow& t) {
            if (!handleThrow(t.value, pc))
                throw;
        }
    }
}

// --- Calls -----------------------------------------------------------------------------------------

namespace {

// Keeps the list of running frames in step with the C++ stack, also when an exception passes
// through. It stores a bare pointer, so the Frame must be declared before its guard and thus
// outlive it.
struct FrameGuard {
    Vm::Internals& in;
    Frame* f;
    FrameGuard(Vm::Internals& i, Frame* fr) : in(i), f(fr) { in.frames.push_back(f); }
    ~FrameGuard()
    {
        in.frames.pop_back();
        // Cuts off operands a function left behind, which the caller would otherwise pop as its
        // own. Frames without a callee, meaning timeline code, are not trimmed.
        if (in.stack.size() > f->stackBase && f->callee)
            in.stack.resize(f->stackBase);
    }
};

// Counts a nesting level for as long as the scope lasts. As the destructor does the counting down,
// a ScriptThrow or RunAbort on its way out leaves the counters right.
struct DepthGuard {
    int& d;
    explicit DepthGuard(int& x) : d(x) { ++d; }
    ~DepthGuard() { --d; }
};

} // namespace

// The way in for code that knows only the Function interface. callFunction recognises script
// functions and goes to runFunctionBody itself, which lets it treat direct calls differently.
Value ScriptFunction::call(Vm& vm, CallArgs& call) { return runFunctionBody(vm, this, call); }

// Runs a script function in a new frame on the shared stack. It settles the clip and SWF version
// the body runs under, builds the scope chain with a fresh activation object innermost, spreads
// arguments and preloaded values over registers and locals, and then interprets the body. A body
// that ends without Return gives undefined.
Value runFunctionBody(Vm& vm, ScriptFunction* fn, CallArgs& call)
{
    Vm::Internals& in = vm.internals();
    const FunctionDef& def = *fn->def;
    Frame f;
    f.block = fn->block.get();
    f.version = f.block->version;
    f.cs = f.version >= 7;
    f.thisValue = call.thisValue;
    f.callee = fn;
    // construct() starts script functions through callFunction, which has no parameter for this,
    // so the news arrives in `pendingConstruct`. It is cleared at once; otherwise the first
    // function the constructor calls would also believe it runs for `new`.
    f.constructing = call.isConstruct || in.pendingConstruct;
    in.pendingConstruct = false;
    f.poolIndex = fn->poolIndex;
    f.target = fn->baseClip;
    if (fn->baseClip && !vm.resolveClip(fn->baseClip)) {
        // The clip that defined the function has left the stage: the function runs on the clip
        // it is called on, or else on the root.
        Object* self = call.thisValue.object();
        if (self && self->isStageObject())
            f.target = static_cast<StageObject*>(self);
        else if (StageObject* root = fn->baseClip->rootObject())
            f.target = vm.resolveClip(root);
    }
    f.baseTarget = f.target;
    // The arguments have already been popped or come from C++, so the body starts with an empty
    // stack of its own above whatever the caller has left there.
    f.stackBase = in.stack.size();
    f.holder = call.holder;
    // Holds the locals. It has no prototype, so looking up a variable does not find the methods
    // that ordinary objects inherit.
    auto* activation = vm.heap().make<Object>(nullptr);
    f.varObject = activation;
    Scope* outer = fn->scope;
    // SWF 5 code that calls a later movie's function without a receiver runs it as its own:
    // without a closure, on the caller's timeline and with SWF 5 lookups.
    const Frame* caller = in.frames.empty() ? nullptr : in.frames.back();
    const bool fromSwf5 = caller && caller->version < 6 && f.version >= 6 && !f.thisValue.isObject();
    if (f.version < 6 || fromSwf5) {
        // SWF 5 functions keep no closure: they see the clip they run on and _global.
        Object* self = f.thisValue.object();
        // The clip is the receiver if that is one, else the caller's current target for the SWF 5
        // case, else the timeline the function was defined on.
        StageObject* clip = self && self->isStageObject() ? static_cast<StageObject*>(self)
                            : fromSwf5                    ? caller->target
                                                          : fn->baseClip;
        if (fromSwf5) {
            // The borrowed version applies to the whole body, so number parsing, path rules and
            // name case follow the caller's movie and not the one that holds the function.
            f.version = caller->version;
            f.cs = false;
        }
        f.target = clip;
        f.baseTarget = clip;
        Scope* g = vm.heap().make<Scope>(vm.global(), nullptr);
        // The chain becomes activation, clip, _global. The scope stored in the function is left
        // out, so locals of an enclosing function cannot be seen.
        outer = clip ? vm.heap().make<Scope>(clip, g) : g;
    }
    f.scope = vm.heap().make<Scope>(activation, outer);
    FrameGuard guard(in, &f);

    // Holds every argument passed, also those beyond the declared parameters. `callee` lets a
    // function without a name call itself.
    Object* argsArray = vm.newArray(call.args);
    argsArray->define(QStringLiteral("callee"), Value(static_cast<Object*>(fn)), prop::Hidden);
    argsArray->define(QStringLiteral("caller"), Value(), prop::Hidden);
    f.arguments = argsArray;

    Object* holder = call.holder;
    Object* superObj = nullptr;
    // Built only when the flags ask for `super` in a register. A body that uses the name instead
    // gets its object from specialVariable, which picks the holder by the same rule.
    auto makeSuper = [&]() -> Object* {
        if (superObj)
            return superObj;
        Object* h = holder;
        if (!h && call.thisValue.isObject())
            h = call.thisValue.obj->proto();
        Object* sp = h ? h->proto() : nullptr;
        superObj = vm.heap().make<SuperObject>(call.thisValue, h, sp);
        return superObj;
    };

    if (def.isFunction2) {
        f.regs.assign(std::max<size_t>(def.registerCount, 1) + 0, Value());
        if (f.regs.size() < 256)
            f.regs.resize(std::max<size_t>(f.regs.size(), size_t(def.registerCount)));
        // Preloaded values fill the registers from 1 up in a fixed order, and a value that is not
        // wanted takes no place: with just `this` and `_root` they are in registers 1 and 2.
        // Changing the order of the tests below would hand every body the wrong values.
        size_t r = 1;
        auto preload = [&](const Value& v) {
            if (r < f.regs.size())
                f.regs[r] = v;
            // Counts on even when the register does not exist, so a value without room does not
            // shift the ones after it.
            ++r;
        };
        const uint16_t fl = def.flags;
        if (fl & f2::PreloadThis)
            preload(f.thisValue); // the timeline when called without a receiver
        if (fl & f2::PreloadArguments)
            preload(Value(argsArray));
        if (fl & f2::PreloadSuper)
            preload(Value(makeSuper()));
        if (fl & f2::PreloadRoot) {
            StageObject* t = vm.resolveClip(f.target);
            StageObject* root = t ? t->rootObject() : vm.host().level(0);
            preload(root ? Value(static_cast<Object*>(root)) : Value());
        }
        // The player fills _global's register before _parent's.
        if (fl & f2::PreloadGlobal)
            preload(Value(vm.global()));
        if (fl & f2::PreloadParent) {
            StageObject* t = vm.resolveClip(f.target);
            StageObject* p = t ? t->parentObject() : nullptr;
            preload(p ? Value(static_cast<Object*>(p)) : Value());
        }
        if (!(fl & f2::SuppressArguments) && !(fl & f2::PreloadArguments))
            activation->define(QStringLiteral("arguments"), Value(argsArray));
        // Tells specialVariable that the name `this` does not mean the receiver in this body; the
        // receiver, if wanted, is in its register.
        if (fl & (f2::SuppressThis | f2::PreloadThis))
            f.thisFromTimeline = true;
        for (size_t i = 0; i < def.params.size(); ++i) {
            const auto& [name, reg] = def.params[i];
            Value v = call.arg(i);
            // Register 0 in the definition means the parameter is a named local. A register number
            // the frame does not have is treated the same way, so the argument is not lost.
            // Parameters come after the preloaded values and win where both claim a register.
            if (reg != 0 && reg < f.regs.size())
                f.regs[reg] = v;
            else
                activation->define(name->text, v);
        }
    } else {
        // Plain functions have four registers and get everything by name. `arguments` is defined
        // first, so a parameter of that name replaces it.
        f.regs.assign(4, Value());
        activation->define(QStringLiteral("arguments"), Value(argsArray));
        for (size_t i = 0; i < def.params.size(); ++i)
            activation->define(def.params[i].first->text, call.arg(i));
    }
    Interpreter interp(vm, f);
    interp.run(def.start, def.end);
    return f.returnValue;
}

// The common way into a function of either kind. Anything that is no function gives undefined
// instead of an error. `holder` travels along unseen by the script and tells the body where its
// `super` begins.
Value callFunction(Vm& vm, Object* fnObj, const Value& thisValue, std::span<const Value> args, Object* holder,
                   bool direct)
{
    Function* fn = fnObj ? fnObj->asFunction() : nullptr;
    if (!fn)
        return Value();
    Vm::Internals& in = vm.internals();
    // Too deep a recursion ends the run without a word in the trace log, as the player's does.
    if (in.callDepth >= vm.limits().maxCallDepth)
        vm.abortRun(QString());
    DepthGuard depth(in.callDepth);
    CallArgs call{thisValue, args, fn, false, holder};
    if (auto* sf = dynamic_cast<ScriptFunction*>(fn)) {
        if (direct)
            return runFunctionBody(vm, sf, call);
        // Someone in C++ is waiting for this result and may hold values the collector does not
        // know of, so collecting is put off until the call is over. Native functions count in the
        // same way, whoever calls them.
        DepthGuard native(in.nativeDepth);
        return runFunctionBody(vm, sf, call);
    }
    DepthGuard native(in.nativeDepth);
    return fn->call(vm, call);
}

// Carries out `new`. There are three ways: constructors that build their own result, script
// functions, which fill an object made here, and the other native constructors, which get such an
// object but may return a different one.
Value construct(Vm& vm, Object* ctorObj, std::span<const Value> args)
{
    Function* ctor = ctorObj ? ctorObj->asFunction() : nullptr;
    if (!ctor)
        return Value();
    Object* proto = vm.get(ctor, QStringLiteral("prototype")).object();
    Vm::Internals& in = vm.internals();
    if (ctor->constructsItself()) {
        if (in.callDepth >= vm.limits().maxCallDepth)
            vm.abortRun(QString());
        DepthGuard depth(in.callDepth);
        DepthGuard native(in.nativeDepth);
        auto* obj = vm.heap().make<Object>(proto);
        CallArgs call{Value(obj), args, ctor, true};
        Value r = ctor->call(vm, call);
        // The constructor's own object wins. `constructGivesUndefined` lets it insist on a result
        // that is no object; otherwise the empty object made here is the answer.
        if (r.isObject() || call.constructGivesUndefined)
            return r;
        return Value(obj);
    }
    auto* obj = vm.heap().make<Object>(proto);
    obj->define(QStringLiteral("__constructor__"), Value(ctorObj), prop::Hidden);
    // Before SWF 7 the instance carries `constructor` itself. From SWF 7 on it is reached through
    // the prototype, where defineFunction puts it.
    if (vm.currentVersion() < 7)
        obj->define(QStringLiteral("constructor"), Value(ctorObj), prop::Hidden);
    if (dynamic_cast<ScriptFunction*>(ctor)) {
        in.pendingConstruct = true;
        // The prototype is given as holder, so super(...) in the constructor reads the superclass
        // from it. What the function returns is ignored: for a script constructor, `new` gives the
        // object made above.
        callFunction(vm, ctor, Value(obj), args, proto, true);
        in.pendingConstruct = false;
        return Value(obj);
    }
    if (in.callDepth >= vm.limits().maxCallDepth)
        vm.abortRun(QString());
    DepthGuard depth(in.callDepth);
    DepthGuard native(in.nativeDepth);
    CallArgs call{Value(obj), args, ctor, true, proto};
    Value r = ctor->call(vm, call);
    return r.isObject() ? r : Value(obj);
}

// --- Running from the host ------------------------------------------------------------------------

RunStatus Vm::runActions(const QByteArray& bytes, int swfVersion, StageObject* target)
{
    // Decoded blocks are cached by the address of their data. The cache entry holds its own
    // QByteArray sharing that data, so the address is not given to other bytes while the entry
    // exists. The size is compared as well, since an array of another length may begin at the same
    // place.
    auto it = in_->blocks.find(bytes.constData());
    std::shared_ptr<const ActionBlock> block;
    if (it != in_->blocks.end() && it.value().bytes.size() == bytes.size()) {
        block = it.value().block;
    } else {
        block = std::make_shared<ActionBlock>(bytes, swfVersion, heap_);
        in_->blocks.insert(bytes.constData(), Internals::CachedBlock{bytes, block});
    }
    Frame f;
    f.block = block.get();
    f.version = swfVersion;
    f.cs = swfVersion >= 7;
    f.thisValue = target ? Value(static_cast<Object*>(target)) : Value();
    f.target = target;
    f.baseTarget = target;
    f.varObject = target ? static_cast<Object*>(target) : global_;
    Scope* globalScope = heap_.make<Scope>(global_, nullptr);
    f.scope = target ? heap_.make<Scope>(target, globalScope) : globalScope;
    f.regs.assign(4, Value());
    f.stackBase = 0;
    // Only the outermost run starts the step count and the clock anew and turns exceptions into a
    // status. Timeline code run from inside another script passes them on, so the script that
    // caused it can catch them and a limit ends everything at once.
    const bool outermost = in_->runDepth == 0;
    if (outermost) {
        lastAborted_ = false;
        // When earlier runs have used up the frame's steps, no action is executed at all.
        if (!in_->beginRun(limits_)) {
            lastAborted_ = true;
            return RunStatus::Aborted;
        }
    }
    DepthGuard run(in_->runDepth);
    FrameGuard guard(*in_, &f);
    try {
        Interpreter interp(*this, f);
        interp.run(0, block->endIndex());
    } catch (ScriptThrow& t) {
        if (!outermost)
            throw;
        // No script is left that could catch the exception, so it is reported and the host goes
        // on. Converting the value may itself run a toString.
        host_.trace(QStringLiteral("Warning: Uncaught exception, ") + toString(t.value));
        return RunStatus::Thrown;
    } catch (RunAbort&) {
        if (!outermost)
            throw;
        // FrameGuard does not trim timeline frames, so their operands are cleared here before the
        // next run starts.
        in_->stack.clear();
        return RunStatus::Aborted;
    }
    return RunStatus::Completed;
}

Value Vm::call(const Value& fn, const Value& thisValue, std::span<const Value> args)
{
    Object* f = fn.object();
    if (!f || !f->isFunction())
        return Value();
    // The same rule as in runActions: a call from inside a running script shares that script's
    // budget and hands exceptions on to it, while a call from the host gets a run of its own.
    const bool outermost = in_->runDepth == 0;
    if (outermost) {
        lastAborted_ = false;
        if (!in_->beginRun(limits_)) {
            lastAborted_ = true;
            return Value();
        }
    }
    DepthGuard run(in_->runDepth);
    const size_t base = in_->stack.size();
    try {
        // Made without `direct`, so the whole call counts as native and no garbage is collected
        // while the C++ caller may hold values of its own.
        return callFunction(*this, f, thisValue, args);
    } catch (ScriptThrow& t) {
        if (!outermost)
            throw;
        // Returns the stack to the height it had before the call. The minimum is there because it
        // may already be lower, and resize would then add undefined values.
        in_->stack.resize(std::min(base, in_->stack.size()));
        host_.trace(QStringLiteral("Warning: Uncaught exception, ") + toString(t.value));
    } catch (RunAbort&) {
        if (!outermost)
            throw;
        in_->stack.resize(std::min(base, in_->stack.size()));
    }
    return Value();
}

bool Vm::callMethod(Object* obj, const QString& name, std::span<const Value> args, Value* result)
{
    if (!obj)
        return false;
    // True means that a method of that name was there and was called, not that it ran to its end:
    // after an uncaught exception in an outermost call the result is undefined and the answer
    // still true. `result` is left alone when there was no method.
    Value m = get(obj, name);
    Object* f = m.object();
    if (!f || !f->isFunction())
        return false;
    Value r = call(m, Value(obj), args);
    if (result)
        *result = r;
    return true;
}

// --- Equality --------------------------------------------------------------------------------------

bool strictEquals(const Value& a, const Value& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Type::Undefined:
    case Type::Null:
        return true;
    case Type::Boolean:
        return a.boolean == b.boolean;
    case Type::Number:
        // NaN equals NaN here, against floating-point rules. abstractEquals hands operands of one
        // type to this function, so the same holds for the looser comparison.
        return a.num == b.num || (std::isnan(a.num) && std::isnan(b.num));
    case Type::String:
        // Comparing the pointers first saves comparing the text when both values share one string
        // cell.
        return a.str == b.str || a.str->text == b.str->text;
    case Type::Object:
        return a.obj == b.obj;
    }
    return false;
}

// Reduces operands of different types step by step until a direct comparison is possible. true ==
// "1" first becomes 1 == "1" and then 1 == 1. The recursion ends because each round replaces a
// Boolean by a number or an object by a primitive.
bool abstractEquals(Vm& vm, const Value& a, const Value& b)
{
    if (a.type == b.type)
        return strictEquals(a, b);
    if (a.isNullish() && b.isNullish())
        return true;
    // An object equals null or undefined when its valueOf gives one of them or when it has no
    // valueOf at all. This has to come before the general test for null below, which would answer
    // false.
    if (a.isObject() && b.isNullish())
        return comparisonPrimitive(vm, a).isNullish();
    if (b.isObject() && a.isNullish())
        return comparisonPrimitive(vm, b).isNullish();
    // Past this point null and undefined equal nothing else, so null == 0 and undefined == "" are
    // false. Without this line they would go on to the Boolean and object conversions.
    if (a.isNullish() || b.isNullish())
        return false;
    if (a.isNumber() && b.isString())
        return a.num == vm.toNumber(b);
    if (a.isString() && b.isNumber())
        return vm.toNumber(a) == b.num;
    if (a.isBool())
        return abstractEquals(vm, Value(a.boolean ? 1.0 : 0.0), b);
    if (b.isBool())
        return abstractEquals(vm, a, Value(b.boolean ? 1.0 : 0.0));
    if (a.isObject() && !b.isObject()) {
        Value p = vm.toPrimitive(a);
        // A valueOf may return an object again. Stopping here keeps the recursion from converting
        // the same operand over and over.
        if (p.isObject())
            return false;
        return abstractEquals(vm, p, b);
    }
    if (b.isObject() && !a.isObject()) {
        Value p = vm.toPrimitive(b);
        if (p.isObject())
            return false;
        return abstractEquals(vm, a, p);
    }
    return false;
}

} // namespace swf::avm1
