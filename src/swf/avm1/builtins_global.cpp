// Global functions: parseInt, parseFloat, isNaN, isFinite, escape, unescape, timers.

#include "swf/avm1/internal.h"

#include <cmath>
#include <limits>

namespace swf::avm1 {

namespace {

// Gives scripts their global functions for parsing numbers, escaping text, reaching numbered
// natives and running timers, and drives the timers from Vm::tick(). addTimer() stores a Timer in
// the VM's internals under a fresh id, gClearTimer() erases it by that id, and tick() runs the
// ones that are due. After the timers, tick() hands over finished loads, polls sockets and
// streams, and lets the collector run. parseInt, parseFloat, escape and unescape give undefined
// when called without arguments. Text handling in escape and unescape depends on the running
// version: UTF-8 from 6 on, Latin-1 before.
Value gParseInt(Vm& vm, CallArgs& c)
{
    if (c.count() == 0)
        return Value();
    QString s = vm.toString(c.arg(0));
    Value radix = c.arg(1);
    return Value(parseIntString(s, c.count() > 1 ? &radix : nullptr, c.count() > 1 ? vm.toNumber(radix) : 0));
}

Value gParseFloat(Vm& vm, CallArgs& c)
{
    if (c.count() == 0)
        return Value();
    return Value(parseFloatString(vm.toString(c.arg(0))));
}

// A missing argument reads as NaN whatever the version's undefined-to-number rule.
Value gIsNaN(Vm& vm, CallArgs& c) { return Value(c.count() == 0 || std::isnan(vm.toNumber(c.arg(0)))); }

// ASnew: whether the innermost script function runs for `new`.
Value gAsNew(Vm& vm, CallArgs&)
{
    const auto& frames = vm.internals().frames;
    return Value(!frames.empty() && frames.back()->callee && frames.back()->constructing);
}

// A numbered native of the player; null for those not offered (ASnew (2, 0) and the Math table
// (200) are).
Object* nativeByNumber(Vm& vm, double table, double index)
{
    // The comparisons are exact, so a NaN or fractional index does not match here.
    if (table == 2 && index == 0)
        return vm.newNative(gAsNew);
    if (table == 200)
        return mathNative(vm, index);
    return nullptr;
}

// ASnative(table, index): the player's numbered natives.
Value gAsNative(Vm& vm, CallArgs& c)
{
    Object* f = nativeByNumber(vm, vm.toNumber(c.arg(0)), vm.toNumber(c.arg(1)));
    return f ? Value(f) : Value();
}

// ASSetNative(object, table, "name,name,...", first): puts the natives of a table, numbered on
// from `first` (0 by default), on the object under those names. A name may start with the
// version that sees it: 6 to 9, or 10; a lone leading 1 is dropped. Names the object already
// has keep their attributes and only take the native.
Value gAsSetNative(Vm& vm, CallArgs& c)
{
    Object* o = c.arg(0).object();
    // The list of names is the third argument, so a call with fewer than three does nothing.
    if (!o || c.count() < 3)
        return Value();
    const double table = vm.toNumber(c.arg(1));
    double index = c.count() > 3 && !c.arg(3).isUndefined() ? vm.toInteger(c.arg(3)) : 0;
    const QStringList names = vm.toString(c.arg(2)).split(u',');
    for (const QString& entry : names) {
        // The number advances before any entry can be skipped, so gaps keep their place: "a,,b"
        // from 0 puts native 0 on a and native 2 on b.
        const double number = index++;
        QString name = entry;
        uint16_t flags = 0;
        if (!name.isEmpty()) {
            const char16_t first = name[0].unicode();
            if (first >= '6' && first <= '9') {
                static constexpr uint16_t byVersion[] = {prop::OnlySwf6Up, prop::OnlySwf7Up, prop::OnlySwf8Up,
                                                         prop::OnlySwf9Up};
                // The table starts at version 6: "8foo" picks entry 2, OnlySwf8Up, and is then
                // shortened to foo.
                flags = byVersion[first - '6'];
                name.remove(0, 1);
            } else if (first == '1') {
                if (name.size() > 1 && name[1] == u'0') {
                    flags = prop::OnlySwf10Up;
                    name.remove(0, 2);
                } else {
                    name.remove(0, 1);
                }
            }
        }
        // This also catches an entry that was nothing but a version prefix, such as "8".
        if (name.isEmpty())
            continue;
        Object* f = nativeByNumber(vm, table, number);
        if (!f)
            continue;
        // An accessor is not written through; it goes to define() like a new name. The version
        // flags are used in that branch alone.
        if (Property* p = o->findOwn(name, true); p && !p->isAccessor())
            p->value = Value(f);
        else
            o->define(name, Value(f), flags);
    }
    return Value();
}

Value gIsFinite(Vm& vm, CallArgs& c) { return Value(c.count() > 0 && std::isfinite(vm.toNumber(c.arg(0)))); }

Value gEscape(Vm& vm, CallArgs& c)
{
    if (c.count() == 0)
        return Value();
    QString s = vm.toString(c.arg(0));
    // The choice of bytes shows in the output: é is escaped as %C3%A9 from version 6 on and as %E9
    // before.
    QByteArray bytes = vm.currentVersion() >= 6 ? s.toUtf8() : s.toLatin1();
    QString out;
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        // char may be signed, and a negative value would index before the start of the hex table.
        auto u = uint8_t(ch);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
            out += QChar(u);
        } else {
            out += '%';
            out += QChar(hex[u >> 4]);
            out += QChar(hex[u & 15]);
        }
    }
    return Value(vm.str(out));
}

