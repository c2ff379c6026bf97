// The MovieClipLoader class: loads a movie or a picture into a clip or a level and tells its
// listeners how it goes (onLoadStart, onLoadProgress, onLoadComplete, onLoadInit, onLoadError).
// The events go out through the loader's own broadcastMessage, so a script that replaces that
// method sees every one of them. The loading itself is the scripted stage's (movie_loads.cpp).

#include "swf/avm1/display_classes.h"

#include "swf/runtime/script_stage.h"

#include <cmath>

namespace swf::avm1 {
namespace {

ScriptStage& stageOf(Vm& vm) { return static_cast<ScriptStage&>(vm.host()); }

// What a loader's target names: a level by number, a clip, or a clip's path from the running
// timeline. `level` is set for numbers; null when nothing is named.
Clip* targetOf(Vm& vm, const Value& v, int* level)
{
    *level = -1;
    ScriptStage& stage = stageOf(vm);
    if (v.isNumber()) {
        if (!std::isfinite(v.num) || v.num < 0 || v.num > 1e6)
            return nullptr;
        *level = int(v.num);
        return stage.levelClip(*level);
    }
    if (Object* o = v.object()) {
        if (!o->isStageObject())
            return nullptr;
        return dynamic_cast<Clip*>(vm.resolveClip(static_cast<StageObject*>(o)));
    }
    if (v.isString())
        return dynamic_cast<Clip*>(vm.resolveTarget(vm.toString(v), stage.runningTarget()));
    return nullptr;
}

Value loaderCtor(Vm& vm, CallArgs& c)
{
    Object* self = c.thisValue.object();
    if (!self)
        return Value();
    // A broadcaster that also listens to itself: handlers set on the loader hear its events.
    if (Object* bc = vm.get(vm.global(), QStringLiteral("AsBroadcaster")).object()) {
        Value args[] = {Value(self)};
        vm.callMethod(bc, QStringLiteral("initialize"), args);
    }
    if (Object* list = vm.get(self, QStringLiteral("_listeners")).object()) {
        Value args[] = {Value(self)};
        vm.callMethod(list, QStringLiteral("push"), args);
    }
    return c.thisValue;
}

Value loaderLoadClip(Vm& vm, CallArgs& c)
{
    Object* self = c.thisValue.object();
    if (!self || c.count() < 2 || !c.arg(0).isString())
        return Value(false);
    int level = -1;
    Clip* target = targetOf(vm, c.arg(1), &level);
    if (!target && level < 0)
        return Value(false);
    return Value(stageOf(vm).requestMovieLoad(target, level, vm.toString(c.arg(0)), self));
}

Value loaderUnloadClip(Vm& vm, CallArgs& c)
{
    int level = -1;
    Clip* target = targetOf(vm, c.arg(0), &level);
    if (!target && level < 0)
        return Value(false);
    return Value(stageOf(vm).requestMovieLoad(target, level, QString(), nullptr));
}

// { bytesLoaded, bytesTotal } of what the target shows; undefined when the argument names no
// target at all (no argument, null, a plain object).
Value loaderGetProgress(Vm& vm, CallArgs& c)
{
    const Value& arg = c.arg(0);
    if (arg.isNullish())
        return Value();
    if (Object* o = arg.object(); o && !o->isStageObject())
        return Value();
    int level = -1;
    Clip* target = targetOf(vm, arg, &level);
    Object* out = vm.newObject();
    Value bytes;
    if (target)
        bytes = Value(stageOf(vm).bytesLoadedOf(target));
    out->define(QStringLiteral("bytesLoaded"), bytes);
    out->define(QStringLiteral("bytesTotal"), bytes);
    return Value(out);
}

} // namespace

void installMovieClipLoaderClass(Vm& vm, Object* global)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(loaderCtor, proto);
    global->define(QStringLiteral("MovieClipLoader"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
    vm.method(proto, QStringLiteral("loadClip"), loaderLoadClip);
    vm.method(proto, QStringLiteral("unloadClip"), loaderUnloadClip);
    vm.method(proto, QStringLiteral("getProgress"), loaderGetProgress);
}

} // namespace swf::avm1
