// The text classes scripts use: TextFormat's coercions, TextSnapshot over static text, and
// Selection moving the focus and editing a field's selection.

#include "avm1_asm.h"
#include "core_test_support.h"
#include "font_test_fixtures.h"

#include "swf/movie.h"

#include <gtest/gtest.h>

#include <variant>

using namespace swftest;
using avm1asm::Asm;

namespace {

constexpr uint8_t kSetVar = 0x1D, kGetVar = 0x1C, kPop = 0x17, kCallMethod = 0x52, kGetMember = 0x4E, kSetMember = 0x4F,
                  kNewObject = 0x40;

struct Traced {
    explicit Traced(const QByteArray& file) : player(coretest::load(file))
    {
        player.setTraceHandler([this](const QString& line) { lines << line; });
    }
    swf::Player player;
    QStringList lines;
};

inline void pushReversed(Asm&) {}
template <typename T, typename... R>
void pushReversed(Asm& a, const T& x, const R&... rest)
{
    pushReversed(a, rest...);
    a.push(x);
}

// Pushes `object.method(args...)`'s result (arguments go on the stack last to first).
template <typename... A>
Asm& call(Asm& a, const char* object, const char* method, const A&... args)
{
    pushReversed(a, args...);
    a.push(int(sizeof...(A)), object).op(kGetVar).push(method).op(kCallMethod);
    return a;
}

QStringList run(Asm& script, std::vector<QByteArray> definitions = {}, int version = 8)
{
    MovieBuilder b;
    b.version = version;
    for (const QByteArray& d : definitions)
        b.add(d);
    b.add(doAction(script.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    return t.lines;
}

} // namespace

TEST(TextClasses, TextFormatCoercesWhatScriptsWrite)
{
    using Input = std::variant<double, const char*, avm1asm::Null>;
    struct Case {
        const char* property;
        Input value;
        const char* read;
    };
    const Case cases[] = {
        {"size", 2.5, "2"}, // halves round to even
        {"size", 3.5, "4"},
        {"size", -2.5, "-2"},
        {"size", 4294967295.0, "-2147483648"}, // out of the 32-bit range
        {"leading", std::nan(""), "-2147483648"},
        {"leftMargin", -3.0, "0"}, // margins are never negative
        {"rightMargin", std::nan(""), "0"},
        {"color", -3.0, "4294967293"}, // kept as an unsigned 32-bit value
        {"color", 3.9, "3"},
        {"letterSpacing", 2.5, "2.5"},
        {"bold", "text", "true"},
        {"bold", 0.0, "false"},
        {"font", avm1asm::Null{}, "null"},
        {"align", "CENTER", "center"},
        {"display", "Inline", "block"}, // only the exact names count
        {"display", "none", "none"},
    };
    Asm a;
    a.push("f", 0, "TextFormat").op(kNewObject).op(kSetVar);
    for (const Case& c : cases) {
        a.push("f").op(kGetVar).push(c.property);
        std::visit([&](const auto& v) { a.push(v); }, c.value);
        a.op(kSetMember);
        a.push("f").op(kGetVar).push(c.property).op(kGetMember).trace();
    }
    // An unknown alignment keeps the one before; an unset attribute reads null.
    a.push("f").op(kGetVar).push("align", "middle").op(kSetMember);
    a.push("f").op(kGetVar).push("align").op(kGetMember).trace();
    a.push("f").op(kGetVar).push("underline").op(kGetMember).trace();
    const QStringList lines = run(a);
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)) + 2) << lines.join('|').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[qsizetype(i)], QLatin1String(cases[i].read)) << cases[i].property << " case " << i;
    EXPECT_EQ(lines.mid(qsizetype(std::size(cases))), (QStringList{"center", "null"}));
}

