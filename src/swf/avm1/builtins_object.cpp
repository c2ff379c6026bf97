// Object, Function, Boolean, Number and Error.

#include "swf/avm1/internal.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace swf::avm1 {

namespace {

// Supplies the basic script classes as native functions and puts them into the global object. A
// call brings its `this`, its arguments and whether it was made with `new` in a CallArgs, and
// several constructors use that flag to choose between making an object and converting a value.
// Boolean and Number methods unwrap their receiver through primitiveOfThis and give undefined when
// the type does not fit. The broadcaster functions work together through the `_listeners` array
// that `initialize` puts on its target. installObjectBuiltins needs `objectProto` and
// `functionProto` to exist, and makes the other prototypes before the constructors that use them.
Object* thisObject(CallArgs& c) { return c.thisValue.object(); }

QString protoCheckName(Vm& vm, const Value& v) { return vm.toString(v); }

// Object ----------------------------------------------------------------------------------------

Value objectCtor(Vm& vm, CallArgs& c)
{
    // This comes before the `new` test, so `new Object(x)` gives the object made from x and drops
    // the fresh instance. When toObject yields nothing, the call goes on as if it had no argument.
    if (c.count() > 0) {
        if (Object* o = vm.toObject(c.arg(0)))
            return Value(o);
    }
    if (c.isConstruct)
        return c.thisValue;
    // Object() and Object(undefined) give a bare object without a prototype.
    return Value(vm.heap().make<Object>(nullptr));
}

// Also installed as `toLocaleString`. A `this` that is no object gets the plain object text as
// well.
Value objectToString(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (o && o->isFunction())
        return Value(vm.str(QStringLiteral("[type Function]")));
    return Value(vm.str(QStringLiteral("[object Object]")));
}

// Wrapper objects such as those made by `new Number(5)` give the value they hold; other receivers
// come back unchanged.
Value objectValueOf(Vm&, CallArgs& c)
{
    Object* o = thisObject(c);
    if (o) {
        Value p;
        if (o->primitiveValue(p))
            return p;
    }
    return c.thisValue;
}

Value objectHasOwnProperty(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (!o || c.count() == 0)
        return Value(false);
    return Value(vm.hasOwn(o, vm.toString(c.arg(0))));
}

Value objectIsPropertyEnumerable(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (!o)
        return Value(false);
    QString n = vm.toString(c.arg(0));
    // Array elements are kept outside the property list: hasOwn sees them and findOwn does not. A
    // name with that combination is reported as enumerable here; the others go by their DontEnum
    // flag.
    if (o->objectClass() == ObjectClass::Array && vm.hasOwn(o, n) && !o->findOwn(n, vm.caseSensitive()))
        return Value(true);
    Property* p = o->findOwn(n, vm.caseSensitive());
    return Value(p && !(p->flags & prop::DontEnum));
}

// The walk starts at the prototype of the argument, so an object is not its own prototype.
Value objectIsPrototypeOf(Vm&, CallArgs& c)
{
    Object* o = thisObject(c);
    Object* v = c.arg(0).object();
    if (!o || !v)
        return Value(false);
    int depth = 0;
    // Scripts can link prototypes into a ring; the limit of 256 links ends the walk there with
    // false.
    for (Object* p = v->proto(); p && depth < 256; p = p->proto(), ++depth)
        if (p == o)
            return Value(true);
    return Value(false);
}

Value objectAddProperty(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (!o || c.count() < 2)
        return Value(false);
    // An accessor needs a non-empty name and a getter that is a function; otherwise nothing is
    // defined and the result is false.
    QString name = vm.toString(c.arg(0));
    Object* getter = c.arg(0 + 1).object();
    Value setterV = c.arg(2);
    if (name.isEmpty() || !getter || !getter->isFunction())
        return Value(false);
    Object* setter = setterV.object();
    // An object given as setter must be a function.
    if (setter && !setter->isFunction())
        return Value(false);
    // A primitive such as 5 or "x" is refused as a setter, while null, or an undefined that is
    // passed explicitly, means there is none.
    if (!setter && !setterV.isNull() && !setterV.isUndefined())
        return Value(false);
    // Leaving out the third argument differs from passing undefined: with two arguments the call
    // is refused.
    if (!setter && setterV.isUndefined() && c.count() < 3)
        return Value(false);
    // An accessor that replaces a property keeps its flags and its spelling: where case is
    // ignored, adding "Score" over "score" still leaves "score". Both are copied out before
    // defineAccessor changes the property.
    Property* existing = o->findOwn(name, vm.caseSensitive());
    uint16_t flags = existing ? existing->flags : 0;
    QString key = existing ? existing->name : name;
    o->defineAccessor(key, getter, setter, flags);
    return Value(true);
}

// Registers a callback for a property name. The property need not exist yet, since only the name
// is recorded.
Value objectWatch(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (!o || c.count() < 2)
        return Value(false);
    Object* cb = c.arg(1).object();
    if (!cb || !cb->isFunction())
        return Value(false);
    QString name = vm.toString(c.arg(0));
    auto& ws = o->ensureWatchers();
    // A name has at most one watcher: a second call for it swaps the callback and user data in
    // place. Names are compared exactly, case included.
    for (auto& w : ws)
        if (w.name == name) {
            w.callback = cb;
            w.userData = c.arg(2);
            return Value(true);
        }
    ws.push_back({name, cb, c.arg(2), false});
    return Value(true);
}

// True only if a watcher with that very name was there; an object that has had none gives false
// without a list being made.
Value objectUnwatch(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (!o || !o->watchers())
        return Value(false);
    QString name = vm.toString(c.arg(0));
    auto& ws = *o->watchers();
    for (size_t i = 0; i < ws.size(); ++i)
        if (ws[i].name == name) {
            // Erasing shifts the later entries, but the loop ends right here, as objectWatch keeps
            // names unique.
            ws.erase(ws.begin() + long(i));
            return Value(true);
        }
    return Value(false);
}

Value objectRegisterClass(Vm& vm, CallArgs& c)
{
    if (c.count() < 2)
        return Value(false);
    QString name = vm.toString(c.arg(0));
    Object* ctor = c.arg(1).object();
    // Only a function registers, and null or undefined unregisters; anything else is refused.
    if ((ctor && !ctor->isFunction()) || (!ctor && !c.arg(1).isNullish()))
        return Value(false);
    // `ctor` is null at this point for null or undefined, which is what removes the registration.
    vm.registerClass(name, ctor);
    return Value(true);
}

// Function --------------------------------------------------------------------------------------

Value functionCtor(Vm& vm, CallArgs& c)
{
    // Makes no function from source text: `new` returns the fresh instance and a plain call
    // returns its argument unchanged.
    if (c.isConstruct)
        return c.thisValue;
    // Function() with nothing to convert makes a fresh bare object (no prototype at all).
    if (c.count() == 0)
        return Value(vm.heap().make<Object>(nullptr));
    return c.arg(0);
}

// The first argument becomes `this` and the rest move up one place: f.call(o, 1, 2) runs f with
// `this` = o and the arguments 1 and 2.
Value functionCall(Vm& vm, CallArgs& c)
{
    Object* fn = thisObject(c);
    if (!fn || !fn->isFunction())
        return Value();
    Value self = c.arg(0);
    if (self.isNullish())
        self = Value();
    // The size test is needed because subspan(1) on an empty span is undefined behaviour, which
    // f.call() without arguments would reach.
    std::span<const Value> rest = c.args.size() > 1 ? c.args.subspan(1) : std::span<const Value>();
    return callFunction(vm, fn, self, rest);
}

Value functionApply(Vm& vm, CallArgs& c)
{
    Object* fn = thisObject(c);
    if (!fn || !fn->isFunction())
        return Value();
    Value self = c.arg(0);
    std::vector<Value> args;
    // A second argument that is no object means a call without arguments. An object with a length
    // will do, not only a true array.
    if (Object* a = c.arg(1).object()) {
        uint32_t n = arrayLength(vm, a);
        // Elements are copied into a vector first, so changes the callee makes to the array do not
        // touch its arguments. The limit keeps a huge length from filling memory.
        for (uint32_t i = 0; i < n && i < vm.limits().maxArrayLength; ++i)
            args.push_back(vm.get(a, QString::number(i)));
    }
    return callFunction(vm, fn, self, args);
}

// Boolean ----------------------------------------------------------------------------------------

Value booleanCtor(Vm& vm, CallArgs& c)
{
    bool b = c.count() > 0 && vm.toBoolean(c.arg(0));
    // With `new`, the result is a separate wrapper object that replaces the instance in `this`.
    if (c.isConstruct)
        return Value(vm.heap().make<PrimitiveObject>(vm.booleanProto, ObjectClass::Boolean, Value(b)));
    // Boolean() without an argument gives undefined, whereas `new Boolean()` wraps false.
    if (c.count() == 0)
        return Value();
    return Value(b);
}

// Gives the primitive behind `this`, whether it is the value itself or a wrapper around it. Other
// objects give undefined, which fails the type tests of the callers.
Value primitiveOfThis(CallArgs& c)
{
    if (!c.thisValue.isObject())
        return c.thisValue;
    Value p;
    if (c.thisValue.obj->primitiveValue(p))
        return p;
    return Value();
}

// The type test means that the method borrowed for a number or a plain object gives undefined, not
// a converted text.
Value booleanToString(Vm& vm, CallArgs& c)
{
    Value p = primitiveOfThis(c);
    if (!p.isBool())
        return Value();
    return Value(vm.str(p.boolean ? QStringLiteral("true") : QStringLiteral("false")));
}

Value booleanValueOf(Vm&, CallArgs& c)
{
    Value p = primitiveOfThis(c);
    return p.isBool() ? p : Value();
}

// Number ----------------------------------------------------------------------------------------

Value numberCtor(Vm& vm, CallArgs& c)
{
    // Without an argument the value is 0, for a plain call as well as for `new`.
    double d = c.count() > 0 ? vm.toNumber(c.arg(0)) : 0.0;
    if (c.isConstruct)
        return Value(vm.heap().make<PrimitiveObject>(vm.numberProto, ObjectClass::Number, Value(d)));
    return Value(d);
}

Value numberToString(Vm& vm, CallArgs& c)
{
    Value p = primitiveOfThis(c);
    if (!p.isNumber())
        return Value();
    int radix = 10;
    // An explicit undefined counts as no radix, so it also means 10.
    if (c.count() > 0 && !c.arg(0).isUndefined())
        radix = vm.toInt32(c.arg(0)); // an infinite radix is no radix
    return Value(vm.str(numberToRadixString(p.num, radix)));
}

Value numberValueOf(Vm&, CallArgs& c)
{
    Value p = primitiveOfThis(c);
    return p.isNumber() ? p : Value();
}

// Error ------------------------------------------------------------------------------------------

Value errorCtor(Vm& vm, CallArgs& c)
{
    // Error("x") without `new` works too: it makes its own object with the Error prototype, which
    // installObjectBuiltins must have set by then.
    Object* o = c.isConstruct ? thisObject(c) : vm.heap().make<Object>(vm.errorProto);
    // Without a message nothing is defined on the instance, and reading `message` then finds the
    // prototype's "Error".
    if (o && c.count() > 0 && !c.arg(0).isUndefined())
        o->define(QStringLiteral("message"), c.arg(0));
    return Value(o);
}

// Gives the message alone, without the `name` in front: new Error("x") becomes "x".
Value errorToString(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (!o)
        return Value(vm.str(QStringLiteral("Error")));
    return Value(vm.toStr(vm.get(o, QStringLiteral("message"))));
}

// ASSetPropFlags(object, names, set, clear) ----------------------------------------------------------

Value asSetPropFlags(Vm& vm, CallArgs& c)
{
    Object* o = c.arg(0).object();
    if (!o)
        return Value();
    // Flags are 16 bits wide, so higher bits of the script's number are dropped.
    const uint16_t setFlags = uint16_t(vm.toInt32(c.arg(2)));
    // Without a fourth argument nothing is cleared and the call can only add flags.
    const uint16_t clearFlags = c.count() > 3 ? uint16_t(vm.toInt32(c.arg(3))) : 0;
    // Clearing comes before setting, so a bit present in both masks ends up set: flags 5 with
    // clear 1 and set 3 give (5 & ~1) | 3 = 7.
    auto apply = [&](Property& p) { p.flags = uint16_t((p.flags & ~clearFlags) | setFlags); };
    Value names = c.arg(1);
    auto* array = asArray(Value(o));
    // Array elements have no Property to hold flags; theirs sit in a map by index. Only non-zero
    // flags are stored, so an index missing from the map means 0.
    auto applyElement = [&](size_t i) {
        const uint16_t f = uint16_t((array->flagsAt(i) & ~clearFlags) | setFlags);
        if (f)
            array->elementFlags.insert(uint32_t(i), f);
        else
            array->elementFlags.remove(uint32_t(i));
    };
    // Null as the list of names means the object's own properties and, for an array, its elements
    // too. Holes are passed over, since there is no element to flag.
    if (names.isNull()) {
        for (const Property& p : o->ownProperties())
            apply(const_cast<Property&>(p));
        if (array)
            for (size_t i = 0; i < array->items.size(); ++i)
                if (!array->items[i].hole)
                    applyElement(i);
        return Value();
    }
    std::vector<QString> list;
    // Names come from an array or from one string with commas. The string is split without
    // trimming, so "a, b" names "a" and " b". Other types change nothing.
    if (Object* a = names.object()) {
        uint32_t n = arrayLength(vm, a);
        for (uint32_t i = 0; i < n && i < 65536; ++i)
            list.push_back(vm.toString(vm.get(a, QString::number(i))));
    } else if (names.isString()) {
        for (const QString& s : names.str->text.split(','))
            list.push_back(s);
    } else {
        return Value();
    }
    for (const QString& n : list) {
        bool ok = false;
        const uint n32 = n.toUInt(&ok);
        // Only the plain decimal form counts as an index: "1" can reach element 1, but "01"
        // converts to 1, differs from "1" and is looked up as a property name.
        if (array && ok && n32 < array->items.size() && !array->items[n32].hole && n == QString::number(n32))
            applyElement(n32);
        else if (Property* p = o->findOwn(n, vm.caseSensitive()))
            apply(*p);
        else if (n == QLatin1String("__proto__")) {
            // The prototype link is normally not a stored property, so one is created from the
            // current link to carry the flags. It starts out Hidden, and the masks are applied on
            // top of that.
            Property& pp =
                o->define(QStringLiteral("__proto__"), o->proto() ? Value(o->proto()) : Value(), prop::Hidden);
            apply(pp);
        }
    }
    return Value();
}

// AsBroadcaster -----------------------------------------------------------------------------------

Value broadcasterAddListener(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (!o)
        return Value(false);
    Object* list = vm.get(o, QStringLiteral("_listeners")).object();
    // Without a `_listeners` object the answer is still true, though nothing is added.
    if (!list)
        return Value(true);
    Value l = c.arg(0);
    // A listener equal to one already there replaces it at the end.
    if (auto* a = asArray(Value(list))) {
        // Comparison follows the script's loose equality, so 1 and "1" count as the same listener.
        // Stopping at the first match is enough for a list filled through this function, which
        // holds no two equal entries.
        for (size_t i = 0; i < a->items.size(); ++i)
            if (abstractEquals(vm, a->items[i].unholed(), l)) {
                a->items.erase(a->items.begin() + long(i));
                break;
            }
        a->items.push_back(l);
        return Value(true);
    }
    // A `_listeners` that is not a true array gets the listener at the index given by its length,
    // without the search for an equal one.
    vm.set(list, QString::number(arrayLength(vm, list)), l);
    return Value(true);
}

// Removes the first listener that is loosely equal to the argument, and returns true only if one
// was removed. A `_listeners` that is not a true array is left alone.
Value broadcasterRemoveListener(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (!o)
        return Value(false);
    Object* list = vm.get(o, QStringLiteral("_listeners")).object();
    if (!list)
        return Value(false);
    Value l = c.arg(0);
    if (auto* a = asArray(Value(list))) {
        for (size_t i = 0; i < a->items.size(); ++i)
            if (abstractEquals(vm, a->items[i].unholed(), l)) {
                a->items.erase(a->items.begin() + long(i));
                return Value(true);
            }
    }
    return Value(false);
}

Value broadcasterBroadcast(Vm& vm, CallArgs& c)
{
    Object* o = thisObject(c);
    if (!o || c.count() == 0)
        return Value();
    QString event = vm.toString(c.arg(0));
    Object* list = vm.get(o, QStringLiteral("_listeners")).object();
    if (!list)
        return Value();
    // The listeners are copied before the first call, because a handler may add or remove some.
    // One removed during the broadcast is still called this time, and one added has to wait for
    // the next.
    std::vector<Value> listeners;
    uint32_t n = arrayLength(vm, list);
    for (uint32_t i = 0; i < n && i < 65536; ++i)
        listeners.push_back(vm.get(list, QString::number(i)));
    // Drops the event name, so handlers see only the arguments after it. The count test above
    // guarantees that there is an element to skip.
    std::span<const Value> rest = c.args.subspan(1);
    for (const Value& l : listeners) {
        Object* lo = l.object();
        // Entries that are not objects are passed over, as are listeners without a function under
        // the event's name.
        if (!lo)
            continue;
        // The message is called like a method; an empty name calls the listener itself.
        if (event.isEmpty()) {
            if (lo->isFunction())
                callFunction(vm, lo, Value(), rest);
            continue;
        }
        Value m = vm.get(lo, event);
        if (Object* f = m.object(); f && f->isFunction())
            callFunction(vm, f, l, rest);
    }
    // Tells whether the list had entries, not whether a handler ran. Without a list or an event
    // name the result is undefined instead.
    return Value(n > 0);
}

// Turns the argument into a broadcaster by copying the three methods from `this`, so replacements
// a script has put on AsBroadcaster are passed on as well.
Value broadcasterInitialize(Vm& vm, CallArgs& c)
{
    Object* target = c.arg(0).object();
    if (!target)
        return Value();
    Object* bc = thisObject(c);
    if (!bc)
        return Value();
    for (const char* name : {"broadcastMessage", "addListener", "removeListener"})
        target->define(QLatin1String(name), vm.get(bc, QLatin1String(name)), prop::DontEnum);
    // Gives the target a list of its own; initializing the same object again drops the listeners
    // it had.
    target->define(QStringLiteral("_listeners"), Value(vm.newArray()), prop::DontEnum);
    return Value();
}

Value broadcasterCtor(Vm&, CallArgs& c) { return c.thisValue; }

} // namespace

