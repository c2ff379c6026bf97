#pragma once
// A text format as scripts see it (TextFormat objects, getTextFormat/setTextFormat): every
// attribute may be unset, which scripts read as null.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace swf {

struct TextFormatValues {
    std::optional<QString> font, url, target, align;
    std::optional<int> size, leftMargin, rightMargin, indent, leading, blockIndent;
    std::optional<uint32_t> color;
    std::optional<bool> bold, italic, underline, bullet, kerning;
    std::optional<double> letterSpacing;
    std::optional<std::vector<int>> tabStops;
    QString display = QStringLiteral("block");
};

} // namespace swf
