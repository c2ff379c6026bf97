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

// Width of the character at an index of a paragraph at pen position `x` (twips from the line's
// start): tabs reach the next stop, so their width depends on where they fall.
using AdvanceAt = std::function<double(qsizetype, QChar, double)>;

double measureRun(QStringView s, qsizetype first, const AdvanceAt& advance)
{
    double x = 0;
    for (qsizetype k = 0; k < s.size(); ++k)
        x += advance(first + k, s[k], x);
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
            wordWidth += advance(wordEnd, para[wordEnd], lineWidth + wordWidth);
            ++wordEnd;
        }
        if (!line.isEmpty() && lineWidth + wordWidth > limit()) {
            endLine();
            wordWidth = measureRun(QStringView(para).mid(i, wordEnd - i), i, advance);
        }
        if (line.isEmpty() && wordWidth > limit()) {
            for (qsizetype k = i; k < wordEnd; ++k) {
                double w = advance(k, para[k], lineWidth);
                if (!line.isEmpty() && lineWidth + w > limit()) {
                    endLine();
                    w = advance(k, para[k], 0);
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
            lineWidth += advance(spaceEnd, para[spaceEnd], lineWidth);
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

const TextRunStyle& EditTextLayout::styleAt(qsizetype index) const
{
    const size_t style = index >= 0 && size_t(index) < styleOf.size() ? styleOf[size_t(index)] : 0;
    return styles[style < styles.size() ? style : 0];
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

namespace {

// The style text of `height` twips takes with the field's font (embedded, else a device font
// made bold or italic as asked). False when nothing can draw it.
bool resolveStyle(TextRunStyle& style, const EditTextDef& field, const FontDef* font, double height, bool bold,
                  bool italic, std::shared_ptr<const QHash<uint16_t, int>>& codes)
{
    if (field.useOutlines && font && !font->glyphs.empty() && font->emSquare > 0) {
        style.font = font;
        style.scale = height / font->emSquare;
        if (!codes) {
            auto table = std::make_shared<QHash<uint16_t, int>>();
            const size_t n = std::min(font->codes.size(), font->glyphs.size());
            for (size_t i = n; i-- > 0;)
                table->insert(font->codes[i], int(i)); // the first glyph for a code wins
            codes = table;
        }
        style.glyphOfCode = codes;
        if (font->hasLayout) {
            style.ascent = font->ascent * style.scale;
            style.descent = font->descent * style.scale;
        } else {
            style.ascent = height * 0.8;
            style.descent = height * 0.2;
        }
        // The runtime keeps each glyph's advance in whole twips, cut toward zero.
        style.glyphAdvance = [font, scale = style.scale, codes](QChar c) {
            return std::trunc(embeddedGlyphAdvance(*font, *codes, scale, c));
        };
        return true;
    }
    const std::shared_ptr<const DeviceFontProvider> provider = deviceFontProvider();
    if (!provider)
        return false;
    DeviceFontRequest request;
    // Pixel size in twips: the painter's transform scales it down to the device.
    request.pixelSize = std::clamp(int(std::lround(height)), 1, 65535);
    request.bold = bold || (font && font->bold);
    request.italic = italic || (font && font->italic);
    const std::optional<QFont> deviceFont = provider->deviceFont(request);
    if (!deviceFont)
        return false;
    style.deviceFont = *deviceFont;
    const QFontMetricsF metrics(style.deviceFont);
    style.ascent = metrics.ascent();
    style.descent = metrics.descent();
    style.glyphAdvance = [metrics, cache = QHash<char16_t, double>()](QChar c) mutable {
        auto it = cache.find(c.unicode());
        if (it == cache.end())
            it = cache.insert(c.unicode(), metrics.horizontalAdvance(c));
        return it.value();
    };
    return true;
}

// An HTML field's styles beyond its own (style 0), one for each style its tags make.
void addHtmlStyles(EditTextLayout& layout, const EditTextDef& field, const FontDef* font,
                   const std::vector<HtmlTextStyle>& html, std::shared_ptr<const QHash<uint16_t, int>>& codes)
{
    for (size_t i = 1; i < html.size(); ++i) {
        const HtmlTextStyle& h = html[i];
        const double height = h.size ? *h.size * kTwipsPerPixel
                                     : std::clamp(field.fontHeight + h.sizeChange * kTwipsPerPixel, 20.0, 20000.0);
        TextRunStyle style = layout.styles[0];
        if (!resolveStyle(style, field, font, height, h.bold, h.italic, codes))
            style = layout.styles[0];
        style.color = h.color ? *h.color : field.textColor;
        style.underline = h.underline;
        if (h.align == u"left")
            style.align = TextAlign::Left;
        else if (h.align == u"right")
            style.align = TextAlign::Right;
        else if (h.align == u"center")
            style.align = TextAlign::Center;
        else if (h.align == u"justify")
            style.align = TextAlign::Justify;
        layout.styles.push_back(std::move(style));
    }
}

} // namespace

EditTextLayout layoutEditText(const EditTextDef& field, const FontLookup& fonts, bool allLines)
{
    EditTextLayout layout;
    const double height = field.fontHeight;
    if (height <= 0)
        return layout;

    const FontDef* font = field.hasFont && fonts ? fonts(field.fontId) : nullptr;
    std::shared_ptr<const QHash<uint16_t, int>> codes;
    TextRunStyle base;
    base.color = field.textColor;
    if (!resolveStyle(base, field, font, height, false, false, codes))
        return layout;
    layout.font = base.font;
    if (codes)
        layout.glyphOfCode = *codes;
    layout.scale = base.scale;
    layout.deviceFontUsable = !base.font;
    layout.deviceFont = base.deviceFont;
    layout.ascent = base.ascent;
    layout.descent = base.descent;
    layout.styles.push_back(base);

    // HTML text (not a password's stars) takes its tags' styles; plain text is all the field's.
    QString shown;
    if (field.hasText && field.html && !field.password) {
        StyledText styled = htmlToStyledText(field.initialText.left(kMaxLaidOutChars * 10), field.multiline);
        shown = std::move(styled.text);
        shown.replace(u'\r', u'\n');
        if (shown.size() > kMaxLaidOutChars)
            shown.truncate(kMaxLaidOutChars);
        if (styled.styles.size() > 1) {
            addHtmlStyles(layout, field, font, styled.styles, codes);
            layout.styleOf = std::move(styled.styleOf);
            layout.styleOf.resize(size_t(shown.size()));
        }
    } else {
        shown = displayedText(field);
    }

    // Tabs stop where the format says; past its last stop a tab takes no room. Without stops they
    // fall every 32 pixels, as the runtime's measurements show.
    const double spacing = std::clamp(field.letterSpacing, -height, 100.0 * kTwipsPerPixel);
    constexpr double defaultTab = 32 * kTwipsPerPixel;
    // Kept in the layout for the painter, so it holds copies of what it reads.
    layout.advance = [spacing, stops = field.tabStops, styles = layout.styles,
                      styleOf = layout.styleOf](qsizetype index, QChar c, double x) {
        if (c == u'\t') {
            for (const int stop : stops)
                if (stop * kTwipsPerPixel > x)
                    return stop * kTwipsPerPixel - x;
            return stops.empty() ? (std::floor(x / defaultTab) + 1) * defaultTab - x : 0.0;
        }
        const size_t s = index >= 0 && size_t(index) < styleOf.size() ? styleOf[size_t(index)] : 0;
        return styles[s < styles.size() ? s : 0].glyphAdvance(c) + spacing;
    };

    const TwipsRect& b = field.bounds;
    const double left = b.xMin + kTextGutter + (field.hasLayout ? field.leftMargin : 0);
    const double right = b.xMax - kTextGutter - (field.hasLayout ? field.rightMargin : 0);
    const double indent = field.hasLayout ? field.indent : 0;
    const double leading = field.hasLayout ? field.leading : 0;

    double top = b.yMin + kTextGutter; // where the next line's ascent starts
    const QStringList paragraphs = shown.split(u'\n');
    qsizetype start = 0;
    for (const QString& para : paragraphs) {
        const qsizetype paraStart = start;
        const AdvanceAt advance = [&layout, paraStart](qsizetype k, QChar c, double x) {
            return layout.advance(paraStart + k, c, x);
        };
        // A paragraph's <p> may align it otherwise than the field.
        const TextAlign align = layout.styleAt(paraStart).align.value_or(field.align);
        std::vector<QString> lines;
        if (field.wordWrap)
            lines = wrapParagraph(para, right - left - indent, right - left, advance);
        else
            lines.push_back(para);
        for (size_t i = 0; i < lines.size(); ++i) {
            LaidOutLine line;
            line.text = lines[i];
            line.start = start;
            const qsizetype inPara = start - paraStart;
            start += line.text.size();
            line.width = measureRun(QStringView(rightTrimmed(line.text)), inPara, advance);
            // The line is as tall as its tallest character (an empty one as the style there).
            if (layout.styleOf.empty() || line.text.isEmpty()) {
                const TextRunStyle& s = layout.styleAt(line.start);
                line.ascent = s.ascent;
                line.descent = s.descent;
            } else {
                for (qsizetype k = 0; k < line.text.size(); ++k) {
                    const TextRunStyle& s = layout.styleAt(line.start + k);
                    line.ascent = std::max(line.ascent, s.ascent);
                    line.descent = std::max(line.descent, s.descent);
                }
            }
            const double lineLeft = left + (i == 0 ? indent : 0);
            switch (align) {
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
            line.baseline = top + line.ascent;
            // A paragraph's last line counts its trailing spaces; a wrapped line's spaces hang.
            const bool paragraphEnd = i + 1 == lines.size();
            layout.textWidth =
                std::max(layout.textWidth, paragraphEnd ? measureRun(line.text, inPara, advance) : line.width);
            top = line.baseline + line.descent + leading;
            layout.lines.push_back(std::move(line));
            if (layout.lines.size() >= kMaxLines)
                return layout;
            // Lines starting below the field cannot show.
            if (!allLines && top > b.yMax)
                return layout;
        }
        ++start; // the line break
    }
    return layout;
}

double EditTextLayout::linesHeight(double leading) const
{
    if (lines.empty())
        return 0;
    double h = double(lines.size() - 1) * leading;
    for (const LaidOutLine& line : lines)
        h += line.ascent + line.descent;
    return h;
}

double EditTextLayout::textHeight(double leading) const
{
    if (lines.empty())
        return 0;
    // The runtime counts two pixels more than the lines take.
    return linesHeight(leading) + 2 * kTwipsPerPixel;
}

double EditTextLayout::xOfIndex(const LaidOutLine& line, qsizetype index) const
{
    double x = line.x;
    const qsizetype n = std::clamp<qsizetype>(index - line.start, 0, line.text.size());
    for (qsizetype k = 0; k < n; ++k)
        x += advance(line.start + k, line.text[k], x - line.x);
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

} // namespace swf
