// Text fields (DefineEditText): parsing, HTML reduction, line layout and painting.

#include "font_test_fixtures.h"
#include "swf/model/edittext.h"
#include "swf/model/edittext_def.h"
#include "swf/model/edittext_html.h"
#include "swf/render/devicefonts.h"
#include "swf/render/edittext_layout.h"
#include "swf/render/qpainterbackend.h"
#include "swf/render/textpaint.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace swf;
using fonttest::data;

namespace {

constexpr int kDefineFont2 = 48;

struct Field {
    TwipsRect bounds{0, 1080, 0, 2000};
    uint8_t flags1 = 0, flags2 = 0;
    uint16_t fontId = 1, height = 200;
    QByteArray fontClass;
    Rgba color{0, 0, 0, 255};
    uint16_t maxLength = 0;
    uint8_t align = 0;
    uint16_t left = 0, right = 0, indent = 0;
    int16_t leading = 0;
    QByteArray variable = "v";
    QByteArray text;
};

enum : uint8_t {
    HasText = 0x80,
    WordWrap = 0x40,
    Multiline = 0x20,
    Password = 0x10,
    ReadOnly = 0x08,
    HasColor = 0x04,
    HasMaxLength = 0x02,
    HasFont = 0x01
};
enum : uint8_t {
    HasFontClass = 0x80,
    AutoSize = 0x40,
    HasLayout = 0x20,
    NoSelect = 0x10,
    Border = 0x08,
    WasStatic = 0x04,
    Html = 0x02,
    UseOutlines = 0x01
};

QByteArray editTextBody(const Field& f)
{
    swftest::Writer w;
    w.u16(12);
    swftest::writeRect(w, f.bounds);
    w.u8(f.flags1);
    w.u8(f.flags2);
    if (f.flags1 & HasFont)
        w.u16(f.fontId);
    if (f.flags2 & HasFontClass)
        w.string(f.fontClass);
    if ((f.flags1 & HasFont) || (f.flags2 & HasFontClass))
        w.u16(f.height);
    if (f.flags1 & HasColor)
        w.rgba(f.color);
    if (f.flags1 & HasMaxLength)
        w.u16(f.maxLength);
    if (f.flags2 & HasLayout) {
        w.u8(f.align);
        w.u16(f.left);
        w.u16(f.right);
        w.u16(f.indent);
        w.s16(f.leading);
    }
    w.string(f.variable);
    if (f.flags1 & HasText)
        w.string(f.text);
    return w.bytes();
}

std::shared_ptr<EditTextDef> parse(const Field& f)
{
    const QByteArray body = editTextBody(f);
    return parseDefineEditText(data(body), size_t(body.size()), 8);
}

// Every glyph is an EM-wide box above the baseline with a full-EM advance: at height 200 each
// character is 200 twips wide. Ascent 800 and descent 200 font units.
std::shared_ptr<FontDef> boxFont()
{
    fonttest::FontSpec spec;
    spec.ascent = 800;
    spec.descent = 200;
    const QByteArray box = fonttest::boxGlyph(0, -1024, 1024, 0);
    spec.glyphs = {
        {box, 'a', 1024}, {box, 'b', 1024}, {box, '*', 1024}, {swftest::ShapeBuilder(1).glyphShape(), ' ', 1024}};
    const QByteArray body = fonttest::defineFont2Body(spec);
    return parseDefineFont(kDefineFont2, data(body), size_t(body.size()), 8);
}

std::vector<QString> lineTexts(const EditTextLayout& layout)
{
    std::vector<QString> out;
    for (const auto& l : layout.lines)
        out.push_back(l.text);
    return out;
}

// Device fonts need a GUI application and a host that installs them. One is made on first use
// and removed when the test program ends, unless the program brought its own.
class GuiApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete app;
        app = nullptr;
    }
    static inline QGuiApplication* app = nullptr;
};
[[maybe_unused]] ::testing::Environment* const guiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

void ensureGuiApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "swf_tests";
        static char* argv[] = {name, nullptr};
        GuiApplicationEnvironment::app = new QGuiApplication(argc, argv);
    }
    if (!deviceFontProvider())
        setDeviceFontProvider(std::make_shared<SystemDeviceFonts>());
}

// Installs a provider for one test and puts the previous one back.
class ScopedFontProvider {
public:
    explicit ScopedFontProvider(std::shared_ptr<const DeviceFontProvider> provider) : previous_(deviceFontProvider())
    {
        setDeviceFontProvider(std::move(provider));
    }
    ~ScopedFontProvider() { setDeviceFontProvider(previous_); }

private:
    std::shared_ptr<const DeviceFontProvider> previous_;
};

