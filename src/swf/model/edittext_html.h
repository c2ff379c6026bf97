#pragma once
// Plain text out of a text field's HTML: tags dropped, paragraph and line breaks kept, the
// common entities decoded.

#include <QString>

namespace swf {

// Line breaks come out as '\n'. A single-line field (`multiline` false) breaks no line at its
// paragraphs and <br> tags: their text runs on.
QString htmlToPlainText(const QString& html, bool multiline = true);

} // namespace swf
