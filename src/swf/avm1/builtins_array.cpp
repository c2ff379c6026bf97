// Array: dense elements with the player's methods, sort and sortOn with their option flags.

#include "swf/avm1/internal.h"

#include <cmath>
#include <limits>

namespace swf::avm1 {

// Checks the object's class tag before the static_cast, so null means "not a real array" and sends
// the callers to their array-like path.
ArrayObject* asArray(const Value& v)
{
    Object* o = v.object();
    return o && o->objectClass() == ObjectClass::Array ? static_cast<ArrayObject*>(o) : nullptr;
}

// For array-likes the length is whatever the script stored: NaN, infinities and negative numbers
// count as 0, fractions are cut (2.7 gives 2), and larger values are capped at the limit without
// aborting the run.
uint32_t arrayLength(Vm& vm, Object* o)
{
    if (auto* a = asArray(Value(o)))
        return uint32_t(a->items.size());
    double d = vm.toNumber(vm.get(o, QStringLiteral("length")));
    if (!std::isfinite(d) || d < 0)
        return 0;
    return uint32_t(std::min<double>(d, vm.limits().maxArrayLength));
}

// Lengths that are not finite or are negative are ignored. A valid one clears the remembered
// negative length, then cuts the tail or grows with holes, which enumerationOrder does not list.
void setArrayLength(Vm& vm, ArrayObject* a, double len)
{
    if (!std::isfinite(len) || len < 0)
        return;
    a->negativeLength = 0;
    if (len > vm.limits().maxArrayLength)
        vm.abortRun(QStringLiteral("an array grew past the player's limit"));
    a->items.resize(size_t(len), Value::holeValue());
}

// Lists the existing elements newest first. creationOrder holds indices oldest first and may be
// stale: entries past the end or on a hole are skipped, and of repeated entries the newest counts.
// Four elements with creationOrder {2, 0} come out as 0, 2, 3, 1.
std::vector<uint32_t> ArrayObject::enumerationOrder() const
{
    std::vector<uint32_t> out;
    std::vector<bool> seen(items.size(), false);
    for (auto it = creationOrder.rbegin(); it != creationOrder.rend(); ++it) {
        if (*it >= items.size() || seen[*it] || items[*it].hole)
            continue;
        seen[*it] = true;
        out.push_back(*it);
    }
    // Elements no entry speaks for (made by a bulk operation) count as the oldest.
    for (size_t i = items.size(); i-- > 0;)
        if (!seen[i] && !items[i].hole)
            out.push_back(uint32_t(i));
    return out;
}

// Rebuilds creationOrder without stale or repeated entries. An empty list already means index
// order to enumerationOrder, so a sorted one can be dropped.
void ArrayObject::compactCreationOrder()
{
    std::vector<uint32_t> newestFirst = enumerationOrder();
    creationOrder.assign(newestFirst.rbegin(), newestFirst.rend());
    if (std::is_sorted(creationOrder.begin(), creationOrder.end()))
        creationOrder.clear(); // index order again
}

namespace {

namespace flag {
// Bits that scripts combine. They must stay equal to the constants that installArrayBuiltins
// defines on the constructor, which are written there as plain numbers.
constexpr int CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8, Numeric = 16;
}

// Elements of `this` as a vector (arrays directly, array-likes through length).
std::vector<Value> elementsOf(Vm& vm, Object* o)
{
    if (auto* a = asArray(Value(o))) {
        std::vector<Value> out = a->items;
        // Holes become ordinary values in the copy, so that methods writing the result back store
        // real elements in their place.
        for (Value& v : out)
            v = v.unholed();
        return out;
    }
    std::vector<Value> out;
    if (!o)
        return out;
    uint32_t n = arrayLength(vm, o);
    // A plain object lends only its own stored values: inherited elements and getters do not
    // count as its contents (an object whose prototype is an array lists as undefineds).
    const bool plain = o->objectClass() != ObjectClass::Host && !o->isStageObject();
    for (uint32_t i = 0; i < n; ++i) {
        if (!plain) {
            out.push_back(vm.get(o, QString::number(i)));
            continue;
        }
        // Looks only at the object itself; a missing element or an accessor contributes undefined
        // and still takes its place, so the result has `n` entries.
        const Property* p = o->findOwn(QString::number(i), true);
        out.push_back(p && !p->isAccessor() ? p->value : Value());
    }
    return out;
}

// Counterpart of elementsOf: a real array has its elements replaced in one move, while an
// array-like gets them set one by one and its length last.
void storeElements(Vm& vm, Object* o, std::vector<Value> items)
{
    if (auto* a = asArray(Value(o))) {
        a->items = std::move(items);
        return;
    }
    if (!o)
        return;
    for (size_t i = 0; i < items.size(); ++i)
        vm.set(o, QString::number(i), items[i]);
    vm.set(o, QStringLiteral("length"), Value(double(items.size())));
}

// Called with the size to come, before the elements are stored in the object.
void checkLength(Vm& vm, size_t n)
{
    if (n > vm.limits().maxArrayLength)
        vm.abortRun(QStringLiteral("an array grew past the player's limit"));
}

Value arrayCtor(Vm& vm, CallArgs& c)
{
    auto* a = static_cast<ArrayObject*>(vm.newArray());
    // A single number is a length and not an element: 3 makes three holes, while the string "3"
    // makes one element.
    if (c.count() == 1 && c.arg(0).isNumber()) {
        double n = c.arg(0).num;
        if (n >= 0 && std::isfinite(n)) {
            checkLength(vm, size_t(n));
            a->items.resize(size_t(n), Value::holeValue());
        } else if (n < 0 && std::isfinite(n)) {
            // The array stays empty and only remembers the negative length, cut toward zero (-2.7
            // gives -2). The bound is applied before the cast because a double below the int32
            // range cannot be converted.
            a->negativeLength = int32_t(std::trunc(std::max(n, double(std::numeric_limits<int32_t>::min()))));
        } else {
            // NaN and the infinities cannot be lengths and are stored as the single element.
            a->items.push_back(c.arg(0));
        }
    } else {
        a->items.assign(c.args.begin(), c.args.end());
    }
    return Value(static_cast<Object*>(a));
}

Value arrayPush(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    // Real arrays are extended in place; the array-like path below has to read the elements out
    // and write them back with the new length.
    if (auto* a = asArray(c.thisValue)) {
        checkLength(vm, a->items.size() + c.count());
        a->items.insert(a->items.end(), c.args.begin(), c.args.end());
        return Value(double(a->items.size()));
    }
    auto items = elementsOf(vm, o);
    items.insert(items.end(), c.args.begin(), c.args.end());
    size_t n = items.size();
    storeElements(vm, o, std::move(items));
    return Value(double(n));
}

Value arrayPop(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    auto items = elementsOf(vm, o);
    if (items.empty())
        return Value();
    Value v = items.back();
    items.pop_back();
    storeElements(vm, o, std::move(items));
    return v;
}

// shift and unshift take every element away and store the values again at their new places,
// one by one: an element that may not be deleted stays (beyond the new length, too), one that is
// read-only keeps its value, and the stored ones are newer than the ones that stayed.
struct ElementRebuild {
    // Borrowed, not owned. The calls go in order: takeAll, then store for each value, truncate if
    // the array gets shorter, and finish last.
    ArrayObject* a;

