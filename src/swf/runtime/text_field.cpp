/*
 * Reads and writes a text field's scripted properties by name, fits its box to the text, and works
 * out its scroll range, the character under a point and the definition to draw. State is split
 * between the clip's text object and the definition it points to; textFieldDrawDef merges both
 * into a fresh copy, and measuring lays out that copy. Setting a property that affects the layout
 * ends in applyAutoSize, which writes a new box and position back. Stored scroll values can
 * outlive the text they were set for, so scrollViewOf clamps them again on reading.
 */
#include "swf/runtime/text_field.h"

#include "swf/avm1/text_classes.h"
#include "swf/model/edittext_def.h"
#include "swf/model/edittext_html.h"
#include "swf/render/edittext_layout.h"
#include "swf/runtime/clip.h"
#include "swf/runtime/clip_parts.h"
#include "swf/runtime/script_stage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace swf {
namespace {

// Paragraphs and list items end with a break, <br> is one; a single-line field's paragraphs run
// together.
QString stripTags(const QString& html, bool multiline)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression breaks(QStringLiteral("</p>|</li>|<br\\s*/?>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lineBreaks(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    QString t = html;
    // The order of these steps matters. Breaks become returns while their tags still exist, the
    // remaining tags go next, and entities are decoded after that so a decoded less-than sign is
    // not taken for a tag. Two paragraphs holding a and b give a, return, b, return in a multiline
    // field and ab in a single-line one.
    t.replace(multiline ? breaks : lineBreaks, QStringLiteral("\r"));
    t.remove(tags);
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand comes last so that nothing is decoded twice: an escaped ampersand followed by
    // lt; must stay a literal entity and not turn into a less-than sign.
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

// HTML text sets its paragraphs' alignment: the first paragraph's, or left when it names none.
TextAlign htmlAlign(const QString& html)
{
    static const QRegularExpression para(QStringLiteral("<p\\b[^>]*\\balign\\s*=\\s*[\"']?(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Only the first 4096 characters are searched, which bounds the work on long text; an
    // alignment named further on has no effect.
    const QRegularExpressionMatch m = para.match(QStringView(html).left(4096));
    const QString a = m.hasMatch() ? m.captured(1).toLower() : QString();
    return a == u"right"     ? TextAlign::Right
           : a == u"center"  ? TextAlign::Center
           : a == u"justify" ? TextAlign::Justify
                             : TextAlign::Left;
}

bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

} // namespace

// False means the clip has no text state or the name is not a field property, and out is then left
// untouched.
bool textFieldGet(Clip& f, avm1::Vm& vm, const QString& n, avm1::Value& out)
{
    TextFieldState* t = f.text.get();
    if (!t)
        return false;
    EditTextDef& d = *t->def;
    if (is(n, "text") || is(n, "length") || is(n, "textWidth") || is(n, "textHeight"))
        f.stage.syncBoundText(&f);
    if (is(n, "text"))
        out = avm1::Value(vm.str(t->text));
    else if (is(n, "htmlText"))
        out = avm1::Value(vm.str(avm1::fieldHtmlText(f)));
    else if (is(n, "html"))
        out = avm1::Value(t->html);
    else if (is(n, "length"))
        out = avm1::Value(double(t->text.size()));
    else if (is(n, "textColor"))
        out = avm1::Value(double((d.textColor.r << 16) | (d.textColor.g << 8) | d.textColor.b));
    else if (is(n, "variable"))
        out = t->variable.isEmpty() ? avm1::Value::null() : avm1::Value(vm.str(t->variable));
    else if (is(n, "autoSize"))
        out = avm1::Value(vm.str(t->autoSize));
    else if (is(n, "wordWrap"))
        out = avm1::Value(d.wordWrap);
    else if (is(n, "multiline"))
        out = avm1::Value(d.multiline);
    else if (is(n, "password"))
        out = avm1::Value(d.password);
    else if (is(n, "border"))
        out = avm1::Value(t->border);
    else if (is(n, "background"))
        out = avm1::Value(t->background);
    else if (is(n, "selectable"))
        out = avm1::Value(t->selectable);
    else if (is(n, "embedFonts"))
        out = avm1::Value(d.useOutlines);
    else if (is(n, "textWidth") || is(n, "textHeight")) {
        // The layout measures in twips while scripts get whole pixels, rounded down: 250 twips is
        // 12.5 pixels and reads as 12.
        const EditTextLayout layout = measureTextField(f);
        const double twips = is(n, "textWidth") ? layout.textWidth : layout.textHeight(d.hasLayout ? d.leading : 0);
        out = avm1::Value(std::floor(twips / kTwipsPerPixel));
    } else if (is(n, "type"))
        out = avm1::Value(vm.str(t->type));
    else if (is(n, "antiAliasType"))
        out = avm1::Value(vm.str(t->antiAliasType));
    else if (is(n, "gridFitType"))
        out = avm1::Value(vm.str(t->gridFitType));
    else if (is(n, "thickness"))
        out = avm1::Value(t->thickness);
    else if (is(n, "sharpness"))
        out = avm1::Value(t->sharpness);
    else if (is(n, "condenseWhite"))
        out = avm1::Value(t->condenseWhite);
    else if (is(n, "mouseWheelEnabled"))
        out = avm1::Value(t->mouseWheelEnabled);
    else if (is(n, "restrict"))
        out = t->hasRestrict ? avm1::Value(vm.str(t->restrict)) : avm1::Value::null();
    else if (is(n, "maxChars"))
        out = d.maxLength > 0 ? avm1::Value(double(d.maxLength)) : avm1::Value::null();
    else if (is(n, "scroll") || is(n, "hscroll") || is(n, "maxscroll") || is(n, "maxhscroll")
             || is(n, "bottomScroll")) {
        f.stage.syncBoundText(&f);
        const ScrollView view = scrollViewOf(f);
        const int value = is(n, "scroll")       ? view.scroll
                          : is(n, "hscroll")    ? view.hscroll
                          : is(n, "maxscroll")  ? view.maxScroll
                          : is(n, "maxhscroll") ? view.maxHScroll
                                                : view.bottomScroll;
        out = avm1::Value(double(value));
    } else if (is(n, "backgroundColor"))
        out = avm1::Value(double((t->backgroundColor.r << 16) | (t->backgroundColor.g << 8) | t->backgroundColor.b));
    else if (is(n, "borderColor"))
        out = avm1::Value(double((t->borderColor.r << 16) | (t->borderColor.g << 8) | t->borderColor.b));
    else
        return false;
    return true;
}

// The result tells whether the name was recognised, not whether the value took effect: an unknown
// type or a read-only name still returns true.
bool textFieldSet(Clip& f, avm1::Vm& vm, const QString& n, const avm1::Value& v)
{
    TextFieldState* t = f.text.get();
    if (!t)
        return false;
    EditTextDef& d = *t->def;
    auto rgb = [&](Rgba& c) {
        // The low 24 bits hold red, green and blue; higher bits are dropped and alpha becomes
        // opaque. 0xFF8000 gives red 255, green 128, blue 0.
        uint32_t x = uint32_t(vm.toInt32(v));
        c = Rgba{uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x), 255};
    };
    if (is(n, "text")) {
        t->text = vm.toString(v);
        t->htmlText = t->text;
        // The selection stays where it was, within the new text.
        t->selAnchor = std::min(t->selAnchor, int(t->text.size()));
        t->selCaret = std::min(t->selCaret, int(t->text.size()));
    } else if (is(n, "htmlText")) {
        QString s = vm.toString(v);
        // Condensing runs before the string is stored, so the markup kept in htmlText and the
        // plain text derived from it agree.
        if (t->html && t->condenseWhite)
            s = condenseHtmlWhite(s, d.multiline, vm.currentVersion() < 8);
        if (t->html) {
            t->htmlText = s;
            t->text = stripTags(s, d.multiline);
            d.align = htmlAlign(s);
        } else {
            t->text = s;
        }
    } else if (is(n, "html"))
        t->html = vm.toBoolean(v);
    else if (is(n, "textColor"))
        rgb(d.textColor);
    else if (is(n, "variable"))
        t->variable = v.isNullish() ? QString() : vm.toString(v);
    else if (is(n, "autoSize")) {
        if (v.isBool())
            t->autoSize = v.boolean ? QStringLiteral("left") : QStringLiteral("none");
        else {
            QString s = vm.toString(v).toLower();
            t->autoSize = (s == u"left" || s == u"right" || s == u"center") ? s : QStringLiteral("none");
        }
    } else if (is(n, "wordWrap"))
        d.wordWrap = vm.toBoolean(v);
    else if (is(n, "multiline"))
        d.multiline = vm.toBoolean(v);
    else if (is(n, "password"))
        d.password = vm.toBoolean(v);
    else if (is(n, "border"))
        t->border = vm.toBoolean(v);
    else if (is(n, "background"))
        t->background = vm.toBoolean(v);
    else if (is(n, "selectable"))
        t->selectable = vm.toBoolean(v);
    else if (is(n, "embedFonts"))
        d.useOutlines = t->embedFonts = vm.toBoolean(v);
    else if (is(n, "type")) {
        QString s = vm.toString(v).toLower();
        if (s == u"input" || s == u"dynamic")
            t->type = s;
    } else if (is(n, "antiAliasType") || is(n, "gridFitType")) {
        // Only the names the runtime knows change the setting.
        const QString s = vm.toString(v);
        if (is(n, "antiAliasType") && (s == u"normal" || s == u"advanced"))
            t->antiAliasType = s;
        else if (is(n, "gridFitType") && (s == u"none" || s == u"pixel" || s == u"subpixel"))
            t->gridFitType = s;
    } else if (is(n, "thickness"))
        t->thickness = vm.toNumber(v);
    else if (is(n, "sharpness"))
        t->sharpness = vm.toNumber(v);
    else if (is(n, "condenseWhite"))
        t->condenseWhite = vm.toBoolean(v);
    else if (is(n, "mouseWheelEnabled"))
        t->mouseWheelEnabled = vm.toBoolean(v);
    else if (is(n, "restrict")) {
        // Nothing, null and "" lift the restriction.
        t->restrict = v.isNullish() ? QString() : vm.toString(v);
        t->hasRestrict = !t->restrict.isEmpty();
    } else if (is(n, "maxChars"))
        d.maxLength = v.isNullish() ? 0 : std::max(0, int(vm.toInt32(v)));
    else if (is(n, "scroll") || is(n, "hscroll")) {
        // Kept inside what the text allows now.
        f.stage.syncBoundText(&f);
        // With a maxScroll of 5, setting 9 stores 5 and setting 0 stores 1, because scroll counts
        // lines from 1 while hscroll counts pixels from 0. std::clamp needs an upper bound no
        // lower than the first, so maxScroll must be at least 1.
        const ScrollView view = scrollViewOf(f);
        const int wanted = int(vm.toInt32(v));
        if (is(n, "scroll"))
            t->scroll = std::clamp(wanted, 1, view.maxScroll);
        else
            t->hscroll = std::clamp(wanted, 0, view.maxHScroll);
    } else if (is(n, "backgroundColor"))
        rgb(t->backgroundColor);
    else if (is(n, "borderColor"))
        rgb(t->borderColor);
    else if (is(n, "length") || is(n, "textWidth") || is(n, "textHeight") || is(n, "maxscroll") || is(n, "maxhscroll")
             || is(n, "bottomScroll"))
        return true; // read-only
    else
        return false;
    // These properties change the measured text or how the box follows it, so the box is refitted
    // at once.
    if (is(n, "text") || is(n, "htmlText") || is(n, "autoSize") || is(n, "wordWrap") || is(n, "multiline")
        || is(n, "embedFonts"))
        applyAutoSize(f);
    return true;
}

void applyAutoSize(Clip& f)
{
    TextFieldState* t = f.text.get();
    if (!t || !t->def || t->autoSize == u"none")
        return;
    EditTextDef& d = *t->def;
    const EditTextLayout layout = measureTextField(f);
    // The box wraps the text and its 2 px gutter on each side; no text leaves just the gutters.
    const double leading = d.hasLayout ? d.leading : 0;
    const double textHeight = t->text.isEmpty() ? 0.0 : layout.linesHeight(leading);
    const double gutters = 2 * kTextGutter;
    // Only yMax moves, so the box grows down from its top. The clamp bounds the value before the
    // cast to int32_t.
    d.bounds.yMax = d.bounds.yMin + int32_t(std::clamp(std::round(textHeight + gutters), 0.0, 1e8));
    if (d.wordWrap)
        return; // wrapped text keeps the width and grows down
    // The old width must be read before xMax is overwritten, as the shift below needs both. With
    // xMin fixed, a box going from 2000 to 680 twips loses 1320 on its right; tx then gains 1320
    // for right, 660 for center and nothing for left.
    const double oldWidth = d.bounds.xMax - d.bounds.xMin;
    const double newWidth = std::clamp(std::round(layout.textWidth + gutters), 0.0, 1e8);
    d.bounds.xMax = d.bounds.xMin + int32_t(newWidth);
    // The side autoSize names stays put.
    if (t->autoSize == u"right")
        f.matrix.tx += oldWidth - newWidth;
    else if (t->autoSize == u"center")
        f.matrix.tx += std::round((oldWidth - newWidth) / 2);
}

EditTextLayout measureTextField(const Clip& f)
{
    // The view must stay off here: with it on, textFieldDrawDef can call scrollViewOf, which
    // measures again, and a scrolled field would recurse without end.
    const std::shared_ptr<const EditTextDef> d = textFieldDrawDef(f, false);
    if (!d)
        return {};
    const MovieData* movie = f.movie;
    const FontLookup fonts = [movie](uint16_t id) { return movie ? movie->dictionary.font(id) : nullptr; };
    return layoutEditText(*d, fonts, true);
}

ScrollView scrollViewOf(const Clip& f) { return scrollViewOf(f, measureTextField(f)); }

// Takes a finished layout so that a caller needing both does not measure twice; it must come from
// the same field in its present state.
ScrollView scrollViewOf(const Clip& f, const EditTextLayout& all)
{
    ScrollView view;
    const std::shared_ptr<const EditTextDef> d = textFieldDrawDef(f, false);
    if (!d)
        return view;
    view.maxScroll = maxScrollOf(all, *d);
    view.maxHScroll = maxHScrollOf(all, *d);
    // Text that shrank since a scroll was set shows its end.
    view.scroll = std::clamp(f.text->scroll, 1, view.maxScroll);
    view.hscroll = std::clamp(f.text->hscroll, 0, view.maxHScroll);
    view.bottomScroll = bottomScrollOf(all, *d, view.scroll);
    return view;
}

void revealCaret(Clip& f)
{
    if (!f.text || !f.text->def)
        return;
    TextFieldState& t = *f.text;
    const EditTextLayout all = measureTextField(f);
    if (all.lines.empty())
        return;
    const ScrollView view = scrollViewOf(f, all);
    const int line = int(all.lineOfIndex(t.selCaret)) + 1;
    const int inView = view.bottomScroll - view.scroll + 1;
    if (line < view.scroll)
        t.scroll = line;
    else if (line > view.bottomScroll)
        t.scroll = std::clamp(line - inView + 1, 1, view.maxScroll);
    // Sideways in whole pixels, so the caret stays just inside the box.
    const EditTextDef& d = *t.def;
    const double textLeft = d.bounds.xMin + kTextGutter;
    const double viewWidth = d.bounds.xMax - d.bounds.xMin - 2 * kTextGutter;
    const double caretX = all.xOfIndex(all.lines[size_t(line - 1)], t.selCaret) - textLeft;
    // The tiny subtraction keeps a rounding error on a whole pixel from raising the ceiling by
    // one. A caret at 2050 twips counts as pixel 103; in an unscrolled view 100 pixels wide,
    // hscroll becomes 3. Moving left rounds down instead, so the caret does not fall before the
    // left edge.
    const int px = int(std::ceil(caretX / kTwipsPerPixel - 1e-9));
    if (px < view.hscroll)
        t.hscroll = std::max(0, int(std::floor(caretX / kTwipsPerPixel)));
    else if (px > view.hscroll + int(viewWidth / kTwipsPerPixel))
        t.hscroll = px - int(viewWidth / kTwipsPerPixel);
}

int caretIndexAt(const Clip& f, QPointF local)
{
    const std::shared_ptr<const EditTextDef> d = textFieldDrawDef(f, false);
    if (!d)
        return 0;
    const EditTextLayout layout = measureTextField(f);
    const QString shown = displayedText(*d);
    if (layout.lines.empty()) // nothing to draw it with: after the last character
        return int(shown.size());
    // Lines scrolled off the top move the rest up.
    const size_t first = size_t(std::clamp(f.text->scroll - 1, 0, int(layout.lines.size()) - 1));
    // The point is moved into the unscrolled layout. With baselines at 300, 540 and 780 and a
    // scroll of 3, y grows by 480; hscroll is in pixels and becomes twips.
    const double y = local.y() + layout.lines[first].baseline - layout.lines[0].baseline;
    const double xAt = local.x() + std::max(0, f.text->hscroll) * kTwipsPerPixel;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const LaidOutLine& line = layout.lines[i];
        const bool last = i + 1 == layout.lines.size();
        // The first line whose bottom lies below y is taken, so a point above the text falls on
        // the first line and one below it on the last.
        if (last || y < line.baseline + line.descent) {
            double x = line.x;
            for (qsizetype k = 0; k < line.text.size(); ++k) {
                const double w = layout.advance(line.start + k, line.text[k], x - line.x);
                // A hit in the left half of a character puts the caret before it: for one spanning
                // 1000 to 1100, 1040 gives its own index and 1060 the next.
                if (xAt < x + w / 2)
                    return int(line.start + k);
                x += w;
            }
            return int(line.start + line.text.size());
        }
    }
    return int(shown.size());
}

std::shared_ptr<const EditTextDef> textFieldDrawDef(const Clip& f, bool withView)
{
    if (!f.text || !f.text->def)
        return nullptr;
    // A fresh copy lets the changes below serve one drawing or measurement and leaves the field's
    // own definition alone.
    auto d = std::make_shared<EditTextDef>(*f.text->def);
    const TextFieldState& t = *f.text;
    d->hasText = true;
    d->html = t.html;
    d->initialText = t.html ? t.htmlText : t.text;
    d->border = t.border;
    d->background = t.background;
    d->borderColor = t.borderColor;
    d->backgroundColor = t.backgroundColor;
    if (!withView)
        return d;
    if (t.scroll > 1 || t.hscroll > 0) {
        const ScrollView view = scrollViewOf(f);
        d->scroll = view.scroll;
        d->hscroll = view.hscroll;
    }
    // The field with the keyboard shows its selection, or its caret where a user may type.
    if (f.stage.focus == &f && !f.removed) {
        const int length = int(t.text.size());
        // The anchor lies after the caret when a selection runs backwards. Anchor 7 and caret 3
        // give 3 to 7, or 3 to 5 once the text has just five characters. Equal ends mean no
        // selection, and then a caret may show.
        const int from = std::clamp(std::min(t.selAnchor, t.selCaret), 0, length);
        const int to = std::clamp(std::max(t.selAnchor, t.selCaret), 0, length);
        if (from < to) {
            d->selectionFrom = from;
            d->selectionTo = to;
        } else if (t.type == u"input" && caretBlinkOn(f.stage.timerMs())) {
            d->caret = from;
        }
    }
    return d;
}

bool caretBlinkOn(double clockMs)
{
    constexpr double kBlinkHalfPeriodMs = 500;
    // The caret shows in the first half of each period: 1250 ms leaves 250, so it is on, and 1700
    // leaves 700, so it is off. Negative clocks count as 0, because fmod keeps the sign and would
    // report on throughout.
    return std::fmod(std::max(0.0, clockMs), 2 * kBlinkHalfPeriodMs) < kBlinkHalfPeriodMs;
}

} // namespace swf
