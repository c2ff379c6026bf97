#pragma once
// Script objects: a property table with flags, getters/setters and watchers, a prototype link,
// and virtual hooks so that host objects (display objects) can map properties of their own.

#include "swf/avm1/value.h"

#include <QHash>
#include <QString>

#include <memory>
#include <span>
#include <vector>

namespace swf::avm1 {

class Vm;
class Function;
class Tracer;

// A name as case-insensitive lookups (before SWF 7) compare it.
QString foldName(const QString& name);

// Property attributes as ASSetPropFlags sets them.
namespace prop {
constexpr uint16_t DontEnum = 1;
constexpr uint16_t DontDelete = 2;
constexpr uint16_t ReadOnly = 4;
// Visibility by the running movie's version.
constexpr uint16_t OnlySwf6Up = 1 << 7;
constexpr uint16_t IgnoreSwf6 = 1 << 8;
constexpr uint16_t OnlySwf7Up = 1 << 10;
constexpr uint16_t OnlySwf8Up = 1 << 12;
constexpr uint16_t OnlySwf9Up = 1 << 13;
constexpr uint16_t OnlySwf10Up = 1 << 14;
constexpr uint16_t Hidden = DontEnum | DontDelete; // how built-ins are installed
} // namespace prop

struct Property {
    QString name;
    Value value;
    Object* getter = nullptr; // addProperty pairs; value unused when getter or setter is set
    Object* setter = nullptr;
    uint16_t flags = 0;
    // Getter, setter and watcher calls of this property now running, one inside another; past
    // a small depth the player treats it as a plain value (see Vm::get and Vm::set).
    uint16_t busy = 0;
    uint32_t serial = 0; // tells a property from one deleted and added again under its name
    bool isAccessor() const { return getter || setter; }
};

// What kind of object this is, for typeof, instanceof shortcuts and built-ins that check their
// receiver ("this is not an Array").
enum class ObjectClass : uint8_t {
    Object,
    Function,
    Array,
    String,
    Number,
    Boolean,
    Date,
    Error,
    XmlNode,
    Xml,
    Arguments,
    Super,
    Host, // display objects and other host classes
};

class Object : public Cell {
public:
    explicit Object(Object* proto, ObjectClass cls = ObjectClass::Object) : proto_(proto), class_(cls) {}

    ObjectClass objectClass() const { return class_; }
    Object* proto() const { return proto_; }
    void setProto(Object* p) { proto_ = p; }
    bool isFunction() const { return class_ == ObjectClass::Function; }
    Function* asFunction();

    // --- Own properties --------------------------------------------------------------------
    // Finds an own property; `caseSensitive` follows the running movie's version.
    Property* findOwn(const QString& name, bool caseSensitive);
    const std::vector<Property>& ownProperties() const { return props_; }
    // Defines or overwrites an own data property (ignores ReadOnly; for built-ins and Init*).
    Property& define(const QString& name, const Value& v, uint16_t flags = 0);
    void defineAccessor(const QString& name, Object* getter, Object* setter, uint16_t flags = 0);
    bool removeOwn(const QString& name, bool caseSensitive); // honours DontDelete
    void clearOwn();

    // --- Host hooks --------------------------------------------------------------------------
    // Consulted before the own table on reads. Return true when the name is handled.
    virtual bool getSpecial(Vm&, const QString& /*name*/, Value& /*out*/) { return false; }
    // Consulted before the own table on writes. Return true when the write is handled.
    virtual bool setSpecial(Vm&, const QString& /*name*/, const Value& /*v*/) { return false; }
    // Whether the object has the special name (for `in`-like checks and hasOwnProperty).
    virtual bool hasSpecial(Vm&, const QString& /*name*/) { return false; }
    // Names that for..in lists besides the own table (a clip's children), in listing order.
    virtual void enumerateSpecial(Vm&, std::vector<QString>& /*names*/) {}
    // typeof text; "object" unless a subclass says otherwise ("movieclip", "function").
    virtual const char* typeOfName() const { return class_ == ObjectClass::Function ? "function" : "object"; }
    // A primitive that stands for the object when the default valueOf has none (wrappers, Date).
    virtual bool primitiveValue(Value& /*out*/) const { return false; }
    // Display objects answer true; see host.h.
    virtual bool isStageObject() const { return false; }

    // Array-like storage hooks (Array overrides these for its dense part).
    virtual bool getIndexed(uint32_t, Value&) { return false; }

    void trace(Tracer& t) override;

    // Watchers (Object.watch): per-name callback and its user data.
    struct Watcher {
        QString name;
        Object* callback;
        Value userData;
        uint16_t busy = 0; // nested calls while the watched name has no property
    };
    std::vector<Watcher>* watchers() { return watchers_.get(); }
    std::vector<Watcher>& ensureWatchers()
    {
        if (!watchers_)
            watchers_ = std::make_unique<std::vector<Watcher>>();
        return *watchers_;
    }

    // Class registered with Object.registerClass or made by `new`: used for `__constructor__`
    // and instanceof through the prototype chain only; kept here for host convenience.
    Object* interfaces = nullptr; // an Array of interfaces set by ImplementsOp (on prototypes)

protected:
    Object* proto_;
    ObjectClass class_;

private:
    void rebuildIndex();
    std::vector<Property> props_;
    QHash<QString, int> exact_;  // name -> index
    QHash<QString, int> folded_; // lower-cased name -> index of the first such property
    std::unique_ptr<std::vector<Watcher>> watchers_;
};

// The arguments of a call as natives see them.
struct CallArgs {
    Value thisValue;
    std::span<const Value> args;
    Object* callee = nullptr;
    bool isConstruct = false;             // called by `new`; `thisValue` is the fresh object
    Object* holder = nullptr;             // object of the prototype chain the method was found on (super)
    bool constructGivesUndefined = false; // a self-constructing native refused: `new` gives undefined
    Value arg(size_t i) const { return i < args.size() ? args[i] : Value(); }
    size_t count() const { return args.size(); }
};

class Function : public Object {
public:
    explicit Function(Object* proto) : Object(proto, ObjectClass::Function) {}
    virtual Value call(Vm& vm, CallArgs& call) = 0;
    // Natives that make their own object when called by `new` (Array, Date wrappers...) answer
    // true; `new` then uses call()'s result as the new object when it is an object.
    virtual bool constructsItself() const { return false; }
};

using NativeFn = Value (*)(Vm&, CallArgs&);

class NativeFunction final : public Function {
public:
    NativeFunction(Object* proto, NativeFn fn, bool constructs = false)
        : Function(proto), fn_(fn), constructs_(constructs)
    {}
    Value call(Vm& vm, CallArgs& call) override { return fn_(vm, call); }
    bool constructsItself() const override { return constructs_; }
    NativeFn native() const { return fn_; }
    Value data; // per-function state some natives need (ASnative ids, bound values)
    void trace(Tracer& t) override;

private:
    NativeFn fn_;
    bool constructs_;
};

} // namespace swf::avm1
