// Recorded input lists: what each entry becomes, and that a broken list is refused whole.

#include "swf/input_script.h"

#include <gtest/gtest.h>

using swf::InputEvent;

// The checks go by position, so the entries in the JSON and the events[n] lines have to stay in
// step: an entry added in the middle shifts all the indexes after it.
TEST(InputScript, ReadsMouseKeysTextAndWaits)
{
    QString error;
    auto events = swf::parseInputScript(R"([
        {"type": "MouseMove", "pos": [270.5, 182.0]},
        {"type": "MouseDown", "pos": [1, 2], "btn": "Right"},
        {"type": "Wait"},
        {"type": "KeyDown", "key": {"Char": "a"}},
        {"type": "KeyUp", "key": "ArrowLeft"},
        {"type": "KeyDown", "key": "Enter"},
        {"type": "TextInput", "codepoint": "\u0394"},
        {"type": "TextControl", "code": "SelectAll"},
        {"type": "ImePreedit", "text": "q", "cursor": [1, 1]},
        {"type": "ImePreedit", "text": "", "cursor": null},
        {"type": "GamepadButton", "btn": 3}
    ])",
                                        &error);
    // Both checks are fatal because the lines below read up to events[10], which would be out of
    // range in a shorter list.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::MouseMove);
    EXPECT_EQ(events[0].pos, QPointF(270.5, 182.0));
    EXPECT_EQ(events[1].button, swf::MouseButton::Right);
    EXPECT_EQ(events[2].kind, InputEvent::Kind::Wait);
    EXPECT_EQ(events[3].keyCode, 65); // letters report their upper-case code
    EXPECT_EQ(events[3].character, U'a');
    EXPECT_EQ(events[4].keyCode, 37);
    EXPECT_EQ(events[5].keyCode, 13);
    EXPECT_EQ(events[6].character, U'\u0394');
    EXPECT_EQ(events[7].text, QStringLiteral("SelectAll"));
    EXPECT_EQ(events[8].kind, InputEvent::Kind::ImePreedit);
    EXPECT_EQ(events[8].text, QStringLiteral("q"));
    EXPECT_EQ(events[8].cursor, 1);
    EXPECT_EQ(events[9].kind, InputEvent::Kind::ImePreedit);
    EXPECT_EQ(events[9].cursor, -1);                       // no caret given: at the end of the composition
    EXPECT_EQ(events[10].kind, InputEvent::Kind::Ignored); // unknown kinds keep their place
}

TEST(InputScript, RefusesWhatIsNotAListOfObjects)
{
    // An object at the top level, a list of numbers, a list cut off before its closing brackets,
    // and no text at all. Each has to give a message as well as an empty result.
    for (const char* text : {"{\"type\": \"Wait\"}", "[1, 2]", "[{\"type\": \"Wait\"", ""}) {
        QString error;
        EXPECT_TRUE(swf::parseInputScript(text, &error).empty()) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}