    std::vector<Value> takeAll()
    {
        std::vector<Value> values;
        values.reserve(a->items.size());
        std::vector<uint32_t> survivors;
        // Must be taken before the loop below makes holes, because enumerationOrder leaves holes
        // out. Walking it backwards collects the undeletable elements oldest first, the order
        // creationOrder uses.
        std::vector<uint32_t> newestFirst = a->enumerationOrder();
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
            if (a->flagsAt(*it) & prop::DontDelete)
                survivors.push_back(*it);
        for (size_t i = 0; i < a->items.size(); ++i) {
            values.push_back(a->items[i].unholed());
            if (!(a->flagsAt(i) & prop::DontDelete)) {
                a->items[i] = Value::holeValue();
                a->elementFlags.remove(uint32_t(i));
            }
        }
        // Only the elements that stayed are left on record; store() appends the others behind
        // them, which makes those newer. The array keeps its size for now.
        a->creationOrder = std::move(survivors);
        return values;
    }

    void store(size_t i, const Value& v)
    {
        if (i >= a->items.size())
            a->items.resize(i + 1, Value::holeValue());
        Value& slot = a->items[i];
        // An occupied slot is an element that could not be deleted: it takes the new value in
        // place unless it is read-only, and keeps its age.
        if (!slot.hole) {
            if (!(a->flagsAt(i) & prop::ReadOnly))
                slot = v.unholed();
            return;
        }
        slot = v.unholed();
        a->creationOrder.push_back(uint32_t(i));
    }

