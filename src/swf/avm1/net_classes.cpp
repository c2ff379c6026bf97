// NetConnection, FileReference and FileReferenceList as a player without network access or file
// dialogs offers them.
//
// A NetConnection connects to "nothing" (null), the local playback mode, at once; an http address
// is a remoting gateway, which needs no connection of its own until a call is made, so connecting
// to one reports nothing. Any other server cannot be reached.
//
// The file classes check their arguments as the original player does; a dialog they ask for
// opens and, there being nobody to answer it, is cancelled when the frame's loads are delivered.

#include "swf/avm1/internal.h"

#include <QUrl>

namespace swf::avm1 {
namespace {

// --- NetConnection ---------------------------------------------------------------------------------

enum class Connection { None, Local, Remote };

class NetConnectionObject final : public Object {
public:
    explicit NetConnectionObject(Object* proto) : Object(proto, ObjectClass::Host) {}
    Connection state = Connection::None;
    QString uri;
};

NetConnectionObject* thisConnection(CallArgs& c) { return dynamic_cast<NetConnectionObject*>(c.thisValue.object()); }

void connectionStatus(Vm& vm, Object* nc, const char* code)
{
    Object* info = vm.newObject();
    info->define(QStringLiteral("level"), Value(vm.str(QStringLiteral("status"))));
    info->define(QStringLiteral("code"), Value(vm.str(QLatin1String(code))));
    const Value args[] = {Value(info)};
    vm.callMethod(nc, QStringLiteral("onStatus"), args);
}

void closeConnection(Vm& vm, NetConnectionObject* nc)
{
    const Connection was = nc->state;
    if (was == Connection::None)
        return;
    nc->state = Connection::None;
    connectionStatus(vm, nc, "NetConnection.Connect.Closed");
    // A gateway's pending call is dropped with a status call that carries no information.
    if (was == Connection::Remote)
        vm.callMethod(nc, QStringLiteral("onStatus"));
}

Value netConnectionCtor(Vm& vm, CallArgs& c)
{
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    return Value(static_cast<Object*>(vm.heap().make<NetConnectionObject>(proto ? proto : vm.objectProto)));
}

Value netConnectionConnect(Vm& vm, CallArgs& c)
{
    NetConnectionObject* nc = thisConnection(c);
    if (!nc || c.count() == 0)
        return Value(false);
    const Value& target = c.arg(0);
    if (target.isNull()) {
        closeConnection(vm, nc);
        nc->state = Connection::Local;
        nc->uri = QStringLiteral("null");
        connectionStatus(vm, nc, "NetConnection.Connect.Success");
        return Value(true);
    }
    const QString address = vm.toString(target);
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return Value(false);
    closeConnection(vm, nc);
    nc->state = Connection::Remote;
    nc->uri = address;
    return Value(true);
}

Value netConnectionClose(Vm& vm, CallArgs& c)
{
    if (NetConnectionObject* nc = thisConnection(c))
        closeConnection(vm, nc);
    return Value();
}

Value netConnectionIsConnected(Vm&, CallArgs& c)
{
    NetConnectionObject* nc = thisConnection(c);
    return nc ? Value(nc->state == Connection::Local) : Value();
}

Value netConnectionUri(Vm& vm, CallArgs& c)
{
    NetConnectionObject* nc = thisConnection(c);
    if (!nc || nc->uri.isEmpty())
        return Value();
    return Value(vm.str(nc->uri));
}

// --- FileReference and FileReferenceList -----------------------------------------------------------

class FileDialogOwner final : public Object {
public:
    explicit FileDialogOwner(Object* proto) : Object(proto, ObjectClass::Host) {}
    bool dialogOpen = false;
};

FileDialogOwner* thisOwner(CallArgs& c) { return dynamic_cast<FileDialogOwner*>(c.thisValue.object()); }

Value fileCtor(Vm& vm, CallArgs& c)
{
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    auto* self = vm.heap().make<FileDialogOwner>(proto ? proto : vm.objectProto);
    // Each object is its own broadcaster with its own list of listeners.
    if (Object* bc = vm.get(vm.global(), QStringLiteral("AsBroadcaster")).object()) {
        const Value args[] = {Value(static_cast<Object*>(self))};
        vm.callMethod(bc, QStringLiteral("initialize"), args);
    }
    return Value(static_cast<Object*>(self));
}

// A filter field as browse reads it: only the object's own property counts, and a getter that
// throws leaves it missing.
std::optional<Value> ownField(Vm& vm, Object* o, const QString& name)
{
    if (!vm.hasOwn(o, name))
        return std::nullopt;
    try {
        return vm.get(o, name);
    } catch (const ScriptThrow&) {
        return std::nullopt;
    }
}

// Whether browse's list of filters is one the player accepts. Turning the fields into strings may
// throw, which the caller sees.
bool validFilters(Vm& vm, CallArgs& c)
{
    if (c.count() == 0)
        return true;
    Object* list = c.arg(0).object();
    ArrayObject* array = asArray(c.arg(0));
    if (!list || !array)
        return false;
    const uint32_t n = arrayLength(vm, list);
    if (n == 0)
        return false;
    bool valid = true;
    for (uint32_t i = 0; i < n; ++i) {
        Object* filter = vm.get(list, QString::number(i)).object();
        if (!filter)
            return false;
        const std::optional<Value> description = ownField(vm, filter, QStringLiteral("description"));
        const std::optional<Value> extension = ownField(vm, filter, QStringLiteral("extension"));
        if (!description || !extension || description->isUndefined() || extension->isUndefined())
            return false;
        const QString d = vm.toString(*description);
        const QString e = vm.toString(*extension);
        if (const std::optional<Value> macType = ownField(vm, filter, QStringLiteral("macType")))
            (void)vm.toString(*macType);
        valid = valid && !d.isEmpty() && !e.isEmpty();
    }
    return valid;
}

// Opens the object's dialog; false while one is already open.
bool openDialog(Vm& vm, FileDialogOwner* owner)
{
    if (owner->dialogOpen)
        return false;
    owner->dialogOpen = true;
    vm.internals().loads.push_back(PendingLoad{owner, PendingLoad::FileDialog, std::nullopt});
    return true;
}

Value fileBrowse(Vm& vm, CallArgs& c)
{
    FileDialogOwner* owner = thisOwner(c);
    if (!owner || !validFilters(vm, c))
        return Value(false);
    return Value(openDialog(vm, owner));
}

// download(url[, defaultName]): a save dialog for a file from an address with a host.
Value fileDownload(Vm& vm, CallArgs& c)
{
    FileDialogOwner* owner = thisOwner(c);
    if (!owner || c.count() == 0)
        return Value(false);
    const QUrl url(vm.toString(c.arg(0)));
    if (url.scheme().isEmpty() || url.host().isEmpty())
        return Value(false);
    return Value(openDialog(vm, owner));
}

Value fileNoopFalse(Vm&, CallArgs&) { return Value(false); }

} // namespace

void deliverFileDialog(Vm& vm, PendingLoad& load)
{
    auto* owner = dynamic_cast<FileDialogOwner*>(load.target);
    if (!owner || !owner->dialogOpen)
        return;
    owner->dialogOpen = false;
    const Value args[] = {Value(vm.str(QStringLiteral("onCancel"))), Value(static_cast<Object*>(owner))};
    vm.callMethod(owner, QStringLiteral("broadcastMessage"), args);
}

void installNetClasses(Vm& vm, Object* global, Object* netPackage)
{
    Object* ncProto = vm.newObject();
    NativeFunction* nc = vm.newClass(netConnectionCtor, ncProto, true);
    vm.method(ncProto, QStringLiteral("connect"), netConnectionConnect);
    vm.method(ncProto, QStringLiteral("close"), netConnectionClose);
    ncProto->defineAccessor(QStringLiteral("isConnected"), vm.newNative(netConnectionIsConnected), nullptr,
                            prop::DontEnum);
    ncProto->defineAccessor(QStringLiteral("uri"), vm.newNative(netConnectionUri), nullptr, prop::DontEnum);
    global->define(QStringLiteral("NetConnection"), Value(static_cast<Object*>(nc)), prop::DontEnum);

    Object* fileProto = vm.newObject();
    NativeFunction* file = vm.newClass(fileCtor, fileProto, true);
    vm.method(fileProto, QStringLiteral("browse"), fileBrowse);
    vm.method(fileProto, QStringLiteral("download"), fileDownload);
    vm.method(fileProto, QStringLiteral("upload"), fileNoopFalse);
    vm.method(fileProto, QStringLiteral("cancel"), [](Vm&, CallArgs&) { return Value(); });
    netPackage->define(QStringLiteral("FileReference"), Value(static_cast<Object*>(file)));

    Object* listProto = vm.newObject();
    NativeFunction* list = vm.newClass(fileCtor, listProto, true);
    vm.method(listProto, QStringLiteral("browse"), fileBrowse);
    netPackage->define(QStringLiteral("FileReferenceList"), Value(static_cast<Object*>(list)));
}

} // namespace swf::avm1
