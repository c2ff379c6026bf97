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
// The field's definition with its current text, for drawing; `withView` adds its scroll position
// and, while it has the keyboard, its selection and caret.
std::shared_ptr<const EditTextDef> textFieldDrawDef(const Clip& field, bool withView = true);
// Whether a caret shows at this time of the player clock: on and off each half second.
bool caretBlinkOn(double clockMs);

// Where a field's text stands and can go: scroll and hscroll as they apply to the text it holds
// now, and their largest values; bottomScroll is the last whole line in view.
struct ScrollView {
    int scroll = 1, maxScroll = 1, bottomScroll = 1;
    int hscroll = 0, maxHScroll = 0;
};
ScrollView scrollViewOf(const Clip& field);
// The same from a layout of all of the field's lines (measureTextField) the caller has.
ScrollView scrollViewOf(const Clip& field, const EditTextLayout& all);
// Scrolls a field the least that brings its caret into view, as typing into it does.
void revealCaret(Clip& field);
// The field laid out as it is drawn, every line included (textWidth, textHeight, line metrics).
EditTextLayout measureTextField(const Clip& field);
// A field whose autoSize is set takes the size of its text (keeping the side autoSize names).
void applyAutoSize(Clip& field);
// The character index a click at `local` (twips, field space) puts the caret before.
int caretIndexAt(const Clip& field, QPointF local);

} // namespace swf
