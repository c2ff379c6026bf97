#pragma once
// The parsed form of a text field character (DefineEditText), for the painter and its tests.

#include "swf/model/edittext.h"

#include <QString>

#include <vector>

namespace swf {

enum class TextAlign { Left = 0, Right = 1, Center = 2, Justify = 3 };

struct EditTextDef {
    uint16_t id = 0;
    TwipsRect bounds;

    bool hasText = false, wordWrap = false, multiline = false, password = false, readOnly = false;
    bool autoSize = false, noSelect = false, border = false, wasStatic = false, html = false;
    bool useOutlines = false;
    // The stored border flag gives both the box and its line; scripts set them apart and colour them.
    bool background = false;
    Rgba backgroundColor{255, 255, 255, 255};
    Rgba borderColor{0, 0, 0, 255};

    bool hasFont = false;
    uint16_t fontId = 0;
    QString fontClass;
    double fontHeight = 240; // twips (12 px) when the field names no font
    Rgba textColor{0, 0, 0, 255};
    int maxLength = 0; // 0: unlimited

    bool hasLayout = false;
    TextAlign align = TextAlign::Left;
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0; // twips
    // Set by scripts' text formats: extra room after each character, and where tabs stop.
    double letterSpacing = 0;  // twips
    std::vector<int> tabStops; // pixels from the text's left edge; none: every 4 spaces' width

    QString variableName;
    QString initialText;

    // What a running field shows of itself: the first line in view (1-based), how far the text
    // is moved left (pixels), and, while it has the keyboard, the selected range and the caret
    // (character indexes of the shown text; -1 for none).
    int scroll = 1;
    int hscroll = 0;
    int selectionFrom = -1, selectionTo = -1;
    int caret = -1;

    friend bool operator==(const EditTextDef&, const EditTextDef&) = default;
};

} // namespace swf