    // Cuts the elements down to `len`; undeletable ones past it become plain properties.
    void truncate(size_t len)
    {
        // Has to run before the resize, which would discard these elements. The flags move along
        // with each one and are removed from the element table.
        for (size_t i = len; i < a->items.size(); ++i) {
            if (a->items[i].hole)
                continue;
            a->define(QString::number(i), a->items[i], a->flagsAt(i));
            a->elementFlags.remove(uint32_t(i));
        }
        a->items.resize(len);
    }

    void finish()
    {
        // Uses the same shortcut as compactCreationOrder: an ascending list says no more than an
        // empty one.
        if (std::is_sorted(a->creationOrder.begin(), a->creationOrder.end()))
            a->creationOrder.clear();
    }
};

Value arrayShift(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    if (auto* a = asArray(c.thisValue)) {
        if (a->items.empty())
            return Value();
        ElementRebuild r{a};
        std::vector<Value> values = r.takeAll();
        // Each value moves down one slot: {a, b, c} stores b at 0 and c at 1, and the truncation
        // to 2 then removes the last slot. The first value is still in `values` and is returned
        // from there.
        for (size_t i = 1; i < values.size(); ++i)
            r.store(i - 1, values[i]);
        r.truncate(values.size() - 1);
        r.finish();
        return values.front();
    }
    auto items = elementsOf(vm, o);
    if (items.empty())
        return Value();
    Value v = items.front();
    items.erase(items.begin());
    storeElements(vm, o, std::move(items));
    return v;
}

Value arrayUnshift(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    if (auto* a = asArray(c.thisValue)) {
        checkLength(vm, a->items.size() + c.count());
        ElementRebuild r{a};
        std::vector<Value> values = r.takeAll();
        const size_t n = c.count();
        // Goes from the last value down, so the first store already grows the array to its final
        // size. The order also sets the ages: {a, b} with x in front stores slots 2, 1, 0, which
        // enumerates as 0, 1, 2.
        for (size_t i = values.size(); i-- > 0;)
            r.store(i + n, values[i]);
        for (size_t i = 0; i < n; ++i)
            r.store(i, c.args[i]);
        r.finish();
        return Value(double(a->items.size()));
    }
    auto items = elementsOf(vm, o);
    checkLength(vm, items.size() + c.count());
    items.insert(items.begin(), c.args.begin(), c.args.end());
    size_t n = items.size();
    storeElements(vm, o, std::move(items));
    return Value(double(n));
}

// Resolves a script index to 0..len, counting negative ones from the end: with length 5, -2 gives
// 3, -9 gives 0 and 12 gives 5. Slice and splice rely on this range for their element access.
int64_t relIndex(Vm& vm, const Value& v, int64_t len, int64_t dflt)
{
    if (v.isUndefined())
        return dflt;
    double d = vm.toInteger(v);
    if (d < 0)
        d += double(len);
    if (d < 0)
        d = 0;
    if (d > double(len))
        d = double(len);
    return int64_t(d);
}

Value arraySlice(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    auto items = elementsOf(vm, o);
    int64_t len = int64_t(items.size());
    int64_t start = relIndex(vm, c.arg(0), len, 0);
    int64_t end = relIndex(vm, c.arg(1), len, len);
    std::vector<Value> out;
    // An end at or before the start gives an empty array.
    for (int64_t i = start; i < end; ++i)
        out.push_back(items[size_t(i)]);
    return Value(vm.newArray(out));
}

Value arraySplice(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o || c.count() == 0)
        return Value();
    auto items = elementsOf(vm, o);
    int64_t len = int64_t(items.size());
    int64_t start = relIndex(vm, c.arg(0), len, 0);
    // Without a second argument everything from `start` on is removed.
    int64_t count = len - start;
    if (c.count() > 1) {
        double d = vm.toInteger(c.arg(1));
        // A negative count returns undefined and leaves the elements as they were.
        if (d < 0)
            return Value();
        // The cap of 4e9 comes before the cast, since an infinite count cannot be converted to an
        // integer. The second bound keeps start + count within the elements, as the iterators
        // below require.
        count = std::min<int64_t>(int64_t(std::min(d, 4e9)), len - start);
    }
    std::vector<Value> removed(items.begin() + start, items.begin() + start + count);
    items.erase(items.begin() + start, items.begin() + start + count);
    // Arguments from the third on go in where the removed ones were: {a, b, c, d} with start 1,
    // count 2 and x becomes {a, x, d}, and {b, c} is returned.
    if (c.count() > 2)
        items.insert(items.begin() + start, c.args.begin() + 2, c.args.end());
    checkLength(vm, items.size());
    storeElements(vm, o, std::move(items));
    return Value(vm.newArray(removed));
}

Value arrayConcat(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    std::vector<Value> out = o ? elementsOf(vm, o) : std::vector<Value>();
    for (const Value& v : c.args) {
        // Real arrays among the arguments are spread by one level; other values, array-like
        // objects included, are added as single elements.
        if (auto* a = asArray(v))
            out.insert(out.end(), a->items.begin(), a->items.end());
        else
            out.push_back(v);
        checkLength(vm, out.size());
    }
    return Value(vm.newArray(out));
}

Value arrayJoin(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    QString sep = c.count() > 0 && !c.arg(0).isUndefined() ? vm.toString(c.arg(0)) : QStringLiteral(",");
    auto items = elementsOf(vm, o);
    QString out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += sep;
        const Value& v = items[i];
        // The text for undefined depends on the version of the running movie: 1, undefined, 2
        // joins to "1,undefined,2" from version 7 on and to "1,,2" before.
        out += v.isUndefined() ? (vm.currentVersion() >= 7 ? QStringLiteral("undefined") : QString()) : vm.toString(v);
        // Tested after each element, so an oversized result is caught early and not after the
        // whole array has been joined.
        if (out.size() > vm.limits().maxStringLength)
            vm.abortRun(QStringLiteral("a string grew past the player's limit"));
    }
    return Value(vm.str(out));
}

