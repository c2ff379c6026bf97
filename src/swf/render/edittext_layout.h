#pragma once
// Line layout of a text field's initial text: which font draws it, where each line goes.

#include "swf/model/edittext_def.h"
#include "swf/model/font.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace swf {

struct LaidOutLine {
    QString text;
    double x = 0;                   // pen position of the first character (twips, field space)
    double baseline = 0;            // twips, field space
    double width = 0;               // without trailing spaces
    qsizetype start = 0;            // index of its first character in the shown text
    double ascent = 0, descent = 0; // the tallest of its characters' (twips)
};

// How one stretch of a field's text is drawn: the field's own font, size and colour, or what an
// HTML field's tags change of them.
struct TextRunStyle {
    const FontDef* font = nullptr;                           // embedded outlines draw it; otherwise `deviceFont`
    std::shared_ptr<const QHash<uint16_t, int>> glyphOfCode; // for `font`
    double scale = 0;                                        // font units to twips for `font`
    QFont deviceFont;                                        // pixel size in twips
    double ascent = 0, descent = 0;
    Rgba color;
    bool underline = false;
    std::optional<TextAlign> align; // of the paragraph it starts; none: the field's
    // Width of a character, twips (without letter spacing).
    std::function<double(QChar)> glyphAdvance;
};

struct EditTextLayout {
    // The field's own style: embedded outlines draw the text when `font` is set; otherwise
    // `deviceFont` does (pixel size in twips).
    const FontDef* font = nullptr;
    QHash<uint16_t, int> glyphOfCode; // for `font`
    bool deviceFontUsable = false;    // the host provides device fonts (see devicefonts.h)
    QFont deviceFont;
    double scale = 0; // font units to twips for `font`
    double ascent = 0, descent = 0;
    // Every style of the text, the field's own first; the style of each shown character (empty
    // when all of it has the field's style).
    std::vector<TextRunStyle> styles;
    std::vector<uint16_t> styleOf;
    std::vector<LaidOutLine> lines;
    double textWidth = 0; // the widest line (a paragraph's last line with its trailing spaces), twips
    // Width of the character at `index` of the shown text at a pen position from its line's start
    // (tabs depend on it), twips.
    std::function<double(qsizetype, QChar, double)> advance;

    const TextRunStyle& styleAt(qsizetype index) const;
    // Advance in twips of one character drawn with the embedded font (0 when it has no glyph).
    double embeddedAdvance(QChar c) const;
    // Height of all lines with `leading` between them, twips: with the runtime's two extra pixels,
    // or as the lines alone take it.
    double textHeight(double leading) const;
    double linesHeight(double leading) const;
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
