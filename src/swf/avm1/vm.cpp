// The machine's core: construction, conversions, property access, running and collecting.

#include "swf/avm1/vm.h"

#include "swf/avm1/internal.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace swf::avm1 {

namespace {

// Implements the script machine's object model: it builds the global object, converts values,
// reads and writes properties, resolves clips and marks what the collector must keep. Nearly every
// path depends on the version of the running frame, which decides case sensitivity, property
// visibility and how undefined and strings convert. Reads go from get through lookup along the
// prototype chain, and writes go through set, which may run watchers and setters. Since such calls
// can change any table, property pointers are found again afterwards. Script errors and aborted
// runs leave as C++ exceptions, so state held across a call must be released while unwinding.
bool visibleIn(const Property& p, int version)
{
    const uint16_t f = p.flags;
    // Properties without a version flag are visible to all versions and skip the single tests.
    if (!(f
          & (prop::OnlySwf6Up | prop::IgnoreSwf6 | prop::OnlySwf7Up | prop::OnlySwf8Up | prop::OnlySwf9Up
             | prop::OnlySwf10Up)))
        return true;
    if ((f & prop::OnlySwf6Up) && version < 6)
        return false;
    // Hides the property in version 6 alone; versions 5 and 7 still see it.
    if ((f & prop::IgnoreSwf6) && version == 6)
        return false;
    if ((f & prop::OnlySwf7Up) && version < 7)
        return false;
    if ((f & prop::OnlySwf8Up) && version < 8)
        return false;
    if ((f & prop::OnlySwf9Up) && version < 9)
        return false;
    if ((f & prop::OnlySwf10Up) && version < 10)
        return false;
    return true;
}

// Array index of a property name, or -1 when the name is not a canonical index.
int64_t indexOf(const QString& name)
{
    // The largest index, 4294967294, has ten digits, so longer names can't be indexes and v below
    // can't overflow.
    const int n = name.size();
    if (n == 0 || n > 10)
        return -1;
    const QChar* d = name.constData();
    if (d[0].unicode() < '0' || d[0].unicode() > '9')
        return -1;
    // "0" is an index but "007" is an ordinary name, so each index has just one spelling.
    if (n > 1 && d[0] == '0')
        return -1;
    int64_t v = 0;
    for (int i = 0; i < n; ++i) {
        ushort c = d[i].unicode();
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v < 4294967295LL ? v : -1;
}

} // namespace

Vm::Vm(Host& host, int rootSwfVersion, Limits limits)
    : host_(host), limits_(limits), rootVersion_(rootSwfVersion), in_(std::make_unique<Internals>())
{
    // The order matters: str() hands out empty_, functionProto inherits from objectProto, and
    // newObject and newNative use these prototypes. All of them must exist before the installers
    // run.
    empty_ = heap_.make<Str>(QString());
    objectProto = heap_.make<Object>(nullptr);
    functionProto = heap_.make<Object>(objectProto);
    // The global object inherits nothing: it has no valueOf or toString of its own, so it
    // compares like undefined.
    global_ = heap_.make<Object>(nullptr);
    installObjectBuiltins(*this, global_);
    installArrayBuiltins(*this, global_);
    installStringBuiltins(*this, global_);
    installMathBuiltins(*this, global_);
    installGlobalFunctions(*this, global_);
    installDateBuiltins(*this, global_);
    installXmlBuiltins(*this, global_);
    installMiscBuiltins(*this, global_);
    // The host comes last, so it finds the built-in globals already defined and can add to them or
    // replace them.
    host_.installGlobals(*this, global_);
}

Vm::~Vm() = default;

// The innermost frame decides, so code of different versions can call each other and each part
// keeps its own rules. Outside any frame the root movie's version applies.
int Vm::currentVersion() const { return in_->frames.empty() ? rootVersion_ : in_->frames.back()->version; }

// --- Values --------------------------------------------------------------------------------------

Str* Vm::str(const QString& s)
{
    // Empty strings share one cell, so they cost no allocation. The length check below leaves
    // through abortRun, which throws, so an oversized string never reaches the heap.
    if (s.isEmpty())
        return empty_;
    if (s.size() > limits_.maxStringLength)
        abortRun(QStringLiteral("a string grew past the player's limit"));
    return heap_.make<Str>(s);
}

Object* Vm::newObject() { return heap_.make<Object>(objectProto); }

Object* Vm::newArray(std::span<const Value> items)
{
    auto* a = heap_.make<ArrayObject>(arrayProto);
    a->items.assign(items.begin(), items.end());
    return a;
}

NativeFunction* Vm::newNative(NativeFn fn, bool constructsItself)
{
    return heap_.make<NativeFunction>(functionProto, fn, constructsItself);
}

// Links constructor and prototype both ways, through "prototype" and "constructor". A prototype
// passed to a second newClass call would have its "constructor" redefined.
NativeFunction* Vm::newClass(NativeFn ctor, Object* prototype, bool constructsItself)
{
    NativeFunction* f = newNative(ctor, constructsItself);
    f->define(QStringLiteral("prototype"), Value(prototype), prop::Hidden);
    prototype->define(QStringLiteral("constructor"), Value(static_cast<Object*>(f)), prop::Hidden);
    return f;
}

NativeFunction* Vm::method(Object* on, const QString& name, NativeFn fn, uint16_t flags)
{
    NativeFunction* f = newNative(fn);
    on->define(name, Value(static_cast<Object*>(f)), flags);
    return f;
}

namespace {
bool lookup(Vm& vm, Object* self, Object* o, const QString& name, Value& out);
bool isProtoName(const QString& name, bool cs);
// Conversions look methods up without __resolve.
Value conversionMethod(Vm& vm, Object* o, const QString& name)
{
    // When nothing is found, out stays undefined, which callers treat as a missing method. The
    // lookup can run a getter and so arbitrary script.
    Value out;
    lookup(vm, o, o, name, out);
    return out;
}
} // namespace

QString Vm::toString(const Value& v)
{
    switch (v.type) {
    case Type::Undefined:
        // Before version 7 undefined turns into the empty string, so joining it to text adds
        // nothing.
        return currentVersion() >= 7 ? QStringLiteral("undefined") : QString();
    case Type::Null:
        return QStringLiteral("null");
    case Type::Boolean:
        return v.boolean ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Number:
        return numberToString(v.num);
    case Type::String:
        return v.str->text;
    case Type::Object: {
        Object* o = v.obj;
        if (o->isStageObject()) {
            auto* so = static_cast<StageObject*>(o);
            // A reference to a clip that left the stage may find another one at the same path; if
            // there is none, the text is empty.
            StageObject* live = resolveClip(so);
            if (!live)
                return QString();
            if (!live->isTextField() || true) {
                // Clips print their target path unless a script replaced toString.
                Value ts = conversionMethod(*this, live, QStringLiteral("toString"));
                // The inherited Object toString doesn't count as a replacement, so a clip still
                // prints its path when that is what the lookup finds.
                if (!ts.isObject() || ts.obj == get(objectProto, QStringLiteral("toString")).object())
                    return live->targetPath();
            }
        }
        Value f = conversionMethod(*this, o, QStringLiteral("toString"));
        // Only a string result is used. If toString is missing, can't be called or returns
        // something else, the fixed text below is printed, with no second attempt through valueOf.
        if (Object* fo = f.object(); fo && fo->isFunction()) {
            Value r = callFunction(*this, fo, v, {});
            if (r.isString())
                return r.str->text;
        }
        return o->isFunction() ? QStringLiteral("[type Function]") : QStringLiteral("[type Object]");
    }
    }
    return QString();
}

Str* Vm::toStr(const Value& v)
{
    // An existing string cell is returned as it is; other values get a new cell, or empty_ when
    // their text is empty.
    if (v.type == Type::String)
        return v.str;
    return str(toString(v));
}

double Vm::toNumber(const Value& v)
{
    switch (v.type) {
    case Type::Undefined:
    case Type::Null:
        // Before version 7 undefined and null count as 0 in arithmetic; from 7 on they make the
        // result NaN.
        return currentVersion() >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    case Type::Boolean:
        return v.boolean ? 1 : 0;
    case Type::Number:
        return v.num;
    case Type::String:
        return stringToNumber(v.str->text, currentVersion());
    case Type::Object: {
        if (v.obj->isStageObject())
            return std::numeric_limits<double>::quiet_NaN();
        // The result may still be an object, when valueOf returned one. That ends as NaN here, so
        // the recursion goes one level deep at most.
        Value p = toPrimitive(v, false);
        if (p.isObject())
            return std::numeric_limits<double>::quiet_NaN();
        return toNumber(p);
    }
    }
    return 0;
}

bool Vm::toBoolean(const Value& v)
{
    switch (v.type) {
    case Type::Undefined:
    case Type::Null:
        return false;
    case Type::Boolean:
        return v.boolean;
    case Type::Number:
        return !std::isnan(v.num) && v.num != 0;
    case Type::String: {
        // From version 7 on a string is true when it isn't empty. Earlier it must read as a number
        // other than 0, so "abc" is false in version 6 and true in version 7.
        if (currentVersion() >= 7)
            return !v.str->text.isEmpty();
        double d = stringToNumber(v.str->text, currentVersion());
        return !std::isnan(d) && d != 0;
    }
    case Type::Object:
        return true;
    }
    return false;
}

Value Vm::toPrimitive(const Value& v, bool hintString)
{
    if (!v.isObject())
        return v;
    // With the string hint the result is a string, since toString(v) has a fallback text. Without
    // it the result can also be undefined or an object.
    if (hintString)
        return Value(str(toString(v)));
    // The player asks one method only: valueOf, or toString for a Date from SWF 6 on. An object
    // result stays an object (it then counts as NaN in arithmetic and as its toString() text in
    // concatenation); a missing method gives undefined.
    const bool dateAsText = v.obj->objectClass() == ObjectClass::Date && currentVersion() >= 6;
    Value f = conversionMethod(*this, v.obj, dateAsText ? QStringLiteral("toString") : QStringLiteral("valueOf"));
    if (Object* fo = f.object(); fo && fo->isFunction())
        return callFunction(*this, fo, v, {});
    return Value();
}

// Differs from toPrimitive for dates: this asks valueOf whatever the version, so dates compare by
// that result and not by their text.
Value comparisonPrimitive(Vm& vm, const Value& v)
{
    if (!v.isObject())
        return v;
    Value f = conversionMethod(vm, v.obj, QStringLiteral("valueOf"));
    if (Object* fo = f.object(); fo && fo->isFunction())
        return callFunction(vm, fo, v, {});
    // Without a valueOf the object has no primitive: it compares as undefined.
    return Value();
}

// Returns null for undefined and null, so callers must check. Each primitive gets a fresh wrapper,
// so properties set on one wrapper don't show up on the next.
Object* Vm::toObject(const Value& v)
{
    switch (v.type) {
    case Type::Object:
        return v.obj;
    case Type::String: {
        // A wrapped string carries its length like one made by new String().
        auto* o = heap_.make<PrimitiveObject>(stringProto, ObjectClass::String, v);
        o->define(QStringLiteral("length"), Value(double(v.str->text.size())), prop::Hidden);
        return o;
    }
    case Type::Number:
        return heap_.make<PrimitiveObject>(numberProto, ObjectClass::Number, v);
    case Type::Boolean:
        return heap_.make<PrimitiveObject>(booleanProto, ObjectClass::Boolean, v);
    default:
        return nullptr;
    }
}

const char* Vm::typeOf(const Value& v)
{
    switch (v.type) {
    case Type::Undefined:
        return "undefined";
    case Type::Null:
        return "null";
    case Type::Boolean:
        return "boolean";
    case Type::Number:
        return "number";
    case Type::String:
        return "string";
    case Type::Object:
        return v.obj->typeOfName();
    }
    return "undefined";
}

// --- Properties ----------------------------------------------------------------------------------

namespace {

// Getter, setter and watcher calls of one property nest this deep at most; a read or write
// past that uses the property's plain value instead, so mutually recursive accessors end.
constexpr uint16_t maxPropertyNesting = 65;

// One nesting level of a property, held while its getter, setter or watcher runs. The call may
// change the table, so the property is found again (and only if it is still the same one).
class PropertyBusy {
public:
    // Copies the name and serial and doesn't keep p, because the pointer may no longer be valid
    // once the call returns.
    PropertyBusy(Object* holder, Property* p) : holder_(holder), name_(p->name), serial_(p->serial) { ++p->busy; }
    ~PropertyBusy()
    {
        // Runs on exceptions too, so a getter that throws doesn't leave the count raised. If the
        // property has gone or its serial differs, there is nothing to lower.
        Property* p = holder_->findOwn(name_, true);
        if (p && p->serial == serial_ && p->busy > 0)
            --p->busy;
    }
    PropertyBusy(const PropertyBusy&) = delete;
    PropertyBusy& operator=(const PropertyBusy&) = delete;

private:
    Object* holder_;
    QString name_;
    uint32_t serial_;
};

// The property `p` of `holder` again after a call, if it is still there.
Property* sameProperty(Object* holder, const QString& name, uint32_t serial)
{
    // Matches the stored spelling exactly, whatever the movie's case rule, so a neighbour that
    // differs just in case can't be mistaken for it.
    Property* p = holder->findOwn(name, true);
    return p && p->serial == serial ? p : nullptr;
}

// Tells the array paths of lookup and set to step aside when an accessor of that name is visible;
// a plain property doesn't make them do so.
bool ownAccessor(Object* o, const QString& name, bool cs, int version)
{
    const Property* p = o->findOwn(name, cs);
    return p && p->isAccessor() && visibleIn(*p, version);
}

// Finds `name` along the chain starting at `o`; fills `out` (calling getters with `self`).
bool lookup(Vm& vm, Object* self, Object* o, const QString& name, Value& out)
{
    const bool cs = vm.caseSensitive();
    const int version = vm.currentVersion();
    for (int depth = 0; o && depth < 256; ++depth, o = o->proto()) {
        if (o->objectClass() == ObjectClass::Host || o->isStageObject()) {
            // Clips and host objects answer for their special members before their stored
            // properties; a false result goes on to the ordinary search below.
            if (o->getSpecial(vm, name, out))
                return true;
        } else if (o->objectClass() == ObjectClass::Array && !ownAccessor(o, name, cs, version)) {
            // Elements and length, unless addProperty put a getter over them.
            auto* a = static_cast<ArrayObject*>(o);
            int64_t idx = indexOf(name);
            // A hole or an index past the end isn't an answer yet: the search goes on to the named
            // properties and then the prototypes.
            if (idx >= 0) {
                if (uint64_t(idx) < a->items.size() && !a->items[size_t(idx)].hole) {
                    out = a->items[size_t(idx)];
                    return true;
                }
            } else if (name == QLatin1String("length")
                       || (!cs && name.compare(QLatin1String("length"), Qt::CaseInsensitive) == 0)) {
                out = Value(a->length());
                return true;
            }
        }
        Property* p = o->findOwn(name, cs);
        // A property hidden from this version doesn't end the search, so a prototype's property of
        // the same name can still show through.
        if (p && visibleIn(*p, version)) {
            if (p->isAccessor()) {
                // The getter isn't entered again past the limit; the plain value that set keeps in
                // the accessor is returned.
                if (p->busy >= maxPropertyNesting) {
                    out = p->value;
                } else if (p->getter) {
                    PropertyBusy busy(o, p);
                    // The getter gets self, where the search began, and not the prototype o that
                    // holds it.
                    out = callFunction(vm, p->getter, Value(self), {});
                } else {
                    // An accessor without a getter still counts as found, so it reads as undefined
                    // and hides the same name further up.
                    out = Value();
                }
                return true;
            }
            out = p->value;
            return true;
        }
    }
    // A chain that does not end (a prototype loop) ends the whole script, silently as the
    // player does.
    if (o)
        vm.abortRun(QString());
    return false;
}

bool isProtoName(const QString& name, bool cs)
{
    return cs ? name == QLatin1String("__proto__") : name.compare(QLatin1String("__proto__"), Qt::CaseInsensitive) == 0;
}

} // namespace

Value Vm::get(Object* obj, const QString& name)
{
    // A null object, and a clip that can't be found again, read as undefined without an error.
    if (!obj)
        return Value();
    if (obj->isStageObject()) {
        obj = resolveClip(static_cast<StageObject*>(obj));
        if (!obj)
            return Value();
    }
    // Reading through super searches from superProto but passes the real this value to getters. It
    // returns at once, so __resolve isn't asked.
    if (obj->objectClass() == ObjectClass::Super) {
        auto* s = static_cast<SuperObject*>(obj);
        Value out;
        lookup(*this, s->thisValue.object(), s->superProto, name, out);
        return out;
    }
    if (isProtoName(name, caseSensitive())) {
        // Gives back what set stored, even a primitive that can't serve as a prototype. Without a
        // stored property the actual link is returned.
        Property* p = obj->findOwn(QStringLiteral("__proto__"), true);
        if (p)
            return p->value;
        return obj->proto() ? Value(obj->proto()) : Value();
    }
    Value out;
    if (lookup(*this, obj, obj, name, out))
        return out;
    // __resolve answers for names that are nowhere on the chain.
    // Along the chain, the first __resolve that holds a plain object counts: primitives, clips
    // and getter pairs are passed over; an object that cannot be called answers undefined.
    if (name != QLatin1String("__resolve")) {
        const bool cs = caseSensitive();
        const int version = currentVersion();
        int depth = 0;
        for (Object* o = obj; o && depth < 256; o = o->proto(), ++depth) {
            Property* p = o->findOwn(QStringLiteral("__resolve"), cs);
            // Hidden, accessor and unusable __resolve entries are skipped and the walk goes on up;
            // the first callable one gets the name as its one argument and obj as this.
            if (!p || !visibleIn(*p, version) || p->isAccessor())
                continue;
            Object* f = p->value.object();
            if (!f || f->isStageObject())
                continue;
            if (!f->isFunction())
                return Value();
            Value arg(str(name));
            return callFunction(*this, f, Value(obj), std::span<const Value>(&arg, 1));
        }
    }
    return Value();
}

Value Vm::getValueMember(const Value& base, const QString& name)
{
    // Primitives are read straight from their class prototype, without building a wrapper object.
    // The length of a string comes from the text itself, and undefined and null have no members.
    switch (base.type) {
    case Type::Object:
        return get(base.obj, name);
    case Type::String:
        if (name == QLatin1String("length"))
            return Value(double(base.str->text.size()));
        {
            Value out;
            if (lookup(*this, stringProto, stringProto, name, out))
                return out;
            return Value();
        }
    case Type::Number: {
        Value out;
        if (lookup(*this, numberProto, numberProto, name, out))
            return out;
        return Value();
    }
    case Type::Boolean: {
        Value out;
        if (lookup(*this, booleanProto, booleanProto, name, out))
            return out;
        return Value();
    }
    default:
        return Value();
    }
}

void Vm::set(Object* obj, const QString& name, const Value& v)
{
    if (!obj)
        return;
    if (obj->isStageObject()) {
        obj = resolveClip(static_cast<StageObject*>(obj));
        if (!obj)
            return;
    }
    // A member with an empty name is never created.
    if (name.isEmpty())
        return;
    const bool cs = caseSensitive();
    if (isProtoName(name, cs)) {
        // A value that isn't an object clears the prototype link. It is still stored as a hidden
        // property, so reading __proto__ returns what was written.
        obj->setProto(v.object());
        obj->define(QStringLiteral("__proto__"), v, prop::Hidden);
        return;
    }
    if (obj->objectClass() == ObjectClass::Host || obj->isStageObject()) {
        if (obj->setSpecial(*this, name, v))
            return;
    } else if (obj->objectClass() == ObjectClass::Array && !ownAccessor(obj, name, cs, currentVersion())) {
        auto* a = static_cast<ArrayObject*>(obj);
        int64_t idx = indexOf(name);
        if (idx >= 0) {
            // Checked before the resize, so a huge index can't claim memory; abortRun throws and
            // the array stays as it was.
            if (uint64_t(idx) >= limits_.maxArrayLength)
                abortRun(QStringLiteral("an array grew past the player's limit"));
            // Writing index 5 of a two-element array makes its size 6 and leaves 2, 3 and 4 as
            // holes, which read as undefined and aren't enumerated.
            if (uint64_t(idx) >= a->items.size())
                a->items.resize(size_t(idx) + 1, Value::holeValue());
            Value& slot = a->items[size_t(idx)];
            a->negativeLength = 0;
            // noteCreated is called while the slot is still a hole, since that is how a new
            // element is told from an overwrite. Read-only elements drop the write silently.
            if (slot.hole)
                a->noteCreated(size_t(idx));
            else if (a->flagsAt(size_t(idx)) & prop::ReadOnly)
                return;
            // Storing a hole as it is would make the element count as never written, so it becomes
            // plain undefined. Element and length writes end in this block and never reach the
            // watchers below.
            slot = v.unholed();
            return;
        }
        if (name == QLatin1String("length")
            || (!cs && name.compare(QLatin1String("length"), Qt::CaseInsensitive) == 0)) {
            setArrayLength(*this, a, toNumber(v));
            return;
        }
    }
    const int version = currentVersion();
    Value value = v;
    Property* p = obj->findOwn(name, cs);
    if (p && !visibleIn(*p, version)) {
        // Writing to a property this version can't see clears its version flags, which makes it
        // visible to all versions.
        p->flags &= uint16_t(~(prop::OnlySwf6Up | prop::IgnoreSwf6 | prop::OnlySwf7Up | prop::OnlySwf8Up
                               | prop::OnlySwf9Up | prop::OnlySwf10Up));
    }
    // A setter up the chain takes the write (after the watchers of this object).
    Property* chainAccessor = nullptr;
    Object* accessorHolder = nullptr;
    // The nearest visible property decides. A plain one on a prototype ends the search, and the
    // write then creates the object's own property; even a read-only one up there doesn't prevent
    // that.
    if (!p) {
        int depth = 0;
        for (Object* o = obj->proto(); o && depth < 256; o = o->proto(), ++depth) {
            Property* q = o->findOwn(name, cs);
            if (q && visibleIn(*q, version)) {
                if (q->isAccessor()) {
                    chainAccessor = q;
                    accessorHolder = o;
                }
                break;
            }
        }
    }
    // Tested before the watchers, so a write to a read-only property doesn't call them.
    if (p && !p->isAccessor() && (p->flags & prop::ReadOnly))
        return;
    // The first watcher with a matching name is the only one called. It gets the name, old value,
    // new value and user data, and what it returns is written instead; a callback returning
    // nothing therefore writes undefined.
    if (auto* ws = obj->watchers()) {
        for (size_t i = 0; i < ws->size(); ++i) {
            auto& w = (*ws)[i];
            if (cs ? w.name != name : w.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // A watcher of a name with no property yet counts its nesting itself.
            if ((p ? p->busy : w.busy) >= maxPropertyNesting)
                break;
            const Value old = p ? p->value : chainAccessor ? chainAccessor->value : Value();
            Value args[4] = {Value(str(name)), old, value, w.userData};
            // Copied out along with the arguments, because the callback may add or remove watchers
            // and leave w dangling.
            Object* cb = w.callback;
            Value r;
            if (p) {
                PropertyBusy busy(obj, p);
                r = callFunction(*this, cb, Value(obj), std::span<const Value>(args, 4));
            } else {
                ++w.busy;
                auto release = [&] {
                    // Looks the entry up again by its callback, since the list may have changed or
                    // gone during the call.
                    if (auto* ws2 = obj->watchers())
                        for (auto& w2 : *ws2)
                            if (w2.callback == cb && w2.busy > 0) {
                                --w2.busy;
                                break;
                            }
                };
                // Script errors and aborted runs pass through here as C++ exceptions; without the
                // catch the count would stay raised and in the end silence this watcher. In the
                // branch above PropertyBusy does the same job.
                try {
                    r = callFunction(*this, cb, Value(obj), std::span<const Value>(args, 4));
                } catch (...) {
                    release();
                    throw;
                }
                release();
            }
            value = r;
            // The callback may have changed the tables.
            p = obj->findOwn(name, cs);
            if (accessorHolder) {
                chainAccessor = accessorHolder->findOwn(name, cs);
                if (chainAccessor && !chainAccessor->isAccessor())
                    chainAccessor = nullptr;
            }
            break;
        }
    }
    // A setter runs unless its property is nested too deep; either way the written value is
    // kept as the property's plain value, which such deep reads give back.
    Object* holder = p ? obj : chainAccessor ? accessorHolder : nullptr;
    // An own property always wins over an accessor up the chain, even one that appeared during the
    // watcher call.
    Property* accessor = p && p->isAccessor() ? p : !p ? chainAccessor : nullptr;
    if (accessor) {
        // Without a setter, or past the nesting limit, only the stored value changes, and no own
        // property is made to hide the accessor.
        if (accessor->busy < maxPropertyNesting && accessor->setter) {
            const QString exact = accessor->name;
            const uint32_t serial = accessor->serial;
            {
                PropertyBusy busy(holder, accessor);
                callFunction(*this, accessor->setter, Value(obj), std::span<const Value>(&value, 1));
            }
            // The setter may have deleted or replaced the property, so it is found again by
            // spelling and serial before the value is stored.
            accessor = sameProperty(holder, exact, serial);
        }
        if (accessor)
            accessor->value = value;
        return;
    }
    if (p) {
        if (!p->isAccessor())
            p->value = value;
        return;
    }
    // Reached when the object has no such property and no accessor up the chain took the write.
    obj->define(name, value);
}

bool Vm::hasOwn(Object* obj, const QString& name)
{
    if (!obj)
        return false;
    if (obj->objectClass() == ObjectClass::Array) {
        auto* a = static_cast<ArrayObject*>(obj);
        int64_t idx = indexOf(name);
        // A hole doesn't count as present here, but a named property may still match below.
        if (idx >= 0 && uint64_t(idx) < a->items.size() && !a->items[size_t(idx)].hole)
            return true;
    }
    if (obj->hasSpecial(*this, name))
        return true;
    // __proto__ counts as an own member as long as the object has a prototype, even if no property
    // of that name is stored.
    if (obj->proto() && isProtoName(name, caseSensitive()))
        return true;
    // Version flags aren't consulted, so this can be true for a property that get passes over.
    return obj->findOwn(name, caseSensitive()) != nullptr;
}

bool Vm::has(Object* obj, const QString& name)
{
    // A prototype loop ends after 256 objects with false; unlike lookup, this doesn't abort the
    // script.
    int depth = 0;
    for (Object* o = obj; o && depth < 256; o = o->proto(), ++depth)
        if (hasOwn(o, name))
            return true;
    return false;
}

bool Vm::remove(Object* obj, const QString& name)
{
    if (!obj)
        return false;
    if (obj->objectClass() == ObjectClass::Array) {
        auto* a = static_cast<ArrayObject*>(obj);
        int64_t idx = indexOf(name);
        if (idx >= 0 && uint64_t(idx) < a->items.size()) {
            if (a->flagsAt(size_t(idx)) & prop::DontDelete)
                return false;
            // Deleting an element leaves a hole, so the array keeps its size and later elements
            // keep their indexes. Deleting a hole also answers true.
            a->items[size_t(idx)] = Value::holeValue();
            return true;
        }
    }
    const bool cs = caseSensitive();
    if (isProtoName(name, cs)) {
        Property* p = obj->findOwn(QStringLiteral("__proto__"), true);
        if (p && (p->flags & prop::DontDelete))
            return false;
        // Both the stored property and the link go; leaving one would make get and the chain walks
        // disagree. The answer is true even if neither was there.
        obj->removeOwn(QStringLiteral("__proto__"), true);
        obj->setProto(nullptr);
        return true;
    }
    return obj->removeOwn(name, cs);
}

std::vector<QString> Vm::enumerate(Object* obj)
{
    std::vector<QString> out;
    if (!obj)
        return out;
    if (obj->isStageObject()) {
        obj = resolveClip(static_cast<StageObject*>(obj));
        if (!obj)
            return out;
    }
    QSet<QString> seen;
    const bool cs = caseSensitive();
    // The player lists the names along the chain from the object up, then hands them out last
    // first: what a prototype adds comes before the object's own names, each level newest first.
    std::vector<std::vector<QString>> levels;
    int depth = 0;
    for (Object* o = obj; o && depth < 256; o = o->proto(), ++depth) {
        std::vector<QString>& level = levels.emplace_back();
        std::vector<QString> names;
        o->enumerateSpecial(*this, names);
        auto* a = o->objectClass() == ObjectClass::Array ? static_cast<ArrayObject*>(o) : nullptr;
        // Elements rearranged by shift/unshift are newer than the named properties.
        const bool elementsFirst = a && !a->creationOrder.empty();
        auto addElements = [&] {
            for (uint32_t i : a->enumerationOrder())
                if (!(a->flagsAt(i) & prop::DontEnum))
                    names.push_back(QString::number(i));
        };
        if (elementsFirst)
            addElements();
        const auto& props = o->ownProperties();
        for (auto it = props.rbegin(); it != props.rend(); ++it) {
            // A name skipped here isn't recorded as seen, so a prototype's enumerable property of
            // the same name is still listed.
            if (it->flags & prop::DontEnum)
                continue;
            names.push_back(it->name);
        }
        if (a && !elementsFirst)
            addElements();
        for (QString& n : names) {
            // The first spelling met, the one nearest the object, is kept; the folded key serves
            // just to spot duplicates. The name is listed at that object's level, not at the
            // prototype's.
            QString key = cs ? n : foldName(n);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            level.push_back(std::move(n));
        }
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        for (QString& n : *level)
            out.push_back(std::move(n));
    return out;
}

namespace {

// Whether the prototype chain from `start` reaches `proto`, or names `ctor` among the interfaces of
// one of its prototypes; an interface's own prototype counts with its interfaces, so an
// interface that extends another passes the check for both. `budget` bounds the walk when
// interfaces name each other in a cycle.
bool chainReaches(Vm& vm, Object* start, Object* proto, Object* ctor, int depth, int& budget)
{
    // The budget is shared by reference across the whole recursion, so it limits the total work
    // where depth limits one path alone. Running out of either answers false.
    for (Object* p = start; p && depth < 256 && --budget > 0; p = p->proto(), ++depth) {
        if (p == proto)
            return true;
        auto* a = p->interfaces ? asArray(Value(p->interfaces)) : nullptr;
        if (!a)
            continue;
        for (const Value& i : a->items) {
            Object* iface = i.object();
            // Compared before the null test below, which works because instanceOf turns away a
            // null ctor; otherwise an entry that is no object would match it.
            if (iface == ctor)
                return true;
            if (!iface)
                continue;
            Object* ip = vm.get(iface, QStringLiteral("prototype")).object();
            if (ip && ip != p && chainReaches(vm, ip, proto, ctor, depth + 1, budget))
                return true;
        }
    }
    return false;
}

} // namespace

bool Vm::instanceOf(const Value& v, Object* ctor)
{
    Object* o = v.object();
    if (!o || !ctor)
        return false;
    // Reads the prototype at the time of the test, so replacing it on the constructor changes the
    // answer for existing objects. The search starts at the object's own prototype, so an object
    // isn't an instance through itself.
    Object* proto = get(ctor, QStringLiteral("prototype")).object();
    if (!proto)
        return false;
    int budget = 4096;
    return chainReaches(*this, o->proto(), proto, ctor, 0, budget);
}

// --- Display objects -----------------------------------------------------------------------------

StageObject* Vm::resolveClip(StageObject* clip)
{
    // References follow the path and not the clip: once a clip has left the stage, its old
    // reference leads to whatever now stands at that path, or to null.
    if (!clip || clip->onStage())
        return clip;
    StageObject* found = resolveTarget(clip->targetPath(), nullptr);
    return found && found->onStage() ? found : nullptr;
}

StageObject* Vm::resolveTarget(const QString& rawPath, StageObject* base)
{
    QString path = rawPath;
    const bool cs = caseSensitive();
    if (base)
        base = resolveClip(base);
    StageObject* cur = base;
    // An empty path means the base itself, which is null when none was given or it can't be found
    // on stage.
    if (path.isEmpty())
        return base;
    auto eq = [&](const QString& a, const char* b) {
        return a.compare(QLatin1String(b), cs ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
    };
    int i = 0;
    const int n = path.size();
    // A leading slash starts at the root of the base, or at level 0 without one; "/" alone returns
    // just that.
    if (path[0] == '/') {
        cur = base ? base->rootObject() : host_.level(0);
        i = 1;
    }
    // One slash anywhere switches off the dot as separator, so "/a.b" asks for a child named
    // "a.b", while "a.b" asks for b inside a. A colon separates in both forms.
    const bool slash = path.contains('/');
    while (i < n) {
        int j = i;
        while (j < n && path[j] != '/' && path[j] != ':' && (slash || path[j] != '.'))
            ++j;
        // ".." is the parent in slash form.
        if (slash && path.mid(i, 2) == QLatin1String("..") && (i + 2 == n || path[i + 2] == '/' || path[i + 2] == ':'))
            j = i + 2;
        QString part = path.mid(i, j - i);
        i = j + 1;
        // Doubled or trailing separators leave empty parts, which are skipped: "a//b" leads to the
        // same clip as "a/b".
        if (part.isEmpty())
            continue;
        if (part == QLatin1String("..")) {
            cur = cur ? cur->parentObject() : nullptr;
        } else if (eq(part, "_root")) {
            // Reserved names are tested before children, so a child called _root can't be reached
            // by this path.
            cur = cur ? cur->rootObject() : host_.level(0);
        } else if (eq(part, "_parent")) {
            cur = cur ? cur->parentObject() : nullptr;
        } else if (eq(part, "this") || part == QLatin1String(".")) {
            // stays
        } else if (part.startsWith(QLatin1String("_level"), cs ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
            bool ok = false;
            int lvl = part.mid(6).toInt(&ok);
            // A level replaces the position reached so far, wherever the path was. "_level"
            // without a valid number ends as null.
            cur = ok ? host_.level(lvl) : nullptr;
        } else if (eq(part, "_global")) {
            // The global object is no clip, so a path through it has no target.
            return nullptr;
        } else {
            if (!cur)
                return nullptr;
            StageObject* child = cur->childByName(part, cs);
            if (!child) {
                // A property holding a clip reference also counts.
                Value v = get(cur, part);
                Object* o = v.object();
                child = o && o->isStageObject() ? static_cast<StageObject*>(o) : nullptr;
            }
            cur = child;
        }
        if (!cur)
            return nullptr;
    }
    return cur;
}

Object* Vm::registeredClass(const QString& symbol, int swfVersion) const
{
    // Versions below 7 look in a separate table with folded names. A class registered by version 6
    // code isn't found by a version 7 lookup, nor the other way round.
    if (swfVersion >= 7)
        return in_->registeredClasses.value(symbol);
    return in_->registeredClassesFolded.value(foldName(symbol));
}

void Vm::registerClass(const QString& symbol, Object* ctor)
{
    const bool exact = currentVersion() >= 7;
    QHash<QString, Object*>& table = exact ? in_->registeredClasses : in_->registeredClassesFolded;
    const QString key = exact ? symbol : foldName(symbol);
    // Registering a null constructor removes the entry from the table of the current version and
    // leaves the other table alone.
    if (ctor)
        table.insert(key, ctor);
    else
        table.remove(key);
}

// --- Errors --------------------------------------------------------------------------------------

void Vm::throwValue(const Value& v) { throw ScriptThrow{v}; }

StageObject* Vm::currentTarget() const { return in_->frames.empty() ? nullptr : in_->frames.back()->target; }

void Vm::startFrameBudget()
{
    in_->frameSteps = 0;
    // The total step count and the stack are reset only between runs, as a run in progress still
    // has values on that stack.
    if (in_->runDepth == 0) {
        in_->steps = 0;
        // Scripts of one frame share what they leave on the stack; a new frame starts empty.
        in_->stack.clear();
    }
}

void Vm::abortRun(const QString& why)
{
    // Only the first reason is reported while lastAborted_ is set, and an empty reason stays
    // silent.
    if (!why.isEmpty() && !lastAborted_)
        host_.trace(why);
    lastAborted_ = true;
    // Never returns, and callers depend on that: str and set go on to allocate right after their
    // limit checks. RunAbort is a different type from the ScriptThrow that carries script errors.
    throw RunAbort{};
}

// --- Collection ----------------------------------------------------------------------------------

void Vm::collectGarbage()
{
    // These are the roots of the collection. A new place that holds cells outside the heap, such
    // as another field of Internals or Frame, must be marked here, or its cells can be freed while
    // still in use.
    heap_.collect([this](Tracer& t) {
        t.mark(global_);
        t.mark(empty_);
        t.mark(objectProto);
        t.mark(functionProto);
        for (const Value& v : in_->stack)
            t.mark(v);
        for (Frame* f : in_->frames) {
            t.mark(f->scope);
            t.mark(f->varObject);
            t.mark(f->thisValue);
            t.mark(f->target);
            t.mark(f->baseTarget);
            t.markAll(f->regs);
            t.mark(f->callee);
            t.mark(f->arguments);
            t.mark(f->holder);
            t.mark(f->returnValue);
            for (const WithState& w : f->withs)
                t.mark(w.saved);
            for (const TryState& ts : f->tries)
                t.mark(ts.pending);
            // Marked through the frame as well as through the block table below, so a running
            // block keeps its strings whether or not the table still lists it.
            for (Str* s : f->block->strings)
                t.mark(s);
        }
        for (auto it = in_->blocks.cbegin(); it != in_->blocks.cend(); ++it)
            for (Str* s : it.value().block->strings)
                t.mark(s);
        for (const auto& [id, timer] : in_->timers) {
            t.mark(timer.fn);
            t.mark(timer.method);
            t.markAll(timer.args);
        }
        // A queued load holds its target clip by pointer, so the clip has to last until the load
        // is handled.
        for (const PendingLoad& l : in_->loads)
            t.mark(l.target);
        for (auto it = in_->registeredClasses.cbegin(); it != in_->registeredClasses.cend(); ++it)
            t.mark(it.value());
        for (auto it = in_->registeredClassesFolded.cbegin(); it != in_->registeredClassesFolded.cend(); ++it)
            t.mark(it.value());
        for (auto it = in_->sharedObjects.cbegin(); it != in_->sharedObjects.cend(); ++it)
            t.mark(it.value());
        t.markAll(in_->extraRoots);
        host_.markRoots(t);
    });
}

void Vm::maybeCollect()
{
    // Collecting waits until no run is active, because values held in C++ locals during a run,
    // such as the watcher arguments in set, aren't among the roots.
    if (in_->runDepth == 0 && heap_.allocatedSinceCollect() > 200'000)
        collectGarbage();
}

void ScriptFunction::trace(Tracer& t)
{
    Function::trace(t);
    t.mark(scope);
    t.mark(baseClip);
    // A function can outlive the frame that created it, so it keeps alive the strings its code
    // refers to.
    for (Str* s : block->strings)
        t.mark(s);
}

} // namespace swf::avm1
