#pragma once
// The ActionScript 1/2 machine of one player: heap, globals, built-ins and the interpreter.
// The runtime owns one Vm per player and drives it through this interface; see host.h for the
// other direction.

#include "swf/avm1/heap.h"
#include "swf/avm1/host.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace swf::avm1 {

// Bounds on what scripts may do. The defaults are the interactive player's; tools that must
// finish quickly (thumbnails, fuzzing) give a small step budget.
struct Limits {
    uint64_t maxSteps = 0; // actions per outermost run; 0 = unbounded (time still is)
    // Actions of all runs between two startFrameBudget() calls (a player frame, an input event):
    // many small scripts cannot add up to a hang. 0 = unbounded.
    uint64_t maxStepsPerFrame = 0;
    double maxSeconds = 15.0;           // wall time per outermost run
    int maxCallDepth = 256;             // nested function calls (the player's recursion limit)
    int maxStringLength = 1 << 26;      // characters of one string
    uint32_t maxArrayLength = 1u << 24; // elements of one array
    size_t maxCells = 20'000'000;       // live heap cells before a run is ended
    size_t maxStack = 1 << 20;          // operand stack entries
};

enum class RunStatus {
    Completed,
    Thrown,  // an uncaught script exception ended the run (already reported by trace)
    Aborted, // a limit ended the run (steps, time, recursion, memory)
};

class ActionBlock;
class Scope;
struct Frame;
class ConstantPool;

class Vm {
public:
    Vm(Host& host, int rootSwfVersion, Limits limits = {});
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    Heap& heap() { return heap_; }
    Host& host() { return host_; }
    const Limits& limits() const { return limits_; }
    void setLimits(const Limits& l) { limits_ = l; }
    // Starts a new maxStepsPerFrame budget.
    void startFrameBudget();
    Object* global() const { return global_; }
    int rootVersion() const { return rootVersion_; }
    // Version of the innermost running script (the root movie's when none runs).
    int currentVersion() const;

    // --- Running scripts ------------------------------------------------------------------------
    // Runs one action block (DoAction, DoInitAction, a clip event's or a button's actions) with
    // `target` as this and the timeline target. Bytes are decoded once and cached by their data
    // pointer, so pass the movie's own (immutable) QByteArray.
    RunStatus runActions(const QByteArray& bytes, int swfVersion, StageObject* target);
    // Calls a function value. Uncaught exceptions end the call (reported like the player does)
    // and give undefined; limits end it too. Safe to call from host code at any time.
    Value call(const Value& fn, const Value& thisValue, std::span<const Value> args);
    // Calls obj[name] when it is a function. Returns false when there is no such function.
    bool callMethod(Object* obj, const QString& name, std::span<const Value> args = {}, Value* result = nullptr);
    // Runs timers that fell due on the host clock and delivers finished loads. The runtime calls
    // this once per frame (before or after the frame's scripts, as its order needs).
    void tick();
    // Delivers the loads of local files asked for so far (their onData/onLoad), without timers.
    void deliverLoads();
    // Collects garbage when enough was allocated since the last pass. Call between runs.
    void maybeCollect();
    void collectGarbage();
    // Whether the last run ended because of a limit (for the runtime's diagnostics).
    bool lastRunAborted() const { return lastAborted_; }

    // --- Values -------------------------------------------------------------------------------
    Str* str(const QString& s);
    Str* emptyString() const { return empty_; }
    Object* newObject();
    Object* newArray(std::span<const Value> items = {});
    NativeFunction* newNative(NativeFn fn, bool constructsItself = false);
    // Makes a constructor function with a fresh prototype object (prototype.constructor set).
    NativeFunction* newClass(NativeFn ctor, Object* prototype, bool constructsItself = false);
    // Installs a native method on an object, hidden from enumeration like built-ins are.
    NativeFunction* method(Object* on, const QString& name, NativeFn fn, uint16_t flags = prop::Hidden);

    QString toString(const Value& v);
    Str* toStr(const Value& v);
    double toNumber(const Value& v);
    bool toBoolean(const Value& v);
    double toInteger(const Value& v) { return toIntegerNumber(toNumber(v)); }
    int32_t toInt32(const Value& v) { return toInt32Number(toNumber(v)); }
    // valueOf/toString protocol: `hintString` prefers toString (Date does too).
    Value toPrimitive(const Value& v, bool hintString = false);
    Object* toObject(const Value& v); // wraps primitives; null for undefined/null
    const char* typeOf(const Value& v);

    // --- Properties ---------------------------------------------------------------------------
    // Reads obj[name] along the prototype chain with getters, __resolve and host hooks.
    Value get(Object* obj, const QString& name);
    Value getValueMember(const Value& base, const QString& name); // primitives get their class
    // Writes obj[name] with setters (up the chain), watchers, ReadOnly and host hooks.
    void set(Object* obj, const QString& name, const Value& v);
    bool has(Object* obj, const QString& name); // own or inherited
    bool hasOwn(Object* obj, const QString& name);
    bool remove(Object* obj, const QString& name);
    // for..in order: what prototypes add (furthest first) before the object's own names, each
    // newest first; shadowed names and DontEnum ones skipped.
    std::vector<QString> enumerate(Object* obj);
    bool caseSensitive() const { return currentVersion() >= 7; }
    // Whether `v` is an instance of constructor `ctor` (prototype chain and interfaces).
    bool instanceOf(const Value& v, Object* ctor);

    // --- Display objects ----------------------------------------------------------------------
    // A detached clip resolves again by its target path; null when nothing is there now.
    StageObject* resolveClip(StageObject* clip);
    // Resolves "/a/b", "../x", "_level0.a", "_root.b", "this" relative to `base`.
    StageObject* resolveTarget(const QString& path, StageObject* base);
    // The timeline target of the innermost running script (SetTarget moves it); null outside scripts.
    StageObject* currentTarget() const;
    // Classes registered with Object.registerClass, by linkage name. Movies of SWF 7 and later
    // register and look up by exact name; older ones keep a registry of their own where case
    // does not count. `swfVersion` is that of the movie whose symbol is looked up.
    Object* registeredClass(const QString& symbol, int swfVersion) const;
    void registerClass(const QString& symbol, Object* ctor); // in the running script's registry

    // --- Errors -------------------------------------------------------------------------------
    // Throws a script exception carrying `v` (catchable by try/catch in scripts).
    [[noreturn]] void throwValue(const Value& v);
    // Ends the outermost run (a limit was hit); `why` goes to the trace log as a warning.
    [[noreturn]] void abortRun(const QString& why);

    // Built-in prototypes, for natives and host classes.
    Object* objectProto = nullptr;
    Object* functionProto = nullptr;
    Object* arrayProto = nullptr;
    Object* stringProto = nullptr;
    Object* numberProto = nullptr;
    Object* booleanProto = nullptr;
    Object* dateProto = nullptr;
    Object* errorProto = nullptr;
    Object* xmlNodeProto = nullptr;
    Object* xmlProto = nullptr;
    Object* arrayCtor = nullptr;
    Object* objectCtor = nullptr;
    Object* functionCtor = nullptr;

    // Internal: the interpreter and built-ins reach these.
    struct Internals;
    Internals& internals() { return *in_; }

private:
    friend class Interpreter;
    Host& host_;
    Limits limits_;
    int rootVersion_;
    Heap heap_;
    Object* global_ = nullptr;
    Str* empty_ = nullptr;
    bool lastAborted_ = false;
    std::unique_ptr<Internals> in_;
};

} // namespace swf::avm1
