// LoadVars, SharedObject, System.capabilities, TextFormat, flash.geom.Point and Rectangle.

#include "swf/avm1/bitmapdata.h"
#include "swf/avm1/filters.h"
#include "swf/avm1/internal.h"
#include "swf/avm1/text_classes.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <cmath>

namespace swf::avm1 {

// Gives scripts native versions of several classes and fills the `System` and `flash` objects. A
// load runs in two steps: startLoad resets the target, reads the file at once and queues the
// result in the VM's `loads`; deliverLoad later decodes the bytes and hands them to the script's
// `onData` or straight into variables. Shared objects use the same variable text as their file
// format, written by loadVarsToString and read by decodeVariables. Points and rectangles keep
// their state in ordinary script properties, so a script can change it directly.
// installMiscBuiltins wires this up and looks for `AsBroadcaster` in the global object.
void deliverXmlLoad(Vm& vm, PendingLoad& load); // builtins_xml.cpp

namespace {

// "a=1&b=two" into properties of `target` (url-decoded, '+' as space).
void decodeVariables(Vm& vm, Object* target, const QString& text)
{
    // Empty pieces are skipped, so "a=1&&b=2" sets two properties. A name that occurs twice is set
    // twice, in text order.
    for (const QString& pair : text.split('&', Qt::SkipEmptyParts)) {
        // Only the first '=' separates: "a=b=c" gives `a` the value "b=c", and a bare "a" gives it
        // an empty string.
        int eq = pair.indexOf('=');
        QString k = eq < 0 ? pair : pair.left(eq);
        QString v = eq < 0 ? QString() : pair.mid(eq + 1);
        // The plus signs must go before percent-decoding; the other way round an encoded plus,
        // "%2B", would turn into a space too.
        auto dec = [](QString s) {
            s.replace('+', ' ');
            return QUrl::fromPercentEncoding(s.toUtf8());
        };
        // Values are stored as strings, whatever they look like: "a=1" stores "1", not a number.
        vm.set(target, dec(k), Value(vm.str(dec(v))));
    }
}

// Does nothing but hand back `this`, which is why the empty shell classes below use it as their
// constructor too.
Value loadVarsCtor(Vm&, CallArgs& c) { return c.thisValue; }

// A new load of `o` replaces any it still waits for.
void startLoad(Vm& vm, Object* o, const QString& url)
{
    // Resetting both fields first keeps a script that polls them from taking the previous load's
    // state for that of the new one.
    vm.set(o, QStringLiteral("loaded"), Value(false));
    o->define(QStringLiteral("_bytesLoaded"), Value(0), prop::DontEnum);
    auto& loads = vm.internals().loads;
    // Matching goes by target alone, whatever the kind of load: after two calls in a row for one
    // object only the second is still queued.
    std::erase_if(loads, [o](const PendingLoad& l) { return l.target == o; });
    // The file is read now but its content waits in the queue, so `onData` is not called while the
    // script is still inside `load`. A failed read is queued as well, as an empty optional, so
    // that the script hears of it.
    std::optional<QByteArray> data = vm.host().loadLocalFile(url);
    loads.push_back({o, PendingLoad::LoadVars, std::move(data)});
}

// True means that a load was queued, not that the file could be read. With the default `onData`, a
// failed read shows up later as `onLoad(false)`.
Value loadVarsLoad(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o || c.count() == 0)
        return Value(false);
    startLoad(vm, o, vm.toString(c.arg(0)));
    return Value(true);
}

// sendAndLoad(url, target, method): the answer of a local file is its content, loaded into
// `target` (nothing is sent anywhere).
Value loadVarsSendAndLoad(Vm& vm, CallArgs& c)
{
    // The second argument takes the place of `this` for the whole load: `loaded`, `onData` and
    // `onLoad` concern the target, and the object the method is called on stays unchanged.
    Object* target = c.arg(1).object();
    if (!c.thisValue.object() || c.count() < 2 || !target)
        return Value(false);
    startLoad(vm, target, vm.toString(c.arg(0)));
    return Value(true);
}

// Merges the text into the object: properties the text does not name stay as they are, and
// `onLoad` is not called.
Value loadVarsDecode(Vm& vm, CallArgs& c)
{
    if (Object* o = c.thisValue.object())
        decodeVariables(vm, o, vm.toString(c.arg(0)));
    return Value();
}

// Also produces the content of shared object files, through soFlush, so a change of format here
// must stay readable for decodeVariables.
Value loadVarsToString(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    QStringList parts;
    std::vector<QString> keys = vm.enumerate(o);
    for (const QString& k : keys) {
        Value v = vm.get(o, k);
        // Functions the script put on the object, such as its own `onLoad`, are not data and would
        // otherwise end up as text among the variables.
        if (v.isObject() && v.obj->isFunction())
            continue;
        // Both halves are encoded, so a '&' or '=' inside them cannot pass for a separator: x
        // holding "a&b" gives "x=a%26b". A space becomes "%20" and a plus "%2B", which
        // decodeVariables turns back into the same characters.
        parts << QString::fromLatin1(QUrl::toPercentEncoding(k)) + '='
                     + QString::fromLatin1(QUrl::toPercentEncoding(vm.toString(v)));
    }
    return Value(vm.str(parts.join('&')));
}

// The default `onData`. A script that puts its own in place gets the raw text and takes over both
// the decoding and the call to `onLoad`.
Value loadVarsOnData(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    Value ok(false);
    // Undefined stands for a failed load; empty text is still a success that sets no variables.
    if (!c.arg(0).isUndefined()) {
        decodeVariables(vm, o, vm.toString(c.arg(0)));
        // Set after the decoding, so that a variable called `loaded` in the text does not leave
        // its own value here.
        vm.set(o, QStringLiteral("loaded"), Value(true));
        ok = Value(true);
    }
    vm.callMethod(o, QStringLiteral("onLoad"), std::span<const Value>(&ok, 1));
    return Value();
}

// Serves getBytesLoaded and getBytesTotal alike, so the two agree: 0 while the load waits, the
// size in bytes once it is delivered, and still 0 if the read failed.
Value loadVarsBytes(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    return o ? vm.get(o, QStringLiteral("_bytesLoaded")) : Value();
}

Value noop(Vm&, CallArgs&) { return Value(); }
Value noopFalse(Vm&, CallArgs&) { return Value(false); }

// SharedObject.getLocal(name): one object per name; data persists in the host's folder.
QString sharedObjectPath(Vm& vm, const QString& name)
{
    // An empty path means the object lives in memory only: soGetLocal then reads nothing and
    // soFlush returns false.
    QString dir = vm.host().sharedObjectFolder();
    if (dir.isEmpty() || name.isEmpty())
        return {};
    // Names become file names: keep them inside the folder.
    QString safe;
    // Letters and digits of other scripts stay too. Separators and dots become underscores:
    // "save/1.a" is stored as "save_1_a.sol.txt".
    for (QChar ch : name)
        safe += (ch.isLetterOrNumber() || ch == '_' || ch == '-') ? ch : QChar('_');
    return QDir(dir).filePath(safe + QStringLiteral(".sol.txt"));
}

Value soGetLocal(Vm& vm, CallArgs& c)
{
    QString name = vm.toString(c.arg(0));
    auto& table = vm.internals().sharedObjects;
    // A second request for a name gives the live object, with changes not yet flushed, and does
    // not read the file again.
    if (Object* o = table.value(name))
        return Value(o);
    Object* so = vm.newObject();
    // `getLocal` sits on the constructor, so `this` is the class, and its `prototype` supplies
    // `flush`, `clear` and the other methods.
    Object* proto = vm.get(c.callee ? c.thisValue.object() : nullptr, QStringLiteral("prototype")).object();
    if (proto)
        so->setProto(proto);
    Object* data = vm.newObject();
    so->define(QStringLiteral("data"), Value(data), prop::DontDelete);
    QString path = sharedObjectPath(vm, name);
    if (!path.isEmpty()) {
        QFile f(path);
        // A file of 1 MiB (1 << 20 bytes) or more is not read, and `data` starts empty as it does
        // when there is no file. Values come back as strings: a saved 5 is "5" after a restart.
        if (f.size() < (1 << 20) && f.open(QIODevice::ReadOnly))
            decodeVariables(vm, data, QString::fromUtf8(f.readAll()));
    }
    // Keeps the name as the script gave it, from which soFlush derives the file path again.
    so->define(QStringLiteral("__name"), Value(vm.str(name)), prop::Hidden);
    table.insert(name, so);
    return Value(so);
}

Value soFlush(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value(false);
    QString path = sharedObjectPath(vm, vm.toString(vm.get(o, QStringLiteral("__name"))));
    Object* data = vm.get(o, QStringLiteral("data")).object();
    if (path.isEmpty() || !data)
        return Value(false);
    // loadVarsToString works on its `this`, so a call is made up with `data` in that place. Only
    // what `data` holds is written, not properties set on the shared object itself.
    CallArgs s{Value(data), {}, nullptr, false};
    QString text = vm.toString(loadVarsToString(vm, s));
    QFile f(path);
    // The file is emptied on opening and written as a whole, so a property deleted from `data`
    // disappears from it too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Value(false);
    f.write(text.toUtf8());
    return Value(true);
}

// Puts a fresh object in place of `data`. A script that held on to the old one keeps its values,
// and the file stays as it was until the next flush.
Value soClear(Vm& vm, CallArgs& c)
{
    if (Object* o = c.thisValue.object())
        o->define(QStringLiteral("data"), Value(vm.newObject()), prop::DontDelete);
    return Value();
}

Value soGetSize(Vm&, CallArgs&) { return Value(0.0); }

// flash.geom.Point ----------------------------------------------------------------------------------
Value pointCtor(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    // Arguments are stored as given, without conversion to numbers; a missing one becomes 0, so
    // Point(3) has y = 0.
    vm.set(o, QStringLiteral("x"), c.count() > 0 ? c.arg(0) : Value(0.0));
    vm.set(o, QStringLiteral("y"), c.count() > 1 ? c.arg(1) : Value(0.0));
    return Value();
}

Value pointToString(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    return Value(vm.str(QStringLiteral("(x=") + vm.toString(vm.get(o, QStringLiteral("x"))) + QStringLiteral(", y=")
                        + vm.toString(vm.get(o, QStringLiteral("y"))) + ')'));
}

// The getter behind `length`. It computes afresh at each read and so follows changes of x and y: 3
// and 4 give sqrt(9 + 16) = 5.
Value pointLength(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    double x = vm.toNumber(vm.get(o, QStringLiteral("x"))), y = vm.toNumber(vm.get(o, QStringLiteral("y")));
    return Value(std::sqrt(x * x + y * y));
}

// flash.geom.Rectangle ------------------------------------------------------------------------------
const char* const kRectKeys[] = {"x", "y", "width", "height"};

Value rectCtor(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    // The order of kRectKeys is the order of the constructor's arguments, so it must not be
    // rearranged: (1, 2, 30, 40) makes width 30 and height 40.
    for (size_t i = 0; i < 4; ++i)
        vm.set(o, QLatin1String(kRectKeys[i]), c.count() > i ? c.arg(i) : Value(0.0));
    return Value();
}

// Width and height appear under short labels: "(x=1, y=2, w=30, h=40)".
Value rectToString(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    auto part = [&](const char* key) { return vm.toString(vm.get(o, QLatin1String(key))); };
    return Value(vm.str(QStringLiteral("(x=") + part("x") + QStringLiteral(", y=") + part("y") + QStringLiteral(", w=")
                        + part("width") + QStringLiteral(", h=") + part("height") + ')'));
}

// Does not run the constructor. Taking over the prototype keeps an instance of a subclass in its
// class, but properties beyond the four keys are left behind.
Value rectClone(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    Object* copy = vm.newObject();
    copy->setProto(o->proto());
    for (const char* key : kRectKeys)
        vm.set(copy, QLatin1String(key), vm.get(o, QLatin1String(key)));
    return Value(copy);
}

Value rectIsEmpty(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    // Written as "not greater than 0" instead of "<= 0" so that a size that converts to NaN counts
    // as empty too.
    return Value(!(vm.toNumber(vm.get(o, QStringLiteral("width"))) > 0)
                 || !(vm.toNumber(vm.get(o, QStringLiteral("height"))) > 0));
}

// Text of the system code page a desktop player of the era read files in (Windows-1252): the
// bytes 0x80-0x9F are punctuation and letters there, the rest as in Latin-1.
QString fromWindows1252(const QByteArray& bytes)
{
    // Entries that repeat their own byte value, such as 0x81 at index 1, are positions to which
    // the code page assigns no character.
    static const char16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Plain char may be signed; bytes from 0x80 up would then be negative and fail both the
        // range test and the index.
        const auto b = uint8_t(ch);
        // Byte 0x80 takes index 0, which is 0x20AC, and 0x9F takes index 31, the last one.
        out.append(b >= 0x80 && b < 0xA0 ? QChar(k80[b - 0x80]) : QChar(b));
    }
    return out;
}

