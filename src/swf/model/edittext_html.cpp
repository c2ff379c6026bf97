/*
 * Reads the small HTML that text fields hold, in one forward pass per call. Text between a '<' and
 * the next '>' is a tag; the rest is text, in which the walkers that extract it decode entities.
 * One walker produces plain text and, on request, a style index per character; another builds
 * paragraphs of runs, and a separate pass condenses white space while leaving the markup in place.
 * The walkers keep their open tags in local variables, so calls do not affect one another; just
 * the entity table and the attribute patterns outlive a call.
 */
#include "swf/model/edittext_html.h"

#include <algorithm>
#include <cmath>

#include <QHash>
#include <QRegularExpression>

namespace swf {

namespace {

// `&name;` or `&#N;` / `&#xN;` at `pos` (just after '&'). Returns the character and advances
// `pos` past the ';', or returns a null QString leaving `pos` alone.
QString decodeEntity(const QString& s, qsizetype& pos)
{
    // Entity names are short; looking further would make text full of '&' slow to read.
    qsizetype semi = QStringView(s).mid(pos, 12).indexOf(u';');
    // The window is 12 characters with the ';' included, so a name has at most 11.
    if (semi < 0)
        return {};
    // The index counts from `pos` until here. For "&lt;" with `pos` 1 it is 2, which becomes 3;
    // the name is then "lt" and `pos` ends at 4.
    semi += pos;
    const QString name = s.mid(pos, semi - pos);
    QString out;
    if (name.startsWith(u'#')) {
        bool ok = false;
        // "#x41" is read in base 16 and "#65" in base 10; both give 65, an 'A'.
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                  : name.mid(1).toUInt(&ok, 10);
        // Zero, values above the Unicode range and lone surrogates are no characters. Refusing
        // them leaves `pos` unmoved, and the callers then keep the '&' as ordinary text.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t c = char32_t(code);
        // A code above 0xFFFF becomes two QChars, so callers must count the returned string's size
        // and not assume one.
        out = QString::fromUcs4(&c, 1);
    } else {
        static const QHash<QString, QChar> named = {
            {QStringLiteral("lt"), u'<'},   {QStringLiteral("gt"), u'>'},    {QStringLiteral("amp"), u'&'},
            {QStringLiteral("quot"), u'"'}, {QStringLiteral("apos"), u'\''}, {QStringLiteral("nbsp"), QChar(0xA0)},
        };
        const auto it = named.find(name.toLower());
        if (it == named.end())
            return {};
        out = QString(it.value());
    }
    pos = semi + 1;
    return out;
}

} // namespace

namespace {

// The tag from '<' at `open` to '>' at `close`: its text without the slash of a closing tag, whether
// it closes, and its name in lower case.
struct Tag {
    // Callers unpack a Tag by position. Swapping `text` and `name` would still compile and would
    // break them.
    QString text;
    bool closing = false;
    QString name;
};
// "</P >" gives text "P", closing, name "p"; "<br/>" gives text "br/" and name "br", because
// slashes are removed from the name.
Tag readTag(const QString& html, qsizetype open, qsizetype close)
{
    Tag t;
    t.text = html.mid(open + 1, close - open - 1).trimmed();
    t.closing = t.text.startsWith(u'/');
    if (t.closing)
        t.text = t.text.mid(1).trimmed();
    t.name = t.text.section(u' ', 0, 0).remove(u'/').toLower();
    return t;
}

// How many <b>, <i> and <u> tags are open around the text.
struct Emphasis {
    // Counts rather than flags: in "<b><b>x</b>y</b>" the y is still bold.
    int bold = 0, italic = 0, underline = 0;
    // Counts the tag when it is one of the three.
    bool apply(const QString& name, bool closing)
    {
        int* count = name == u"b" ? &bold : name == u"i" ? &italic : name == u"u" ? &underline : nullptr;
        // Held at zero so that a stray closing tag cannot cancel a later opening one.
        if (count)
            *count = std::max(0, *count + (closing ? -1 : 1));
        return count != nullptr;
    }
};

// An attribute's value in a tag's text (quoted or bare); null when the tag has none. Fields are
// laid out each time they are drawn, so the patterns are made once.
QString attribute(const QString& tag, const char* name)
{
    auto pattern = [](const char* n) {
        return QRegularExpression(
            QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(QLatin1String(n)),
            QRegularExpression::CaseInsensitiveOption);
    };
    static const QRegularExpression color = pattern("color"), size = pattern("size"), face = pattern("face"),
                                    align = pattern("align");
    // A name other than color, size or face gets the align pattern, so a new attribute needs its
    // own pattern and branch here.
    const QLatin1String n(name);
    const QRegularExpression& re = n == QLatin1String("color")  ? color
                                   : n == QLatin1String("size") ? size
                                   : n == QLatin1String("face") ? face
                                                                : align;
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return {};
    // One group for each way of quoting; a group that took no part in the match is null.
    for (int i = 1; i <= 3; ++i)
        if (!m.captured(i).isNull())
            return m.captured(i);
    return QStringLiteral("");
}

// A <font> tag's changes to the style around it.
HtmlTextStyle fontStyle(const QString& tag, HtmlTextStyle style)
{
    const QString colour = attribute(tag, "color").trimmed();
    // Needs '#' and at least six digits: "#FF8000" gives 255, 128, 0. Other forms keep the colour
    // of the surrounding style.
    if (colour.startsWith(u'#') && colour.size() >= 7) {
        bool ok = false;
        const uint rgb = colour.mid(1, 6).toUInt(&ok, 16);
        if (ok)
            style.color = Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
    }
    const QString size = attribute(tag, "size").trimmed();
    bool ok = false;
    const double value = size.toDouble(&ok);
    if (ok && std::isfinite(value)) {
        const double bounded = std::clamp(value, -1000.0, 1000.0);
        // A sign makes the size relative. Inside a size of 12, "+2" gives 14; with no size known
        // yet the changes add up, so "+2" around "+3" leaves a change of 5 for the field's own
        // size.
        if (size.startsWith(u'+') || size.startsWith(u'-')) {
            if (style.size)
                style.size = std::clamp(*style.size + bounded, 1.0, 1000.0);
            else
                style.sizeChange += bounded;
        } else {
            style.size = std::clamp(bounded, 1.0, 1000.0);
            // An absolute size replaces the relative changes around it, so "14" inside "+2" means
            // 14 and not 16.
            style.sizeChange = 0;
        }
    }
    const QString face = attribute(tag, "face").section(u',', 0, 0).trimmed();
    if (!face.isEmpty())
        style.face = face;
    return style;
}

// Tags nest at most this deep for styles; deeper ones change nothing.
constexpr size_t kMaxStyleNesting = 256;

// The plain text of `html`; with `styled`, the style of each character too.
QString walkHtml(const QString& html, bool multiline, StyledText* styled)
{
    QString out;
    out.reserve(html.size());
    bool closedParagraph = false;        // the last break came from a closing paragraph
    // The first entry is the unstyled base. Closing tags pop only while more than one entry is
    // left, so back() is valid throughout; the same holds for `aligns`.
    std::vector<HtmlTextStyle> fonts(1); // the styles <font> tags opened, innermost last
    std::vector<QString> aligns(1);      // what the open <p> tags name, innermost last
    Emphasis emphasis;
    uint16_t current = 0;
    // Fonts, emphasis and alignment are tracked apart and joined here, so tags that close in a
    // different order than they opened, as in "<b><font></b></font>", still undo just their own
    // effect.
    auto currentStyle = [&] {
        HtmlTextStyle s = fonts.back();
        s.bold = emphasis.bold > 0;
        s.italic = emphasis.italic > 0;
        s.underline = emphasis.underline > 0;
        s.align = aligns.back();
        return s;
    };
    // Makes `current` the index of the style now in force, reusing an equal one: "a<b>b</b>c"
    // yields two styles and the indexes 0, 1, 0. The cap keeps the index within 16 bits; once it
    // is reached, a new style leaves `current` as it was.
    auto restyle = [&] {
        if (!styled)
            return;
        const HtmlTextStyle s = currentStyle();
        const auto it = std::find(styled->styles.begin(), styled->styles.end(), s);
        if (it != styled->styles.end()) {
            current = uint16_t(it - styled->styles.begin());
        } else if (styled->styles.size() < 65536) {
            styled->styles.push_back(s);
            current = uint16_t(styled->styles.size() - 1);
        }
    };
    // Text must be added through here, since it keeps `styleOf` as long as `out`, with one entry
    // per QChar.
    auto append = [&](const QString& text) {
        out += text;
        if (styled)
            styled->styleOf.insert(styled->styleOf.end(), size_t(text.size()), current);
    };
    // Puts the base style at index 0 before any text, so that the first characters have something
    // to refer to.
    restyle();
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype end = html.indexOf(u'>', i + 1);
            if (end < 0)
                break; // an unfinished tag ends the text
            const auto [tag, closing, name] = readTag(html, i, end);
            if (styled) {
                // The test itself does the counting, so it has to run once for each tag, ahead of
                // the other branches.
                if (emphasis.apply(name, closing)) {
                    // counted
                } else if (name == u"font" && closing && fonts.size() > 1) {
                    fonts.pop_back();
                } else if (name == u"font" && !closing && fonts.size() < kMaxStyleNesting) {
                    fonts.push_back(fontStyle(tag, fonts.back()));
                } else if (name == u"p" && closing && aligns.size() > 1) {
                    aligns.pop_back();
                } else if (name == u"p" && !closing && aligns.size() < kMaxStyleNesting) {
                    // A <p> without align pushes an empty entry too; otherwise its </p> would pop
                    // the alignment of an outer paragraph.
                    aligns.push_back(attribute(tag, "align").trimmed().toLower());
                }
                // Comes before the breaks below, so the '\n' of a </p> already carries the style
                // in force after the paragraph.
                restyle();
            }
            // Breaks are handled outside the `styled` block so that both public functions produce
            // the same text.
            if (!multiline) {
                // No tag breaks a single line.
            } else if (name == u"br" || name == u"sbr") {
                append(QStringLiteral("\n"));
                // Keeps the break at the end: "a<br>" stays "a\n", while "<p>a</p>" becomes "a".
                closedParagraph = false;
            } else if (name == u"p" || name == u"li") {
                // "<p>a</p><p>b</p>" grows to "a\nb\n" and loses its last break after the loop;
                // "<p>a<p>b" gets its break from the second <p>.
                if (closing) {
                    append(QStringLiteral("\n"));
                    closedParagraph = true;
                } else if (!out.isEmpty() && !out.endsWith(u'\n')) {
                    append(QStringLiteral("\n")); // an unclosed paragraph before this one
                }
            }
            i = end + 1;
            continue;
        }
        if (c == u'&') {
            qsizetype pos = i + 1;
            const QString decoded = decodeEntity(html, pos);
            if (!decoded.isNull()) {
                append(decoded);
                closedParagraph = false;
                i = pos;
                continue;
            }
        }
        // Also reached by an '&' that starts no known entity, which is then shown as written.
        append(QString(c));
        closedParagraph = false;
        ++i;
    }
    // The last paragraph's end adds no empty line.
    if (closedParagraph && out.endsWith(u'\n')) {
        // Takes off a single break, so an empty last paragraph still shows: "<p>a</p><p></p>"
        // gives "a\n". The style entry goes with it to keep the lengths equal.
        out.chop(1);
        if (styled)
            styled->styleOf.pop_back();
    }
    return out;
}

} // namespace

