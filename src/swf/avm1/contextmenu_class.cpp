// ContextMenu and ContextMenuItem: the objects a movie builds to describe its right-click menu.
// The player shows its own menu, so these only hold what the movie puts in them.

#include "swf/avm1/internal.h"

namespace swf::avm1 {

namespace {

// Builds and copies the script objects that describe a menu and its items. Menus and items are
// plain objects with named properties; the constructors and the copy methods fill them through the
// same helpers, initMenu and initItem, so a copy has the same set of properties as a new object.
// This name list drives creating, copying and hiding the built-in flags, so a name added here
// takes part in all three.
constexpr const char* kBuiltInItems[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

Object* newBuiltInItems(Vm& vm)
{
    Object* items = vm.newObject();
    for (const char* name : kBuiltInItems)
        vm.set(items, QLatin1String(name), Value(true));
    return items;
}

// Fills a menu object: the callback, every built-in item shown, no custom items.
void initMenu(Vm& vm, Object* menu, const Value& onSelect, Object* builtIns, std::span<const Value> custom)
{
    vm.set(menu, QStringLiteral("onSelect"), onSelect);
    vm.set(menu, QStringLiteral("builtInItems"), Value(builtIns));
    vm.set(menu, QStringLiteral("customItems"), Value(vm.newArray(custom)));
}

Value contextMenuCtor(Vm& vm, CallArgs& c)
{
    // The object is filled in place, with the first argument as the callback, and an empty span
    // gives customItems a fresh empty array.
    if (Object* menu = c.thisValue.object())
        initMenu(vm, menu, c.arg(0), newBuiltInItems(vm), {});
    return c.thisValue;
}

void initItem(Vm& vm, Object* item, const Value& caption, const Value& onSelect, bool separatorBefore, bool enabled,
              bool visible)
{
    vm.set(item, QStringLiteral("caption"), caption);
    vm.set(item, QStringLiteral("onSelect"), onSelect);
    vm.set(item, QStringLiteral("separatorBefore"), Value(separatorBefore));
    vm.set(item, QStringLiteral("enabled"), Value(enabled));
    vm.set(item, QStringLiteral("visible"), Value(visible));
}

Value contextMenuItemCtor(Vm& vm, CallArgs& c)
{
    Object* item = c.thisValue.object();
    if (!item)
        return c.thisValue;
    // A default applies only when the argument is absent; an undefined passed explicitly goes
    // through toBoolean. With just a caption and a callback, the item gets no separator and is
    // enabled and visible.
    auto flag = [&](size_t i, bool dflt) { return c.count() > i ? vm.toBoolean(c.arg(i)) : dflt; };
    initItem(vm, item, c.arg(0), c.arg(1), flag(2, false), flag(3, true), flag(4, true));
    return c.thisValue;
}

// The copy keeps the source's prototype, so inherited methods still work on it. Just the five
// properties initItem sets are carried over; others a script added are dropped.
Object* copyItem(Vm& vm, Object* item)
{
    Object* copy = vm.newObject();
    copy->setProto(item->proto());
    initItem(vm, copy, vm.get(item, QStringLiteral("caption")), vm.get(item, QStringLiteral("onSelect")),
             vm.toBoolean(vm.get(item, QStringLiteral("separatorBefore"))),
             vm.toBoolean(vm.get(item, QStringLiteral("enabled"))),
             vm.toBoolean(vm.get(item, QStringLiteral("visible"))));
    return copy;
}

Value contextMenuItemCopy(Vm& vm, CallArgs& c)
{
    Object* item = c.thisValue.object();
    return item ? Value(copyItem(vm, item)) : Value();
}

// A copy shares nothing with its menu: the built-in flags and the custom items are copied too.
Value contextMenuCopy(Vm& vm, CallArgs& c)
{
    Object* menu = c.thisValue.object();
    if (!menu)
        return Value();
    // Stays an empty object when the menu's builtInItems is not an object.
    Object* builtIns = vm.newObject();
    if (Object* from = vm.get(menu, QStringLiteral("builtInItems")).object()) {
        for (const char* name : kBuiltInItems)
            vm.set(builtIns, QLatin1String(name), vm.get(from, QLatin1String(name)));
    }
    std::vector<Value> custom;
    if (Object* from = vm.get(menu, QStringLiteral("customItems")).object()) {
        const double n = vm.toNumber(vm.get(from, QStringLiteral("length")));
        // The length comes from a script-visible property, so the cap bounds the work for a huge
        // value, and a NaN length copies nothing. The cap also keeps the keys plain:
        // QString::number prints a double with six significant digits, so 1000000 would become
        // "1e+06" and miss its element.
        for (double i = 0; i < n && i < 100000; ++i) {
            Value v = vm.get(from, QString::number(i));
            Object* item = v.object();
            // Entries that are not objects are passed on as they are, keeping their position in
            // the array.
            custom.push_back(item ? Value(copyItem(vm, item)) : v);
        }
    }
    Object* copy = vm.newObject();
    copy->setProto(menu->proto());
    // The onSelect value is handed over as it is, so both menus start with the same callback.
    initMenu(vm, copy, vm.get(menu, QStringLiteral("onSelect")), builtIns, custom);
    return Value(copy);
}

Value contextMenuHideBuiltIns(Vm& vm, CallArgs& c)
{
    if (Object* menu = c.thisValue.object()) {
        // The flags are changed on the existing object, so a script already holding builtInItems
        // sees them turn false. If the property no longer holds an object, nothing happens.
        if (Object* items = vm.get(menu, QStringLiteral("builtInItems")).object()) {
            for (const char* name : kBuiltInItems)
                vm.set(items, QLatin1String(name), Value(false));
        }
    }
    return Value();
}

} // namespace

void installContextMenuClasses(Vm& vm, Object* global)
{
    Object* menuProto = vm.newObject();
    NativeFunction* menu = vm.newClass(contextMenuCtor, menuProto);
    vm.method(menuProto, QStringLiteral("copy"), contextMenuCopy);
    vm.method(menuProto, QStringLiteral("hideBuiltInItems"), contextMenuHideBuiltIns);
    global->define(QStringLiteral("ContextMenu"), Value(static_cast<Object*>(menu)), prop::DontEnum);

    // Items get a prototype of their own because their copy method differs from the menu's.
    Object* itemProto = vm.newObject();
    NativeFunction* item = vm.newClass(contextMenuItemCtor, itemProto);
    vm.method(itemProto, QStringLiteral("copy"), contextMenuItemCopy);
    global->define(QStringLiteral("ContextMenuItem"), Value(static_cast<Object*>(item)), prop::DontEnum);
}

} // namespace swf::avm1