// Hands out one fixed family and remembers what was asked.
class RecordingFontProvider : public DeviceFontProvider {
public:
    explicit RecordingFontProvider(bool hasFonts) : hasFonts_(hasFonts) {}
    std::optional<QFont> deviceFont(const DeviceFontRequest& request) const override
    {
        requests.push_back(request);
        if (!hasFonts_)
            return std::nullopt;
        QFont font(QStringLiteral("monospace"));
        font.setPixelSize(request.pixelSize);
        font.setBold(request.bold);
        return font;
    }
    mutable std::vector<DeviceFontRequest> requests;

private:
    bool hasFonts_;
};

} // namespace

TEST(TextField, ParsesEveryOptionalPart)
{
    // A field from a real movie: centred, leading 2 px, read-only, variable "Text1".
    const QByteArray real =
        QByteArray::fromHex("04006ff61861fd813a808d3003009001000000ff02000000000000280054657874310042726f6b656e00");
    auto f = parseDefineEditText(data(real), size_t(real.size()), 6);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, 4);
    EXPECT_EQ(editTextBounds(*f), (TwipsRect{-40, 3120, -40, 629}));
    EXPECT_TRUE(f->hasText && f->readOnly && f->hasFont && f->hasLayout && f->noSelect);
    EXPECT_FALSE(f->wordWrap || f->multiline || f->border || f->html || f->useOutlines);
    EXPECT_EQ(f->fontId, 3);
    EXPECT_EQ(f->fontHeight, 400);
    EXPECT_EQ(f->textColor, (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(f->align, TextAlign::Center);
    EXPECT_EQ(f->leading, 40);
    EXPECT_EQ(f->variableName, QStringLiteral("Text1"));
    EXPECT_EQ(f->initialText, QStringLiteral("Broken"));

    Field all;
    all.flags1 = HasText | WordWrap | Multiline | Password | HasColor | HasMaxLength | HasFont;
    all.flags2 = HasFontClass | AutoSize | HasLayout | Border | WasStatic | Html | UseOutlines;
    all.fontId = 77;
    all.fontClass = "MyFont";
    all.height = 300;
    all.color = {1, 2, 3, 4};
    all.maxLength = 12;
    all.align = 1;
    all.left = 5;
    all.right = 6;
    all.indent = 7;
    all.leading = -8;
    all.variable = "_root.x";
    all.text = "h\xc3\xa9llo";
    f = parse(all);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->wordWrap && f->multiline && f->password && f->autoSize && f->border && f->wasStatic && f->html
                && f->useOutlines);
    EXPECT_EQ(f->fontId, 77);
    EXPECT_EQ(f->fontClass, QStringLiteral("MyFont"));
    EXPECT_EQ(f->fontHeight, 300);
    EXPECT_EQ(f->textColor, (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(f->maxLength, 12);
    EXPECT_EQ(f->align, TextAlign::Right);
    EXPECT_EQ(f->leftMargin, 5);
    EXPECT_EQ(f->rightMargin, 6);
    EXPECT_EQ(f->indent, 7);
    EXPECT_EQ(f->leading, -8);
    EXPECT_EQ(f->variableName, QStringLiteral("_root.x"));
    EXPECT_EQ(f->initialText, QString::fromUtf8("h\xc3\xa9llo"));

    // Every cut of the body parses without reading past it.
    const QByteArray body = editTextBody(all);
    for (int len = 0; len < body.size(); ++len) {
        const QByteArray prefix(body.constData(), len);
        (void)parseDefineEditText(data(prefix), size_t(len), 8);
    }
}

TEST(TextField, HtmlBecomesPlainText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"<p align=\"left\"><font face=\"Arial\" size=\"12\">one</font></p><p>two</p>", "one\ntwo"},
        {"a<br>b<BR/>c<sbr />d", "a\nb\nc\nd"},
        {"<p>open<p>again", "open\nagain"},
        {"&lt;b&gt; &amp; &quot;q&quot; &apos;s&apos; &#65;&#x42;", "<b> & \"q\" 's' AB"},
        {"&unknown; &#xZZ; & alone", "&unknown; &#xZZ; & alone"},
        {"<li>x</li><li>y</li>", "x\ny"},
        {"cut <b", "cut "},
    };
    for (const auto& [html, plain] : cases)
        EXPECT_EQ(htmlToPlainText(QString::fromUtf8(html)), QString::fromUtf8(plain)) << html;
    // A single-line field runs its paragraphs and line breaks together.
    const std::pair<const char*, const char*> singleLine[] = {
        {"<p>one</p><p>two</p>", "onetwo"},
        {"a<br>b<li>c</li>", "abc"},
    };
    for (const auto& [html, plain] : singleLine)
        EXPECT_EQ(htmlToPlainText(QString::fromUtf8(html), false), QString::fromUtf8(plain)) << html;

    // Ampersands without entities, many of them: read once each (a rescan per '&' would not end
    // in any useful time).
    const QString ampersands(400'000, u'&');
    EXPECT_EQ(htmlToPlainText(ampersands + QStringLiteral("&amp;")), ampersands + u'&');

    // A huge field text is cut before layout.
    EditTextDef field;
    field.hasText = true;
    field.html = true;
    field.initialText = QString(3'000'000, u'x');
    const QString shown = displayedText(field);
    EXPECT_GT(shown.size(), 1000);
    EXPECT_LT(shown.size(), 1'000'000);
}

// HTML text with the style of each character: <font> colours, sizes (absolute, or relative to
// the field's) and faces nest and unwind; <b>, <i>, <u> count their openings.
TEST(TextField, HtmlGivesEachCharacterItsStyle)
{
    struct Case {
        const char* html;
        const char* text;
        const char* styles; // for each character: r(ed), g(reen), n(one), B(old), U(nderline), 2(4 px), +(size +2)
    };
    const Case cases[] = {
        {"<font color='#FF0000'>a<font color=\"#00ff00\">b</font>c</font>d", "abcd", "rgrn"},
        {"<b>a<b>b</b>c</b>d", "abcd", "BBBn"},
        {"<u>a</u><font size='24'>b</font><font size=\"+2\">c</font>", "abc", "U2+"},
        {"<font color='#FF0000'>&lt;</font>x", "<x", "rn"},
        {"<p><font color='#00FF00'>a</font></p><p>b</p>", "a\nb", "gnn"},
        {"</font></b>a", "a", "n"},                        // closing what never opened changes nothing
        {"<font color='red' size='x'>a</font>", "a", "n"}, // values it cannot read
    };
    for (const Case& c : cases) {
        const StyledText styled = htmlToStyledText(QString::fromUtf8(c.html));
        EXPECT_EQ(styled.text, QString::fromUtf8(c.text)) << c.html;
        ASSERT_EQ(styled.styleOf.size(), size_t(styled.text.size())) << c.html;
        QString got;
        for (const uint16_t i : styled.styleOf) {
            const HtmlTextStyle& st = styled.styles[i];
            got += st.color == Rgba{255, 0, 0, 255}   ? u'r'
                   : st.color == Rgba{0, 255, 0, 255} ? u'g'
                   : st.bold                          ? u'B'
                   : st.underline                     ? u'U'
                   : st.size == 24.0                  ? u'2'
                   : st.sizeChange == 2               ? u'+'
                                                      : u'n';
        }
        EXPECT_EQ(got, QString::fromLatin1(c.styles)) << c.html;
        EXPECT_EQ(htmlToPlainText(QString::fromUtf8(c.html)), styled.text) << c.html;
    }
}

// HTML as paragraphs of styled runs: <b>, <i>, <u> style the runs, paragraphs end at </p> and
// <br>, and a single-line field keeps everything in one paragraph.
TEST(TextField, HtmlSplitsIntoParagraphsOfStyledRuns)
{
    // Each paragraph as "align|run;run" with a run as its styles ("b", "i", "u") then ':' and text.
    auto describe = [](const std::vector<HtmlParagraph>& ps) {
        QStringList out;
        for (const HtmlParagraph& p : ps) {
            QStringList runs;
            for (const HtmlRun& r : p.runs)
                runs << QString(r.bold ? "b" : "") + (r.italic ? "i" : "") + (r.underline ? "u" : "") + ':' + r.text;
            out << p.align + '|' + runs.join(u';');
        }
        return out.join(u'/');
    };
    struct Case {
        bool multiline;
        const char* html;
        const char* paragraphs;
    };
    const Case cases[] = {
        {true, "regular <b>html</b>", "|:regular ;b:html"},
        {true, "<b>a<i>b</i></b><u>c</u>", "|b:a;bi:b;u:c"},
        {true, "<p align=\"right\">one</p><P>two &amp; <B>x</B></P>", "right|:one/|:two & ;b:x"},
        {true, "a<br>b", "|:a/|:b"},
        {false, "<p>one</p><p>two</p>", "|:onetwo"},
        {true, "<p></p>", "|"},
        {true, "a<p></p>", "|:a/|"},
        {true, "<li>x</li>", "|:x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(htmlParagraphs(QString::fromUtf8(c.html), c.multiline)), QString::fromUtf8(c.paragraphs))
            << c.html;
}

// condenseWhite: each run of white space becomes one space, none at a paragraph's start or
// after another space, tags in between or not.
TEST(TextField, CondensedHtmlKeepsOneSpaceBetweenWords)
{
    struct Case {
        bool multiline;
        const char* html;
        const char* condensed;
    };
    const Case cases[] = {
        {false, "\n \tasdf \t  \n", "asdf "},
        {false, "test \ntest\n\ntest", "test test test"},
        {false, " <b> </b> ", "<b></b>"},
        {false, "<b>test</b> \n", "<b>test</b> "},
        {false, "\n <p>t\ne s\tt </p> \n", "<p>t e s t </p>"},
        {true, "<p>a </p> <p> b</p>", "<p>a </p><p>b</p>"},
        {true, "a<br> b", "a<br>b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(condenseHtmlWhite(QString::fromUtf8(c.html), c.multiline), QString::fromUtf8(c.condensed)) << c.html;

    // Before SWF 8 each piece between tags is condensed alone: white space alone goes, other
    // pieces keep a space for each run, at their ends too.
    const std::pair<const char*, const char*> bySegment[] = {
        {"\n \tasdf \t  \n", " asdf "},
        {"<b>test</b> \n", "<b>test</b>"},
        {" <b> test1 </b> <i> test2 </i> ", "<b> test1 </b><i> test2 </i>"},
        {"test\n \ntest \n", "test test "},
    };
    for (const auto& [html, condensed] : bySegment)
        EXPECT_EQ(condenseHtmlWhite(QString::fromUtf8(html), false, true), QString::fromUtf8(condensed)) << html;
}

TEST(TextField, LaysOutLinesWithWrapAlignmentMarginsAndLeading)
{
    const auto font = boxFont();
    ASSERT_TRUE(font);
    const FontLookup fonts = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };
    const double ascent = 800 * 200 / 1024.0, descent = 200 * 200 / 1024.0;

    struct Case {
        const char* name;
        uint8_t flags1;
        uint8_t align;
        uint16_t left, right, indent;
        int16_t leading;
        QByteArray text;
        std::vector<QString> lines;
        std::vector<double> xs;
    };
    // Inner width: 1080 - 2 * 40 = 1000 twips = 5 characters.
    const Case cases[] = {
        {"wrap at spaces", WordWrap, 0, 0, 0, 0, 0, "aa aa aa", {"aa aa ", "aa"}, {40, 40}},
        {"right", WordWrap, 1, 0, 0, 0, 0, "aa aa aa", {"aa aa ", "aa"}, {40, 640}},
        {"centre", WordWrap, 2, 0, 0, 0, 0, "aa aa aa", {"aa aa ", "aa"}, {40, 340}},
        {"long word splits", WordWrap, 0, 0, 0, 0, 0, "aaaaaaa", {"aaaaa", "aa"}, {40, 40}},
        {"margins and indent", WordWrap, 0, 100, 100, 200, 20, "ab ab", {"ab ", "ab"}, {340, 140}},
        {"no wrap", 0, 0, 0, 0, 0, 0, "aa aa aa", {"aa aa aa"}, {40}},
        // '\r' and '\n' break a line each, so "\r\n" leaves an empty line.
        {"hard breaks", 0, 0, 0, 0, 0, 20, "a\rb\r\nab\nb", {"a", "b", "", "ab", "b"}, {40, 40, 40, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.flags1 = HasText | HasFont | c.flags1;
        f.flags2 = HasLayout | UseOutlines;
        f.align = c.align;
        f.left = c.left;
        f.right = c.right;
        f.indent = c.indent;
        f.leading = c.leading;
        f.text = c.text;
        const auto field = parse(f);
        ASSERT_TRUE(field);
        const EditTextLayout layout = layoutEditText(*field, fonts);
        EXPECT_EQ(layout.font, font.get());
        EXPECT_EQ(lineTexts(layout), c.lines);
        ASSERT_EQ(layout.lines.size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_DOUBLE_EQ(layout.lines[i].x, c.xs[i]) << "line " << i;
            EXPECT_DOUBLE_EQ(layout.lines[i].baseline, 40 + ascent + double(i) * (ascent + descent + c.leading));
        }
    }

    // Password fields show one mask character per character.
    Field pw;
    pw.flags1 = HasText | HasFont | Password;
    pw.flags2 = UseOutlines;
    pw.text = "ab a";
    EXPECT_EQ(lineTexts(layoutEditText(*parse(pw), fonts)), std::vector<QString>{"****"});
}

TEST(TextField, PaintsFrameAndClippedEmbeddedText)
{
    const auto font = boxFont();
    const FontLookup fonts = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };
    Field f;
    f.bounds = {20, 620, 20, 420}; // 1..31 x 1..21 px, the frame on both edge pixels
    f.flags1 = HasText | HasFont | HasColor;
    f.flags2 = Border | UseOutlines;
    f.color = {0, 0, 255, 255};
    f.text = "ab abababab"; // one unwrapped line, far wider than the box
    const auto field = parse(f);
    ASSERT_TRUE(field);

    QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.scale(1 / 20.0, 1 / 20.0);
        paintEditText(p, *field, fonts, {});
    }
    auto at = [&](int x, int y) { return img.pixel(x, y); };
    // One-pixel black frame exactly on the box edges, white inside.
    for (auto [x, y] : {std::pair{1, 1}, {31, 1}, {1, 21}, {31, 21}, {15, 1}, {15, 21}, {1, 10}, {31, 10}})
        EXPECT_EQ(at(x, y), qRgb(0, 0, 0)) << x << "," << y;
    EXPECT_EQ(at(2, 20), qRgb(255, 255, 255));
    EXPECT_EQ(at(30, 20), qRgb(255, 255, 255));
    for (auto [x, y] : {std::pair{0, 0}, {32, 10}, {15, 22}, {35, 10}})
        EXPECT_EQ(qAlpha(at(x, y)), 0) << x << "," << y;
    // Text: pen at x = 20 + 40 twips (3 px), baseline 20 + 40 + ascent 156.25 (10.8 px), glyphs
    // 10 px wide and tall: "ab" covers 3..23 px, the space 23..33, then "a" from 33 px, which
    // lies outside the box. The frame stays on top of the text.
    EXPECT_EQ(at(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(at(22, 9), qRgb(0, 0, 255));
    EXPECT_EQ(at(25, 5), qRgb(255, 255, 255));
    EXPECT_EQ(at(5, 15), qRgb(255, 255, 255));
}

// What a running field shows of its state: the line it is scrolled to at the top, its text moved
// left by hscroll pixels, the selected characters white on a black box and the caret as a
// one-pixel line in the text's colour. Glyphs are 10 px boxes, the first pen position x = 2 px.
TEST(TextField, PaintsScrollSelectionAndCaret)
{
    const auto font = boxFont();
    const FontLookup fonts = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };
    Field f;
    f.bounds = {0, 1080, 0, 300}; // room for one line
    f.flags1 = HasText | HasFont | HasColor | Multiline;
    f.flags2 = UseOutlines;
    f.color = {0, 0, 255, 255};
    f.text = "a\n a";
    const auto parsed = parse(f);
    ASSERT_TRUE(parsed);
    auto paint = [&](auto change) {
        EditTextDef field = *parsed;
        change(field);
        QImage img(60, 20, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.scale(1 / 20.0, 1 / 20.0);
        paintEditText(p, field, fonts, {});
        return img;
    };
    const QRgb blue = qRgb(0, 0, 255);
    // y = 5 px lies inside the glyphs of the line in view, y = 11 px in its descent.
    const QImage plain = paint([](EditTextDef&) {});
    EXPECT_EQ(plain.pixel(7, 5), blue);
    EXPECT_EQ(qAlpha(plain.pixel(17, 5)), 0);

    const QImage scrolled = paint([](EditTextDef& d) { d.scroll = 2; });
    EXPECT_EQ(qAlpha(scrolled.pixel(7, 5)), 0);
    EXPECT_EQ(scrolled.pixel(17, 5), blue);

    const QImage shifted = paint([](EditTextDef& d) {
        d.scroll = 2;
        d.hscroll = 10;
    });
    EXPECT_EQ(shifted.pixel(7, 5), blue);
    EXPECT_EQ(qAlpha(shifted.pixel(17, 5)), 0);

    // "a" selected: the glyph turns white on a black box that reaches into the descent.
    const QImage selected = paint([](EditTextDef& d) {
        d.selectionFrom = 0;
        d.selectionTo = 1;
    });
    EXPECT_EQ(selected.pixel(7, 5), qRgb(255, 255, 255));
    EXPECT_EQ(selected.pixel(7, 11), qRgb(0, 0, 0));
    EXPECT_EQ(selected.pixel(11, 11), qRgb(0, 0, 0));
    EXPECT_EQ(selected.pixel(13, 11), blue); // the top of the next line's glyph, not selected

    // The caret before the first character: the pixel column just left of the pen.
    const QImage caret = paint([](EditTextDef& d) { d.caret = 0; });
    EXPECT_EQ(caret.pixel(1, 5), blue);
    EXPECT_EQ(qAlpha(plain.pixel(1, 5)), 0);
    // On the second line (index 3 is after its space), scrolled into view.
    const QImage lowerCaret = paint([](EditTextDef& d) {
        d.scroll = 2;
        d.caret = 3;
    });
    EXPECT_EQ(lowerCaret.pixel(11, 5), blue);
    EXPECT_EQ(qAlpha(lowerCaret.pixel(1, 5)), 0);
}

// An HTML field draws each stretch in its tags' colour and size: a line is as tall as its tallest
// character, and underlined text has a line under it.
TEST(TextField, PaintsHtmlRunsInTheirStyles)
{
    const auto font = boxFont();
    const FontLookup fonts = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };
    Field f;
    f.bounds = {0, 2000, 0, 1200};
    f.flags1 = HasText | HasFont | HasColor | Multiline;
    f.flags2 = Html | UseOutlines;
    f.color = {0, 0, 255, 255};
    // Line 1: a red 10 px box, a 20 px box; line 2: an underlined 10 px box.
    f.text = "<font color='#FF0000'>a</font><font size='20'>a</font><br><u>a</u>";
    const auto field = parse(f);
    ASSERT_TRUE(field);
    const EditTextLayout layout = layoutEditText(*field, fonts);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(layout.lines[0].ascent, 2 * layout.lines[1].ascent) << "the 20 px box sets line 1's height";
    EXPECT_DOUBLE_EQ(layout.lines[1].baseline - layout.lines[0].baseline,
                     layout.lines[0].descent + layout.lines[1].ascent);

    QImage img(100, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.scale(1 / 20.0, 1 / 20.0);
        paintEditText(p, *field, fonts, {});
    }
    // Line 1's baseline: 2 px + its ascent (15.6 px) = 17.6 px. The red box spans 2..12 px across
    // and 7.6..17.6 px down, the blue 20 px one 12..32 across and -2.4..17.6 down.
    const double baseline1 = layout.lines[0].baseline / 20;
    EXPECT_EQ(img.pixel(7, int(baseline1) - 3), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(22, int(baseline1) - 3), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(22, int(baseline1) - 14), qRgb(0, 0, 255)) << "twice as tall";
    EXPECT_EQ(qAlpha(img.pixel(7, int(baseline1) - 14)), 0);
    // Line 2: the box ends at its baseline; the underline lies a pixel or two below it.
    const int baseline2 = int(layout.lines[1].baseline / 20);
    int underlined = 0;
    for (int y = baseline2 + 1; y <= baseline2 + 3; ++y)
        underlined += img.pixel(7, y) == qRgb(0, 0, 255);
    EXPECT_EQ(underlined, 1);
    EXPECT_EQ(qAlpha(img.pixel(20, baseline2 + 1)), 0) << "only under the underlined text";
}

// Each HTML paragraph takes the alignment its <p> names; one that names none takes the field's.
TEST(TextField, HtmlParagraphsAlignAsTheirTagsSay)
{
    const auto font = boxFont();
    const FontLookup fonts = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };
    Field f;
    f.flags1 = HasText | HasFont | Multiline;
    f.flags2 = Html | UseOutlines | HasLayout;
    f.align = 1; // the field's own: right
    f.text = "<p align='left'>a</p><p>a</p><p align=\"center\">a</p><p align='bogus'>a</p>";
    const auto field = parse(f);
    ASSERT_TRUE(field);
    const EditTextLayout layout = layoutEditText(*field, fonts);
    ASSERT_EQ(layout.lines.size(), 4u);
    // Inside 40..1040 twips, one 200-twip character.
    EXPECT_DOUBLE_EQ(layout.lines[0].x, 40);
    EXPECT_DOUBLE_EQ(layout.lines[1].x, 840);
    EXPECT_DOUBLE_EQ(layout.lines[2].x, 440);
    EXPECT_DOUBLE_EQ(layout.lines[3].x, 840);
}

// How far text can scroll: whole lines that fit the box, the widest line against its width.
TEST(TextField, ScrollLimitsFollowTheTextAndTheBox)
{
    const auto font = boxFont();
    const FontLookup fonts = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };
    struct Case {
        const char* name;
        int32_t height; // twips; a line takes 195.3 of them, the gutters 80
        QByteArray text;
        int maxScroll, bottomAtTop, maxHScroll;
    };
    // The box is 1080 twips wide: 1000 inside, five characters.
    const Case cases[] = {
        {"one line fits", 300, "a\na\na", 3, 1, 0},     {"two lines fit", 480, "a\na\na", 2, 2, 0},
        {"all lines fit", 1000, "a\na\na", 1, 3, 0},    {"box lower than a line", 100, "a\na", 2, 1, 0},
        {"seven characters", 300, "aaaaaaa", 1, 1, 20}, {"five characters", 300, "aaaaa", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.bounds = {0, 1080, 0, c.height};
        f.flags1 = HasText | HasFont | Multiline;
        f.flags2 = UseOutlines;
        f.text = c.text;
        const auto field = parse(f);
        ASSERT_TRUE(field);
        const EditTextLayout all = layoutEditText(*field, fonts, true);
        EXPECT_EQ(maxScrollOf(all, *field), c.maxScroll);
        EXPECT_EQ(bottomScrollOf(all, *field, 1), c.bottomAtTop);
        EXPECT_EQ(maxHScrollOf(all, *field), c.maxHScroll);
    }
}

TEST(TextField, DeviceFontWhenNoOutlines)
{
    ensureGuiApplication();
    Field f;
    f.bounds = {0, 2000, 0, 600};
    f.flags1 = HasText | HasColor;
    f.color = {255, 0, 0, 255};
    f.text = "HHHH HHHH HHHH HHHH HHHH HHHH HHHH";
    const auto field = parse(f);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->fontHeight, 240); // a field without font draws at 12 px
    const EditTextLayout layout = layoutEditText(*field, {});
    ASSERT_TRUE(layout.deviceFontUsable);
    EXPECT_EQ(layout.font, nullptr);
    EXPECT_GT(layout.ascent, 100);
    EXPECT_LT(layout.ascent, 300);

    QImage img(120, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.scale(1 / 20.0, 1 / 20.0);
        paintEditText(p, *field, {}, {});
    }
    int redInside = 0, paintedOutside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qAlpha(c) == 0)
                continue;
            if (x >= 100 || y >= 30)
                ++paintedOutside;
            else if (qRed(c) > 0 && qGreen(c) == 0 && qBlue(c) == 0)
                ++redInside;
        }
    EXPECT_GT(redInside, 40);
    EXPECT_EQ(paintedOutside, 0); // clipped to the 100 x 30 px field
}

TEST(TextField, DeviceFontsComeOnlyFromTheHostsProvider)
{
    ensureGuiApplication(); // a GUI application alone no longer decides: the provider does
    Field f;
    f.bounds = {0, 2000, 0, 600};
    f.flags1 = HasText | HasColor;
    f.color = {255, 0, 0, 255};
    f.text = "HHHH HHHH";
    const auto field = parse(f);
    ASSERT_TRUE(field);
    auto paintedPixels = [&] {
        QImage img(120, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.scale(1 / 20.0, 1 / 20.0);
            paintEditText(p, *field, {}, {});
        }
        int painted = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                painted += qAlpha(img.pixel(x, y)) != 0;
        return painted;
    };

    {
        ScopedFontProvider none(nullptr);
        const EditTextLayout layout = layoutEditText(*field, {});
        EXPECT_FALSE(layout.deviceFontUsable);
        EXPECT_TRUE(layout.lines.empty());
        EXPECT_EQ(paintedPixels(), 0);
    }
    {
        auto provider = std::make_shared<RecordingFontProvider>(false); // the host has no font for it
        ScopedFontProvider scoped(provider);
        EXPECT_FALSE(layoutEditText(*field, {}).deviceFontUsable);
        ASSERT_EQ(provider->requests.size(), 1u);
        EXPECT_EQ(provider->requests[0].pixelSize, 240); // twips, scaled down by the painter
        EXPECT_FALSE(provider->requests[0].bold);
        EXPECT_EQ(paintedPixels(), 0);
    }
    {
        auto provider = std::make_shared<RecordingFontProvider>(true);
        ScopedFontProvider scoped(provider);
        const EditTextLayout layout = layoutEditText(*field, {});
        ASSERT_TRUE(layout.deviceFontUsable);
        EXPECT_EQ(layout.deviceFont.family(), QStringLiteral("monospace"));
        EXPECT_EQ(layout.lines.size(), 1u);
        EXPECT_GT(paintedPixels(), 40);
    }
}

TEST(TextField, MeasuresTabsLetterSpacingAndWholeTwipAdvances)
{
    // 'a' is a full EM wide; 'c' 1000 units, 195.3 twips at 200 twips high, kept as 195.
    fonttest::FontSpec spec;
    spec.ascent = 800;
    spec.descent = 200;
    const QByteArray box = fonttest::boxGlyph(0, -1024, 1024, 0);
    spec.glyphs = {{box, 'a', 1024}, {box, 'c', 1000}, {swftest::ShapeBuilder(1).glyphShape(), ' ', 1024}};
    const QByteArray body = fonttest::defineFont2Body(spec);
    const auto font = parseDefineFont(kDefineFont2, data(body), size_t(body.size()), 8);
    ASSERT_TRUE(font);
    const FontLookup fonts = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };

    struct Case {
        const char* name;
        QByteArray text;
        std::vector<int> tabStops;
        double letterSpacing;
        double width;
    };
    const Case cases[] = {
        {"whole twips per glyph", "ccc", {}, 0, 3 * 195},
        {"tab to the next 32 px step", "a\ta", {}, 0, 640 + 200},
        {"tab past a step", "aaaa\ta", {}, 0, 1280 + 200},
        {"tab to the format's stop", "a\ta", {10, 50}, 0, 1000 + 200},
        {"tab past the last stop takes no room", "aa\ta", {5}, 0, 600},
        {"letter spacing after each character", "aa", {}, 20, 440},
        {"a paragraph's trailing spaces count", "aa  ", {}, 0, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.bounds = TwipsRect{0, 20000, 0, 2000};
        f.flags1 = HasText | HasFont;
        f.flags2 = UseOutlines;
        f.text = c.text;
        auto field = parse(f);
        ASSERT_TRUE(field);
        field->tabStops = c.tabStops;
        field->letterSpacing = c.letterSpacing;
        const EditTextLayout layout = layoutEditText(*field, fonts, true);
        EXPECT_DOUBLE_EQ(layout.textWidth, c.width);
    }

    // Height: every line's ascent and descent, the leading between lines, and two pixels; lines
    // below the box count when measuring.
    Field f;
    f.bounds = TwipsRect{0, 2000, 0, 100};
    f.flags1 = HasText | HasFont | Multiline;
    f.flags2 = UseOutlines | HasLayout;
    f.leading = 30;
    f.text = "a\ra\ra";
    const auto field = parse(f);
    ASSERT_TRUE(field);
    const double lineHeight = (800 + 200) * 200 / 1024.0;
    const EditTextLayout all = layoutEditText(*field, fonts, true);
    ASSERT_EQ(all.lines.size(), 3u);
    EXPECT_DOUBLE_EQ(all.textHeight(30), 3 * lineHeight + 2 * 30 + 40);
    EXPECT_LT(layoutEditText(*field, fonts).lines.size(), 3u);
}

TEST(TextField, MasksWithAllOfItsTextEvenPastTheBox)
{
    const auto font = boxFont();
    const FontLookup fonts = [&](uint16_t id) { return id == 1 ? font.get() : nullptr; };
    Field f;
    f.bounds = {20, 620, 20, 420};
    f.flags1 = HasText | HasFont | HasColor;
    f.flags2 = UseOutlines;
    f.color = {0, 0, 255, 255};
    f.text = "ab a"; // "a" after the space starts at 33 px, outside the 1..31 px box
    const auto field = parse(f);
    ASSERT_TRUE(field);

    QImage red(60, 30, QImage::Format_ARGB32_Premultiplied);
    red.fill(qRgb(255, 0, 0));
    QImage img(60, 30, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&img);
        QPainterBackend backend(p);
        FrameSetup setup;
        setup.background = {255, 255, 255, 255};
        setup.viewport = img.rect();
        setup.stageToDevice = QTransform::fromScale(1 / 20.0, 1 / 20.0);
        setup.stageScale = 1 / 20.0;
        setup.stageVisible = true;
        setup.fonts = fonts;
        backend.beginFrame(setup);
        backend.beginMask();
        backend.drawEditText(*field, setup.stageToDevice, {});
        backend.beginMasked();
        backend.drawVideoFrame(red, QTransform(), false);
        backend.endMask();
        // Drawn as itself, the same field still stops at its box.
        backend.drawEditText(*field, QTransform::fromScale(1 / 20.0, 1 / 20.0).translate(0, 300), {});
        backend.endFrame();
    }
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 0, 0));       // "a" inside the box
    EXPECT_EQ(img.pixel(25, 5), qRgb(255, 255, 255));  // the space masks nothing
    EXPECT_EQ(img.pixel(35, 5), qRgb(255, 0, 0));      // the "a" past the box masks too
    EXPECT_EQ(img.pixel(5, 20), qRgb(0, 0, 255));      // unmasked drawing 15 px lower: inside the box...
    EXPECT_EQ(img.pixel(35, 20), qRgb(255, 255, 255)); // ...and nothing past it
}