// A null third argument skips the style tracking and leaves the text unchanged by it.
QString htmlToPlainText(const QString& html, bool multiline) { return walkHtml(html, multiline, nullptr); }

// The walk fills `styles` and `styleOf` through the pointer and returns the text, which is stored
// last.
StyledText htmlToStyledText(const QString& html, bool multiline)
{
    StyledText styled;
    styled.text = walkHtml(html, multiline, &styled);
    return styled;
}

// Starts with one paragraph so that there is a last one to add to. Closing tags only set `open`,
// and the next text or opening tag creates the paragraph, so "</p><p>" makes one new paragraph and
// not two.
std::vector<HtmlParagraph> htmlParagraphs(const QString& html, bool multiline)
{
    std::vector<HtmlParagraph> paragraphs(1);
    Emphasis emphasis;
    auto add = [&](const QString& text) {
        std::vector<HtmlRun>& runs = paragraphs.back().runs;
        const bool b = emphasis.bold > 0, i = emphasis.italic > 0, u = emphasis.underline > 0;
        // Text joins the last run while its emphasis is the same: "a<b>b</b>" makes two runs, and
        // "ab" just one.
        if (runs.empty() || runs.back().bold != b || runs.back().italic != i || runs.back().underline != u)
            runs.push_back({QString(), b, i, u});
        runs.back().text += text;
    };
    auto empty = [](const HtmlParagraph& p) {
        for (const HtmlRun& r : p.runs)
            if (!r.text.isEmpty())
                return false;
        return true;
    };
    bool open = false; // the last paragraph was closed: the next text starts a new one
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype end = html.indexOf(u'>', i + 1);
            if (end < 0)
                break;
            const auto [tag, closing, name] = readTag(html, i, end);
            // As in walkHtml, the test counts the tag and must come first.
            if (emphasis.apply(name, closing)) {
                // counted
            } else if (!multiline && name == u"li" && !closing)
                paragraphs.back().bullet = true;
            else if (multiline && (name == u"p" || name == u"br" || name == u"li")) {
                if (closing || name == u"br") {
                    open = true;
                } else {
                    // An empty paragraph that is still open is reused, so a leading <p> takes the
                    // initial one instead of leaving a blank before it.
                    if (open || !empty(paragraphs.back()))
                        paragraphs.emplace_back();
                    open = false;
                    // Protects the paragraph from the trimming at the end, so "<p></p>" still
                    // counts as one.
                    paragraphs.back().explicit_ = true;
                    paragraphs.back().bullet = name == u"li";
                    static const QRegularExpression align(QStringLiteral("\\balign\\s*=\\s*[\"']?(\\w+)"),
                                                          QRegularExpression::CaseInsensitiveOption);
                    const QRegularExpressionMatch m = align.match(tag);
                    if (m.hasMatch())
                        paragraphs.back().align = m.captured(1).toLower();
                }
            }
            i = end + 1;
            continue;
        }
        // Text after a closed paragraph gets a fresh one with no alignment or bullet, and it is
        // not marked explicit.
        if (open) {
            paragraphs.emplace_back();
            open = false;
        }
        if (c == u'&') {
            qsizetype pos = i + 1;
            const QString decoded = decodeEntity(html, pos);
            if (!decoded.isNull()) {
                add(decoded);
                i = pos;
                continue;
            }
        }
        add(QString(c));
        ++i;
    }
    // Removes the trailing empty paragraphs that no tag opened. Empty input therefore returns an
    // empty vector, and callers cannot count on a first element.
    while (!paragraphs.empty() && empty(paragraphs.back()) && !paragraphs.back().explicit_)
        paragraphs.pop_back();
    return paragraphs;
}

