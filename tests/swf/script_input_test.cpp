// Pointer and key input of scripted movies, and the clip events a placement asks for.

#include "avm1_asm.h"
#include "core_test_support.h"

#include "swf/movie.h"

#include <gtest/gtest.h>

using namespace swftest;
using avm1asm::Asm;

namespace {

constexpr uint8_t kSetVar = 0x1D, kGetVar = 0x1C, kPop = 0x17, kCallMethod = 0x52, kNewObject = 0x40, kSetMember = 0x4F,
                  kAdd2 = 0x47, kGetMember = 0x4E;

struct Traced {
    explicit Traced(const QByteArray& file) : player(coretest::load(file))
    {
        player.setTraceHandler([this](const QString& line) { lines << line; });
    }
    swf::Player player;
    QStringList lines;
};

// Clip event flags as a placement stores them (SWF 6 and later: four bytes).
constexpr uint32_t kEnterFrame = 1u << 1, kInitialize = 1u << 9, kConstruct = 1u << 18;

struct ClipEventRecord {
    uint32_t events;
    const char* traced;
};

// PlaceObject2 of sprite `id` named `name` at `depth` with one clip action record per entry, each
// tracing its text; `all` is the placement's summary of every event it handles.
QByteArray placeWithClipActions(uint16_t id, uint16_t depth, const char* name, uint32_t all,
                                const std::vector<ClipEventRecord>& records)
{
    Writer w;
    w.u8(0x80 | 0x20 | 0x02); // clip actions, name, character
    w.u16(depth);
    w.u16(id);
    w.string(name);
    w.u16(0);
    w.u32(all);
    for (const ClipEventRecord& r : records) {
        Asm a;
        a.push(r.traced).trace();
        const QByteArray body = a.bytes();
        w.u32(r.events);
        w.u32(uint32_t(body.size()));
        w.raw(body);
    }
    w.u32(0);
    return makeTag(26, w.bytes());
}

// A Key listener tracing what `probe` leaves on the stack on every key press.
QByteArray keyListener(const std::function<void(Asm&)>& probe)
{
    Asm a;
    a.push("l", 0, "Object").op(kNewObject).op(kSetVar);
    a.push("l").op(kGetVar).push("onKeyDown").function("", {});
    probe(a);
    a.trace().endFunction().op(kSetMember);
    a.push("l").op(kGetVar).push(1, "Key").op(kGetVar).push("addListener").op(kCallMethod).op(kPop);
    return doAction(a.bytes());
}

void keyCall(Asm& a, const char* method, int code) { a.push(code, 1, "Key").op(kGetVar).push(method).op(kCallMethod); }

} // namespace

TEST(ScriptInput, KeyToggledFlipsOnEveryFreshPressOfAKeyOrTheMouseButton)
{
    // Each key press traces "<isToggled(65)> <isToggled(1)> <isDown(1)>".
    MovieBuilder b;
    b.version = 8;
    b.add(keyListener([](Asm& a) {
        keyCall(a, "isToggled", 65);
        a.push(" ").op(kAdd2);
        keyCall(a, "isToggled", 1);
        a.op(kAdd2).push(" ").op(kAdd2);
        keyCall(a, "isDown", 1);
        a.op(kAdd2);
    }));
    b.add(showFrame());
    Traced t(b.build());
    (void)t.player.currentFrame();
    t.player.keyDown(65, U'a');
    t.player.keyDown(65, U'a'); // held: repeats flip nothing
    t.player.keyUp(65, U'a');
    t.player.mouseDown(QPointF(5, 5));
    t.player.keyDown(65, U'a');
    t.player.keyUp(65, U'a');
    t.player.mouseUp(QPointF(5, 5));
    t.player.keyDown(66, U'b');
    t.player.mouseDown(QPointF(5, 5));
    t.player.mouseUp(QPointF(5, 5));
    t.player.keyDown(66, U'b');
    EXPECT_EQ(t.lines, (QStringList{"true false false", "true false false", "false true true", "false true false",
                                    "false false false"}));
}

TEST(ScriptInput, ClipEventsCountOnlyWhereThePlacementSummaryHasThem)
{
    // Three clips with the same records; their summaries differ. Without a registered class the
    // construct actions wait for the placements and run ahead of the clips' frame scripts.
    MovieBuilder b;
    b.version = 8;
    Asm frame;
    frame.push("frame").trace();
    b.add(defineSprite(1, {doAction(frame.bytes()), showFrame()}));
    const std::vector<ClipEventRecord> records = {
        {kInitialize | kConstruct, "both"}, {kInitialize, "init"}, {kConstruct, "construct"}, {kEnterFrame, "enter"}};
    b.add(placeWithClipActions(1, 1, "a", kInitialize | kConstruct | kEnterFrame, records));
    b.add(placeWithClipActions(1, 2, "b", kInitialize, records));
    b.add(placeWithClipActions(1, 3, "c", 0, records));
    b.add(showFrame()).add(showFrame());
    Traced t(b.build());
    (void)t.player.currentFrame();
    EXPECT_EQ(t.lines, (QStringList{"both", "init", "both", "init", "both", "construct", "frame", "frame", "frame"}));
    t.player.advance();
    EXPECT_EQ(t.lines.mid(9), QStringList{"enter"});
}