// ExternalInterface's text helpers, which movies call for their own use: an empty or missing
// value gives null.
Value externalEscaped(Vm& vm, CallArgs& c, bool xml)
{
    const QString in = c.count() > 0 ? vm.toString(c.arg(0)) : QString();
    if (in.isEmpty())
        return Value::null();
    QString out;
    for (QChar ch : in) {
        if (!xml) {
            // The quoting variant puts a backslash before a double quote and adds no quotes around
            // the result.
            out += ch == u'"' ? QStringLiteral("\\\"") : QString(ch);
            continue;
        }
        // The input is walked once and the output built apart from it, so the '&' of an entity
        // just written is not escaped again: "<&" becomes "&lt;&amp;".
        switch (ch.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            out += ch;
        }
    }
    return Value(vm.str(out));
}

Value externalEscapeXml(Vm& vm, CallArgs& c) { return externalEscaped(vm, c, true); }
Value externalQuoteString(Vm& vm, CallArgs& c) { return externalEscaped(vm, c, false); }

} // namespace

// Finishes one queued load according to its kind. Two kinds have handlers of their own; LoadVars
// and plain variables are decoded here.
void deliverLoad(Vm& vm, PendingLoad& load)
{
    if (load.kind == PendingLoad::Xml) {
        deliverXmlLoad(vm, load);
        return;
    }
    if (load.kind == PendingLoad::FileDialog) {
        deliverFileDialog(vm, load);
        return;
    }
    // Movies before SWF 6 read loaded variables in the system code page; later ones as UTF-8.
    bool codePage = false;
    // The cast is valid only after the isStageObject test. LoadVars text is read as UTF-8 whatever
    // the movie's version.
    if (load.kind == PendingLoad::Variables && load.target && load.target->isStageObject())
        codePage = static_cast<StageObject*>(load.target)->swfVersion() < 6;
    // Stays undefined when the file could not be read, which loadVarsOnData takes as failure.
    Value data;
    if (load.data)
        data = Value(vm.str(codePage ? fromWindows1252(*load.data) : QString::fromUtf8(*load.data)));
    if (load.kind == PendingLoad::LoadVars) {
        // Comes before `onData`, so that a handler asking for getBytesLoaded already sees the
        // size.
        if (load.data)
            load.target->define(QStringLiteral("_bytesLoaded"), Value(double(load.data->size())), prop::DontEnum);
        // Called by name, so that an `onData` set by the script runs in place of loadVarsOnData.
        vm.callMethod(load.target, QStringLiteral("onData"), std::span<const Value>(&data, 1));
    } else if (load.data) {
        // Plain variables have no callback here; a failed read leaves the target as it was.
        decodeVariables(vm, load.target, data.str->text);
    }
}

