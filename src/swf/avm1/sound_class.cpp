// The Sound class: sounds a script attaches by linkage name or loads from a local MP3 file, and
// the volume and routing of the clip a Sound object targets (or of the whole player).
//
// Volume, pan and the four routing levels are kept as the integers scripts set, per target, and
// read back as set: getPan is worked out from the left-to-left and right-to-right levels the way
// the original player does, odd results for out-of-range values included. The mixer gets the
// same levels as fractions, clamped to what it can play.

#include "swf/avm1/display_classes.h"

#include "swf/audio/playeraudio.h"
#include "swf/runtime/clip.h"
#include "swf/runtime/script_stage.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace swf::avm1 {
namespace {

class SoundObject final : public Object {
public:
    explicit SoundObject(Object* proto) : Object(proto, ObjectClass::Host) {}

    // With a target, it is found again by its path on every use, as the original player does: a
    // renamed clip is no longer the Sound's target. A target given as a string is kept as written
    // and resolved from the timeline of the script that uses the Sound, so it may name a clip made
    // later, or another one from another timeline.
    bool hasTarget = false;
    bool relativeTarget = false;
    QString targetPath;
    const SoundDef* attached = nullptr;
    std::shared_ptr<const audio::PcmSound> loaded;
    qint64 loadedBytes = -1;
    audio::Mixer::ChannelId channel = 0;
    double lastPositionMs = 0;
    // The ID3 frames of the last loaded file, names and texts in file order.
    std::vector<std::pair<QString, QString>> id3;

