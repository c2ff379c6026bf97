/*
 * Turns a JSON array of recorded events into InputEvent values, and separately hands one such
 * value to a Player. parseInputScript reads position, button and key from every entry whatever its
 * type, then sets the kind and the fields special to it. deliverInput switches on that kind and
 * passes on just the fields the matching player call takes. Keys the lookup helpers do not know
 * get code 0, and no state is kept between calls.
 */
#include "swf/input_script.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace swf {
namespace {

// Key codes of the named keys the recorded lists use (the movie's codes, as Key.getCode gives).
int namedKeyCode(const QString& name)
{
    // Left and right variants share a code, so the side of a modifier key is lost. Names must
    // match exactly, including case.
    static const std::pair<const char*, int> table[] = {
        {"Backspace", 8},  {"Tab", 9},          {"Enter", 13},        {"LeftShift", 16}, {"RightShift", 16},
        {"Shift", 16},     {"LeftControl", 17}, {"RightControl", 17}, {"Control", 17},   {"LeftAlt", 18},
        {"RightAlt", 18},  {"Alt", 18},         {"Pause", 19},        {"CapsLock", 20},  {"Escape", 27},
        {"Space", 32},     {"PageUp", 33},      {"PageDown", 34},     {"End", 35},       {"Home", 36},
        {"ArrowLeft", 37}, {"Left", 37},        {"ArrowUp", 38},      {"Up", 38},        {"ArrowRight", 39},
        {"Right", 39},     {"ArrowDown", 40},   {"Down", 40},         {"Insert", 45},    {"Delete", 46},
        {"NumLock", 144},  {"ScrollLock", 145}, {"F1", 112},          {"F2", 113},       {"F3", 114},
        {"F4", 115},       {"F5", 116},         {"F6", 117},          {"F7", 118},       {"F8", 119},
        {"F9", 120},       {"F10", 121},        {"F11", 122},         {"F12", 123},
    };
    for (const auto& [n, code] : table)
        if (name == QLatin1String(n))
            return code;
    return 0;
}

// Key code for a key that types `ch`: letters give their upper-case code, digits theirs, and the
// punctuation keys of a US keyboard their own codes.
int charKeyCode(char32_t ch)
{
    // For example 'a' (97) becomes 97 - 97 + 65 = 65, the same code as 'A'.
    if (ch >= 'a' && ch <= 'z')
        return int(ch - 'a' + 'A');
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
        return int(ch);
    // The plain and shifted characters of one key share a case, so ';' and ':' both give 186.
    // Shifted digits such as '!' have no case and give 0.
    switch (ch) {
    case ' ':
        return 32;
    case ';':
    case ':':
        return 186;
    case '=':
    case '+':
        return 187;
    case ',':
    case '<':
        return 188;
    case '-':
    case '_':
        return 189;
    case '.':
    case '>':
        return 190;
    case '/':
    case '?':
        return 191;
    case '`':
    case '~':
        return 192;
    case '[':
    case '{':
        return 219;
    case '\\':
    case '|':
        return 220;
    case ']':
    case '}':
        return 221;
    case '\'':
    case '"':
        return 222;
    default:
        return 0;
    }
}

char32_t firstCodepoint(const QString& s)
{
    if (s.isEmpty())
        return 0;
    // A QString holds characters above U+FFFF as two surrogates; converting to UCS-4 first returns
    // such a character whole instead of its first half.
    const QList<uint> ucs4 = s.toUcs4();
    return ucs4.isEmpty() ? 0 : char32_t(ucs4.front());
}

MouseButton buttonNamed(const QString& name)
{
    if (name == QLatin1String("Right"))
        return MouseButton::Right;
    if (name == QLatin1String("Middle"))
        return MouseButton::Middle;
    // Everything else counts as Left, including the empty string that a missing "btn" produces.
    return MouseButton::Left;
}

} // namespace

