// Property tables of script objects.

#include "swf/avm1/object.h"

#include "swf/avm1/heap.h"

#include <atomic>

namespace swf::avm1 {

namespace {
// Keeps an object's own properties in a vector, in definition order, with two hashes from name to
// vector index, one by exact and one by folded spelling. Lookups go through the hashes, so adding
// or removing an entry must keep both in step with the vector. Tracing marks the values and
// objects held here.
std::atomic<uint32_t> nextSerial{1};
}

QString foldName(const QString& name)
{
    // Names fold by the player's own case table, which predates the letters Unicode added in
    // version 4 (Ⱥ, Ϸ, ...): those keep their case.
    QString out = name;
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                ch = QChar(char16_t(u + 32));
        } else if (!ch.isSurrogate() && QChar::unicodeVersion(u) <= QChar::Unicode_3_2) {
            ch = ch.toLower();
        }
    }
    return out;
}

Function* Object::asFunction() { return class_ == ObjectClass::Function ? static_cast<Function*>(this) : nullptr; }

// An exact spelling wins even when case is ignored. The pointer goes into the vector, so adding or
// removing a property can invalidate it.
Property* Object::findOwn(const QString& name, bool caseSensitive)
{
    if (props_.empty())
        return nullptr;
    auto it = exact_.constFind(name);
    if (it != exact_.constEnd())
        return &props_[size_t(it.value())];
    if (caseSensitive)
        return nullptr;
    auto f = folded_.constFind(foldName(name));
    if (f != folded_.constEnd())
        return &props_[size_t(f.value())];
    return nullptr;
}

Property& Object::define(const QString& name, const Value& v, uint16_t flags)
{
    auto it = exact_.constFind(name);
    if (it != exact_.constEnd()) {
        // Overwriting keeps the property's place, serial and busy count.
        Property& p = props_[size_t(it.value())];
        p.value = v;
        p.getter = p.setter = nullptr;
        p.flags = flags;
        return p;
    }
    const int index = int(props_.size());
    props_.push_back(Property{name, v, nullptr, nullptr, flags});
    // Relaxed order is enough, as only the number's uniqueness matters.
    props_.back().serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
    exact_.insert(name, index);
    folded_.insert(foldName(name), index);
    if (folded_.value(foldName(name)) != index)
        folded_[foldName(name)] = index;
    return props_.back();
}

void Object::defineAccessor(const QString& name, Object* getter, Object* setter, uint16_t flags)
{
    // The plain value under a new accessor stays: a watcher reports it as the old value.
    auto it = exact_.constFind(name);
    const Value keep = it != exact_.constEnd() ? props_[size_t(it.value())].value : Value();
    Property& p = define(name, keep, flags);
    // Set after define(), which clears both on an existing property.
    p.getter = getter;
    p.setter = setter;
}

bool Object::removeOwn(const QString& name, bool caseSensitive)
{
    Property* p = findOwn(name, caseSensitive);
    if (!p)
        return false;
    if (p->flags & prop::DontDelete)
        return false;
    // Later entries move down one: erasing index 1 of 4 turns 2 and 3 into 1 and 2, so the stored
    // indexes must be rebuilt.
    props_.erase(props_.begin() + (p - props_.data()));
    rebuildIndex();
    return true;
}

// Ignores DontDelete and leaves watchers and the prototype in place.
void Object::clearOwn()
{
    props_.clear();
    exact_.clear();
    folded_.clear();
}

void Object::rebuildIndex()
{
    exact_.clear();
    folded_.clear();
    for (int i = 0; i < int(props_.size()); ++i) {
        exact_.insert(props_[size_t(i)].name, i);
        folded_.insert(foldName(props_[size_t(i)].name), i);
    }
}

void Object::trace(Tracer& t)
{
    t.mark(proto_);
    t.mark(interfaces);
    for (const Property& p : props_) {
        // Marked for accessors too, since defineAccessor keeps the old plain value.
        t.mark(p.value);
        t.mark(p.getter);
        t.mark(p.setter);
    }
    if (watchers_)
        for (const Watcher& w : *watchers_) {
            t.mark(w.callback);
            t.mark(w.userData);
        }
}

void NativeFunction::trace(Tracer& t)
{
    // The inherited trace covers properties, prototype and watchers; only `data` is added here.
    Function::trace(t);
    t.mark(data);
}

} // namespace swf::avm1