    // duration and position (from SWF 6) read the sound while no own property hides them.
    bool getSpecial(Vm& vm, const QString& name, Value& out) override;
};

ScriptStage& stageOf(Vm& vm) { return static_cast<ScriptStage&>(vm.host()); }
audio::PlayerAudio* audioOf(Vm& vm) { return stageOf(vm).audio(); }

SoundObject* thisSound(CallArgs& c) { return dynamic_cast<SoundObject*>(c.thisValue.object()); }

// The mixer group of the Sound object's target: 0 for the whole player; nothing when the target
// clip is gone.
std::optional<uint64_t> groupOf(Vm& vm, SoundObject* s)
{
    if (!s->hasTarget)
        return uint64_t(0);
    StageObject* base = s->relativeTarget ? vm.currentTarget() : nullptr;
    if (s->relativeTarget && !base)
        return std::nullopt;
    if (auto* clip = s->targetPath.isEmpty() ? nullptr : dynamic_cast<Clip*>(vm.resolveTarget(s->targetPath, base)))
        return clip->soundKey;
    return std::nullopt;
}

// setVolume and setPan convert the way the original player's machine code does: anything out of
// the 32-bit range, NaN included, becomes the lowest integer.
int32_t truncatingInt(double d)
{
    if (std::isnan(d) || d >= 2147483648.0 || d < -2147483648.0)
        return INT32_MIN;
    return int32_t(d);
}

int32_t levelArg(Vm& vm, CallArgs& c) { return c.count() == 0 ? 0 : truncatingInt(vm.toNumber(c.arg(0))); }

void applyLevels(Vm& vm, uint64_t group, const ScriptSoundLevels& l)
{
    audio::PlayerAudio* audio = audioOf(vm);
    if (!audio)
        return;
    auto fraction = [](int32_t percent, double low) { return std::clamp(percent / 100.0, low, 10.0); };
    audio::SoundTransform t;
    t.volume = fraction(l.volume, 0);
    t.ll = fraction(l.ll, -10);
    t.lr = fraction(l.lr, -10);
    t.rl = fraction(l.rl, -10);
    t.rr = fraction(l.rr, -10);
    audio->setTransform(group, t);
}

// Reads or changes the levels of the object's target.
template <typename F>
Value withLevels(Vm& vm, CallArgs& c, F&& f)
{
    SoundObject* s = thisSound(c);
    if (!s)
        return Value();
    const std::optional<uint64_t> group = groupOf(vm, s);
    if (!group)
        return Value();
    ScriptSoundLevels& levels = stageOf(vm).soundLevels[*group];
    const ScriptSoundLevels before = levels;
    Value result = f(levels);
    if (!(levels == before))
        applyLevels(vm, *group, levels);
    return result;
}

int64_t panOf(const ScriptSoundLevels& l)
{
    // Wider than 32 bits: |INT32_MIN| must not overflow.
    return l.ll == 100 ? std::abs(int64_t(l.rr)) - 100 : 100 - std::abs(int64_t(l.ll));
}

Value soundCtor(Vm& vm, CallArgs& c)
{
    Object* proto = nullptr;
    if (c.callee)
        proto = vm.get(c.callee, QStringLiteral("prototype")).object();
    auto* s = vm.heap().make<SoundObject>(proto ? proto : vm.objectProto);
    // new Sound() speaks for the whole player; new Sound(x) for x's clip, or nothing when none.
    if (!c.arg(0).isUndefined()) {
        s->hasTarget = true;
        const Value& target = c.arg(0);
        if (target.isString()) {
            s->relativeTarget = true;
            s->targetPath = vm.toString(target);
        } else {
            s->targetPath = constructorTargetPath(vm, target);
        }
    }
    return Value(static_cast<Object*>(s));
}

Value soundAttach(Vm& vm, CallArgs& c)
{
    SoundObject* s = thisSound(c);
    audio::PlayerAudio* audio = audioOf(vm);
    if (!s || !audio || c.count() == 0)
        return Value();
    // A Sound whose target clip cannot be found attaches nothing.
    if (!groupOf(vm, s))
        return Value();
    if (const SoundDef* def = audio->exportedSound(vm.toString(c.arg(0)))) {
        s->attached = def;
        s->loaded.reset();
        s->loadedBytes = -1;
        s->channel = 0;
        s->lastPositionMs = 0;
    }
    return Value();
}

void startSound(Vm& vm, SoundObject* s, double offsetSeconds, int loops)
{
    audio::PlayerAudio* audio = audioOf(vm);
    const std::optional<uint64_t> group = groupOf(vm, s);
    if (!audio || !group)
        return;
    std::shared_ptr<const audio::PcmSound> pcm = s->attached ? audio->decoded(*s->attached) : s->loaded;
    if (!pcm)
        return;
    ScriptStage& stage = stageOf(vm);
    const uint64_t cookie = stage.nextSoundKey();
    s->channel = audio->startObjectSound(std::move(pcm), s->attached ? s->attached->id : 0, offsetSeconds, loops,
                                         *group, cookie);
    if (!s->channel)
        return;
    // Sounds stopped by stopAllSounds never complete either; keep the list short.
    if (stage.soundsPlaying.size() >= audio::Mixer::kMaxChannels)
        std::erase_if(stage.soundsPlaying,
                      [&](const auto& entry) { return !audio->mixer().isActive(entry.second.channel); });
    stage.soundsPlaying[cookie] = {s, s->channel};
}

Value soundStart(Vm& vm, CallArgs& c)
{
    if (SoundObject* s = thisSound(c)) {
        const double offset = c.count() > 0 ? vm.toNumber(c.arg(0)) : 0;
        const double loops = c.count() > 1 ? vm.toNumber(c.arg(1)) : 1;
        startSound(vm, s, std::isfinite(offset) ? offset : 0,
                   std::isfinite(loops) ? int(std::clamp(loops, 1.0, 1e6)) : 1);
    }
    return Value();
}

Value soundStop(Vm& vm, CallArgs& c)
{
    SoundObject* s = thisSound(c);
    audio::PlayerAudio* audio = audioOf(vm);
    if (!s || !audio)
        return Value();
    const std::optional<uint64_t> group = groupOf(vm, s);
    if (!group)
        return Value();
    if (s->channel && audio->mixer().isActive(s->channel))
        s->lastPositionMs = audio->positionMs(s->channel);
    if (c.count() > 0) {
        if (const SoundDef* def = audio->exportedSound(vm.toString(c.arg(0))))
            audio->stopObjectSounds(*group, def->id);
    } else {
        audio->stopObjectSounds(*group);
    }
    // Stopped channels never complete: forget them.
    std::erase_if(stageOf(vm).soundsPlaying,
                  [&](const auto& entry) { return !audio->mixer().isActive(entry.second.channel); });
    return Value();
}

bool hasSound(const SoundObject* s) { return s->attached || s->loaded; }

Value soundDuration(Vm&, CallArgs& c)
{
    SoundObject* s = thisSound(c);
    if (!s || !hasSound(s))
        return Value();
    const double ms = s->attached ? audio::PlayerAudio::durationMs(*s->attached) : std::round(s->loaded->durationMs());
    return Value(ms);
}

Value soundPosition(Vm& vm, CallArgs& c)
{
    SoundObject* s = thisSound(c);
    if (!s || !hasSound(s))
        return Value();
    if (audio::PlayerAudio* audio = audioOf(vm); audio && s->channel && audio->mixer().isActive(s->channel))
        s->lastPositionMs = audio->positionMs(s->channel);
    return Value(std::round(s->lastPositionMs));
}

Value soundBytes(Vm&, CallArgs& c)
{
    SoundObject* s = thisSound(c);
    if (!s || s->loadedBytes < 0)
        return Value();
    return Value(double(s->loadedBytes));
}

// --- ID3 tags --------------------------------------------------------------------------------

// A text as an ID3 frame stores it: `encoding` 0 Latin-1, 1 UTF-16 with a byte order mark,
// 2 UTF-16 big-endian, 3 UTF-8; ends at its terminator or the end. `used` gets the bytes taken,
// terminator included.
QString id3Text(const QByteArray& b, qsizetype from, int encoding, qsizetype* used = nullptr)
{
    const bool wide = encoding == 1 || encoding == 2;
    qsizetype end = from;
    if (wide) {
        while (end + 1 < b.size() && (b[end] != 0 || b[end + 1] != 0))
            end += 2;
    } else {
        while (end < b.size() && b[end] != 0)
            ++end;
    }
    const qsizetype stop = std::min(end, b.size());
    if (used)
        *used = std::min(b.size(), end + (wide ? 2 : 1)) - from;
    const QByteArray raw = b.mid(from, stop - from);
    switch (encoding) {
    case 0:
        return QString::fromLatin1(raw);
    case 3:
        return QString::fromUtf8(raw);
    default: {
        bool little = false;
        qsizetype i = 0;
        if (encoding == 1 && raw.size() >= 2) {
            const auto b0 = uchar(raw[0]), b1 = uchar(raw[1]);
            if (b0 == 0xFF && b1 == 0xFE) {
                little = true;
                i = 2;
            } else if (b0 == 0xFE && b1 == 0xFF) {
                i = 2;
            }
        }
        QString out;
        for (; i + 1 < raw.size(); i += 2) {
            const auto hi = uchar(raw[little ? i + 1 : i]), lo = uchar(raw[little ? i : i + 1]);
            out += QChar(char16_t((hi << 8) | lo));
        }
        return out;
    }
    }
}

// The text and comment frames of an ID3 version 2.3 or 2.4 tag at the start of `file`.
std::vector<std::pair<QString, QString>> readId3(const QByteArray& file)
{
    std::vector<std::pair<QString, QString>> frames;
    if (file.size() < 10 || !file.startsWith("ID3"))
        return frames;
    const int version = uchar(file[3]);
    if (version < 3 || version > 4)
        return frames;
    auto syncsafe = [&](qsizetype at) {
        return (qsizetype(uchar(file[at]) & 0x7F) << 21) | (qsizetype(uchar(file[at + 1]) & 0x7F) << 14)
               | (qsizetype(uchar(file[at + 2]) & 0x7F) << 7) | qsizetype(uchar(file[at + 3]) & 0x7F);
    };
    auto plain = [&](qsizetype at) {
        return (qsizetype(uchar(file[at])) << 24) | (qsizetype(uchar(file[at + 1])) << 16)
               | (qsizetype(uchar(file[at + 2])) << 8) | qsizetype(uchar(file[at + 3]));
    };
    const qsizetype end = std::min(file.size(), 10 + syncsafe(6));
    qsizetype at = 10;
    if ((uchar(file[5]) & 0x40) && at + 4 <= end) // an extended header goes first
        at += version == 4 ? syncsafe(at) : plain(at) + 4;
    while (at + 10 <= end && file[at] != 0) {
        const QString id = QString::fromLatin1(file.mid(at, 4));
        const qsizetype size = version == 4 ? syncsafe(at + 4) : plain(at + 4);
        const qsizetype body = at + 10;
        if (size <= 0 || body + size > end)
            break;
        const QByteArray data = file.mid(body, size);
        at = body + size;
        const int encoding = uchar(data[0]);
        if (encoding > 3)
            continue;
        if (id == QLatin1String("COMM")) {
            if (data.size() < 4)
                continue;
            qsizetype used = 0;
            id3Text(data, 4, encoding, &used); // the short description
            frames.emplace_back(id, id3Text(data, 4 + used, encoding));
        } else if (id.startsWith(u'T') && id != QLatin1String("TXXX")) {
            frames.emplace_back(id, id3Text(data, 1, encoding));
        }
    }
    return frames;
}

// Gives the Sound its `id3` object: each frame under its own name, the common ones also under the
// names the player documents. A frame that comes again adds its text to the list under its own
// name; the common name keeps the last. Scripts cannot replace the object, but one of their own
// that was there first stays.
void defineId3(Vm& vm, SoundObject* s)
{
    if (vm.hasOwn(s, QStringLiteral("id3")))
        return;
    static const std::pair<const char*, const char*> kNames[] = {
        {"COMM", "comment"}, {"TALB", "album"}, {"TCON", "genre"}, {"TIT2", "songname"},
        {"TPE1", "artist"},  {"TRCK", "track"}, {"TYER", "year"},
    };
    // No prototype: the object has nothing but its frames.
    Object* id3 = vm.heap().make<Object>(nullptr);
    for (const auto& [id, text] : s->id3) {
        for (const auto& [frame, name] : kNames)
            if (id == QLatin1String(frame))
                id3->define(QLatin1String(name), Value(vm.str(text)));
        QString all = text;
        if (const Property* before = id3->findOwn(id, true))
            all = vm.toString(before->value) + u',' + text;
        id3->define(id, Value(vm.str(all)));
    }
    s->define(QStringLiteral("id3"), Value(id3), prop::ReadOnly);
}

Value soundLoad(Vm& vm, CallArgs& c)
{
    SoundObject* s = thisSound(c);
    if (!s || c.count() == 0)
        return Value();
    const std::optional<QByteArray> bytes = vm.host().loadLocalFile(vm.toString(c.arg(0)));
    std::shared_ptr<const audio::PcmSound> pcm = bytes ? audio::PlayerAudio::decodeMp3File(*bytes) : nullptr;
    // A new load replaces what the object played.
    if (audio::PlayerAudio* audio = audioOf(vm); audio && s->channel)
        audio->mixer().stop(s->channel);
    s->attached = nullptr;
    s->loaded = pcm;
    s->loadedBytes = pcm ? bytes->size() : -1;
    s->id3 = pcm ? readId3(*bytes) : std::vector<std::pair<QString, QString>>{};
    s->channel = 0;
    s->lastPositionMs = 0;
    // onLoad comes with the next frame, as a load would.
    stageOf(vm).soundLoadsDone.push_back({s, pcm != nullptr});
    if (pcm && vm.toBoolean(c.arg(1)))
        startSound(vm, s, 0, 1); // a streaming sound plays as soon as it arrives
    return Value();
}

Value soundNoop(Vm&, CallArgs&) { return Value(); }

Value soundSetVolume(Vm& vm, CallArgs& c)
{
    const int32_t v = levelArg(vm, c);
    return withLevels(vm, c, [&](ScriptSoundLevels& l) {
        l.volume = v;
        return Value();
    });
}

Value soundGetVolume(Vm& vm, CallArgs& c)
{
    return withLevels(vm, c, [](ScriptSoundLevels& l) { return Value(double(l.volume)); });
}

Value soundSetPan(Vm& vm, CallArgs& c)
{
    const int32_t pan = levelArg(vm, c);
    return withLevels(vm, c, [&](ScriptSoundLevels& l) {
        // Wrapping 32-bit arithmetic, as the original's.
        if (pan >= 0) {
            l.ll = int32_t(uint32_t(100) - uint32_t(pan));
            l.rr = 100;
        } else {
            l.ll = 100;
            l.rr = int32_t(uint32_t(100) + uint32_t(pan));
        }
        l.lr = l.rl = 0;
        return Value();
    });
}

Value soundGetPan(Vm& vm, CallArgs& c)
{
    return withLevels(vm, c, [](ScriptSoundLevels& l) { return Value(double(panOf(l))); });
}

Value soundSetTransform(Vm& vm, CallArgs& c)
{
    Object* o = c.arg(0).object();
    if (!o)
        return Value();
    return withLevels(vm, c, [&](ScriptSoundLevels& l) {
        const std::pair<const char*, int32_t*> fields[] = {{"ll", &l.ll}, {"lr", &l.lr}, {"rl", &l.rl}, {"rr", &l.rr}};
        for (const auto& [name, field] : fields) {
            const QString key = QLatin1String(name);
            if (vm.hasOwn(o, key)) // inherited levels are not read
                *field = vm.toInt32(vm.get(o, key));
        }
        return Value();
    });
}

Value soundGetTransform(Vm& vm, CallArgs& c)
{
    return withLevels(vm, c, [&](ScriptSoundLevels& l) {
        Object* t = vm.newObject();
        t->define(QStringLiteral("ll"), Value(double(l.ll)));
        t->define(QStringLiteral("lr"), Value(double(l.lr)));
        t->define(QStringLiteral("rr"), Value(double(l.rr)));
        t->define(QStringLiteral("rl"), Value(double(l.rl)));
        return Value(t);
    });
}

} // namespace