// The order of steps counts: the packages must be defined under `flash` before the lookups that
// fill them, and `AsBroadcaster` must be in `global` for `IME` to get its listener methods.
void installMiscBuiltins(Vm& vm, Object* global)
{
    Object* lvProto = vm.newObject();
    NativeFunction* lv = vm.newClass(loadVarsCtor, lvProto);
    vm.method(lvProto, QStringLiteral("load"), loadVarsLoad);
    vm.method(lvProto, QStringLiteral("decode"), loadVarsDecode);
    vm.method(lvProto, QStringLiteral("toString"), loadVarsToString);
    vm.method(lvProto, QStringLiteral("onData"), loadVarsOnData);
    // Gives the call in loadVarsOnData something to find when the script sets no handler.
    vm.method(lvProto, QStringLiteral("onLoad"), noop);
    vm.method(lvProto, QStringLiteral("send"), noopFalse);
    vm.method(lvProto, QStringLiteral("sendAndLoad"), loadVarsSendAndLoad);
    vm.method(lvProto, QStringLiteral("addRequestHeader"), noop);
    vm.method(lvProto, QStringLiteral("getBytesLoaded"), loadVarsBytes);
    vm.method(lvProto, QStringLiteral("getBytesTotal"), loadVarsBytes);
    // DontEnum keeps it out of enumeration, and so out of the text that loadVarsToString builds.
    lvProto->define(QStringLiteral("contentType"), Value(vm.str(QStringLiteral("application/x-www-form-urlencoded"))),
                    prop::DontEnum);
    global->define(QStringLiteral("LoadVars"), Value(static_cast<Object*>(lv)), prop::DontEnum);

    Object* soProto = vm.newObject();
    NativeFunction* so = vm.newClass(noop, soProto);
    vm.method(so, QStringLiteral("getLocal"), soGetLocal);
    vm.method(soProto, QStringLiteral("flush"), soFlush);
    vm.method(soProto, QStringLiteral("clear"), soClear);
    vm.method(soProto, QStringLiteral("getSize"), soGetSize);
    vm.method(soProto, QStringLiteral("close"), noop);
    global->define(QStringLiteral("SharedObject"), Value(static_cast<Object*>(so)), prop::DontEnum);

    // System.capabilities as a desktop player on Linux.
    Object* system = vm.newObject();
    Object* caps = vm.newObject();
    auto cap = [&](const char* k, const Value& v) { caps->define(QLatin1String(k), v); };
    auto s = [&](const char* t) { return Value(vm.str(QLatin1String(t))); };
    cap("version", s(kPlayerVersion));
    cap("os", s("Linux"));
    cap("manufacturer", s("Lumenkite Linux"));
    cap("playerType", s("StandAlone"));
    cap("language", s("en"));
    // Fixed answers, not measured: the screen counts as 1920 by 1080 whatever the real one is.
    cap("screenResolutionX", Value(1920.0));
    cap("screenResolutionY", Value(1080.0));
    cap("screenDPI", Value(72.0));
    cap("screenColor", s("color"));
    cap("pixelAspectRatio", Value(1.0));
    cap("hasAudio", Value(true));
    cap("hasMP3", Value(true));
    cap("hasVideoEncoder", Value(false));
    cap("hasAudioEncoder", Value(false));
    cap("hasPrinting", Value(false));
    cap("hasAccessibility", Value(false));
    cap("hasStreamingAudio", Value(true));
    cap("hasStreamingVideo", Value(true));
    cap("hasEmbeddedVideo", Value(true));
    cap("isDebugger", Value(false));
    cap("localFileReadDisable", Value(false));
    cap("avHardwareDisable", Value(true));
    cap("windowlessDisable", Value(false));
    system->define(QStringLiteral("capabilities"), Value(caps));
    system->define(QStringLiteral("useCodepage"), Value(false));
    vm.method(system, QStringLiteral("setClipboard"), noop);
    vm.method(system, QStringLiteral("showSettings"), noop);
    Object* security = vm.newObject();
    vm.method(security, QStringLiteral("allowDomain"), noop);
    vm.method(security, QStringLiteral("allowInsecureDomain"), noop);
    vm.method(security, QStringLiteral("loadPolicyFile"), noop);
    security->define(QStringLiteral("sandboxType"), s("localTrusted"));
    system->define(QStringLiteral("security"), Value(security));
    global->define(QStringLiteral("System"), Value(system), prop::DontEnum);

    installTextFormatClass(vm, global);

    // flash.geom: Point, Rectangle and Matrix here; the display side adds what needs display objects.
    Object* flash = vm.newObject();
    Object* geom = vm.newObject();
    // The packages are shared by reference, so classes defined on `geom` further down still show
    // up under `flash`.
    flash->define(QStringLiteral("geom"), Value(geom));
    Object* ptProto = vm.newObject();
    NativeFunction* pt = vm.newClass(pointCtor, ptProto);
    vm.method(ptProto, QStringLiteral("toString"), pointToString);
    // There is a getter and no setter, as the length is derived from x and y.
    ptProto->defineAccessor(QStringLiteral("length"), vm.newNative(pointLength), nullptr, prop::DontEnum);
    installPointArithmetic(vm, pt, ptProto);
    geom->define(QStringLiteral("Point"), Value(static_cast<Object*>(pt)));
    Object* rectProto = vm.newObject();
    NativeFunction* rect = vm.newClass(rectCtor, rectProto);
    vm.method(rectProto, QStringLiteral("toString"), rectToString);
    vm.method(rectProto, QStringLiteral("clone"), rectClone);
    vm.method(rectProto, QStringLiteral("isEmpty"), rectIsEmpty);
    geom->define(QStringLiteral("Rectangle"), Value(static_cast<Object*>(rect)));
    installMatrixClass(vm, geom);
    installColorTransformClass(vm, geom);
    // The flash.* packages came with SWF 8; older movies do not see them.
    global->define(QStringLiteral("flash"), Value(flash), prop::DontEnum | prop::OnlySwf8Up);

    // Classes a movie may probe for that this player offers only as empty shells (no camera,
    // microphone, printing or sockets); the display side replaces the ones it implements.
    auto shell = [&](Object* where, const char* name) {
        // A prototype per shell keeps what a script adds to one class from showing up in another.
        Object* proto = vm.newObject();
        NativeFunction* ctor = vm.newClass(loadVarsCtor, proto);
        where->define(QLatin1String(name), Value(static_cast<Object*>(ctor)), prop::DontEnum);
        // Handed back so that the caller can put static members on the class, as is done for
        // ExternalInterface.
        return ctor;
    };
    for (const char* name : {"Camera", "LocalConnection", "Microphone", "PrintJob", "TextSnapshot"})
        shell(global, name);
    installContextMenuClasses(vm, global);
    // CustomActions and XMLUI belong to the authoring tool's player only.
    Object* accessibility = vm.newObject();
    global->define(QStringLiteral("Accessibility"), Value(accessibility), prop::DontEnum);
    vm.method(accessibility, QStringLiteral("isActive"), noopFalse);
    vm.method(accessibility, QStringLiteral("updateProperties"), noop);
    Object* ime = vm.newObject();
    system->define(QStringLiteral("IME"), Value(ime));
    // `initialize` copies methods from its `this` to its first argument, so `this` has to be
    // AsBroadcaster and the argument the IME object.
    CallArgs init{Value(vm.get(global, QStringLiteral("AsBroadcaster"))), {}, nullptr, false};
    if (Object* bc = init.thisValue.object()) {
        Value target(ime);
        // The span only points at `target`, which therefore has to outlive the call below.
        init.args = std::span<const Value>(&target, 1);
        Value f = vm.get(bc, QStringLiteral("initialize"));
        if (auto* nf = f.object() ? f.object()->asFunction() : nullptr)
            nf->call(vm, init);
    }
    // Creates the packages that the lookups below fetch again and hand to the installers.
    for (const char* pkg : {"display", "external", "filters", "net", "text"})
        flash->define(QLatin1String(pkg), Value(vm.newObject()));
    Object* external = vm.get(flash, QStringLiteral("external")).object();
    Object* ei = shell(external, "ExternalInterface");
    // Together with `addCallback` giving false and `call` giving undefined, this tells a movie
    // that there is no container to talk to.
    ei->define(QStringLiteral("available"), Value(false));
    vm.method(ei, QStringLiteral("addCallback"), noopFalse);
    vm.method(ei, QStringLiteral("call"), noop);
    vm.method(ei, QStringLiteral("_escapeXML"), externalEscapeXml);
    vm.method(ei, QStringLiteral("_jsQuoteString"), externalQuoteString);
    Object* net = vm.get(flash, QStringLiteral("net")).object();
    installNetClasses(vm, global, net);
    installXmlSocketClass(vm, global);
    Object* filters = vm.get(flash, QStringLiteral("filters")).object();
    installFilterClasses(vm, filters);
    installDisplacementMapFilter(vm, filters);
    installBitmapDataClass(vm, vm.get(flash, QStringLiteral("display")).object());
    shell(vm.get(flash, QStringLiteral("text")).object(), "TextRenderer");
}

} // namespace swf::avm1
