// Typing into the focused input field: characters replace the selection, editing commands move
// the caret or delete, and every change is told to the field's listeners (onChanged).

#include "swf/runtime/script_stage.h"
#include "swf/runtime/text_field.h"

#include "swf/runtime/clip.h"
#include "swf/runtime/clip_parts.h"

#include <algorithm>
#include <vector>

namespace swf {
namespace {

// Longest text typing or pasting makes in a field.
constexpr qsizetype kMaxTypedText = 1 << 20;

// Whether `restrict` lets `c` in. Listed characters and ranges ("a-z") let in, those after a '^'
// keep out (another '^' switches back); a backslash takes the next character as it is. ASCII letters kept
// out in one case come in as the other case when that one is let in (see insertTyped). A '-'
// that starts an item reaches from the first character ("-z"), one with nothing after it means
// nothing, and a range written backwards holds its first character only. The last item that
// matches decides; a list that starts with '^' lets in everything else.
bool restrictAllows(const QString& restrict, QChar c)
{
    struct Token {
        QChar ch;
        bool escaped;
    };
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < restrict.size(); ++i) {
        if (restrict[i] == u'\\') {
            if (i + 1 < restrict.size()) // a backslash at the end stands for nothing
                tokens.push_back({restrict[++i], true});
        } else
            tokens.push_back({restrict[i], false});
    }
    auto plain = [&](size_t i, char16_t ch) { return i < tokens.size() && !tokens[i].escaped && tokens[i].ch == ch; };
    bool allowed = plain(0, u'^');
    bool including = true;
    auto apply = [&](QChar from, QChar to) {
        if (from > to)
            to = from;
        if (c >= from && c <= to)
            allowed = including;
    };
    for (size_t i = 0; i < tokens.size();) {
        if (plain(i, u'^')) {
            including = !including;
            ++i;
        } else if (plain(i, u'-')) {
            if (i + 1 < tokens.size() && !plain(i + 1, u'-') && !plain(i + 1, u'^')) {
                apply(QChar(0), tokens[i + 1].ch);
                i += 2;
            } else {
                ++i;
            }
        } else if (plain(i + 1, u'-') && i + 2 < tokens.size()) {
            apply(tokens[i].ch, tokens[i + 2].ch);
            i += 3;
        } else {
            apply(tokens[i].ch, tokens[i].ch);
            ++i;
        }
    }
    return allowed;
}

Clip* typingTarget(Clip* focus)
{
    if (!focus || focus->removed || focus->kind != Clip::Kind::EditText || !focus->text)
        return nullptr;
    return focus->text->type == u"input" ? focus : nullptr;
}

int selBegin(const TextFieldState& t) { return std::min(t.selAnchor, t.selCaret); }
int selEnd(const TextFieldState& t) { return std::max(t.selAnchor, t.selCaret); }

// Replaces the selection with what of `typed` the field takes; true when the text changed.
bool insertTyped(TextFieldState& t, const QString& typed)
{
    const int length = int(t.text.size());
    const int from = std::clamp(selBegin(t), 0, length), to = std::clamp(selEnd(t), from, length);
    QString accepted;
    for (QChar c : typed) {
        if (c == u'\n')
            c = u'\r';
        if (c == u'\r' && !t.def->multiline)
            continue;
        if (t.hasRestrict && c != u'\r' && !restrictAllows(t.restrict, c)) {
            // An ASCII letter kept out in one case comes in as the other case when that is let in.
            const QChar other = c.unicode() >= 0x80 ? c : c.isUpper() ? c.toLower() : c.toUpper();
            if (other == c || !restrictAllows(t.restrict, other))
                continue;
            c = other;
        }
        accepted.append(c);
    }
    qsizetype room = kMaxTypedText - (length - (to - from));
    if (t.def->maxLength > 0)
        room = std::min<qsizetype>(room, t.def->maxLength - (length - (to - from)));
    accepted.truncate(std::max<qsizetype>(0, room));
    if (accepted.isEmpty() && from == to)
        return false;
    t.text.replace(from, to - from, accepted);
    t.htmlText = t.text;
    t.selAnchor = t.selCaret = from + int(accepted.size());
    return true;
}

} // namespace