void installSoundClass(Vm& vm, Object* global)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(soundCtor, proto, true);
    global->define(QStringLiteral("Sound"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
    const std::pair<const char*, NativeFn> always[] = {
        {"getPan", soundGetPan}, {"getTransform", soundGetTransform}, {"getVolume", soundGetVolume},
        {"setPan", soundSetPan}, {"setTransform", soundSetTransform}, {"setVolume", soundSetVolume},
        {"stop", soundStop},     {"attachSound", soundAttach},        {"start", soundStart},
    };
    for (const auto& [name, fn] : always)
        vm.method(proto, QLatin1String(name), fn);
    const std::pair<const char*, NativeFn> fromSwf6[] = {
        {"getDuration", soundDuration}, {"setDuration", soundNoop}, {"getPosition", soundPosition},
        {"setPosition", soundNoop},     {"loadSound", soundLoad},   {"getBytesLoaded", soundBytes},
        {"getBytesTotal", soundBytes},
    };
    for (const auto& [name, fn] : fromSwf6)
        vm.method(proto, QLatin1String(name), fn, prop::Hidden | prop::OnlySwf6Up);
}

bool SoundObject::getSpecial(Vm& vm, const QString& name, Value& out)
{
    if (vm.currentVersion() < 6)
        return false;
    const Qt::CaseSensitivity cs = vm.caseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool duration = name.compare(QLatin1String("duration"), cs) == 0;
    if (!duration && name.compare(QLatin1String("position"), cs) != 0)
        return false;
    if (findOwn(name, vm.caseSensitive()))
        return false;
    CallArgs call;
    call.thisValue = Value(static_cast<Object*>(this));
    out = duration ? soundDuration(vm, call) : soundPosition(vm, call);
    return true;
}

void deliverSoundEvents(ScriptStage& stage, Vm& vm)
{
    audio::PlayerAudio* audio = stage.audio();
    if (audio) {
        for (uint64_t cookie : audio->takeCompleted()) {
            const auto it = stage.soundsPlaying.find(cookie);
            if (it == stage.soundsPlaying.end())
                continue;
            const ScriptStage::PlayingSound ended = it->second;
            stage.soundsPlaying.erase(it);
            // A sound that played to its end stands at its end.
            if (auto* s = dynamic_cast<SoundObject*>(ended.object); s && s->channel == ended.channel && hasSound(s))
                s->lastPositionMs =
                    s->attached ? audio::PlayerAudio::durationMs(*s->attached) : s->loaded->durationMs();
            vm.callMethod(ended.object, QStringLiteral("onSoundComplete"));
        }
    }
    deliverSoundLoads(stage, vm);
}

void deliverSoundLoads(ScriptStage& stage, Vm& vm)
{
    // Loads that handlers start arrive in the same delivery, as local files are at hand; the
    // rounds are bounded so that a handler loading again and again cannot hold the frame.
    for (int round = 0; round < 64 && !stage.soundLoadsDone.empty(); ++round) {
        std::vector<std::pair<Object*, bool>> loads;
        loads.swap(stage.soundLoadsDone);
        for (const auto& [sound, ok] : loads) {
            if (auto* s = dynamic_cast<SoundObject*>(sound); ok && s && !s->id3.empty()) {
                defineId3(vm, s);
                vm.callMethod(sound, QStringLiteral("onID3"));
            }
            const Value args[] = {Value(ok)};
            vm.callMethod(sound, QStringLiteral("onLoad"), args);
        }
    }
}

} // namespace swf::avm1
