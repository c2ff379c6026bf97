#pragma once
// Line layout of a text field's initial text: which font draws it, where each line goes.

#include "swf/model/edittext_def.h"
#include "swf/model/font.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace swf {

struct LaidOutLine {
    QString text;
    double x = 0;        // pen position of the first character (twips, field space)
    double baseline = 0; // twips, field space
    double width = 0;    // without trailing spaces
    qsizetype start = 0; // index of its first character in the shown text
};

struct EditTextLayout {
    // Embedded outlines draw the text when set; otherwise `deviceFont` does (pixel size in twips).
    const FontDef* font = nullptr;
    QHash<uint16_t, int> glyphOfCode; // for `font`
    bool deviceFontUsable = false;    // the host provides device fonts (see devicefonts.h)
    QFont deviceFont;
    double scale = 0; // font units to twips for `font`
    double ascent = 0, descent = 0;
    std::vector<LaidOutLine> lines;
    double textWidth = 0; // the widest line (a paragraph's last line with its trailing spaces), twips
    // Width of a character at a pen position from the line's start (tabs depend on it), twips.
    std::function<double(QChar, double)> advance;

    // Advance in twips of one character drawn with the embedded font (0 when it has no glyph).
    double embeddedAdvance(QChar c) const;
    // Height of all lines with `leading` between them, twips.
    double textHeight(double leading) const;
    // Pen position of the character at `index` of the shown text on `line` (twips, field space).
    double xOfIndex(const LaidOutLine& line, qsizetype index) const;
    // The line that holds the character at `index` (a line break belongs to the line it ends).
    size_t lineOfIndex(qsizetype index) const;
};

// How far a field's text can scroll, from a layout of all of its lines: the largest first line
// that still fills the box (1-based), the last whole line in view when `scroll` is the first,
// and how many pixels the widest line runs past the box.
int maxScrollOf(const EditTextLayout& all, const EditTextDef& field);
int bottomScrollOf(const EditTextLayout& all, const EditTextDef& field, int scroll);
int maxHScrollOf(const EditTextLayout& all, const EditTextDef& field);

// Space between the field's edge and its text.
constexpr double kTextGutter = 40; // twips (2 px)

// The text a field shows: HTML reduced to plain text, line breaks as '\n', password masking.
QString displayedText(const EditTextDef& field);

// `allLines`: lay out every line, also those below the field's box (for measuring).
EditTextLayout layoutEditText(const EditTextDef& field, const FontLookup& fonts, bool allLines = false);

} // namespace swf
