// TextField.prototype beyond the basic properties: the properties as accessors scripts can list,
// selection editing (replaceSel, replaceText), text formats and the broadcaster every field is.

#include "swf/avm1/text_classes.h"

#include "swf/model/edittext_html.h"
#include "swf/model/font.h"
#include "swf/runtime/clip.h"
#include "swf/runtime/clip_parts.h"
#include "swf/runtime/text_field.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {
namespace {

// Longest text a field holds; edits that would grow it further are cut.
constexpr qsizetype kMaxFieldText = 1 << 22;

// Gives the live text field behind a script value, or null when the value is no object, no stage
// object, another kind of clip, a clip without text state, or one already removed. The
// script-facing functions below start with it, so a method called on some other object falls
// through to a plain return, and code past the check may use f->text freely.
Clip* fieldOf(const Value& v)
{
    Object* o = v.object();
    if (!o || !o->isStageObject())
        return nullptr;
    auto* clip = dynamic_cast<Clip*>(o);
    return clip && clip->kind == Clip::Kind::EditText && clip->text && !clip->removed ? clip : nullptr;
}

// One getter and one setter function serve all the properties that installTextFieldClass defines.
// Which property is meant is told by the string stored in the called function object's data. A
// callee that is not native, or carries no string, gives an empty name.
QString accessorName(CallArgs& c)
{
    auto* f = dynamic_cast<NativeFunction*>(c.callee);
    return f && f->data.isString() ? f->data.str->text : QString();
}

Value fieldPropGet(Vm& vm, CallArgs& c)
{
    Value out;
    // What textFieldGet reports is not looked at: a name it does not fill in leaves `out` as the
    // empty Value it started as.
    if (Clip* f = fieldOf(c.thisValue))
        textFieldGet(*f, vm, accessorName(c), out);
    return out;
}

// Fields keep what a script writes to a property they do not model yet; other objects that
// inherit from TextField.prototype ignore the write.
Value fieldPropSet(Vm& vm, CallArgs& c)
{
    Clip* f = fieldOf(c.thisValue);
    const QString name = accessorName(c);
    // A name that textFieldSet turns down is defined on the field object itself, not on the
    // prototype, so one field's value does not show up on the others.
    if (f && !textFieldSet(*f, vm, name, c.arg(0)))
        f->define(name, c.arg(0));
    return Value();
}

// Replaces the selection with `text`; the caret ends after it.
void replaceRange(Clip& f, int from, int to, const QString& text)
{
    TextFieldState& t = *f.text;
    const int length = int(t.text.size());
    // `from` is clamped first because it is the lower bound for `to`. A reversed range thus
    // becomes an empty one: with 10 characters, from 8 and to 3 give 8 and 8, a plain insertion at
    // 8.
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    // The room left is the limit less what stays after the removal. A field at the full 4194304
    // characters that loses 3 can take 3 new ones. The max with 0 is needed because left() with a
    // negative count returns the whole string.
    QString insert = text.left(std::max<qsizetype>(0, kMaxFieldText - (length - (to - from))));
    t.text.replace(from, to - from, insert);
    t.htmlText = t.text;
    // Counted from `insert`, not `text`: after a cut the caret must still lie within the field.
    t.selAnchor = t.selCaret = from + int(insert.size());
}

Value fieldReplaceSel(Vm& vm, CallArgs& c)
{
    Clip* f = fieldOf(c.thisValue);
    if (!f || c.count() == 0)
        return Value();
    const TextFieldState& t = *f->text;
    // The caret may stand before the anchor when the selection was made backwards, so the two are
    // put in order here. When they are equal nothing is removed and the text goes in at the caret.
    replaceRange(*f, std::min(t.selAnchor, t.selCaret), std::max(t.selAnchor, t.selCaret), vm.toString(c.arg(0)));
    return Value();
}

int intArg(Vm& vm, const Value& v)
{
    const double d = vm.toNumber(v);
    return std::isfinite(d) ? int(std::clamp(std::trunc(d), -1e9, 1e9)) : 0;
}

// replaceText(begin, end, text)
Value fieldReplaceText(Vm& vm, CallArgs& c)
{
    Clip* f = fieldOf(c.thisValue);
    if (!f || c.count() < 3)
        return Value();
    // Saved before the edit because replaceRange moves both ends of the selection to the end of
    // the inserted text.
    const int anchor = f->text->selAnchor, caret = f->text->selCaret;
    replaceRange(*f, intArg(vm, c.arg(0)), intArg(vm, c.arg(1)), vm.toString(c.arg(2)));
    // The old positions come back as numbers, limited to the new length, and are not shifted along
    // with the text. With 10 characters and the caret at 8, removing the first 5 leaves the caret
    // at 5, the new end.
    f->text->selAnchor = std::min(anchor, int(f->text->text.size()));
    f->text->selCaret = std::min(caret, int(f->text->text.size()));
    return Value();
}

// The field's format: what its definition says, with what scripts set over it.
TextFormatValues effectiveFormat(Clip& f, const TextFormatValues& over)
{
    const EditTextDef& d = *f.text->def;
    // Each attribute gets a value from the definition or a fixed default before `over` is laid on
    // top, so the result has none unset. An empty url, for instance, is a set value and not a
    // missing one.
    TextFormatValues v;
    const FontDef* font = d.hasFont && f.movie ? f.movie->dictionary.font(d.fontId) : nullptr;
    v.font = font && !font->name.isEmpty() ? font->name : QStringLiteral("Times New Roman");
    // The definition measures in twips, 20 to the pixel, while formats use whole pixels: a
    // fontHeight of 240 reads as 12. applyToDefinition multiplies by the same 20 on the way back.
    v.size = int(std::lround(d.fontHeight / 20));
    v.color = (uint32_t(d.textColor.r) << 16) | (uint32_t(d.textColor.g) << 8) | d.textColor.b;
    v.bold = font && font->bold;
    v.italic = font && font->italic;
    v.underline = false;
    v.url = QString();
    v.target = QString();
    static const char* const aligns[] = {"left", "right", "center", "justify"};
    // The table must follow the numeric order of TextAlign. The mask keeps the index within its
    // four entries.
    v.align = QLatin1String(aligns[int(d.align) & 3]);
    v.leftMargin = int(std::lround(d.leftMargin / 20));
    v.rightMargin = int(std::lround(d.rightMargin / 20));
    v.indent = int(std::lround(d.indent / 20));
    v.leading = int(std::lround(d.leading / 20));
    v.blockIndent = 0;
    v.tabStops = std::vector<int>();
    v.bullet = false;
    v.kerning = false;
    v.letterSpacing = 0.0;
    // Tests whether an attribute is set, not whether it is true: a bold of false or a margin of 0
    // in `over` still replaces the value below it.
    auto take = [](auto& to, const auto& from) {
        if (from)
            to = from;
    };
    take(v.font, over.font);
    take(v.size, over.size);
    take(v.color, over.color);
    take(v.bold, over.bold);
    take(v.italic, over.italic);
    take(v.underline, over.underline);
    take(v.url, over.url);
    take(v.target, over.target);
    take(v.align, over.align);
    take(v.leftMargin, over.leftMargin);
    take(v.rightMargin, over.rightMargin);
    take(v.indent, over.indent);
    take(v.leading, over.leading);
    take(v.blockIndent, over.blockIndent);
    take(v.tabStops, over.tabStops);
    take(v.bullet, over.bullet);
    take(v.kerning, over.kerning);
    take(v.letterSpacing, over.letterSpacing);
    return v;
}

// Copies the attributes `from` sets into `to`.
void mergeFormat(TextFormatValues& to, const TextFormatValues& from)
{
    // An unset attribute leaves the earlier value alone, so merging can change an attribute but
    // cannot clear it. An attribute added to TextFormatValues needs a line here and in
    // effectiveFormat, or it is lost without notice.
    auto take = [](auto& a, const auto& b) {
        if (b)
            a = b;
    };
    take(to.font, from.font);
    take(to.size, from.size);
    take(to.color, from.color);
    take(to.bold, from.bold);
    take(to.italic, from.italic);
    take(to.underline, from.underline);
    take(to.url, from.url);
    take(to.target, from.target);
    take(to.align, from.align);
    take(to.leftMargin, from.leftMargin);
    take(to.rightMargin, from.rightMargin);
    take(to.indent, from.indent);
    take(to.leading, from.leading);
    take(to.blockIndent, from.blockIndent);
    take(to.tabStops, from.tabStops);
    take(to.bullet, from.bullet);
    take(to.kerning, from.kerning);
    take(to.letterSpacing, from.letterSpacing);
}

// The colour, size and alignment a format sets show in how the field is drawn.
void applyToDefinition(Clip& f, const TextFormatValues& v)
{
    // Callers merge `v` into the field's format before coming here, because the font lookup at the
    // end falls back on that format for whatever `v` leaves out.
    EditTextDef& d = *f.text->def;
    // The casts keep the low 8 bits of each shift: 0x336699 gives 0x33, 0x66 and 0x99. Bits above
    // the lowest 24 are dropped, and the colour is made fully opaque.
    if (v.color)
        d.textColor = Rgba{uint8_t(*v.color >> 16), uint8_t(*v.color >> 8), uint8_t(*v.color), 255};
    // A size of zero or less leaves the drawn height as it was. The cap of 10000 pixels comes to
    // 200000 twips.
    if (v.size && *v.size > 0)
        d.fontHeight = std::min(*v.size, 10000) * 20.0;
    // The names are compared exactly, case included, and one that matches none of the three means
    // left.
    if (v.align) {
        d.hasLayout = true;
        d.align = *v.align == u"right"     ? TextAlign::Right
                  : *v.align == u"center"  ? TextAlign::Center
                  : *v.align == u"justify" ? TextAlign::Justify
                                           : TextAlign::Left;
    }
    // Pixels to twips, clamped first: 12 becomes 240. Negative values are let through, down to
    // -10000 pixels. hasLayout is switched on only when a value is really set.
    auto twips = [&](const std::optional<int>& px, double& to) {
        if (px) {
            d.hasLayout = true;
            to = std::clamp(*px, -10000, 10000) * 20.0;
        }
    };
    twips(v.leftMargin, d.leftMargin);
    twips(v.rightMargin, d.rightMargin);
    twips(v.indent, d.indent);
    twips(v.leading, d.leading);
    // The finite check comes before the clamp because std::clamp would hand a NaN straight
    // through.
    if (v.letterSpacing && std::isfinite(*v.letterSpacing))
        d.letterSpacing = std::clamp(*v.letterSpacing, -1000.0, 1000.0) * 20.0;
    if (v.tabStops)
        d.tabStops = *v.tabStops;
    // A named font the movie embeds draws the text when the field embeds fonts; any other name is
    // a device font.
    if (v.font || v.bold || v.italic) {
        // A format that sets just bold looks up the remembered font name again, this time for its
        // bold face. When no name has been set at all, the lookup is skipped.
        const QString name = v.font ? *v.font : f.text->format.font.value_or(QString());
        const bool bold = v.bold.value_or(f.text->format.bold.value_or(false));
        const bool italic = v.italic.value_or(f.text->format.italic.value_or(false));
        const auto [id, font] = f.movie && !name.isEmpty() ? f.movie->dictionary.fontNamed(name, bold, italic)
                                                           : std::pair<uint16_t, const FontDef*>{};
        if (font) {
            d.hasFont = true;
            // The id goes with hasFont, since effectiveFormat uses fontId only when hasFont is
            // true.
            d.fontId = id;
        } else if (v.font) {
            // Reached only when the format itself names a font. If just a bold or italic face was
            // wanted and is not found, the field keeps the font it has.
            d.hasFont = false;
        }
    }
}

// An HTML field's bold, italic and underline come from its tags, not from its font: true or false
// when all of its text agrees, unset (null) when it is mixed.
void takeHtmlStyles(const Clip& f, TextFormatValues& v, const TextFormatValues& over)
{
    // A plain field has no tags to ask, so the styles effectiveFormat took from its font stand.
    if (!f.text->html)
        return;
    // any[k] starts false and all[k] true, as the neutral values for the "or" and "and" gathered
    // over the runs. Index 0 is bold, 1 italic and 2 underline, and the arrays further down keep
    // that order.
    bool any[3] = {false, false, false}, all[3] = {true, true, true};
    bool hasText = false;
    for (const HtmlParagraph& p : htmlParagraphs(f.text->htmlText.left(kMaxFieldText), f.text->def->multiline)) {
        for (const HtmlRun& r : p.runs) {
            // An empty run shows nothing, and counting its styles could make an evenly styled text
            // look mixed.
            if (r.text.isEmpty())
                continue;
            hasText = true;
            const bool styles[3] = {r.bold, r.italic, r.underline};
            for (int k = 0; k < 3; ++k) {
                any[k] = any[k] || styles[k];
                all[k] = all[k] && styles[k];
            }
        }
    }
    std::optional<bool>* fields[3] = {&v.bold, &v.italic, &v.underline};
    const std::optional<bool>* set[3] = {&over.bold, &over.italic, &over.underline};
    for (int k = 0; k < 3; ++k) {
        // A style that a script has set on the field wins over what the tags say.
        if (set[k]->has_value())
            continue;
        // This case has to come before the next: without any text, all[k] still holds its starting
        // true. With a bold "ab" and a plain "c", any is true and all is false, so bold ends up
        // unset.
        if (!hasText || !any[k])
            *fields[k] = false;
        else if (all[k])
            *fields[k] = true;
        else
            fields[k]->reset();
    }
}

Value fieldGetTextFormat(Vm& vm, CallArgs& c)
{
    Clip* f = fieldOf(c.thisValue);
    if (!f)
        return Value();
    // The full format is filled in first, then the three tag styles are corrected in place.
    // Arguments are not read, so a call that passes a range gets the format of the whole field
    // too.
    TextFormatValues v = effectiveFormat(*f, f->text->format);
    takeHtmlStyles(*f, v, f->text->format);
    return Value(newTextFormat(vm, v));
}

Value fieldGetNewTextFormat(Vm& vm, CallArgs& c)
{
    Clip* f = fieldOf(c.thisValue);
    if (!f)
        return Value();
    // Works on a copy, so asking does not alter the field. The layers, from weakest to strongest,
    // are the definition, the field's format and the format for new text.
    TextFormatValues over = f->text->format;
    mergeFormat(over, f->text->newFormat);
    return Value(newTextFormat(vm, effectiveFormat(*f, over)));
}

// setTextFormat([begin[, end],] format): the whole field takes the format's set attributes.
Value fieldSetTextFormat(Vm&, CallArgs& c)
{
    Clip* f = fieldOf(c.thisValue);
    if (!f || c.count() == 0)
        return Value();
    // The format is the last argument in each form of the call, and the indexes before it are not
    // read. A last argument that is no TextFormat object makes the call do nothing.
    const TextFormatValues* v = textFormatValues(c.arg(c.count() - 1).object());
    if (!v)
        return Value();
    // The order counts: applyToDefinition reads the merged format, and applyAutoSize comes last so
    // that it meets the updated definition.
    mergeFormat(f->text->format, *v);
    applyToDefinition(*f, *v);
    applyAutoSize(*f);
    return Value();
}

Value fieldSetNewTextFormat(Vm&, CallArgs& c)
{
    Clip* f = fieldOf(c.thisValue);
    if (!f || c.count() == 0)
        return Value();
    if (const TextFormatValues* v = textFormatValues(c.arg(0).object())) {
        // Kept apart from the field's own format, so that fieldGetNewTextFormat can lay it over
        // whatever setTextFormat changes later.
        mergeFormat(f->text->newFormat, *v);
        // New text replaces what the field shows: the field takes the format as it is.
        mergeFormat(f->text->format, *v);
        applyToDefinition(*f, *v);
    }
    return Value();
}

} // namespace