TEST(TextClasses, TextSnapshotReadsTheStaticTextsOfAClip)
{
    // Font 1 has A and B; text 2 holds "AB" and then "BA" back at the left edge (a second line).
    fonttest::FontSpec spec;
    spec.glyphs = {{fonttest::boxGlyph(0, -1024, 512, 0), 'A', 512}, {fonttest::boxGlyph(0, -1024, 512, 0), 'B', 512}};
    Writer w;
    w.u16(2);
    writeRect(w, TwipsRect{0, 2000, 0, 1000});
    writeMatrix(w, swf::Matrix{});
    w.u8(1);  // glyph bits
    w.u8(10); // advance bits
    for (const auto& [y, glyphs] : {std::pair{int16_t(300), std::vector<int>{0, 1}}, {int16_t(300), {1, 0}}}) {
        w.u8(0x80 | 0x08 | 0x02 | 0x01);
        w.u16(1);
        w.s16(0);
        w.s16(y);
        w.u16(240);
        w.u8(uint8_t(glyphs.size()));
        for (int g : glyphs) {
            w.ub(uint32_t(g), 1);
            w.sb(240, 10);
        }
    }
    w.u8(0);
    const QByteArray font = makeTag(48, fonttest::defineFont2Body(spec));
    const QByteArray text = makeTag(11, w.bytes());

    Asm a;
    a.push("s", "_root").op(kGetVar).push(1, "TextSnapshot").op(kNewObject).op(kSetVar);
    call(a, "s", "getCount").trace();
    call(a, "s", "getText", 0, 4, true).trace();
    call(a, "s", "getText", 0, 4).trace();
    call(a, "s", "getText", 3, 1).trace(); // at least one character
    call(a, "s", "findText", 0, "ba", false).trace();
    call(a, "s", "findText", 0, "ba", true).trace();
    call(a, "s", "getText", 0).trace(); // too few arguments

    MovieBuilder b;
    b.version = 8;
    b.add(font).add(text).add(placeObject2(Place::character(2, 1)));
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    EXPECT_EQ(t.lines, (QStringList{"4", "AB\nBA", "ABBA", "A", "2", "-1", "undefined"}));
}