namespace {

// Sets `clip.event` to a function tracing `text`.
void handler(Asm& a, const char* clip, const char* event, const char* text)
{
    a.push(clip).op(kGetVar).push(event).function("", {}).push(text).trace().endFunction().op(kSetMember);
}

} // namespace

TEST(ScriptInput, APressOnAMenuItemPassesToWhatThePointerDragsOver)
{
    struct Case {
        const char* name;
        bool leftIsMenu; // trackAsMenu of the clip the press starts on
        QStringList expected;
    };
    const Case cases[] = {
        {"menu item", true, {"left out", "right over", "right release"}},
        {"plain clip", false, {"left out", "left outside"}},
    };
    for (const Case& c : cases) {
        // Two 50 px squares, "left" at x 10 and "right" at x 80.
        MovieBuilder b;
        b.version = 8;
        b.add(solidRectShape(1, TwipsRect{0, 1000, 0, 1000}, Rgba{255, 0, 0, 255}));
        b.add(defineSprite(2, {placeObject2(Place::character(1, 1)), showFrame()}));
        Place left = Place::character(2, 1, Matrix{1, 0, 0, 1, 200, 200});
        left.name = "left";
        Place right = Place::character(2, 2, Matrix{1, 0, 0, 1, 1600, 200});
        right.name = "right";
        b.add(placeObject2(left)).add(placeObject2(right));
        Asm a;
        handler(a, "left", "onPress", "left press");
        handler(a, "left", "onDragOut", "left out");
        handler(a, "left", "onRelease", "left release");
        handler(a, "left", "onReleaseOutside", "left outside");
        handler(a, "right", "onDragOver", "right over");
        handler(a, "right", "onRelease", "right release");
        a.push("left").op(kGetVar).push("trackAsMenu", c.leftIsMenu).op(kSetMember);
        b.add(doAction(a.bytes())).add(showFrame());
        Traced t(b.build());
        (void)t.player.currentFrame();
        t.player.mouseMove(QPointF(20, 20));
        t.player.mouseDown(QPointF(20, 20));
        t.lines.clear();
        t.player.mouseMove(QPointF(100, 20));
        t.player.mouseUp(QPointF(100, 20));
        EXPECT_EQ(t.lines, c.expected) << c.name;
    }
}

TEST(ScriptInput, BeforeSwf6AButtonIsSeenAsTheClipItSitsIn)
{
    struct Case {
        int version;
        QStringList expected; // _parent of the clip in the button, then _root.btn
    };
    const Case cases[] = {
        {5, {"_level0", "_level0"}},
        {6, {"_level0.btn", "_level0.btn"}},
    };
    for (const Case& c : cases) {
        // Sprite 2 traces its _parent; button 3 shows it; the root names the button "btn".
        MovieBuilder b;
        b.version = c.version;
        Asm inner;
        inner.push("_parent").op(kGetVar).trace();
        b.add(defineSprite(2, {doAction(inner.bytes()), showFrame()}));
        Writer button;
        button.u16(3);
        button.u8(0); // no menu tracking
        button.u16(0);
        button.u8(0x0F); // up, over, down and hit
        button.u16(2);
        button.u16(1);
        writeMatrix(button, Matrix{});
        writeColorTransform(button, ColorTransform{}, true);
        button.u8(0); // end of records
        b.add(makeTag(34, button.bytes(), true));
        Place p = Place::character(3, 1);
        p.name = "btn";
        b.add(placeObject2(p));
        Asm root;
        root.push("_root").op(kGetVar).push("btn").op(kGetMember).trace();
        b.add(doAction(root.bytes())).add(showFrame()).add(showFrame());
        Traced t(b.build());
        (void)t.player.currentFrame();
        t.player.advance();
        EXPECT_EQ(t.lines, c.expected) << c.version;
    }
}

TEST(ScriptInput, PointerInAClipCountsItsPlacementInWholePixels)
{
    // "c" sits at 10.5 px (rounds to 11), "z" is squashed to nothing (no inverse: it reads the
    // stage position in twentieths), "s" is at twice the size from 3 px.
    MovieBuilder b;
    b.version = 8;
    b.add(defineSprite(1, {showFrame()}));
    const std::pair<const char*, Matrix> clips[] = {
        {"c", Matrix{1, 0, 0, 1, 210, 250}}, {"z", Matrix{0, 0, 0, 0, 100, 100}}, {"s", Matrix{2, 0, 0, 2, 60, 60}}};
    uint16_t depth = 1;
    for (const auto& [name, m] : clips) {
        Place p = Place::character(1, depth++, m);
        p.name = name;
        b.add(placeObject2(p));
    }
    b.add(showFrame());
    Asm a;
    for (const auto& [name, m] : clips) {
        a.push(name).op(kGetVar).push("_xmouse").op(kGetMember).push(" ").op(kAdd2);
        a.push(name).op(kGetVar).push("_ymouse").op(kGetMember).op(kAdd2).trace();
    }
    a.op(0x07); // stop
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    (void)t.player.currentFrame();
    t.player.mouseMove(QPointF(40, 60));
    t.player.advance();
    // c: 40 - 11, 60 - 13 (12.5 rounds up); z: 40 / 20, 60 / 20; s: (40 - 3) / 2, (60 - 3) / 2.
    EXPECT_EQ(t.lines, (QStringList{"29 47", "2 3", "18.5 28.5"}));
}
