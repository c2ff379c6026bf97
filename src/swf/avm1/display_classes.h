#pragma once
// The display classes scripts see (MovieClip, Button, TextField, Key, Mouse, Stage, Color,
// Selection), installed into _global by the scripted stage.

#include "swf/avm1/vm.h"

#include <QImage>

namespace swf {
class Clip;
class ScriptStage;
} // namespace swf

namespace swf::avm1 {

void installDisplayClasses(ScriptStage& stage, Vm& vm, Object* global);
// Path of the clip a Sound or Color constructor names (a clip or a target path from `base`);
// empty when there is none.
QString constructorTargetPath(Vm& vm, const Value& arg);
// attachBitmap and beginBitmapFill on MovieClip, BitmapData.loadBitmap (bitmap_display.cpp).
void installBitmapDisplay(Vm& vm, Object* global, Object* movieClipProto);
// The Color class.
void installColorClass(Vm& vm, Object* global);
// flash.geom.Transform, and a clip's `transform` property read and assigned.
void installTransformClass(Vm& vm, Object* global);
Value clipTransform(Vm& vm, Clip& clip);
void setClipTransform(Vm& vm, Clip& clip, const Value& v);
// The MovieClipLoader class.
void installMovieClipLoaderClass(Vm& vm, Object* global);
// The Sound class.
void installSoundClass(Vm& vm, Object* global);
// The Video class (video_class.cpp); `stage.videoProto` receives its prototype.
void installVideoClass(ScriptStage& stage, Vm& vm, Object* global);
// The picture a NetStream shows now (null when it shows none), for the Video objects attached
// to it (net_classes.cpp).
QImage streamPicture(Object* stream);
// Calls onSoundComplete for Sound objects whose sound played to its end and onLoad for sounds
// loaded since the last call. Once per frame.
void deliverSoundEvents(ScriptStage& stage, Vm& vm);
// Only the loads (onID3, onLoad), as the first frame ends.
void deliverSoundLoads(ScriptStage& stage, Vm& vm);

} // namespace swf::avm1