void installTextFieldClass(Vm& vm, Object* proto)
{
    if (!proto)
        return;
    // Listed by for-in in the reverse of this order; the last five belong to SWF 8 movies.
    static const char* const props[] = {"gridFitType",
                                        "antiAliasType",
                                        "thickness",
                                        "sharpness",
                                        "filters",
                                        "scroll",
                                        "maxscroll",
                                        "borderColor",
                                        "backgroundColor",
                                        "textColor",
                                        "tabIndex",
                                        "autoSize",
                                        "text",
                                        "type",
                                        "htmlText",
                                        "variable",
                                        "hscroll",
                                        "maxhscroll",
                                        "maxChars",
                                        "embedFonts",
                                        "html",
                                        "border",
                                        "background",
                                        "wordWrap",
                                        "password",
                                        "multiline",
                                        "selectable",
                                        "length",
                                        "bottomScroll",
                                        "textWidth",
                                        "textHeight",
                                        "restrict",
                                        "condenseWhite",
                                        "mouseWheelEnabled",
                                        "styleSheet"};
    for (size_t i = 0; i < std::size(props); ++i) {
        const QString name = QLatin1String(props[i]);
        // Each property has its own pair of function objects, because the name in their data is
        // all that sets one accessor apart from the next.
        NativeFunction* get = vm.newNative(fieldPropGet);
        NativeFunction* set = vm.newNative(fieldPropSet);
        get->data = set->data = Value(vm.str(name));
        // The version limit goes by position: the first five names in the table are the SWF 8
        // ones. A name inserted among or before them would shift the limit onto the wrong
        // property.
        proto->defineAccessor(name, get, set, i < 5 ? prop::OnlySwf8Up : 0);
    }
    vm.method(proto, QStringLiteral("replaceSel"), fieldReplaceSel);
    vm.method(proto, QStringLiteral("replaceText"), fieldReplaceText);
    vm.method(proto, QStringLiteral("getTextFormat"), fieldGetTextFormat);
    vm.method(proto, QStringLiteral("getNewTextFormat"), fieldGetNewTextFormat);
    vm.method(proto, QStringLiteral("setTextFormat"), fieldSetTextFormat);
    vm.method(proto, QStringLiteral("setNewTextFormat"), fieldSetNewTextFormat);
}