// Gives 0 to 15, or -1 for a character that is not a hex digit.
int hexValue(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes are collected first and decoded together at the end, because one character may span
// several escapes: from version 6 on, %C3%A9 has to become a single é.
Value gUnescape(Vm& vm, CallArgs& c)
{
    if (c.count() == 0)
        return Value();
    QString s = vm.toString(c.arg(0));
    QByteArray bytes;
    const QByteArray src = s.toUtf8();
    for (int i = 0; i < src.size(); ++i) {
        // Both digits must lie inside the text. A cut-off "%4" at the end, or a "%zz", is copied
        // as it stands.
        if (src[i] == '%' && i + 2 < src.size() + 0 && i + 2 <= src.size() - 1 + 0) {
            int h = hexValue(uint8_t(src[i + 1])), l = hexValue(uint8_t(src[i + 2]));
            if (h >= 0 && l >= 0) {
                bytes.append(char(h * 16 + l));
                // Skipping the digits means decoded output is not looked at again: "%2541" gives
                // "%41", not "A".
                i += 2;
                continue;
            }
        }
        bytes.append(src[i]);
    }
    return Value(vm.str(vm.currentVersion() >= 6 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes)));
}

// Accepts (function, ms, args...) or (object, method name, ms, args...); `next` is the position of
// the interval. The function form is tried first, so a function followed by a name has that name
// read as its interval. Other shapes, or a missing interval, give undefined and start no timer.
Value addTimer(Vm& vm, CallArgs& c, bool repeat)
{
    Vm::Internals& in = vm.internals();
    Timer t;
    t.repeat = repeat;
    size_t next;
    if (Object* f = c.arg(0).object(); f && f->isFunction()) {
        t.fn = c.arg(0);
        next = 1;
    } else if (f && c.count() >= 2) {
        t.fn = c.arg(0);
        t.method = vm.toStr(c.arg(1));
        next = 2;
    } else {
        return Value();
    }
    if (c.count() <= next)
        return Value();
    double ms = vm.toNumber(c.arg(next));
    // NaN, infinite and negative intervals become 0, which makes the timer due at the next tick.
    if (!std::isfinite(ms) || ms < 0)
        ms = 0;
    t.interval = ms;
    for (size_t i = next + 1; i < c.count(); ++i)
        t.args.push_back(c.arg(i));
    t.due = vm.host().timerMs() + ms;
    // Once more than 100,000 timers are stored, new ones are refused and the script gets undefined
    // instead of an id.
    if (in.timers.size() > 100'000)
        return Value();
    t.id = in.nextTimerId++;
    in.timers.emplace(t.id, std::move(t));
    return Value(double(in.nextTimerId - 1));
}

Value gSetInterval(Vm& vm, CallArgs& c) { return addTimer(vm, c, true); }
Value gSetTimeout(Vm& vm, CallArgs& c) { return addTimer(vm, c, false); }

// Serves both clearInterval and clearTimeout. Ids come from one counter, so either name cancels
// either kind, and an id no longer stored is ignored.
Value gClearTimer(Vm& vm, CallArgs& c)
{
    double id = vm.toNumber(c.arg(0));
    if (std::isfinite(id))
        vm.internals().timers.erase(int(id));
    return Value();
}

// Installed as updateAfterEvent, so that scripts can call it without effect.
Value gNoop(Vm&, CallArgs&) { return Value(); }

} // namespace

