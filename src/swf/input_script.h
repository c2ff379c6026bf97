#pragma once
// A recorded list of input events (mouse, keys, text, waits) in the JSON form the test corpus
// uses, and its delivery to a player: the command-line tools and the conformance runner replay
// such lists between frames.

#include "swf/movie.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace swf {

struct InputEvent {
    enum class Kind {
        MouseMove,
        MouseDown,
        MouseUp,
        KeyDown,
        KeyUp,
        TextInput,
        TextControl,
        ImePreedit,
        SetClipboardText,
        FocusGained,
        FocusLost,
        Wait,
        Ignored
    };
    Kind kind = Kind::Ignored;
    QPointF pos; // mouse events, stage pixels
    MouseButton button = MouseButton::Left;
    int keyCode = 0;        // key events: the movie's key code
    char32_t character = 0; // key events with a character, TextInput
    QString text;           // TextControl command name, clipboard text, composed text
    int cursor = -1;        // ImePreedit: the caret in the composed text (-1: at its end)
};

// Reads a JSON list of events. Unknown event types are kept as Ignored so the list's waits stay
// in place; a document that is not a list of objects gives an error.
std::vector<InputEvent> parseInputScript(const QByteArray& json, QString* error);

// Delivers one event (a Wait does nothing here: the caller runs a frame for it).
void deliverInput(Player& player, const InputEvent& event);

} // namespace swf
