// The Video class: a video character placed on the stage shows a NetStream once a script
// attaches one (attachVideo), until it is detached or cleared.

#include "swf/avm1/display_classes.h"
#include "swf/avm1/internal.h"
#include "swf/runtime/clip.h"
#include "swf/runtime/script_stage.h"

namespace swf::avm1 {
namespace {

Clip* thisVideo(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o || !o->isStageObject())
        return nullptr;
    return dynamic_cast<Clip*>(vm.resolveClip(static_cast<StageObject*>(o)));
}

// attachVideo(stream): a NetStream shows in the object; anything else (null too) detaches it.
Value videoAttach(Vm& vm, CallArgs& c)
{
    Clip* video = thisVideo(vm, c);
    if (!video)
        return Value();
    Object* source = c.count() > 0 ? c.arg(0).object() : nullptr;
    video->videoSource = source && isNetStream(source) ? source : nullptr;
    video->videoCleared = false;
    return Value();
}

// clear(): the picture goes until the stream shows its next one.
Value videoClear(Vm& vm, CallArgs& c)
{
    if (Clip* video = thisVideo(vm, c))
        video->videoCleared = true;
    return Value();
}

// width and height: the size of the picture the stream decodes, 0 before it shows one.
Value videoWidth(Vm& vm, CallArgs& c)
{
    Clip* video = thisVideo(vm, c);
    return Value(video && video->videoSource ? double(streamPicture(video->videoSource).width()) : 0.0);
}

Value videoHeight(Vm& vm, CallArgs& c)
{
    Clip* video = thisVideo(vm, c);
    return Value(video && video->videoSource ? double(streamPicture(video->videoSource).height()) : 0.0);
}

Value videoCtor(Vm&, CallArgs& c) { return c.thisValue; }

} // namespace

void installVideoClass(ScriptStage& stage, Vm& vm, Object* global)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(videoCtor, proto);
    global->define(QStringLiteral("Video"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
    vm.method(proto, QStringLiteral("attachVideo"), videoAttach);
    vm.method(proto, QStringLiteral("clear"), videoClear);
    proto->defineAccessor(QStringLiteral("width"), vm.newNative(videoWidth), nullptr, prop::DontEnum);
    proto->defineAccessor(QStringLiteral("height"), vm.newNative(videoHeight), nullptr, prop::DontEnum);
    proto->define(QStringLiteral("smoothing"), Value(false), prop::DontEnum);
    proto->define(QStringLiteral("deblocking"), Value(0), prop::DontEnum);
    stage.videoProto = proto;
}

} // namespace swf::avm1