void ScriptStage::textInput(char32_t codepoint)
{
    start();
    vm_->startFrameBudget();
    Clip* field = typingTarget(focus);
    if (!field || codepoint < 0x20 || codepoint == 0x7F)
        return;
    if (insertTyped(*field->text, QString::fromUcs4(&codepoint, 1)))
        fieldChanged(field);
    if (!field->removed)
        revealCaret(*field);
    runQueue();
}

void ScriptStage::imePreedit(const QString& text, int cursor)
{
    start();
    vm_->startFrameBudget();
    Clip* field = typingTarget(focus);
    if (!field)
        return;
    TextFieldState& t = *field->text;
    int length = int(t.text.size());
    // The new composition takes the place of the previous one, or of the selection.
    if (t.preeditLength > 0) {
        const int from = std::clamp(t.preeditStart, 0, length);
        t.text.remove(from, std::min(t.preeditLength, length - from));
        t.selAnchor = t.selCaret = from;
        length = int(t.text.size());
    }
    const int from = std::clamp(selBegin(t), 0, length), to = std::clamp(selEnd(t), from, length);
    const QString composed = text.left(std::max<qsizetype>(0, kMaxTypedText - (length - (to - from))));
    t.text.replace(from, to - from, composed);
    t.htmlText = t.text;
    t.preeditStart = from;
    t.preeditLength = int(composed.size());
    const int caret = cursor < 0 ? t.preeditLength : std::min(cursor, t.preeditLength);
    t.selAnchor = t.selCaret = from + caret;
    revealCaret(*field);
    runQueue();
}

void ScriptStage::textControl(const QString& command)
{
    start();
    vm_->startFrameBudget();
    Clip* field = typingTarget(focus);
    if (!field)
        return;
    TextFieldState& t = *field->text;
    const int length = int(t.text.size());
    bool changed = false;
    if (command == u"Enter") {
        changed = insertTyped(t, QStringLiteral("\r"));
    } else if (command == u"Backspace" || command == u"Delete") {
        if (selBegin(t) == selEnd(t)) {
            const int at = std::clamp(t.selCaret, 0, length);
            if (command == u"Backspace" ? at > 0 : at < length) {
                const int from = command == u"Backspace" ? at - 1 : at;
                t.text.remove(from, 1);
                t.selAnchor = t.selCaret = from;
                changed = true;
            }
        } else {
            changed = insertTyped(t, QString());
        }
        t.htmlText = t.text;
    } else if (command == u"MoveLeft" || command == u"MoveRight") {
        const int at = command == u"MoveLeft" ? (selBegin(t) == selEnd(t) ? t.selCaret - 1 : selBegin(t))
                                              : (selBegin(t) == selEnd(t) ? t.selCaret + 1 : selEnd(t));
        t.selAnchor = t.selCaret = std::clamp(at, 0, length);
    } else if (command == u"SelectAll") {
        t.selAnchor = 0;
        t.selCaret = length;
    } else if (command == u"Copy" || command == u"Cut") {
        // A password field never gives its text away, not even by cutting it.
        if (!t.def->password && selBegin(t) < selEnd(t)) {
            clipboardText = t.text.mid(selBegin(t), selEnd(t) - selBegin(t));
            if (command == u"Cut")
                changed = insertTyped(t, QString());
        }
    } else if (command == u"Paste" && !clipboardText.isEmpty()) {
        changed = insertTyped(t, clipboardText);
    }
    if (changed)
        fieldChanged(field);
    if (!field->removed)
        revealCaret(*field);
    runQueue();
}

void ScriptStage::fieldChanged(Clip* field)
{
    const avm1::Value args[] = {avm1::Value(vm_->str(QStringLiteral("onChanged"))),
                                avm1::Value(static_cast<avm1::Object*>(field))};
    vm_->callMethod(field, QStringLiteral("broadcastMessage"), args);
}

} // namespace swf