Value arrayToString(Vm& vm, CallArgs& c)
{
    // Passes an empty argument list, so a separator given to toString is ignored and the comma is
    // used.
    CallArgs j{c.thisValue, {}, c.callee, false};
    return arrayJoin(vm, j);
}

Value arrayReverse(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    auto items = elementsOf(vm, o);
    std::reverse(items.begin(), items.end());
    storeElements(vm, o, std::move(items));
    return c.thisValue;
}

// Merge sort that stays sane with inconsistent comparators.
template <typename Cmp>
void mergeSort(std::vector<size_t>& idx, Cmp cmp)
{
    std::vector<size_t> tmp(idx.size());
    // Works bottom-up on sorted runs of 1, 2, 4 and so on; five entries take three passes. The
    // bounds never depend on what `cmp` answers, so a contradictory comparator can spoil the order
    // but not the memory access.
    for (size_t width = 1; width < idx.size(); width *= 2) {
        for (size_t lo = 0; lo < idx.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, idx.size());
            size_t hi = std::min(lo + 2 * width, idx.size());
            size_t i = lo, j = mid, k = lo;
            // The right-hand entry is taken only when strictly smaller, so equal elements keep
            // their original order.
            while (i < mid && j < hi)
                tmp[k++] = cmp(idx[j], idx[i]) < 0 ? idx[j++] : idx[i++];
            while (i < mid)
                tmp[k++] = idx[i++];
            while (j < hi)
                tmp[k++] = idx[j++];
        }
        idx.swap(tmp);
    }
}

