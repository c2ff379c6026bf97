#include "swf/render/edittext_layout.h"

#include "swf/model/edittext_html.h"

#include "swf/render/devicefonts.h"

#include <QFontMetricsF>

#include <algorithm>
#include <functional>

namespace swf {

namespace {

// Text beyond this many characters is not laid out; fields this long show only their start.
constexpr qsizetype kMaxLaidOutChars = 100'000;
constexpr size_t kMaxLines = 10'000;

QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// Width of one character at pen position `x` (twips from the line's start): tabs reach the next
// stop, so their width depends on where they fall.
using AdvanceAt = std::function<double(QChar, double)>;

double measureRun(QStringView s, const AdvanceAt& advance)
{
    double x = 0;
    for (const QChar c : s)
        x += advance(c, x);
    return x;
}

// Greedy word wrap of one paragraph, in one pass over its characters. Spaces after a word may
// hang past the line's end; a word wider than a whole line breaks between characters.
std::vector<QString> wrapParagraph(const QString& para, double firstWidth, double width, const AdvanceAt& advance)
{
    std::vector<QString> lines;
    QString line;
    double lineWidth = 0; // including trailing spaces
    auto limit = [&] { return lines.empty() ? firstWidth : width; };
    auto endLine = [&] {
        lines.push_back(line);
        line.clear();
        lineWidth = 0;
    };
    qsizetype i = 0;
    while (i < para.size()) {
        qsizetype wordEnd = i;
        double wordWidth = 0;
        while (wordEnd < para.size() && !para[wordEnd].isSpace()) {
            wordWidth += advance(para[wordEnd], lineWidth + wordWidth);
            ++wordEnd;
        }
        if (!line.isEmpty() && lineWidth + wordWidth > limit()) {
            endLine();
            wordWidth = measureRun(QStringView(para).mid(i, wordEnd - i), advance);
        }
        if (line.isEmpty() && wordWidth > limit()) {
            for (qsizetype k = i; k < wordEnd; ++k) {
                double w = advance(para[k], lineWidth);
                if (!line.isEmpty() && lineWidth + w > limit()) {
                    endLine();
                    w = advance(para[k], 0);
                }
                line += para[k];
                lineWidth += w;
            }
        } else {
            line += QStringView(para).mid(i, wordEnd - i);
            lineWidth += wordWidth;
        }
        qsizetype spaceEnd = wordEnd;
        while (spaceEnd < para.size() && para[spaceEnd].isSpace()) {
            lineWidth += advance(para[spaceEnd], lineWidth);
            line += para[spaceEnd++];
        }
        i = spaceEnd;
    }
    if (!line.isEmpty() || lines.empty())
        lines.push_back(line);
    return lines;
}

double embeddedGlyphAdvance(const FontDef& font, const QHash<uint16_t, int>& glyphOfCode, double scale, QChar c)
{
    const auto it = glyphOfCode.find(c.unicode());
    if (it == glyphOfCode.end())
        return 0;
    const size_t index = size_t(it.value());
    if (font.hasLayout && index < font.advances.size())
        return font.advances[index] * scale;
    // Fonts without metrics: the glyph's own width.
    if (index < font.glyphs.size())
        return std::max(0.0, font.glyphs[index].boundingRect().right()) * scale;
    return 0;
}

} // namespace

double EditTextLayout::embeddedAdvance(QChar c) const
{
    return font ? embeddedGlyphAdvance(*font, glyphOfCode, scale, c) : 0;
}

QString displayedText(const EditTextDef& field)
{
    if (!field.hasText)
        return {};
    // Markup takes room too, so the source is cut more generously than the shown text.
    const QString source = field.initialText.left(kMaxLaidOutChars * 10);
    QString text = field.html ? htmlToPlainText(source, field.multiline) : source;
    // '\r' and '\n' each break the line, so "\r\n" leaves an empty line between.
    text.replace(u'\r', u'\n');
    if (text.size() > kMaxLaidOutChars)
        text.truncate(kMaxLaidOutChars);
    if (field.password) {
        for (QChar& c : text)
            if (c != u'\n')
                c = u'*';
    }
    return text;
}

EditTextLayout layoutEditText(const EditTextDef& field, const FontLookup& fonts, bool allLines)
{
    EditTextLayout layout;
    const double height = field.fontHeight;
    if (height <= 0)
        return layout;

    const FontDef* font = field.hasFont && fonts ? fonts(field.fontId) : nullptr;
    std::function<double(QChar)> glyphAdvance;
    if (field.useOutlines && font && !font->glyphs.empty() && font->emSquare > 0) {
        layout.font = font;
        layout.scale = height / font->emSquare;
        const size_t n = std::min(font->codes.size(), font->glyphs.size());
        for (size_t i = n; i-- > 0;)
            layout.glyphOfCode.insert(font->codes[i], int(i)); // the first glyph for a code wins
        if (font->hasLayout) {
            layout.ascent = font->ascent * layout.scale;
            layout.descent = font->descent * layout.scale;
        } else {
            layout.ascent = height * 0.8;
            layout.descent = height * 0.2;
        }
        // The runtime keeps each glyph's advance in whole twips, cut toward zero.
        glyphAdvance = [font, scale = layout.scale, codes = layout.glyphOfCode](QChar c) {
            return std::trunc(embeddedGlyphAdvance(*font, codes, scale, c));
        };
    } else {
        const std::shared_ptr<const DeviceFontProvider> provider = deviceFontProvider();
        if (!provider)
            return layout;
        DeviceFontRequest request;
        // Pixel size in twips: the painter's transform scales it down to the device.
        request.pixelSize = std::clamp(int(std::lround(height)), 1, 65535);
        if (font) {
            request.bold = font->bold;
            request.italic = font->italic;
        }
        const std::optional<QFont> deviceFont = provider->deviceFont(request);
        if (!deviceFont)
            return layout;
        layout.deviceFontUsable = true;
        layout.deviceFont = *deviceFont;
        const QFontMetricsF metrics(layout.deviceFont);
        layout.ascent = metrics.ascent();
        layout.descent = metrics.descent();
        glyphAdvance = [metrics, cache = QHash<char16_t, double>()](QChar c) mutable {
            auto it = cache.find(c.unicode());
            if (it == cache.end())
                it = cache.insert(c.unicode(), metrics.horizontalAdvance(c));
            return it.value();
        };
    }

    // Tabs stop where the format says; past its last stop a tab takes no room. Without stops they
    // fall every 32 pixels, as the runtime's measurements show.
    const double spacing = std::clamp(field.letterSpacing, -height, 100.0 * kTwipsPerPixel);
    constexpr double defaultTab = 32 * kTwipsPerPixel;
    // Kept in the layout for the painter, so it holds copies of what it reads.
    AdvanceAt advance = [spacing, stops = field.tabStops, glyphAdvance](QChar c, double x) {
        if (c == u'\t') {
            for (const int stop : stops)
                if (stop * kTwipsPerPixel > x)
                    return stop * kTwipsPerPixel - x;
            return stops.empty() ? (std::floor(x / defaultTab) + 1) * defaultTab - x : 0.0;
        }
        return glyphAdvance(c) + spacing;
    };
    layout.advance = advance;

    const TwipsRect& b = field.bounds;
    const double left = b.xMin + kTextGutter + (field.hasLayout ? field.leftMargin : 0);
    const double right = b.xMax - kTextGutter - (field.hasLayout ? field.rightMargin : 0);
    const double indent = field.hasLayout ? field.indent : 0;
    const double leading = field.hasLayout ? field.leading : 0;
    const double lineStep = layout.ascent + layout.descent + leading;

    double baseline = b.yMin + kTextGutter + layout.ascent;
    const QStringList paragraphs = displayedText(field).split(u'\n');
    qsizetype start = 0;
    for (const QString& para : paragraphs) {
        std::vector<QString> lines;
        if (field.wordWrap)
            lines = wrapParagraph(para, right - left - indent, right - left, advance);
        else
            lines.push_back(para);
        for (size_t i = 0; i < lines.size(); ++i) {
            LaidOutLine line;
            line.text = lines[i];
            line.start = start;
            start += line.text.size();
            line.width = measureRun(QStringView(rightTrimmed(line.text)), advance);
            const double lineLeft = left + (i == 0 ? indent : 0);
            switch (field.align) {
            case TextAlign::Right:
                line.x = right - line.width;
                break;
            case TextAlign::Center:
                line.x = lineLeft + (right - lineLeft - line.width) / 2;
                break;
            case TextAlign::Left:
            case TextAlign::Justify:
                line.x = lineLeft;
                break;
            }
            line.baseline = baseline;
            // A paragraph's last line counts its trailing spaces; a wrapped line's spaces hang.
            const bool paragraphEnd = i + 1 == lines.size();
            layout.textWidth = std::max(layout.textWidth, paragraphEnd ? measureRun(line.text, advance) : line.width);
            layout.lines.push_back(std::move(line));
            baseline += lineStep;
            if (layout.lines.size() >= kMaxLines)
                return layout;
            // Lines starting below the field cannot show.
            if (!allLines && baseline - layout.ascent > b.yMax)
                return layout;
        }
        ++start; // the line break
    }
    return layout;
}

double EditTextLayout::xOfIndex(const LaidOutLine& line, qsizetype index) const
{
    double x = line.x;
    const qsizetype n = std::clamp<qsizetype>(index - line.start, 0, line.text.size());
    for (qsizetype k = 0; k < n; ++k)
        x += advance(line.text[k], x - line.x);
    return x;
}

size_t EditTextLayout::lineOfIndex(qsizetype index) const
{
    size_t i = 0;
    while (i + 1 < lines.size() && lines[i + 1].start <= index)
        ++i;
    return i;
}

namespace {

// Room for lines inside the box, twips.
double viewHeight(const EditTextDef& field) { return field.bounds.yMax - field.bounds.yMin - 2 * kTextGutter; }

double lineStep(const EditTextLayout& layout, const EditTextDef& field)
{
    return layout.ascent + layout.descent + (field.hasLayout ? field.leading : 0);
}

// Whole lines that fit below one line: at least one.
int linesInView(const EditTextLayout& layout, const EditTextDef& field)
{
    const double step = lineStep(layout, field);
    if (step <= 0)
        return 1;
    const double height = layout.ascent + layout.descent;
    return std::max(1, int(std::floor((viewHeight(field) - height) / step + 1e-9)) + 1);
}

} // namespace

int maxScrollOf(const EditTextLayout& all, const EditTextDef& field)
{
    const int count = int(all.lines.size());
    return std::max(1, count - linesInView(all, field) + 1);
}

int bottomScrollOf(const EditTextLayout& all, const EditTextDef& field, int scroll)
{
    const int count = std::max(1, int(all.lines.size()));
    return std::clamp(scroll + linesInView(all, field) - 1, 1, count);
}

int maxHScrollOf(const EditTextLayout& all, const EditTextDef& field)
{
    const double view = field.bounds.xMax - field.bounds.xMin - 2 * kTextGutter;
    return std::max(0, int(std::ceil((all.textWidth - view) / kTwipsPerPixel - 1e-9)));
}

double EditTextLayout::textHeight(double leading) const
{
    if (lines.empty())
        return 0;
    // The runtime counts two pixels more than the lines take.
    return double(lines.size()) * (ascent + descent) + double(lines.size() - 1) * leading + 2 * kTwipsPerPixel;
}

} // namespace swf