std::vector<InputEvent> parseInputScript(const QByteArray& json, QString* error)
{
    std::vector<InputEvent> events;
    QJsonParseError parseError{};
    QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A document whose root is an object parses without error, so the array test is needed as
    // well; the message tells the two failures apart.
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()) {
        // The error pointer may be null. It is written on failure only, so a caller that tests the
        // string must pass it in empty.
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                         ? QStringLiteral("input events: %1").arg(parseError.errorString())
                         : QStringLiteral("input events: not a list");
        return {};
    }
    for (const QJsonValue& v : doc.array()) {
        // One bad entry discards the events already collected, so the result is never a partial
        // list. An empty input array also returns an empty vector, and only the error string
        // distinguishes the two.
        if (!v.isObject()) {
            if (error)
                *error = QStringLiteral("input events: an entry is not an object");
            return {};
        }
        const QJsonObject o = v.toObject();
        const QString type = o.value(QLatin1String("type")).toString();
        InputEvent e;
        // A missing or non-array "pos" reads as an empty array, so the size test fails and the
        // position stays at (0, 0).
        const QJsonArray pos = o.value(QLatin1String("pos")).toArray();
        if (pos.size() == 2)
            e.pos = QPointF(pos[0].toDouble(), pos[1].toDouble());
        e.button = buttonNamed(o.value(QLatin1String("btn")).toString());
        const QJsonValue key = o.value(QLatin1String("key"));
        // A key is either an object such as {"Char": "a"}, giving character 'a' and code 65, or a
        // plain name such as "Enter", giving code 13 and a carriage return.
        if (key.isObject()) {
            e.character = firstCodepoint(key.toObject().value(QLatin1String("Char")).toString());
            e.keyCode = charKeyCode(e.character);
        } else if (key.isString()) {
            e.keyCode = namedKeyCode(key.toString());
            // Named keys that also type something get their control character here; the rest, such
            // as the arrows, leave the character at 0.
            if (e.keyCode == 32)
                e.character = ' ';
            else if (e.keyCode == 13)
                e.character = '\r';
            else if (e.keyCode == 9)
                e.character = '\t';
            else if (e.keyCode == 8)
                e.character = 8;
            else if (e.keyCode == 27)
                e.character = 27;
        }
        // A type that matches no branch leaves the kind at its default, and the event is still
        // appended, so the result has one event per list entry.
        if (type == QLatin1String("MouseMove"))
            e.kind = InputEvent::Kind::MouseMove;
        else if (type == QLatin1String("MouseDown"))
            e.kind = InputEvent::Kind::MouseDown;
        else if (type == QLatin1String("MouseUp"))
            e.kind = InputEvent::Kind::MouseUp;
        else if (type == QLatin1String("KeyDown"))
            e.kind = InputEvent::Kind::KeyDown;
        else if (type == QLatin1String("KeyUp"))
            e.kind = InputEvent::Kind::KeyUp;
        else if (type == QLatin1String("TextInput")) {
            e.kind = InputEvent::Kind::TextInput;
            // Replaces whatever character a "key" value may have set above.
            e.character = firstCodepoint(o.value(QLatin1String("codepoint")).toString());
        } else if (type == QLatin1String("TextControl")) {
            e.kind = InputEvent::Kind::TextControl;
            e.text = o.value(QLatin1String("code")).toString();
        } else if (type == QLatin1String("ImePreedit")) {
            e.kind = InputEvent::Kind::ImePreedit;
            e.text = o.value(QLatin1String("text")).toString();
            const QJsonArray cursor = o.value(QLatin1String("cursor")).toArray();
            // Only the first element is used; one that is not an integer falls back to -1, the
            // same value as when the array is absent.
            if (!cursor.isEmpty())
                e.cursor = cursor.at(0).toInt(-1);
        } else if (type == QLatin1String("SetClipboardText")) {
            e.kind = InputEvent::Kind::SetClipboardText;
            e.text = o.value(QLatin1String("text")).toString();
        } else if (type == QLatin1String("FocusGained"))
            e.kind = InputEvent::Kind::FocusGained;
        else if (type == QLatin1String("FocusLost"))
            e.kind = InputEvent::Kind::FocusLost;
        else if (type == QLatin1String("Wait"))
            e.kind = InputEvent::Kind::Wait;
        events.push_back(e);
    }
    return events;
}

void deliverInput(Player& player, const InputEvent& e)
{
    switch (e.kind) {
    case InputEvent::Kind::MouseMove:
        player.mouseMove(e.pos);
        break;
    case InputEvent::Kind::MouseDown:
        player.mouseDown(e.pos, e.button);
        break;
    case InputEvent::Kind::MouseUp:
        player.mouseUp(e.pos, e.button);
        break;
    case InputEvent::Kind::KeyDown:
        player.keyDown(e.keyCode, e.character);
        break;
    case InputEvent::Kind::KeyUp:
        player.keyUp(e.keyCode, e.character);
        break;
    case InputEvent::Kind::TextInput:
        player.textInput(e.character);
        break;
    case InputEvent::Kind::TextControl:
        player.textControl(e.text);
        break;
    case InputEvent::Kind::ImePreedit:
        player.imePreedit(e.text, e.cursor);
        break;
    case InputEvent::Kind::SetClipboardText:
        player.setClipboardText(e.text);
        break;
    case InputEvent::Kind::FocusGained:
        player.setFocused(true);
        break;
    case InputEvent::Kind::FocusLost:
        player.setFocused(false);
        break;
    // Ignored events end here together with Wait, without touching the player.
    default:
        break;
    }
}

} // namespace swf