// Has to run before installMiscBuiltins, which looks up `AsBroadcaster` in the global object to
// set up `IME`.
void installObjectBuiltins(Vm& vm, Object* global)
{
    Object* op = vm.objectProto;
    NativeFunction* objectC = vm.newNative(objectCtor, true);
    // Object and Function are linked to their prototypes by hand in both directions, as those
    // prototypes are taken from the VM and not made here.
    objectC->define(QStringLiteral("prototype"), Value(op), prop::Hidden);
    op->define(QStringLiteral("constructor"), Value(static_cast<Object*>(objectC)), prop::Hidden);
    vm.objectCtor = objectC;
    global->define(QStringLiteral("Object"), Value(static_cast<Object*>(objectC)), prop::DontEnum);
    vm.method(op, QStringLiteral("toString"), objectToString);
    vm.method(op, QStringLiteral("toLocaleString"), objectToString);
    vm.method(op, QStringLiteral("valueOf"), objectValueOf);
    // OnlySwf6Up ties the method to movies of SWF 6 and later; `toString`, `valueOf` and
    // `addProperty` are installed without it.
    vm.method(op, QStringLiteral("hasOwnProperty"), objectHasOwnProperty, prop::Hidden | prop::OnlySwf6Up);
    vm.method(op, QStringLiteral("isPropertyEnumerable"), objectIsPropertyEnumerable, prop::Hidden | prop::OnlySwf6Up);
    vm.method(op, QStringLiteral("isPrototypeOf"), objectIsPrototypeOf, prop::Hidden | prop::OnlySwf6Up);
    vm.method(op, QStringLiteral("addProperty"), objectAddProperty);
    vm.method(op, QStringLiteral("watch"), objectWatch, prop::Hidden | prop::OnlySwf6Up);
    vm.method(op, QStringLiteral("unwatch"), objectUnwatch, prop::Hidden | prop::OnlySwf6Up);
    vm.method(objectC, QStringLiteral("registerClass"), objectRegisterClass);

    Object* fp = vm.functionProto;
    NativeFunction* functionC = vm.newNative(functionCtor);
    functionC->define(QStringLiteral("prototype"), Value(fp), prop::Hidden);
    fp->define(QStringLiteral("constructor"), Value(static_cast<Object*>(functionC)), prop::Hidden);
    vm.functionCtor = functionC;
    global->define(QStringLiteral("Function"), Value(static_cast<Object*>(functionC)), prop::DontEnum);
    vm.method(fp, QStringLiteral("call"), functionCall, prop::Hidden | prop::OnlySwf6Up);
    vm.method(fp, QStringLiteral("apply"), functionApply, prop::Hidden | prop::OnlySwf6Up);
    // Built-in constructors made before Function.prototype existed get their link now.
    objectC->setProto(fp);
    functionC->setProto(fp);

    // The prototype is itself a wrapper around false, so booleanValueOf works on it directly. It
    // is stored in the VM because booleanCtor gives it to new wrappers.
    vm.booleanProto = vm.heap().make<PrimitiveObject>(op, ObjectClass::Boolean, Value(false));
    NativeFunction* boolC = vm.newClass(booleanCtor, vm.booleanProto, true);
    vm.method(vm.booleanProto, QStringLiteral("toString"), booleanToString);
    vm.method(vm.booleanProto, QStringLiteral("valueOf"), booleanValueOf);
    global->define(QStringLiteral("Boolean"), Value(static_cast<Object*>(boolC)), prop::DontEnum);

    // As with Boolean, the prototype is a wrapper, here around 0, and numberCtor finds it through
    // the VM.
    vm.numberProto = vm.heap().make<PrimitiveObject>(op, ObjectClass::Number, Value(0.0));
    NativeFunction* numC = vm.newClass(numberCtor, vm.numberProto, true);
    vm.method(vm.numberProto, QStringLiteral("toString"), numberToString);
    vm.method(vm.numberProto, QStringLiteral("valueOf"), numberValueOf);
    const uint16_t constFlags = prop::DontEnum | prop::DontDelete | prop::ReadOnly;
    numC->define(QStringLiteral("MAX_VALUE"), Value(DBL_MAX), constFlags);
    // The smallest positive denormal double; DBL_MIN would be the smallest normal one, about
    // 2.2e-308.
    numC->define(QStringLiteral("MIN_VALUE"), Value(5e-324), constFlags);
    numC->define(QStringLiteral("NaN"), Value(std::numeric_limits<double>::quiet_NaN()), constFlags);
    numC->define(QStringLiteral("NEGATIVE_INFINITY"), Value(-std::numeric_limits<double>::infinity()), constFlags);
    numC->define(QStringLiteral("POSITIVE_INFINITY"), Value(std::numeric_limits<double>::infinity()), constFlags);
    global->define(QStringLiteral("Number"), Value(static_cast<Object*>(numC)), prop::DontEnum);

    vm.errorProto = vm.newObject();
    NativeFunction* errC = vm.newClass(errorCtor, vm.errorProto);
    vm.errorProto->define(QStringLiteral("name"), Value(vm.str(QStringLiteral("Error"))), prop::DontEnum);
    // The fallback text for errors made without a message, which errorToString then returns.
    vm.errorProto->define(QStringLiteral("message"), Value(vm.str(QStringLiteral("Error"))), prop::DontEnum);
    vm.method(vm.errorProto, QStringLiteral("toString"), errorToString);
    global->define(QStringLiteral("Error"), Value(static_cast<Object*>(errC)), prop::DontEnum);

    vm.method(global, QStringLiteral("ASSetPropFlags"), asSetPropFlags);

    Object* bcProto = vm.newObject();
    NativeFunction* bcC = vm.newClass(broadcasterCtor, bcProto);
    // The functions sit on the constructor itself, since `initialize` reads them from its `this`
    // when a script calls AsBroadcaster.initialize(obj).
    vm.method(bcC, QStringLiteral("initialize"), broadcasterInitialize);
    vm.method(bcC, QStringLiteral("addListener"), broadcasterAddListener);
    vm.method(bcC, QStringLiteral("removeListener"), broadcasterRemoveListener);
    vm.method(bcC, QStringLiteral("broadcastMessage"), broadcasterBroadcast);
    global->define(QStringLiteral("AsBroadcaster"), Value(static_cast<Object*>(bcC)), prop::DontEnum);
    (void)protoCheckName;
}

} // namespace swf::avm1
