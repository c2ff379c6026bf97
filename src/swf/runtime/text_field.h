#pragma once
// TextField properties of a clip that is a text field (text, htmlText, colours, flags).

#include "swf/avm1/vm.h"

#include <QPointF>

#include <memory>

namespace swf {

class Clip;
struct EditTextDef;
struct EditTextLayout;

bool textFieldGet(Clip& field, avm1::Vm& vm, const QString& name, avm1::Value& out);
bool textFieldSet(Clip& field, avm1::Vm& vm, const QString& name, const avm1::Value& v);
// The field's definition with its current text, for drawing.
std::shared_ptr<const EditTextDef> textFieldDrawDef(const Clip& field);
// The field laid out as it is drawn, every line included (textWidth, textHeight, line metrics).
EditTextLayout measureTextField(const Clip& field);
// A field whose autoSize is set takes the size of its text (keeping the side autoSize names).
void applyAutoSize(Clip& field);
// The character index a click at `local` (twips, field space) puts the caret before.
int caretIndexAt(const Clip& field, QPointF local);

} // namespace swf