namespace {

// Just these four characters; a no-break space is not among them and survives condensing.
bool isWhite(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Copies tags untouched and treats each piece between them without regard to its neighbours: "a
// b<b> </b> c " becomes "a b<b></b> c ".
QString condenseSegments(const QString& html)
{
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        if (html[i] == u'<') {
            qsizetype end = html.indexOf(u'>', i + 1);
            // An unfinished tag is copied as it is to the end of the string, which also ends the
            // loop.
            if (end < 0)
                end = html.size() - 1;
            out += QStringView(html).mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        // The character at `i` is not '<' here, so the piece has at least one character and the
        // loop moves on.
        qsizetype end = html.indexOf(u'<', i);
        if (end < 0)
            end = html.size();
        const QStringView piece = QStringView(html).mid(i, end - i);
        if (!std::all_of(piece.begin(), piece.end(), isWhite)) {
            bool white = false;
            for (const QChar c : piece) {
                if (isWhite(c)) {
                    if (!white)
                        out += u' ';
                    white = true;
                } else {
                    out += c;
                    white = false;
                }
            }
        }
        i = end;
    }
    return out;
}

} // namespace

// `multiline` matters only when `bySegment` is false.
QString condenseHtmlWhite(const QString& html, bool multiline, bool bySegment)
{
    if (bySegment)
        return condenseSegments(html);
    QString out;
    out.reserve(html.size());
    // Being true at the start drops leading white space: " a  b " becomes "a b ". The flag lives
    // on across tags, so "a <b> b</b>" becomes "a <b>b</b>".
    bool afterSpace = true; // at a paragraph's start or after a kept space
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'<') {
            qsizetype end = html.indexOf(u'>', i + 1);
            if (end < 0)
                end = html.size() - 1;
            const QString name = readTag(html, i, end).name;
            // Closing tags count as well, so the white space between </p> and the next <p>
            // disappears.
            if (multiline && (name == u"p" || name == u"br" || name == u"li"))
                afterSpace = true;
            out += QStringView(html).mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (!afterSpace)
                out += u' ';
            afterSpace = true;
        } else {
            out += c;
            afterSpace = false;
        }
        ++i;
    }
    return out;
}

} // namespace swf
