// The XMLSocket class: a connection whose other end the host provides (see SocketPeer). Messages
// both ways are UTF-8 text ended by a zero byte. The result of connect, what arrives and the other
// end hanging up are delivered with the player's ticks, one message per onData call; a socket
// closed from a handler hears nothing more.

#include "swf/avm1/internal.h"

#include <algorithm>

namespace swf::avm1 {
namespace {

class XmlSocketObject final : public Object {
public:
    explicit XmlSocketObject(Object* proto) : Object(proto, ObjectClass::Host) {}
    enum class State { Closed, Connecting, Open } state = State::Closed;
    std::unique_ptr<SocketPeer> peer;
    QByteArray pending; // received bytes not yet ended by a zero byte
};

XmlSocketObject* thisSocket(CallArgs& c) { return dynamic_cast<XmlSocketObject*>(c.thisValue.object()); }

// Sockets with a connection under way or open; the machine keeps them alive meanwhile.
std::vector<Object*>& liveSockets(Vm& vm) { return vm.internals().sockets; }

void keep(Vm& vm, XmlSocketObject* s)
{
    auto& live = liveSockets(vm);
    if (std::find(live.begin(), live.end(), s) != live.end())
        return;
    live.push_back(s);
    vm.internals().extraRoots.push_back(Value(static_cast<Object*>(s)));
}

void release(Vm& vm, XmlSocketObject* s)
{
    std::erase(liveSockets(vm), s);
    auto& roots = vm.internals().extraRoots;
    const auto it = std::find_if(roots.begin(), roots.end(), [&](const Value& v) { return v.object() == s; });
    if (it != roots.end())
        roots.erase(it);
}

void shut(Vm& vm, XmlSocketObject* s)
{
    if (s->peer)
        s->peer->close();
    s->peer.reset();
    s->pending.clear();
    s->state = XmlSocketObject::State::Closed;
    release(vm, s);
}

Value socketCtor(Vm& vm, CallArgs& c)
{
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    return Value(static_cast<Object*>(vm.heap().make<XmlSocketObject>(proto ? proto : vm.objectProto)));
}

Value socketConnect(Vm& vm, CallArgs& c)
{
    XmlSocketObject* s = thisSocket(c);
    if (!s || c.count() < 2)
        return Value(false);
    const double port = vm.toNumber(c.arg(1));
    if (!(port >= 1 && port <= 65535))
        return Value(false);
    shut(vm, s);
    const QString host = c.arg(0).isNullish() ? QString() : vm.toString(c.arg(0));
    s->peer = vm.host().openSocket(host, int(port));
    s->state = XmlSocketObject::State::Connecting;
    keep(vm, s);
    return Value(true);
}

Value socketSend(Vm& vm, CallArgs& c)
{
    XmlSocketObject* s = thisSocket(c);
    if (!s || s->state != XmlSocketObject::State::Open || !s->peer)
        return Value();
    QByteArray bytes = vm.toString(c.arg(0)).toUtf8();
    bytes.append('\0');
    s->peer->send(bytes);
    return Value();
}

Value socketClose(Vm& vm, CallArgs& c)
{
    if (XmlSocketObject* s = thisSocket(c))
        shut(vm, s);
    return Value();
}

// The default onData: the text parsed as XML, handed to onXML.
Value socketOnData(Vm& vm, CallArgs& c)
{
    Object* self = c.thisValue.object();
    Object* xmlClass = vm.get(vm.global(), QStringLiteral("XML")).object();
    if (!self || !xmlClass)
        return Value();
    const Value source[] = {c.arg(0)};
    const Value doc[] = {construct(vm, xmlClass, source)};
    vm.callMethod(self, QStringLiteral("onXML"), doc);
    return Value();
}

} // namespace

void pollSockets(Vm& vm)
{
    const std::vector<Object*> sockets = liveSockets(vm);
    for (Object* o : sockets) {
        auto* s = dynamic_cast<XmlSocketObject*>(o);
        if (!s)
            continue;
        if (s->state == XmlSocketObject::State::Connecting) {
            const bool ok = s->peer != nullptr;
            if (ok)
                s->state = XmlSocketObject::State::Open;
            else
                shut(vm, s);
            const Value args[] = {Value(ok)};
            vm.callMethod(s, QStringLiteral("onConnect"), args);
            continue;
        }
        if (s->state != XmlSocketObject::State::Open || !s->peer)
            continue;
        bool hungUp = false;
        s->pending += s->peer->receive(hungUp);
        // Bounded by what arrived; a handler that closes the socket ends the delivery.
        while (s->state == XmlSocketObject::State::Open) {
            const qsizetype end = s->pending.indexOf('\0');
            if (end < 0)
                break;
            const QString message = QString::fromUtf8(s->pending.left(end));
            s->pending.remove(0, end + 1);
            const Value args[] = {Value(vm.str(message))};
            vm.callMethod(s, QStringLiteral("onData"), args);
        }
        if (hungUp && s->state == XmlSocketObject::State::Open) {
            shut(vm, s);
            vm.callMethod(s, QStringLiteral("onClose"));
        }
    }
}

void installXmlSocketClass(Vm& vm, Object* global)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(socketCtor, proto, true);
    vm.method(proto, QStringLiteral("connect"), socketConnect);
    vm.method(proto, QStringLiteral("send"), socketSend);
    vm.method(proto, QStringLiteral("close"), socketClose);
    vm.method(proto, QStringLiteral("onData"), socketOnData);
    global->define(QStringLiteral("XMLSocket"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
}

} // namespace swf::avm1
