#pragma once
// The machine's inside: scopes, script functions, call frames and the state Vm::Internals keeps.
// Only the machine's own files include this.

#include "swf/avm1/actions.h"
#include "swf/avm1/vm.h"

#include <QHash>

#include <chrono>
#include <map>
#include <memory>

namespace swf::avm1 {

// One link of a scope chain: closures keep the chain they were made in.
class Scope final : public Cell {
public:
    Scope(Object* o, Scope* p, bool isWith = false) : obj(o), parent(p), with(isWith) {}
    Object* obj;
    Scope* parent;
    bool with;
    void trace(Tracer& t) override
    {
        t.mark(obj);
        t.mark(parent);
    }
};

class ScriptFunction final : public Function {
public:
    ScriptFunction(Object* proto, std::shared_ptr<const ActionBlock> b, const FunctionDef* d, Scope* s, int pool,
                   StageObject* clip)
        : Function(proto), block(std::move(b)), def(d), scope(s), poolIndex(pool), baseClip(clip)
    {}
    Value call(Vm& vm, CallArgs& call) override;
    void trace(Tracer& t) override;

    std::shared_ptr<const ActionBlock> block;
    const FunctionDef* def;
    Scope* scope;
    int poolIndex;
    StageObject* baseClip; // the timeline the function was defined on
};

// `super` inside a method: reads from the prototype above the method's holder, calls with the
// caller's `this`.
class SuperObject final : public Object {
public:
    SuperObject(Value self, Object* holder, Object* superProto)
        : Object(nullptr, ObjectClass::Super), thisValue(self), holder(holder), superProto(superProto)
    {}
    Value thisValue;
    Object* holder;
    Object* superProto;
    void trace(Tracer& t) override
    {
        Object::trace(t);
        t.mark(thisValue);
        t.mark(holder);
        t.mark(superProto);
    }
};

// Arrays keep their elements densely; other properties go to the property table.
class ArrayObject final : public Object {
public:
    explicit ArrayObject(Object* proto) : Object(proto, ObjectClass::Array) {}
    std::vector<Value> items;
    // Attributes ASSetPropFlags gave single elements; most arrays have none.
    QHash<uint32_t, uint16_t> elementFlags;
    // The order in which elements came into being (oldest first) once it differs from index
    // order; for..in lists the newest first. Empty: elements list by index, highest first.
    std::vector<uint32_t> creationOrder;
    // `new Array(n)` with a negative n: an empty array whose length reads n until it gets
    // elements or a length of its own.
    int32_t negativeLength = 0;
    double length() const
    {
        return items.empty() && negativeLength < 0 ? double(negativeLength) : double(items.size());
    }

