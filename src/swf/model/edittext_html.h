#pragma once
// Plain text out of a text field's HTML: tags dropped, paragraph and line breaks kept, the
// common entities decoded.

#include <QString>

namespace swf {

// Line breaks come out as '\n'.
QString htmlToPlainText(const QString& html);

} // namespace swf