QString fieldHtmlText(Clip& f)
{
    const TextFieldState& t = *f.text;
    // A field defined as plain text gives its text back as it is, until a script makes it HTML.
    if (!t.html && !t.def->html)
        return t.text;
    // effectiveFormat leaves nothing unset, so the fallbacks given to value_or below do not come
    // into play.
    const TextFormatValues v = effectiveFormat(f, t.format);
    // The ampersand must go first. Done last, it would also hit the ones just added, turning "<"
    // into "&amp;lt;".
    auto escape = [](QString s) {
        s.replace(u'&', QLatin1String("&amp;"));
        s.replace(u'<', QLatin1String("&lt;"));
        s.replace(u'>', QLatin1String("&gt;"));
        return s;
    };
    // One FONT tag, built from the field's format, opens every paragraph. The colour is masked to
    // 24 bits and padded to six digits, so 0xFF comes out as 0000FF.
    const QString font =
        QStringLiteral("<FONT FACE=\"%1\" SIZE=\"%2\" COLOR=\"#%3\" LETTERSPACING=\"%4\" KERNING=\"%5\">")
            .arg(escape(v.font.value_or(QString())))
            .arg(v.size.value_or(12))
            .arg(QString::number(v.color.value_or(0) & 0xFFFFFF, 16).rightJustified(6, u'0').toUpper())
            .arg(v.letterSpacing.value_or(0))
            .arg(v.kerning.value_or(false) ? 1 : 0);
    QString out;
    // Margins, indent and leading other than none wrap each paragraph in a TEXTFORMAT.
    QString block;
    const std::pair<const char*, int> blockAttrs[] = {{"LEFTMARGIN", v.leftMargin.value_or(0)},
                                                      {"RIGHTMARGIN", v.rightMargin.value_or(0)},
                                                      {"INDENT", v.indent.value_or(0)},
                                                      {"LEADING", v.leading.value_or(0)}};
    for (const auto& [name, value] : blockAttrs)
        if (value != 0)
            block += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name)).arg(value);
    // A plain field's text reads as HTML with its characters escaped and a paragraph per line.
    QString source = t.htmlText.left(kMaxFieldText);
    // Reached when the definition says HTML but the field's state does not. The text is escaped
    // before the line breaks become tags, as otherwise those tags would be escaped too.
    if (!t.html) {
        source = t.text.left(kMaxFieldText).toHtmlEscaped();
        source.replace(u'\r', QLatin1String("<br>"));
        source.replace(u'\n', QLatin1String("<br>"));
    }
    // A plain field is split as multiline whatever its definition says, so that its line breaks
    // each start a paragraph.
    for (const HtmlParagraph& p : htmlParagraphs(source, t.def->multiline || !t.html)) {
        if (!block.isEmpty())
            out += QStringLiteral("<TEXTFORMAT") + block + u'>';
        // A paragraph's own alignment goes before the field's.
        const QString align = p.align.isEmpty() ? v.align.value_or(QStringLiteral("left")) : p.align;
        out +=
            p.bullet ? QStringLiteral("<LI>") + font : QStringLiteral("<P ALIGN=\"%1\">").arg(align.toUpper()) + font;
        for (const HtmlRun& r : p.runs) {
            QString run = escape(r.text);
            // The tags are wrapped from the inside out, so the nesting is fixed: text with all
            // three styles reads <B><I><U>text</U></I></B>.
            if (r.underline)
                run = QStringLiteral("<U>") + run + QStringLiteral("</U>");
            if (r.italic)
                run = QStringLiteral("<I>") + run + QStringLiteral("</I>");
            if (r.bold)
                run = QStringLiteral("<B>") + run + QStringLiteral("</B>");
            out += run;
        }
        // Closes in the reverse of the opening order, and tests the same p.bullet and block
        // conditions, so the tags stay paired.
        out += p.bullet ? QStringLiteral("</FONT></LI>") : QStringLiteral("</FONT></P>");
        if (!block.isEmpty())
            out += QStringLiteral("</TEXTFORMAT>");
    }
    return out;
}

void initTextFieldObject(Vm& vm, Clip* field)
{
    // Looked up at each call, so the object scripts currently have under this name is used. If it
    // is no longer an object, the field is left without broadcaster methods.
    Object* b = vm.get(vm.global(), QStringLiteral("AsBroadcaster")).object();
    if (!field || !b)
        return;
    const Value self(static_cast<Object*>(field));
    // This has to come first: initialize is what gives the field the addListener method that the
    // next line calls.
    vm.callMethod(b, QStringLiteral("initialize"), std::span<const Value>(&self, 1));
    vm.callMethod(field, QStringLiteral("addListener"), std::span<const Value>(&self, 1));
}

} // namespace swf::avm1
