#pragma once
// The text classes scripts see besides TextField: TextFormat and TextSnapshot.

#include "swf/avm1/vm.h"
#include "swf/runtime/text_format.h"

namespace swf::avm1 {

void installTextFormatClass(Vm& vm, Object* global);
// The values of a TextFormat object; null for any other object.
TextFormatValues* textFormatValues(Object* o);
// A new TextFormat object (of whatever `TextFormat` names now) holding `values`.
Object* newTextFormat(Vm& vm, const TextFormatValues& values);

// The TextSnapshot class and MovieClip.getTextSnapshot.
void installTextSnapshotClass(Vm& vm, Object* global, Object* movieClipProto);

} // namespace swf::avm1