// Compares as numbers only if the Numeric flag is set and both values are numbers; otherwise the
// texts decide, and 10 sorts before 9. NaN is neither smaller nor larger and counts as equal.
// Descending is left to the callers.
int compareValues(Vm& vm, const Value& a, const Value& b, int flags)
{
    if (flags & flag::Numeric) {
        if (a.isNumber() && b.isNumber()) {
            double x = a.num, y = b.num;
            if (x < y)
                return -1;
            if (x > y)
                return 1;
            return 0;
        }
    }
    QString x = vm.toString(a), y = vm.toString(b);
    // Spelled out here because the sort order of undefined should not depend on what toString
    // makes of it.
    if (a.isUndefined())
        x = QStringLiteral("undefined");
    if (b.isUndefined())
        y = QStringLiteral("undefined");
    int r = (flags & flag::CaseInsensitive) ? x.compare(y, Qt::CaseInsensitive) : x.compare(y);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Sorts `items` by `cmp` under the flags; returns undefined-or-result as sort() does.
template <typename Cmp>
Value finishSort(Vm& vm, Object* o, std::vector<Value>& items, int flags, Cmp cmp)
{
    // Indices are sorted instead of values, which leaves `items` untouched for the comparator and
    // yields the answer for ReturnIndexedArray directly.
    std::vector<size_t> idx(items.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    bool duplicate = false;
    auto full = [&](size_t a, size_t b) {
        int r = cmp(items[a], items[b]);
        // Equal neighbours in the sorted order are bound to be compared during the merge, so with
        // a consistent comparator noting ties here finds the duplicates without another pass.
        if (r == 0 && a != b)
            duplicate = true;
        return (flags & flag::Descending) ? -r : r;
    };
    mergeSort(idx, full);
    // Answers 0 and leaves the object unsorted, which is why nothing has been stored before this
    // point.
    if ((flags & flag::UniqueSort) && duplicate)
        return Value(0.0);
    // Returns positions and does not change the object: 30, 10, 20 gives 1, 2, 0.
    if (flags & flag::ReturnIndexedArray) {
        std::vector<Value> out;
        for (size_t i : idx)
            out.push_back(Value(double(i)));
        return Value(vm.newArray(out));
    }
    std::vector<Value> sorted;
    sorted.reserve(items.size());
    for (size_t i : idx)
        sorted.push_back(items[i]);
    storeElements(vm, o, std::move(sorted));
    return Value(o);
}

Value arraySort(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    auto items = elementsOf(vm, o);
    Object* fn = nullptr;
    int flags = 0;
    size_t next = 0;
    // The flags follow the comparator if there is one and are otherwise the first argument, as in
    // sort(fn, 8) and sort(16).
    if (Object* f = c.arg(0).object(); f && f->isFunction()) {
        fn = f;
        next = 1;
    }
    if (c.count() > next)
        flags = vm.toInt32(c.arg(next));
    // With a script comparator the Numeric and CaseInsensitive bits have no effect, as only
    // compareValues reads them; finishSort still applies the rest. The sort runs on a copy, so
    // elements the comparator changes meanwhile do not disturb it.
    if (fn) {
        return finishSort(vm, o, items, flags, [&](const Value& a, const Value& b) {
            Value args[2] = {a, b};
            double r = vm.toNumber(callFunction(vm, fn, Value(), std::span<const Value>(args, 2)));
            return r < 0 ? -1 : r > 0 ? 1 : 0;
        });
    }
    return finishSort(vm, o, items, flags,
                      [&](const Value& a, const Value& b) { return compareValues(vm, a, b, flags); });
}

Value arraySortOn(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    auto items = elementsOf(vm, o);
    std::vector<QString> fields;
    std::vector<int> fieldFlags;
    if (auto* fa = asArray(c.arg(0))) {
        for (const Value& v : fa->items)
            fields.push_back(vm.toString(v));
    } else if (!c.arg(0).isUndefined()) {
        fields.push_back(vm.toString(c.arg(0)));
    }
    int flags = 0;
    if (auto* ff = asArray(c.arg(1))) {
        // One set of flags per field, used only if the counts match. On a mismatch the fields are
        // sorted with flags 0.
        if (ff->items.size() == fields.size())
            for (const Value& v : ff->items)
                fieldFlags.push_back(vm.toInt32(v));
    } else if (c.count() > 1) {
        flags = vm.toInt32(c.arg(1));
    }
    if (fieldFlags.empty())
        fieldFlags.assign(fields.size(), flags);
    else
        flags = fieldFlags.empty() ? 0 : fieldFlags[0] & (flag::UniqueSort | flag::ReturnIndexedArray);
    if (fields.empty())
        return Value(o);
    // The first field's flags decide about UniqueSort and ReturnIndexedArray for the whole sort.
    // Descending is applied per field in the comparator, and passing it on would reverse the order
    // a second time.
    const int outerFlags = (fieldFlags.empty() ? flags : fieldFlags[0]) & ~flag::Descending;
    return finishSort(vm, o, items, outerFlags & (flag::UniqueSort | flag::ReturnIndexedArray),
                      [&](const Value& a, const Value& b) {
                          for (size_t i = 0; i < fields.size(); ++i) {
                              // Elements that are not objects have no fields and compare as
                              // undefined, so they sort under the text "undefined".
                              Value x = a.isObject() ? vm.get(a.obj, fields[i]) : Value();
                              Value y = b.isObject() ? vm.get(b.obj, fields[i]) : Value();
                              int r = compareValues(vm, x, y, fieldFlags[i]);
                              if (fieldFlags[i] & flag::Descending)
                                  r = -r;
                              // Later fields matter only while the earlier ones tie; elements that
                              // agree in all fields count as duplicates for UniqueSort.
                              if (r)
                                  return r;
                          }
                          return 0;
                      });
}

} // namespace

void installArrayBuiltins(Vm& vm, Object* global)
{
    // The prototype is itself an array object, and it has to exist before newClass ties the
    // constructor to it.
    vm.arrayProto = vm.heap().make<ArrayObject>(vm.objectProto);
    NativeFunction* ctor = vm.newClass(arrayCtor, vm.arrayProto, true);
    vm.arrayCtor = ctor;
    Object* p = vm.arrayProto;
    vm.method(p, QStringLiteral("push"), arrayPush);
    vm.method(p, QStringLiteral("pop"), arrayPop);
    vm.method(p, QStringLiteral("shift"), arrayShift);
    vm.method(p, QStringLiteral("unshift"), arrayUnshift);
    vm.method(p, QStringLiteral("slice"), arraySlice);
    vm.method(p, QStringLiteral("splice"), arraySplice);
    vm.method(p, QStringLiteral("concat"), arrayConcat);
    vm.method(p, QStringLiteral("join"), arrayJoin);
    vm.method(p, QStringLiteral("toString"), arrayToString);
    vm.method(p, QStringLiteral("reverse"), arrayReverse);
    vm.method(p, QStringLiteral("sort"), arraySort);
    vm.method(p, QStringLiteral("sortOn"), arraySortOn);
    // The option constants are fixed for scripts: hidden from enumeration, not deletable and not
    // writable. The global `Array` below is only hidden.
    const uint16_t k = prop::DontEnum | prop::DontDelete | prop::ReadOnly;
    ctor->define(QStringLiteral("CASEINSENSITIVE"), Value(1), k);
    ctor->define(QStringLiteral("DESCENDING"), Value(2), k);
    ctor->define(QStringLiteral("UNIQUESORT"), Value(4), k);
    ctor->define(QStringLiteral("RETURNINDEXEDARRAY"), Value(8), k);
    ctor->define(QStringLiteral("NUMERIC"), Value(16), k);
    global->define(QStringLiteral("Array"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
}

} // namespace swf::avm1