void installGlobalFunctions(Vm& vm, Object* global)
{
    vm.method(global, QStringLiteral("parseInt"), gParseInt);
    vm.method(global, QStringLiteral("parseFloat"), gParseFloat);
    vm.method(global, QStringLiteral("isNaN"), gIsNaN);
    vm.method(global, QStringLiteral("isFinite"), gIsFinite);
    vm.method(global, QStringLiteral("ASnative"), gAsNative);
    vm.method(global, QStringLiteral("ASSetNative"), gAsSetNative);
    vm.method(global, QStringLiteral("escape"), gEscape);
    vm.method(global, QStringLiteral("unescape"), gUnescape);
    vm.method(global, QStringLiteral("setInterval"), gSetInterval);
    vm.method(global, QStringLiteral("setTimeout"), gSetTimeout, prop::Hidden | prop::OnlySwf8Up);
    vm.method(global, QStringLiteral("clearInterval"), gClearTimer);
    vm.method(global, QStringLiteral("clearTimeout"), gClearTimer, prop::Hidden | prop::OnlySwf8Up);
    vm.method(global, QStringLiteral("updateAfterEvent"), gNoop);
    const uint16_t k = prop::DontEnum | prop::DontDelete | prop::ReadOnly;
    global->define(QStringLiteral("NaN"), Value(std::numeric_limits<double>::quiet_NaN()), k);
    global->define(QStringLiteral("Infinity"), Value(std::numeric_limits<double>::infinity()), k);
}

void Vm::tick()
{
    const double now = host_.timerMs();
    // Timers due now, in due order; each runs at most once per tick.
    std::vector<int> due;
    for (const auto& [id, t] : in_->timers)
        if (t.due <= now)
            due.push_back(id);
    // Timers due at the same moment run in order of id, which is the order they were created in.
    std::sort(due.begin(), due.end(), [&](int a, int b) {
        const Timer& x = in_->timers.at(a);
        const Timer& y = in_->timers.at(b);
        return x.due != y.due ? x.due < y.due : a < b;
    });
    // Ids are kept instead of iterators because a callback can add or clear timers. One cleared by
    // an earlier callback in this tick is not found and is skipped.
    for (int id : due) {
        auto it = in_->timers.find(id);
        if (it == in_->timers.end())
            continue;
        // The call works on a copy, since the callback may erase the stored entry, and a one-shot
        // timer is erased before it runs.
        Timer t = it->second;
        // Rescheduling happens before the call, so clearing the timer from its own callback
        // sticks. A late timer does not make up missed runs: due 100, interval 10 and now 150
        // gives max(110, 150) = 150. An interval of 0 counts as 1 ms.
        if (t.repeat)
            it->second.due = std::max(t.due + std::max(t.interval, 1.0), now);
        else
            in_->timers.erase(it);
        Object* o = t.fn.object();
        if (!o)
            continue;
        // The method is looked up by name at each firing, so a script that replaces it affects
        // timers already running.
        if (t.method) {
            Value m = get(o, t.method->text);
            call(m, t.fn, t.args);
        } else {
            call(t.fn, Value(), t.args);
        }
    }
    deliverLoads();
    pollSockets(*this);
    pollStreams(*this);
    maybeCollect();
}

void Vm::deliverLoads()
{
    // Loads that finished since the last delivery.
    std::vector<PendingLoad> loads;
    // Swapping leaves the member list empty, so loads queued during delivery wait for the next
    // call and cannot invalidate the loop's iterators.
    loads.swap(in_->loads);
    for (PendingLoad& l : loads)
        deliverLoad(*this, l);
}

} // namespace swf::avm1
