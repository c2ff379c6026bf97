// NetConnection, FileReference and FileReferenceList as a player without network access or file
// dialogs offers them.
//
// A NetConnection connects to "nothing" (null), the local playback mode, at once; an http address
// is a remoting gateway, which needs no connection of its own until a call is made, so connecting
// to one reports nothing. Any other server cannot be reached.
//
// The file classes check their arguments as the original player does; a dialog they ask for
// opens and, there being nobody to answer it, is cancelled when the frame's loads are delivered.

#include "swf/audio/flvaudio.h"
#include "swf/audio/playeraudio.h"
#include "swf/avm1/display_classes.h"
#include "swf/avm1/internal.h"
#include "swf/runtime/script_stage.h"
#include "swf/video/flvvideo.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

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

// A status event's argument; for..in lists its level, then its code.
Value statusInfo(Vm& vm, const char* level, const char* code)
{
    Object* info = vm.newObject();
    info->define(QStringLiteral("code"), Value(vm.str(QLatin1String(code))));
    info->define(QStringLiteral("level"), Value(vm.str(QLatin1String(level))));
    return Value(info);
}

void connectionStatus(Vm& vm, Object* nc, const char* code)
{
    const Value info = statusInfo(vm, "status", code);
    vm.callMethod(nc, QStringLiteral("onStatus"), std::span<const Value>(&info, 1));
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

// --- NetStream ---------------------------------------------------------------------------------------
//
// Plays FLV files from the movie's folder on the player clock: the stream starts and fills its
// buffer on the tick after play, hands its metadata over, and when the clock passes the last tag
// it flushes, stops and empties. Seeking and pausing act on the same clock. Its video shows in
// the Video objects attached to it: each tick decodes the picture for the stream's time. Its
// sound, decoded when play is called, goes to the mixer from the stream's time whenever the
// stream starts, resumes or seeks.

class NetStreamObject final : public Object {
public:
    explicit NetStreamObject(Object* proto) : Object(proto, ObjectClass::Host) {}
    enum class Phase { Idle, Starting, Playing, Ended } phase = Phase::Idle;
    bool paused = false;
    bool seekPending = false;
    double timeMs = 0;
    double durationMs = 0;
    double lastClock = 0;
    std::unique_ptr<FlvVideo> flv;
    QImage picture;
    std::shared_ptr<const audio::PcmSound> sound;
    audio::Mixer::ChannelId channel = 0;
    double bytesTotal = 0;
    double bufferTime = 0.1; // seconds

    void showPicture() { picture = flv && phase != Phase::Idle ? flv->pictureAt(timeMs) : QImage(); }
};

NetStreamObject* thisStream(CallArgs& c) { return dynamic_cast<NetStreamObject*>(c.thisValue.object()); }

audio::PlayerAudio* audioOf(Vm& vm) { return static_cast<ScriptStage&>(vm.host()).audio(); }

void stopSound(Vm& vm, NetStreamObject* s)
{
    if (audio::PlayerAudio* audio = audioOf(vm); audio && s->channel)
        audio->mixer().stop(s->channel);
    s->channel = 0;
}

// The sound from the stream's time on, unless the stream is paused or has none left.
void playSound(Vm& vm, NetStreamObject* s)
{
    stopSound(vm, s);
    audio::PlayerAudio* audio = audioOf(vm);
    if (!audio || !s->sound || s->paused || s->timeMs >= s->sound->durationMs())
        return;
    audio::PlayRequest request;
    request.sound = s->sound;
    request.startMs = s->timeMs;
    s->channel = audio->mixer().play(std::move(request));
}

void streamStatus(Vm& vm, Object* ns, const char* level, const char* code)
{
    const Value info = statusInfo(vm, level, code);
    vm.callMethod(ns, QStringLiteral("onStatus"), std::span<const Value>(&info, 1));
}

void keepStream(Vm& vm, NetStreamObject* s)
{
    auto& live = vm.internals().streams;
    if (std::find(live.begin(), live.end(), s) != live.end())
        return;
    live.push_back(s);
    vm.internals().extraRoots.push_back(Value(static_cast<Object*>(s)));
}

void releaseStream(Vm& vm, NetStreamObject* s)
{
    std::erase(vm.internals().streams, s);
    auto& roots = vm.internals().extraRoots;
    const auto it = std::find_if(roots.begin(), roots.end(), [&](const Value& v) { return v.object() == s; });
    if (it != roots.end())
        roots.erase(it);
}

// One AMF0 value at `at` (moved past it); undefined for what cannot be read. Nesting is bounded.
Value readAmf(Vm& vm, const QByteArray& b, qsizetype& at, int depth)
{
    auto need = [&](qsizetype n) { return at + n <= b.size(); };
    auto u16 = [&]() {
        const int v = (uchar(b[at]) << 8) | uchar(b[at + 1]);
        at += 2;
        return v;
    };
    auto shortString = [&]() -> std::optional<QString> {
        if (!need(2))
            return std::nullopt;
        const int n = u16();
        if (!need(n))
            return std::nullopt;
        const QString text = QString::fromUtf8(b.mid(at, n));
        at += n;
        return text;
    };
    auto readDouble = [&]() {
        if (!need(8))
            return Value();
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | uchar(b[at + i]);
        at += 8;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return Value(d);
    };
    if (depth > 32 || !need(1))
        return Value();
    const int type = uchar(b[at++]);
    switch (type) {
    case 0: // number
        return readDouble();
    case 1: // boolean
        return need(1) ? Value(b[at++] != 0) : Value();
    case 2: { // string
        const std::optional<QString> text = shortString();
        return text ? Value(vm.str(*text)) : Value();
    }
    case 3:   // object
    case 8: { // ECMA array
        if (type == 8) {
            if (!need(4))
                return Value();
            at += 4;
        }
        Object* o = vm.newObject();
        while (need(3)) {
            if (b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 9) {
                at += 3;
                break;
            }
            const std::optional<QString> key = shortString();
            if (!key)
                break;
            o->define(*key, readAmf(vm, b, at, depth + 1));
        }
        return Value(o);
    }
    case 10: { // strict array
        if (!need(4))
            return Value();
        const uint32_t n =
            (uint32_t(uchar(b[at])) << 24) | (uchar(b[at + 1]) << 16) | (uchar(b[at + 2]) << 8) | uchar(b[at + 3]);
        at += 4;
        std::vector<Value> items;
        for (uint32_t i = 0; i < n && need(1); ++i)
            items.push_back(readAmf(vm, b, at, depth + 1));
        return Value(vm.newArray(items));
    }
    case 5: // null
        return Value::null();
    case 11: { // date: milliseconds, then a time zone nobody reads
        const Value ms = readDouble();
        at += 2;
        return ms;
    }
    default:
        at = b.size(); // nothing after an unknown type can be trusted
        return Value();
    }
}

Value netStreamCtor(Vm& vm, CallArgs& c)
{
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    return Value(static_cast<Object*>(vm.heap().make<NetStreamObject>(proto ? proto : vm.objectProto)));
}

Value netStreamPlay(Vm& vm, CallArgs& c)
{
    NetStreamObject* s = thisStream(c);
    if (!s || c.count() == 0)
        return Value();
    const std::optional<QByteArray> file = vm.host().loadLocalFile(vm.toString(c.arg(0)));
    if (!file || file->size() < 9 || !file->startsWith("FLV")) {
        streamStatus(vm, s, "error", "NetStream.Play.StreamNotFound");
        return Value();
    }
    stopSound(vm, s);
    s->flv = std::make_unique<FlvVideo>(*file);
    s->sound = audio::decodeFlvAudio(*file);
    s->bytesTotal = double(file->size());
    s->durationMs = s->flv->durationMs();
    s->timeMs = 0;
    s->picture = QImage();
    s->paused = false;
    s->seekPending = false;
    s->phase = NetStreamObject::Phase::Starting;
    s->lastClock = vm.host().timerMs();
    keepStream(vm, s);
    return Value();
}

Value netStreamPause(Vm& vm, CallArgs& c)
{
    NetStreamObject* s = thisStream(c);
    if (!s)
        return Value();
    s->paused = c.count() > 0 && !c.arg(0).isUndefined() ? vm.toBoolean(c.arg(0)) : !s->paused;
    if (s->phase == NetStreamObject::Phase::Playing)
        playSound(vm, s); // or stops it
    return Value();
}

Value netStreamSeek(Vm& vm, CallArgs& c)
{
    NetStreamObject* s = thisStream(c);
    if (!s || s->phase == NetStreamObject::Phase::Idle)
        return Value();
    const double seconds = vm.toNumber(c.arg(0));
    s->timeMs = std::clamp(std::isfinite(seconds) ? seconds * 1000 : 0.0, 0.0, s->durationMs);
    s->seekPending = true;
    if (s->phase == NetStreamObject::Phase::Ended)
        s->phase = NetStreamObject::Phase::Playing;
    return Value();
}

Value netStreamClose(Vm& vm, CallArgs& c)
{
    if (NetStreamObject* s = thisStream(c)) {
        s->phase = NetStreamObject::Phase::Idle;
        s->timeMs = 0;
        stopSound(vm, s);
        s->flv.reset();
        s->sound.reset();
        s->picture = QImage();
        releaseStream(vm, s);
    }
    return Value();
}

Value netStreamTime(Vm&, CallArgs& c)
{
    NetStreamObject* s = thisStream(c);
    return s ? Value(s->timeMs / 1000) : Value();
}

// A local file is all there at once: loaded as soon as play finds it.
Value netStreamBytes(Vm&, CallArgs& c)
{
    NetStreamObject* s = thisStream(c);
    return s ? Value(s->phase == NetStreamObject::Phase::Idle ? 0.0 : s->bytesTotal) : Value();
}

Value netStreamBufferTime(Vm&, CallArgs& c)
{
    NetStreamObject* s = thisStream(c);
    return s ? Value(s->bufferTime) : Value();
}

Value netStreamSetBufferTime(Vm& vm, CallArgs& c)
{
    NetStreamObject* s = thisStream(c);
    const double seconds = vm.toNumber(c.arg(0));
    if (s && std::isfinite(seconds))
        s->bufferTime = std::max(0.0, seconds);
    return Value();
}

// The buffer holds what is left of the file, up to the buffer time.
Value netStreamBufferLength(Vm&, CallArgs& c)
{
    NetStreamObject* s = thisStream(c);
    if (!s)
        return Value();
    if (s->phase == NetStreamObject::Phase::Idle)
        return Value(0.0);
    return Value(std::min(s->bufferTime, std::max(0.0, s->durationMs - s->timeMs) / 1000));
}

Value netStreamCurrentFps(Vm&, CallArgs& c)
{
    NetStreamObject* s = thisStream(c);
    if (!s)
        return Value();
    const bool moving = s->phase == NetStreamObject::Phase::Playing && !s->paused;
    return Value(moving && s->flv ? s->flv->frameRate() : 0.0);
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

void pollStreams(Vm& vm)
{
    const std::vector<Object*> streams = vm.internals().streams;
    const double now = vm.host().timerMs();
    for (Object* o : streams) {
        auto* s = dynamic_cast<NetStreamObject*>(o);
        if (!s)
            continue;
        const double elapsed = std::max(0.0, now - s->lastClock);
        s->lastClock = now;
        if (s->phase == NetStreamObject::Phase::Starting) {
            s->phase = NetStreamObject::Phase::Playing;
            playSound(vm, s);
            streamStatus(vm, s, "status", "NetStream.Play.Start");
            streamStatus(vm, s, "status", "NetStream.Buffer.Full");
            s->showPicture();
            const QByteArray metadata = s->flv ? s->flv->metadata() : QByteArray();
            if (!metadata.isEmpty()) {
                qsizetype at = 0;
                const Value name = readAmf(vm, metadata, at, 0);
                if (name.isString() && vm.toString(name) == QLatin1String("onMetaData")) {
                    const Value info = readAmf(vm, metadata, at, 0);
                    vm.callMethod(s, QStringLiteral("onMetaData"), std::span<const Value>(&info, 1));
                }
            }
            continue;
        }
        if (s->seekPending) {
            // Playing resumes from the new point with the next tick: the time before the seek
            // does not count.
            s->seekPending = false;
            s->showPicture();
            if (s->phase == NetStreamObject::Phase::Playing)
                playSound(vm, s);
            streamStatus(vm, s, "status", "NetStream.Seek.Notify");
            continue;
        }
        if (s->phase != NetStreamObject::Phase::Playing || s->paused)
            continue;
        s->timeMs = std::min(s->durationMs, s->timeMs + elapsed);
        s->showPicture();
        if (s->timeMs >= s->durationMs) {
            s->phase = NetStreamObject::Phase::Ended;
            stopSound(vm, s);
            streamStatus(vm, s, "status", "NetStream.Buffer.Flush");
            streamStatus(vm, s, "status", "NetStream.Play.Stop");
            streamStatus(vm, s, "status", "NetStream.Buffer.Empty");
        }
    }
}

bool isNetStream(Object* o) { return dynamic_cast<NetStreamObject*>(o) != nullptr; }

QImage streamPicture(Object* stream)
{
    auto* s = dynamic_cast<NetStreamObject*>(stream);
    return s ? s->picture : QImage();
}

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

    Object* nsProto = vm.newObject();
    NativeFunction* ns = vm.newClass(netStreamCtor, nsProto, true);
    vm.method(nsProto, QStringLiteral("play"), netStreamPlay);
    vm.method(nsProto, QStringLiteral("pause"), netStreamPause);
    vm.method(nsProto, QStringLiteral("seek"), netStreamSeek);
    vm.method(nsProto, QStringLiteral("close"), netStreamClose);
    nsProto->defineAccessor(QStringLiteral("time"), vm.newNative(netStreamTime), nullptr, prop::DontEnum);
    for (const char* name : {"bytesLoaded", "bytesTotal"})
        nsProto->defineAccessor(QLatin1String(name), vm.newNative(netStreamBytes), nullptr, prop::DontEnum);
    nsProto->defineAccessor(QStringLiteral("bufferTime"), vm.newNative(netStreamBufferTime), nullptr, prop::DontEnum);
    nsProto->defineAccessor(QStringLiteral("bufferLength"), vm.newNative(netStreamBufferLength), nullptr,
                            prop::DontEnum);
    nsProto->defineAccessor(QStringLiteral("currentFps"), vm.newNative(netStreamCurrentFps), nullptr, prop::DontEnum);
    vm.method(nsProto, QStringLiteral("setBufferTime"), netStreamSetBufferTime);
    global->define(QStringLiteral("NetStream"), Value(static_cast<Object*>(ns)), prop::DontEnum);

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
