#pragma once
// The text classes scripts see besides TextField: TextFormat and TextSnapshot.

#include "swf/avm1/vm.h"
#include "swf/runtime/text_format.h"

namespace swf {
class Clip;
}

namespace swf::avm1 {

void installTextFormatClass(Vm& vm, Object* global);
// The values of a TextFormat object; null for any other object.
TextFormatValues* textFormatValues(Object* o);
// A new TextFormat object (of whatever `TextFormat` names now) holding `values`.
Object* newTextFormat(Vm& vm, const TextFormatValues& values);

// The Selection object (focus and text selection); `selectionObject` receives it.
void installSelectionClass(Vm& vm, Object* global, Object*& selectionObject);
// Moves the keyboard focus (nullptr: nowhere), telling the objects and Selection's listeners.
void setFocus(Vm& vm, Clip* target);
// Where Tab (Shift+Tab backwards) moves the focus from the current one, in the tab order under
// `root`; null when nothing takes it.
Clip* nextTabStop(Vm& vm, Clip* root, bool backwards);

// TextField.prototype's properties and methods beyond the basic ones.
void installTextFieldClass(Vm& vm, Object* textFieldProto);
// Makes a new text field a broadcaster that listens to itself, as the runtime's fields are.
void initTextFieldObject(Vm& vm, Clip* field);
// htmlText as the field gives it back: an HTML field's text as paragraphs in its format.
QString fieldHtmlText(Clip& field);

// The TextSnapshot class and MovieClip.getTextSnapshot.
void installTextSnapshotClass(Vm& vm, Object* global, Object* movieClipProto);

} // namespace swf::avm1
