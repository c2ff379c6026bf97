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

} // namespace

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