TEST(TextClasses, SelectionMovesTheFocusAndEditsTheFocusedField)
{
    Asm a;
    // createTextField("t", 1, 0, 0, 100, 20); t.text = "abc";
    a.push(20, 100, 0, 0, 1, "t", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    a.push("t").op(kGetVar).push("text", "abc").op(kSetMember);
    call(a, "Selection", "setFocus", "_root").trace(); // the root never takes the focus
    call(a, "Selection", "getFocus").trace();
    a.push("t").op(kGetVar).push(1, "Selection").op(kGetVar).push("setFocus").op(kCallMethod).trace();
    call(a, "Selection", "getFocus").trace();
    call(a, "t", "replaceSel", "X").op(kPop); // the whole text was selected
    a.push("t").op(kGetVar).push("text").op(kGetMember).trace();
    call(a, "Selection", "setSelection", 0, 0).op(kPop);
    call(a, "t", "replaceSel", "YZ").op(kPop);
    a.push("t").op(kGetVar).push("text").op(kGetMember).trace();
    call(a, "Selection", "getCaretIndex").trace();
    call(a, "Selection", "setFocus", avm1asm::Null{}).trace();
    call(a, "Selection", "getFocus").trace();
    call(a, "Selection", "getBeginIndex").trace();
    a.push(0, "t").op(kGetVar).push("_listeners").op(kGetMember).push("length").op(kGetMember).trace();
    EXPECT_EQ(run(a), (QStringList{"false", "null", "true", "_level0.t", "X", "YZX", "2", "true", "null", "-1", "1"}));
}

TEST(TextClasses, TabFollowsPlaceOnTheStageUntilTabIndexesAreSet)
{
    constexpr uint8_t kStop = 0x07;
    auto traceFocus = [](Asm& a) { call(a, "Selection", "getFocus").trace(); };
    Asm setup;
    // Three input fields created in depth order, placed at y = 50, 0 and 100.
    const std::pair<const char*, int> fields[] = {{"t1", 50}, {"t2", 0}, {"t3", 100}};
    int depth = 1;
    for (const auto& [name, y] : fields) {
        setup.push(20, 100, y, 0, depth++, name, 6, "_root")
            .op(kGetVar)
            .push("createTextField")
            .op(kCallMethod)
            .op(kPop);
        setup.push(name).op(kGetVar).push("type", "input").op(kSetMember);
    }
    // A dynamic field is never reached by Tab.
    setup.push(20, 100, 25, 0, depth, "label", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    Asm second;
    traceFocus(second);
    Asm third;
    traceFocus(third);
    third.push("t3").op(kGetVar).push("tabIndex", 1).op(kSetMember);
    third.push("t1").op(kGetVar).push("tabIndex", 2).op(kSetMember);
    Asm fourth;
    traceFocus(fourth);
    fourth.op(kStop);

    MovieBuilder b;
    b.version = 8;
    for (Asm* a : {&setup, &second, &third, &fourth})
        b.add(doAction(a->bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    for (int i = 0; i < 3; ++i) {
        t.player.keyDown(9);
        t.player.keyUp(9);
        t.player.advance();
    }
    // By place: t2, then t1; with indexes only t3 (1) and t1 (2) take part, and Tab wraps around.
    EXPECT_EQ(t.lines, (QStringList{"_level0.t2", "_level0.t1", "_level0.t3"}));
}

TEST(TextClasses, AClickGivesTheKeyboardToASelectableFieldAndLosingTheWindowTakesIt)
{
    constexpr uint8_t kStop = 0x07;
    Asm a;
    // "edit" (input) at y 0, "fixed" (input, not selectable) at y 50; typing goes to the focus.
    const std::pair<const char*, int> fields[] = {{"edit", 0}, {"fixed", 50}};
    int depth = 1;
    for (const auto& [name, y] : fields) {
        a.push(20, 100, y, 0, depth++, name, 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
        a.push(name).op(kGetVar).push("type", "input").op(kSetMember);
    }
    a.push("fixed").op(kGetVar).push("selectable", false).op(kSetMember);
    // listener = new Object(); listener.onSetFocus = function (o, n) { trace(n); };
    // Selection.addListener(listener);
    a.push("listener", 0, "Object").op(kNewObject).op(kSetVar);
    a.push("listener").op(kGetVar).push("onSetFocus");
    a.function("", {"o", "n"}).push("n").op(kGetVar).trace().endFunction();
    a.op(kSetMember);
    a.push("listener").op(kGetVar).push(1, "Selection").op(kGetVar).push("addListener").op(kCallMethod).op(kPop);
    a.op(kStop);
    Asm read;
    read.push("edit").op(kGetVar).push("text").op(kGetMember).trace();
    read.push("fixed").op(kGetVar).push("text").op(kGetMember).trace();
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    b.add(doAction(read.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    auto click = [&](QPointF at) {
        t.player.mouseMove(at);
        t.player.mouseDown(at);
        t.player.mouseUp(at);
    };
    click({10, 10});
    t.player.textInput(U'x');
    click({10, 60}); // not selectable: the focus goes
    click({10, 60}); // and nothing more happens
    t.player.textInput(U'y');
    click({10, 10});
    t.player.setFocused(false);
    EXPECT_EQ(t.lines, (QStringList{"_level0.edit", "null", "_level0.edit", "null"}));
    t.lines.clear();
    t.player.gotoFrame(1);
    EXPECT_EQ(t.lines, (QStringList{"x", ""})) << "what is typed with no focus goes nowhere";
}

// A click puts the caret where it falls, past the end of the text after its last character,
// both when it gives the field the focus (instead of selecting it all) and when it has it already.
TEST(TextClasses, AClickPlacesTheCaretWhereItFalls)
{
    constexpr uint8_t kStop = 0x07;
    Asm a;
    a.push(20, 200, 0, 0, 1, "edit", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    a.push("edit").op(kGetVar).push("type", "input").op(kSetMember);
    a.push("edit").op(kGetVar).push("text", "abcd").op(kSetMember);
    a.op(kStop);
    Asm read;
    read.push("edit").op(kGetVar).push("text").op(kGetMember).trace();
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    b.add(doAction(read.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    auto click = [&](QPointF at) {
        t.player.mouseMove(at);
        t.player.mouseDown(at);
        t.player.mouseUp(at);
    };
    click({180, 10}); // past the text: typing adds to its end instead of replacing it all
    t.player.textInput(U'x');
    click({150, 10});
    t.player.textInput(U'y');
    t.player.gotoFrame(1);
    EXPECT_EQ(t.lines, QStringList{"abcdxy"});
}

// What an input method composes shows in the focused field, each report replacing the last and
// none of them a change; losing the focus keeps the composition as text (a change then) and
// leaves the field no selection, so replaceSel inserts at its start.
TEST(TextClasses, ComposedTextShowsUntilTheFieldLosesTheFocus)
{
    constexpr uint8_t kStop = 0x07;
    Asm a;
    a.push(20, 200, 0, 0, 1, "edit", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    a.push("edit").op(kGetVar).push("type", "input").op(kSetMember);
    a.push("edit").op(kGetVar).push(1, "Selection").op(kGetVar).push("setFocus").op(kCallMethod).op(kPop);
    a.push("edit").op(kGetVar).push("onChanged");
    a.function("", {}).push("changed").trace().endFunction();
    a.op(kSetMember);
    a.op(kStop);
    Asm read;
    read.push("edit").op(kGetVar).push("text").op(kGetMember).trace();
    read.push(avm1asm::Null{}, 1, "Selection").op(kGetVar).push("setFocus").op(kCallMethod).op(kPop);
    read.push("edit").op(kGetVar).push("text").op(kGetMember).trace();
    read.push("|", 1, "edit").op(kGetVar).push("replaceSel").op(kCallMethod).op(kPop);
    read.push("edit").op(kGetVar).push("text").op(kGetMember).trace();
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    b.add(doAction(read.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    t.player.imePreedit(QStringLiteral("ab"), 1);
    t.player.imePreedit(QStringLiteral("xyz"));
    t.player.imePreedit(QString());
    t.player.imePreedit(QStringLiteral("q"), 1);
    EXPECT_TRUE(t.lines.isEmpty()) << t.lines.join(u'|').toStdString();
    t.player.gotoFrame(1);
    EXPECT_EQ(t.lines, (QStringList{"q", "changed", "q", "|q"}));
}

TEST(TextClasses, TypingFollowsRestrictMaxCharsAndTheSelection)
{
    constexpr uint8_t kStop = 0x07;
    struct Case {
        const char* restrict; // nullptr: none
        int maxChars;         // 0: none
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, 0, "ab1", "ab1"}, {"a-z", 0, "aB1c", "abc"}, {"^0-9", 0, "a1b2", "ab"}, {"\\-x", 0, "x-y", "x-"},
        {"-b", 0, "acC", "aCC"},    {"0-9^5", 0, "456", "46"}, {nullptr, 2, "abc", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Asm setup;
        setup.push(20, 100, 0, 0, 1, "t", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
        setup.push("t").op(kGetVar).push("type", "input").op(kSetMember);
        if (c.restrict)
            setup.push("t").op(kGetVar).push("restrict", c.restrict).op(kSetMember);
        if (c.maxChars)
            setup.push("t").op(kGetVar).push("maxChars", c.maxChars).op(kSetMember);
        setup.push("t").op(kGetVar).push(1, "Selection").op(kGetVar).push("setFocus").op(kCallMethod).op(kPop);
        Asm check;
        check.push("t").op(kGetVar).push("text").op(kGetMember).trace().op(kStop);
        MovieBuilder b;
        b.version = 8;
        b.add(doAction(setup.bytes())).add(showFrame()).add(doAction(check.bytes())).add(showFrame());
        Traced t(b.build());
        t.player.play();
        for (QChar ch : QString::fromUtf8(c.typed))
            t.player.textInput(ch.unicode());
        t.player.advance();
        EXPECT_EQ(t.lines, QStringList{QString::fromUtf8(c.text)});
    }
}

TEST(TextClasses, EditingCommandsMoveTheCaretDeleteAndPaste)
{
    constexpr uint8_t kStop = 0x07;
    Asm setup;
    setup.push(20, 100, 0, 0, 1, "t", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    setup.push("t").op(kGetVar).push("type", "input").op(kSetMember);
    setup.push("t").op(kGetVar).push("text", "abcd").op(kSetMember);
    setup.push("t").op(kGetVar).push(1, "Selection").op(kGetVar).push("setFocus").op(kCallMethod).op(kPop);
    Asm check;
    check.push("t").op(kGetVar).push("text").op(kGetMember).trace().op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(setup.bytes())).add(showFrame()).add(doAction(check.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    t.player.textControl(QStringLiteral("MoveRight")); // the caret goes to the end of the selection
    t.player.textControl(QStringLiteral("MoveLeft"));
    t.player.textControl(QStringLiteral("Backspace")); // removes "c"
    t.player.setClipboardText(QStringLiteral("XY"));
    t.player.textControl(QStringLiteral("Paste"));
    t.player.textControl(QStringLiteral("Delete")); // removes "d"
    t.player.textControl(QStringLiteral("Enter"));  // a single-line field takes no line break
    t.player.textControl(QStringLiteral("SelectAll"));
    t.player.textControl(QStringLiteral("Copy"));
    t.player.advance();
    EXPECT_EQ(t.lines, QStringList{"abXY"});
    EXPECT_EQ(t.player.clipboardText(), QStringLiteral("abXY"));
}

TEST(TextClasses, FieldKeepsRenderSettingsAndReadsItsBoundVariableAtOnce)
{
    Asm a;
    a.push(20, 100, 0, 0, 1, "t", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    struct Write {
        const char* property;
        std::variant<double, const char*> value;
    };
    // Unknown names leave the setting alone; thickness and sharpness keep any number.
    const Write writes[] = {
        {"antiAliasType", "advanced"}, {"antiAliasType", "blurry"}, {"gridFitType", "subpixel"},
        {"gridFitType", "ADVANCED"},   {"thickness", -539.0},       {"sharpness", "x"},
        {"condenseWhite", "yes"},
    };
    auto readAll = [&] {
        for (const char* p : {"antiAliasType", "gridFitType", "thickness", "sharpness", "condenseWhite"})
            a.push("t").op(kGetVar).push(p).op(kGetMember).trace();
    };
    readAll();
    for (const Write& w : writes) {
        a.push("t").op(kGetVar).push(w.property);
        std::visit([&](const auto& v) { a.push(v); }, w.value);
        a.op(kSetMember);
    }
    readAll();
    // t.variable = "v"; v = "now"; trace(t.text) shows the value before the frame ends.
    a.push("t").op(kGetVar).push("variable", "v").op(kSetMember);
    a.push("v", "now").op(kSetVar);
    a.push("t").op(kGetVar).push("text").op(kGetMember).trace();
    EXPECT_EQ(run(a), (QStringList{"normal", "pixel", "0", "0", "false", "advanced", "subpixel", "-539", "NaN", "true",
                                   "now"}));
}

TEST(TextClasses, HtmlTextSetsParagraphBreaksAndAlignment)
{
    struct Case {
        bool multiline;
        const char* html;
        const char* text;
        const char* align;
    };
    const Case cases[] = {
        {false, "<p>a</p>", "a", "left"},
        {true, "<p>a</p>", "a\n", "left"},
        {true, "<P ALIGN=\"RIGHT\">a</P><p align='center'>b</p>", "a\nb\n", "right"},
        {false, "a<br>b", "a\nb", "left"},
    };
    Asm a;
    a.push(20, 100, 0, 0, 1, "t", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    a.push("t").op(kGetVar).push("html", true).op(kSetMember);
    // Centred first, so "left" comes from the HTML.
    a.push("f", 0, "TextFormat").op(kNewObject).op(kSetVar);
    a.push("f").op(kGetVar).push("align", "center").op(kSetMember);
    for (const Case& c : cases) {
        a.push("t").op(kGetVar).push("multiline", c.multiline).op(kSetMember);
        a.push("t").op(kGetVar).push("htmlText", c.html).op(kSetMember);
        a.push("t").op(kGetVar).push("text").op(kGetMember).trace();
        call(a, "t", "getNewTextFormat").push("align").op(kGetMember).trace();
    }
    // (Traces show the breaks, carriage returns, as new lines.)
    QStringList expected;
    for (const Case& c : cases)
        expected << QString::fromUtf8(c.text) << QLatin1String(c.align);
    EXPECT_EQ(run(a), expected);
}

// An HTML field gives its text back as paragraphs in its format, styled by its tags; its
// getTextFormat takes bold and italic from the tags (null where they are mixed), and a single-line
// field's paragraphs run together in its text.
TEST(TextClasses, HtmlFieldGivesBackItsParagraphsAndStylesFromTheTags)
{
    Asm a;
    a.push(20, 100, 0, 0, 1, "t", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    a.push("t").op(kGetVar).push("html", true).op(kSetMember);
    a.push("t").op(kGetVar).push("htmlText", "one <b>two</b>").op(kSetMember);
    a.push("t").op(kGetVar).push("htmlText").op(kGetMember).trace();
    call(a, "t", "getTextFormat").push("bold").op(kGetMember).trace();
    call(a, "t", "getTextFormat").push("italic").op(kGetMember).trace();
    a.push("t").op(kGetVar).push("htmlText", "<i>all</i>").op(kSetMember);
    call(a, "t", "getTextFormat").push("italic").op(kGetMember).trace();
    a.push("t").op(kGetVar).push("htmlText", "<p>a</p><p>b</p>").op(kSetMember);
    a.push("t").op(kGetVar).push("text").op(kGetMember).trace();
    a.push("t").op(kGetVar).push("multiline", true).op(kSetMember);
    a.push("t").op(kGetVar).push("htmlText").op(kGetMember).trace();
    const QString font = QStringLiteral(
        "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">");
    EXPECT_EQ(run(a),
              (QStringList{"<P ALIGN=\"LEFT\">" + font + "one <B>two</B></FONT></P>", "null", "false", "true", "ab",
                           "<P ALIGN=\"LEFT\">" + font + "a</FONT></P><P ALIGN=\"LEFT\">" + font + "b</FONT></P>"}));
}

// Margins, indent and leading wrap an HTML field's paragraphs in a TEXTFORMAT naming the ones
// set; colours read in upper-case hex.
TEST(TextClasses, HtmlTextNamesMarginsAndColourOfTheField)
{
    Asm a;
    a.push(20, 100, 0, 0, 1, "t", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    a.push("t").op(kGetVar).push("html", true).op(kSetMember);
    a.push("t").op(kGetVar).push("htmlText", "x").op(kSetMember);
    a.push("f", 0, "TextFormat").op(kNewObject).op(kSetVar);
    a.push("f").op(kGetVar).push("leftMargin", 1).op(kSetMember);
    a.push("f").op(kGetVar).push("leading", 4).op(kSetMember);
    a.push("f").op(kGetVar).push("color", 0xFF00AA).op(kSetMember);
    a.push("f").op(kGetVar).push(1, "t").op(kGetVar).push("setTextFormat").op(kCallMethod).op(kPop);
    a.push("t").op(kGetVar).push("htmlText").op(kGetMember).trace();
    EXPECT_EQ(run(a), QStringList{"<TEXTFORMAT LEFTMARGIN=\"1\" LEADING=\"4\"><P ALIGN=\"LEFT\"><FONT FACE=\"Times New "
                                  "Roman\" SIZE=\"12\" COLOR=\"#FF00AA\" LETTERSPACING=\"0\" "
                                  "KERNING=\"0\">x</FONT></P></TEXTFORMAT>"});
}

// A duplicated text field is a new instance of its definition (its text as defined, not as
// scripts changed it) where the field is, with its colour transform.
TEST(TextClasses, DuplicatingATextFieldMakesANewInstanceOfItsDefinition)
{
    constexpr uint8_t kCloneSprite = 0x24;
    Writer w;
    w.u16(5);
    writeRect(w, TwipsRect{0, 2000, 0, 400});
    w.u8(0x80); // HasText
    w.u8(0);
    w.string(""); // no variable
    w.string("hi");
    Place place;
    place.characterId = 5;
    place.depth = 1;
    place.name = QByteArray("f");
    place.matrix = translatePx(30, 40);
    Asm a;
    a.push("f").op(kGetVar).push("text", "changed").op(kSetMember);
    a.push("f").op(kGetVar).push("_alpha", 50).op(kSetMember);
    a.push("f", "g", 10).op(kCloneSprite);
    for (const char* name : {"text", "_x", "_y", "_alpha"})
        a.push("g").op(kGetVar).push(name).op(kGetMember).trace();
    constexpr int kDefineEditText = 37;
    EXPECT_EQ(run(a, {makeTag(kDefineEditText, w.bytes()), placeObject2(place)}),
              (QStringList{"hi", "30", "40", "50"}));
}

TEST(TextClasses, AutoSizeWrapsTheTextAndKeepsTheNamedSide)
{
    // An empty field 10 px wide at x = 20 shrinks to its two 2 px gutters.
    struct Case {
        const char* autoSize;
        const char* x;
        const char* width;
        const char* height;
    };
    const Case cases[] = {
        {"none", "20", "10", "10"},
        {"left", "20", "4", "4"},
        {"right", "26", "4", "4"},
        {"center", "23", "4", "4"},
    };
    Asm a;
    for (const Case& c : cases) {
        a.push(10, 10, 0, 20, 1, "t", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
        a.push("t").op(kGetVar).push("autoSize", c.autoSize).op(kSetMember);
        a.push("t").op(kGetVar).push("text", "").op(kSetMember);
        for (const char* p : {"_x", "_width", "_height"})
            a.push("t").op(kGetVar).push(p).op(kGetMember).trace();
    }
    QStringList expected;
    for (const Case& c : cases)
        expected << c.x << c.width << c.height;
    EXPECT_EQ(run(a), expected);
}

TEST(TextClasses, FieldBoxFollowsNegativeSizesAndSizeWrites)
{
    Asm a;
    // A negative size reaches left of and above the origin: the box spans 0..50 on the stage (the
    // root holds nothing else; fields have no getBounds of their own).
    a.push(-50, -50, 50, 50, 1, "t", 6, "_root").op(kGetVar).push("createTextField").op(kCallMethod).op(kPop);
    for (const char* edge : {"xMin", "yMax"}) {
        a.push("_root").op(kGetVar).push(1, "_root").op(kGetVar).push("getBounds").op(kCallMethod);
        a.push(edge).op(kGetMember).trace();
    }
    a.push("t").op(kGetVar).push("_width").op(kGetMember).trace();
    // Writes keep whole twips cut toward zero; the size changes the box, not the scale.
    a.push("t").op(kGetVar).push("_y", 3.94).op(kSetMember);
    a.push("t").op(kGetVar).push("_height", 3.94).op(kSetMember);
    for (const char* p : {"_y", "_height", "_yscale"})
        a.push("t").op(kGetVar).push(p).op(kGetMember).trace();
    EXPECT_EQ(run(a), (QStringList{"0", "50", "50", "3.9", "3.9", "100"}));
}

// A field stands where the corner of its defined box is: _x and _y read and write that corner.
// The definition's auto-size flag reads as "left".
TEST(TextClasses, PlacedFieldsStandAtTheirBoxCornerAndKeepTheirAutoSize)
{
    constexpr int kDefineEditText = 37;
    auto field = [](uint16_t id, const TwipsRect& box, bool autoSize) {
        Writer w;
        w.u16(id);
        writeRect(w, box);
        w.u8(0x80);                // HasText
        w.u8(autoSize ? 0x40 : 0); // AutoSize
        w.string("");
        w.string("hi");
        return makeTag(kDefineEditText, w.bytes());
    };
    auto place = [](uint16_t id, uint16_t depth, const char* name) {
        Place p;
        p.characterId = id;
        p.depth = depth;
        p.name = QByteArray(name);
        p.matrix = translatePx(30, 40);
        return placeObject2(p);
    };
    Asm a;
    for (const char* name : {"offset", "plain"})
        for (const char* prop : {"_x", "_y", "autoSize"})
            a.push(name).op(kGetVar).push(prop).op(kGetMember).trace();
    a.push("offset").op(kGetVar).push("_x", 100).op(kSetMember);
    a.push("offset").op(kGetVar).push("_x").op(kGetMember).trace();
    EXPECT_EQ(run(a, {field(5, TwipsRect{120, 2000, 140, 400}, true), place(5, 1, "offset"),
                      field(6, TwipsRect{0, 2000, 0, 400}, false), place(6, 2, "plain")}),
              (QStringList{"36", "47", "left", "30", "40", "none", "100"}));
}

namespace {

// A movie with a multi-line field "t" (id 2, 54 x 15 px at the origin: five characters wide, one
// line high) drawn with an embedded font of 10 px boxes for "a" and "b", in blue.
std::vector<QByteArray> boxFieldDefinitions(const QByteArray& text)
{
    fonttest::FontSpec font;
    font.ascent = 800;
    font.descent = 200;
    const QByteArray box = fonttest::boxGlyph(0, -1024, 1024, 0);
    font.glyphs = {{box, 'a', 1024}, {box, 'b', 1024}};
    swftest::Writer w;
    w.u16(2);
    swftest::writeRect(w, {0, 1080, 0, 300});
    w.u8(0x80 | 0x20 | 0x04 | 0x01); // text, multiline, colour, font
    w.u8(0x01);                      // embedded outlines
    w.u16(1);
    w.u16(200);
    w.rgba({0, 0, 255, 255});
    w.string("");
    w.string(text);
    Place place = Place::character(2, 1);
    place.name = "t";
    return {makeTag(48, fonttest::defineFont2Body(font)), makeTag(37, w.bytes()), placeObject2(place)};
}

} // namespace

// scroll and hscroll stay within what the text allows, also after the text changes under them;
// maxscroll and bottomScroll count whole lines in the box, maxhscroll the pixels of the widest
// line past it.
TEST(TextClasses, ScrollPropertiesFollowTheText)
{
    Asm a;
    auto trace = [&](const char* property) { a.push("t").op(kGetVar).push(property).op(kGetMember).trace(); };
    auto set = [&](const char* property, auto value) { a.push("t").op(kGetVar).push(property, value).op(kSetMember); };
    trace("maxscroll");
    trace("bottomScroll");
    set("scroll", 10);
    trace("scroll");
    trace("bottomScroll");
    set("scroll", 0);
    trace("scroll");
    set("scroll", 2);
    set("hscroll", 50);
    trace("hscroll");
    set("text", "aaaaaaa");
    trace("maxhscroll");
    trace("scroll"); // one line now
    set("hscroll", 50);
    trace("hscroll");
    set("text", "a");
    trace("hscroll");
    EXPECT_EQ(run(a, boxFieldDefinitions("a\rb\ra")),
              (QStringList{"3", "1", "3", "3", "1", "0", "20", "1", "20", "0"}));
}

// The field with the keyboard shows its selection: a script giving it the focus selects all of
// it, white on black; without the focus the text draws as it is.
TEST(TextClasses, FocusedFieldShowsItsSelection)
{
    constexpr uint8_t kStop = 0x07;
    Asm focus;
    focus.push("t").op(kGetVar).push(1, "Selection").op(kGetVar).push("setFocus").op(kCallMethod).op(kPop);
    focus.op(kStop);
    MovieBuilder b;
    b.version = 8;
    for (const QByteArray& d : boxFieldDefinitions("ab"))
        b.add(d);
    b.add(showFrame()).add(doAction(focus.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    auto pixel = [&](int x, int y) {
        return t.player.snapshot(QSize(), swf::ScaleMode::ShowAll).convertToFormat(QImage::Format_RGB32).pixel(x, y);
    };
    EXPECT_EQ(pixel(7, 5), qRgb(0, 0, 255));
    EXPECT_EQ(pixel(7, 11), qRgb(255, 255, 255));
    t.player.advance();
    EXPECT_EQ(pixel(7, 5), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(17, 5), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(7, 11), qRgb(0, 0, 0));
}

// Typing keeps the caret in view: past the right edge the text moves left, and a new line below
// the box scrolls it up a line (and back to the left edge).
TEST(TextClasses, TypingScrollsTheCaretIntoView)
{
    constexpr uint8_t kStop = 0x07;
    Asm focus;
    focus.push("t").op(kGetVar).push(1, "Selection").op(kGetVar).push("setFocus").op(kCallMethod).op(kPop);
    focus.op(kStop);
    Asm read;
    for (const char* p : {"hscroll", "scroll"})
        read.push("t").op(kGetVar).push(p).op(kGetMember).trace();
    MovieBuilder b;
    b.version = 8;
    for (const QByteArray& d : boxFieldDefinitions(""))
        b.add(d);
    b.add(doAction(focus.bytes())).add(showFrame()).add(doAction(read.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    for (int i = 0; i < 7; ++i)
        t.player.textInput(U'a');
    t.player.gotoFrame(1);
    t.player.textControl(QStringLiteral("Enter"));
    t.player.textInput(U'b');
    t.player.gotoFrame(0);
    t.player.gotoFrame(1);
    EXPECT_EQ(t.lines, (QStringList{"20", "1", "0", "2"}));
}

// The wheel scrolls the field under the pointer (unless it turned the wheel off) and Mouse
// listeners hear it with what lies under the pointer; a wheel over nothing is not the movie's.
TEST(TextClasses, TheWheelScrollsTheFieldUnderThePointerAndTellsMouseListeners)
{
    constexpr uint8_t kStop = 0x07;
    Asm setup;
    // l = {}; l.onMouseWheel = function (d, t) { trace(d + " " + t); }; Mouse.addListener(l);
    setup.push("l", 0, "Object").op(kNewObject).op(kSetVar);
    setup.push("l").op(kGetVar).push("onMouseWheel").function("", {"d", "t"});
    setup.push("d").op(kGetVar).push(" ").op(0x47).push("t").op(kGetVar).op(0x47).trace();
    setup.endFunction().op(kSetMember);
    setup.push("l").op(kGetVar).push(1, "Mouse").op(kGetVar).push("addListener").op(kCallMethod).op(kPop);
    setup.op(kStop);
    Asm read;
    read.push("t").op(kGetVar).push("scroll").op(kGetMember).trace();
    MovieBuilder b;
    b.version = 8;
    for (const QByteArray& d : boxFieldDefinitions("a\rb\ra"))
        b.add(d);
    b.add(doAction(setup.bytes())).add(showFrame()).add(doAction(read.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    t.player.mouseMove({10, 5});
    EXPECT_TRUE(t.player.mouseWheel(-1)); // towards the user: down a line
    EXPECT_TRUE(t.player.mouseWheel(-5)); // no further than the last line
    t.player.gotoFrame(1);
    t.player.mouseMove({80, 80}); // over nothing: only the listener hears it
    EXPECT_TRUE(t.player.mouseWheel(3));
    EXPECT_EQ(t.lines, (QStringList{"-1 _level0.t", "-5 _level0.t", "3", "3 undefined"}));

    // Without listeners, a wheel the text cannot use is not the movie's.
    MovieBuilder plain;
    plain.version = 8;
    for (const QByteArray& d : boxFieldDefinitions("a"))
        plain.add(d);
    plain.add(showFrame());
    Traced p(plain.build());
    p.player.play();
    p.player.mouseMove({10, 5});
    EXPECT_FALSE(p.player.mouseWheel(-1));
}

// Dragging across the focused field selects from where the button went down to where it is; what
// is typed then replaces the selection. A move without the button selects nothing.
TEST(TextClasses, DraggingSelectsText)
{
    constexpr uint8_t kStop = 0x07;
    Asm stop;
    stop.op(kStop);
    Asm read;
    read.push("t").op(kGetVar).push("text").op(kGetMember).trace();
    MovieBuilder b;
    b.version = 8;
    for (const QByteArray& d : boxFieldDefinitions("abab"))
        b.add(d);
    b.add(doAction(stop.bytes())).add(showFrame()).add(doAction(read.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    // Characters are 10 px wide from x = 2: the gaps between them at 12, 22 and 32 px.
    t.player.mouseMove({13, 5});
    t.player.mouseDown({13, 5});
    t.player.mouseMove({33, 5});
    t.player.mouseUp({33, 5});
    t.player.mouseMove({3, 5});
    t.player.textInput(U'b');
    t.player.gotoFrame(1);
    EXPECT_EQ(t.lines, QStringList{"abb"});
}