    uint16_t flagsAt(size_t i) const { return elementFlags.isEmpty() ? 0 : elementFlags.value(uint32_t(i), 0); }
    // A store made a new element at `i`: it starts with no attributes and is the newest.
    void noteCreated(size_t i)
    {
        if (!elementFlags.isEmpty())
            elementFlags.remove(uint32_t(i));
        if (creationOrder.empty())
            return;
        creationOrder.push_back(uint32_t(i));
        if (creationOrder.size() > 2 * items.size() + 64)
            compactCreationOrder();
    }
    // Drops entries of elements that no longer exist and repeats (the newest entry counts).
    void compactCreationOrder();
    // Element indices in for..in order (newest first), without holes.
    std::vector<uint32_t> enumerationOrder() const;
    void trace(Tracer& t) override
    {
        Object::trace(t);
        t.markAll(items);
    }
};

// Wrappers of primitives (new String("a"), new Number(1), new Boolean(true)) and Date.
class PrimitiveObject final : public Object {
public:
    PrimitiveObject(Object* proto, ObjectClass cls, Value v) : Object(proto, cls), value(v) {}
    Value value;
    bool primitiveValue(Value& out) const override
    {
        out = value;
        return true;
    }
    void trace(Tracer& t) override
    {
        Object::trace(t);
        t.mark(value);
    }
};

struct TryState {
    const TryDef* def;
    enum Phase { InTry, InCatch, InFinally } phase = InTry;
    bool hasPending = false; // a throw waits for the finally block to end
    Value pending;
    size_t stackHeight = 0; // the stack returns to this height when the region is left
};

struct WithState {
    int end;
    Scope* saved;
};

struct Frame {
    const ActionBlock* block = nullptr;
    int version = 7;
    bool cs = true;
    Scope* scope = nullptr;
    Object* varObject = nullptr;
    Value thisValue;
    StageObject* target = nullptr;     // current target for timeline actions (SetTarget)
    StageObject* baseTarget = nullptr; // target at the start of the block
    std::vector<Value> regs;
    int poolIndex = -1;
    Function* callee = nullptr;
    Object* arguments = nullptr;
    Object* holder = nullptr; // object the running method was found on (for super)
    std::vector<WithState> withs;
    std::vector<TryState> tries;
    size_t stackBase = 0;
    Value returnValue;
    bool returned = false;
    bool constructing = false; // the function runs for `new` (ASnew reads it)
    bool thisFromTimeline = false;
};

// Control transfer for script exceptions (Throw) through native frames.
struct ScriptThrow {
    Value value;
};
// Control transfer for an ended run (limits).
struct RunAbort {};

struct Timer {
    int id;
    Value fn; // function, or the object whose method is called
    Str* method = nullptr;
    std::vector<Value> args;
    double interval;
    double due;
    bool repeat;
};

struct PendingLoad {
    Object* target;
    enum Kind { LoadVars, Xml, Variables, FileDialog } kind;
    std::optional<QByteArray> data;
};

struct Vm::Internals {
    std::vector<Value> stack;
    std::vector<Frame*> frames;
    int callDepth = 0;
    int nativeDepth = 0;
    int runDepth = 0;
    bool pendingConstruct = false; // the next script function body runs for `new`
    uint64_t steps = 0;            // actions of the current outermost run
    uint64_t frameSteps = 0;       // actions of the earlier runs since startFrameBudget()
    // Starts an outermost run; false when the frame's budget is already spent.
    bool beginRun(const Limits& lim)
    {
        frameSteps += steps;
        steps = 0;
        runStart = std::chrono::steady_clock::now();
        return !(lim.maxStepsPerFrame && frameSteps >= lim.maxStepsPerFrame);
    }
    std::chrono::steady_clock::time_point runStart;
    struct CachedBlock {
        QByteArray bytes; // keeps the data (and so the key) alive
        std::shared_ptr<const ActionBlock> block;
    };
    QHash<const char*, CachedBlock> blocks;
    std::map<int, Timer> timers;
    int nextTimerId = 1;
    std::vector<PendingLoad> loads;
    QHash<QString, Object*> registeredClasses;       // SWF 7 on, by exact name
    QHash<QString, Object*> registeredClassesFolded; // before SWF 7, by folded name
    std::vector<Value> extraRoots;                   // values natives keep (Key listeners of the host use theirs)
    std::vector<Object*> sockets;                    // XMLSockets connecting or open (also in extraRoots)
    std::vector<Object*> streams;                    // NetStreams playing (also in extraRoots)
    Object* globalRegistersOwner = nullptr;
    uint32_t randomState = 0x2545F491u;
    QHash<QString, Object*> sharedObjects;
};

// Interpreter entry points (interp.cpp).
Value runFunctionBody(Vm& vm, ScriptFunction* fn, CallArgs& call);
// Calls any function value with a holder for super; used by CallMethod and natives.
// `direct` marks the interpreter's own call actions; every other caller counts as native code, so
// the collector does not run while C++ frames hold unrooted values.
Value callFunction(Vm& vm, Object* fn, const Value& thisValue, std::span<const Value> args, Object* holder = nullptr,
                   bool direct = false);
Value construct(Vm& vm, Object* ctor, std::span<const Value> args);

// Built-in installers (builtins_*.cpp).
void installObjectBuiltins(Vm& vm, Object* global);
void installArrayBuiltins(Vm& vm, Object* global);
void installStringBuiltins(Vm& vm, Object* global);
void installMathBuiltins(Vm& vm, Object* global);
// A function of the Math table by the player's native number (ASnative(200, n)).
Object* mathNative(Vm& vm, double index);
void installGlobalFunctions(Vm& vm, Object* global);
void installDateBuiltins(Vm& vm, Object* global);
void installXmlBuiltins(Vm& vm, Object* global);
void installMiscBuiltins(Vm& vm, Object* global);
// ContextMenu and ContextMenuItem (contextmenu_class.cpp).
void installContextMenuClasses(Vm& vm, Object* global);
// flash.geom.Matrix into the `flash.geom` package object.
void installMatrixClass(Vm& vm, Object* geom);
// add, subtract, clone, equals, normalize, offset and the class's distance, interpolate, polar.
void installPointArithmetic(Vm& vm, Object* pointClass, Object* pointProto);

// Hands a finished LoadVars/XML/loadVariables load to its object (builtins_misc.cpp).
void deliverLoad(Vm& vm, PendingLoad& load);
// The net classes (net_classes.cpp): NetConnection into _global, the file classes into flash.net;
// a file dialog nobody answers is cancelled when it is delivered.
void installNetClasses(Vm& vm, Object* global, Object* netPackage);
void deliverFileDialog(Vm& vm, PendingLoad& load);
// XMLSocket (xmlsocket_class.cpp); pollSockets delivers connections, messages and hang-ups, once a
// tick.
void installXmlSocketClass(Vm& vm, Object* global);
void pollSockets(Vm& vm);
// NetStream playback on the player clock (net_classes.cpp), once a tick.
void pollStreams(Vm& vm);
bool isNetStream(Object* o);

// Array helpers for natives.
ArrayObject* asArray(const Value& v);
uint32_t arrayLength(Vm& vm, Object* o);
void setArrayLength(Vm& vm, ArrayObject* a, double len);

// Equality and comparison shared by actions and built-ins (Array.sort).
bool abstractEquals(Vm& vm, const Value& a, const Value& b);
// valueOf() of an object for comparisons; undefined when it has no valueOf method.
Value comparisonPrimitive(Vm& vm, const Value& v);
bool strictEquals(const Value& a, const Value& b);

} // namespace swf::avm1
