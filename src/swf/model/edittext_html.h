#pragma once
// Plain text out of a text field's HTML: tags dropped, paragraph and line breaks kept, the
// common entities decoded.

#include "swf/format/types.h"

#include <QString>

#include <optional>

#include <vector>

namespace swf {

// Line breaks come out as '\n'. A single-line field (`multiline` false) breaks no line at its
// paragraphs and <br> tags: their text runs on.
QString htmlToPlainText(const QString& html, bool multiline = true);

// How a stretch of an HTML field's text is drawn, as <font>, <b>, <i>, <u> and <p align> around it
// say; what they leave unset comes from the field.
struct HtmlTextStyle {
    std::optional<Rgba> color;
    std::optional<double> size; // pixels
    double sizeChange = 0;      // pixels added to the field's size (relative sizes, "+2")
    QString face;               // the first family a face list names
    bool bold = false, italic = false, underline = false;
    QString align; // the alignment the paragraph's <p> names, lower case; empty: the field's
    friend bool operator==(const HtmlTextStyle&, const HtmlTextStyle&) = default;
};
// The plain text htmlToPlainText gives, with the style of each of its characters: `styleOf[i]`
// indexes `styles` (at most 65536 different styles; later ones share the last).
struct StyledText {
    QString text;
    std::vector<HtmlTextStyle> styles;
    std::vector<uint16_t> styleOf;
};
StyledText htmlToStyledText(const QString& html, bool multiline = true);

// The field's HTML as paragraphs of text runs styled bold, italic or underlined by <b>, <i> and
// <u>. A paragraph ends at </p>, at <br> and where a new <p> starts after text; a single-line field
// holds one paragraph.
struct HtmlRun {
    QString text;
    bool bold = false, italic = false, underline = false;
};
struct HtmlParagraph {
    QString align;          // as the <p> tag names it, lower case; empty when it names none
    bool bullet = false;    // a list item (<li>)
    bool explicit_ = false; // opened by a tag: kept even when empty
    std::vector<HtmlRun> runs;
};
std::vector<HtmlParagraph> htmlParagraphs(const QString& html, bool multiline);

// HTML with condenseWhite: each run of white space in the text becomes one space, none at the
// start of a paragraph or after another space (tags between do not count). Movies before SWF 8
// (`bySegment`) condense each piece of text between tags on its own instead: white space alone
// goes, any other piece keeps one space for each run, at its ends too.
QString condenseHtmlWhite(const QString& html, bool multiline, bool bySegment = false);

} // namespace swf
