#pragma once
// The display classes scripts see (MovieClip, Button, TextField, Key, Mouse, Stage, Color,
// Selection), installed into _global by the scripted stage.

#include "swf/avm1/vm.h"

namespace swf {
class ScriptStage;
}

namespace swf::avm1 {

void installDisplayClasses(ScriptStage& stage, Vm& vm, Object* global);

} // namespace swf::avm1
