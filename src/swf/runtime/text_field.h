#pragma once
// TextField properties of a clip that is a text field (text, htmlText, colours, flags).

#include "swf/avm1/vm.h"

#include <memory>

namespace swf {

class Clip;
struct EditTextDef;

bool textFieldGet(Clip& field, avm1::Vm& vm, const QString& name, avm1::Value& out);
bool textFieldSet(Clip& field, avm1::Vm& vm, const QString& name, const avm1::Value& v);
// The field's definition with its current text, for drawing.
std::shared_ptr<const EditTextDef> textFieldDrawDef(const Clip& field);

} // namespace swf
