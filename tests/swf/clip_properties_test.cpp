// Display properties scripts set and read on a placed clip: scale and rotation parts of a
// mirrored matrix, _width and _height on turned clips, and values that leave a property alone.

#include "avm1_asm.h"
#include "core_test_support.h"

#include "swf/movie.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace swftest;
using avm1asm::Asm;
using avm1asm::Null;
using avm1asm::Undef;

namespace {

constexpr uint8_t kGetVar = 0x1C, kSetVar = 0x1D, kSetMember = 0x4F, kGetMember = 0x4E, kAdd2 = 0x47;

// A movie whose sprite "clip" holds a rectangle of `rect` (twips), placed with `m`, and runs
// `script` on its first frame; returns what the script traces.
QStringList runWithClip(const TwipsRect& rect, const Matrix& m, Asm& script)
{
    MovieBuilder b;
    b.version = 8;
    b.add(solidRectShape(1, rect, Rgba{0, 0, 255, 255}));
    b.add(defineSprite(2, {placeObject2(Place::character(1, 1)), showFrame()}));
    Place p = Place::character(2, 1, m);
    p.name = "clip";
    b.add(placeObject2(p)).add(doAction(script.bytes())).add(showFrame());
    swf::Player player(coretest::load(b.build()));
    QStringList lines;
    player.setTraceHandler([&](const QString& line) { lines << line; });
    (void)player.currentFrame();
    return lines;
}

template <typename T>
void set(Asm& a, const char* prop, const T& value)
{
    a.push("clip").op(kGetVar).push(prop, value).op(kSetMember);
}

// trace(clip._width + " " + clip._height + " " + clip._xscale + " " + clip._yscale)
void traceSize(Asm& a)
{
    const char* props[] = {"_width", "_height", "_xscale", "_yscale"};
    for (int i = 0; i < 4; ++i) {
        a.push("clip").op(kGetVar).push(props[i]).op(kGetMember);
        if (i > 0)
            a.op(kAdd2);
        if (i < 3)
            a.push(" ").op(kAdd2);
    }
    a.trace();
}

} // namespace

TEST(ClipProperties, AMirroredMatrixReadsAsAHalfTurnWithPositiveScales)
{
    Asm a;
    for (const char* prop : {"_xscale", "_yscale", "_rotation"})
        a.push("clip").op(kGetVar).push(prop).op(kGetMember).trace();
    // Setting a scale keeps the mirror: the clip stays as wide and as tall.
    set(a, "_xscale", 50);
    traceSize(a);
    const QStringList lines = runWithClip(TwipsRect{0, 4000, 0, 2000}, Matrix{-1, 0, 0, 1, 4000, 0}, a);
    EXPECT_EQ(lines, (QStringList{"100", "100", "180", "100 100 50 100"}));
}

TEST(ClipProperties, WidthAndHeightOnATurnedClipScaleItsOwnAxes)
{
    // The rectangle is 200 x 100 px unturned. A scale set through _width or _height goes to the
    // clip's own axis of that name, measured against the bounds mixed by the turn; the other
    // axis keeps the size the box had.
    struct Case {
        const char* name;
        double yscale; // set before the turn
        double rotation;
        const char* prop;
        double value;
        const char* expected; // _width _height _xscale _yscale
    };
    const Case cases[] = {
        {"unturned width", 100, 0, "_width", 50, "50 100 25 100"},
        {"unturned height", 100, 0, "_height", 50, "200 50 100 50"},
        {"quarter turn, width", 100, 90, "_width", 50, "100 100 50 100"},
        {"quarter turn, height", 100, 90, "_height", 50, "25 200 100 25"},
        // Squashed, then turned: the box is 50 wide and 200 tall; asking for a width of 50
        // halves the x axis (now the box's height) and gives the y axis the box's height back.
        {"squashed quarter turn, width", 50, 90, "_width", 50, "100 100 50 100"},
        {"squashed quarter turn, height", 50, 90, "_height", 50, "25 100 50 25"},
    };
    for (const Case& c : cases) {
        Asm a;
        set(a, "_yscale", c.yscale);
        set(a, "_rotation", c.rotation);
        set(a, c.prop, c.value);
        traceSize(a);
        EXPECT_EQ(runWithClip(TwipsRect{0, 4000, 0, 2000}, Matrix{}, a), QStringList{c.expected}) << c.name;
    }
}

TEST(ClipProperties, TheBoxCornersLandOnWholeTwips)
{
    // Scaled about its centre, each edge of the rectangle rounds to a twip on its own, so the
    // width is not the rounded product of scale and width.
    const double scale = 0.858184938854323;
    Asm a;
    set(a, "_xscale", scale * 100);
    a.push("clip").op(kGetVar).push("_width").op(kGetMember).trace();
    const double edge = std::round(2000 * scale);
    EXPECT_NE(2 * edge, std::round(4000 * scale)) << "the case must tell the two roundings apart";
    EXPECT_EQ(runWithClip(TwipsRect{-2000, 2000, -1000, 1000}, Matrix{}, a),
              QStringList{QString::number(2 * edge / 20)});
}

TEST(ClipProperties, ValuesThatAreNoNumberLeaveTheProperty)
{
    struct Step {
        const char* prop;
        std::variant<int, const char*, Undef, Null> value;
        const char* expected; // the property read back
    };
    const Step steps[] = {
        {"_visible", "false", "true"}, {"_visible", 0, "false"},  {"_visible", Undef{}, "false"},
        {"_visible", Null{}, "false"}, {"_visible", "1", "true"}, {"_visible", "NaN", "true"},
        {"_visible", "0000", "false"}, {"_x", 30, "30"},          {"_x", Undef{}, "30"},
        {"_x", Null{}, "30"},          {"_alpha", Null{}, "100"}, {"_rotation", Undef{}, "0"},
    };
    Asm a;
    QStringList expected;
    for (const Step& s : steps) {
        std::visit([&](const auto& v) { set(a, s.prop, v); }, s.value);
        a.push("clip").op(kGetVar).push(s.prop).op(kGetMember).trace();
        expected << s.expected;
    }
    EXPECT_EQ(runWithClip(TwipsRect{0, 4000, 0, 2000}, Matrix{}, a), expected);
}

namespace {

// o = {x: x, y: y}; clip[.inner].method(o); trace(o.x + " " + o.y)
template <typename X, typename Y>
void movePoint(Asm& a, const char* path, const char* method, const X& x, const Y& y)
{
    a.push("o", "x", x, "y", y, 2).op(0x43 /* InitObject */).op(0x1D /* SetVariable */);
    a.push("o").op(kGetVar).push(1, path).op(kGetVar).push(method).op(0x52 /* CallMethod */).op(0x17 /* Pop */);
    a.push("o").op(kGetVar).push("x").op(kGetMember).push(" ").op(kAdd2);
    a.push("o").op(kGetVar).push("y").op(kGetMember).op(kAdd2).trace();
}

} // namespace

TEST(ClipProperties, PointsMovedBetweenSpacesLandOnWholeTwips)
{
    // "clip" is scaled by 3; its child "inner" sits one twip right when its parent is at half
    // scale. Points go in as whole twips, each level's placement lands on a whole twip, and the
    // way out rounds to the nearest twip while the way in takes the next one up.
    MovieBuilder b;
    b.version = 8;
    b.add(defineSprite(1, {showFrame()}));
    Place inner = Place::character(1, 1, Matrix{1, 0, 0, 1, 1, 0});
    inner.name = "inner";
    b.add(defineSprite(2, {placeObject2(inner), showFrame()}));
    Place clip = Place::character(2, 1, Matrix{3, 0, 0, 3, 0, 0});
    clip.name = "clip";
    Place half = Place::character(2, 2, Matrix{0.5, 0, 0, 0.5, 0, 0});
    half.name = "half";
    b.add(placeObject2(clip)).add(placeObject2(half));
    Asm a;
    movePoint(a, "clip", "localToGlobal", 0.33, 0);       // 6.6 -> 7 twips, times 3
    movePoint(a, "clip", "globalToLocal", 0.95, 0);       // 19 twips / 3 = 6.33 -> 7
    movePoint(a, "half.inner", "localToGlobal", 0.05, 0); // 0.5 * 1 + round(0.5 * 1)
    movePoint(a, "clip", "localToGlobal", 10, avm1asm::Null{});
    movePoint(a, "clip", "globalToLocal", 10, "10");
    b.add(doAction(a.bytes())).add(showFrame());
    swf::Player player(coretest::load(b.build()));
    QStringList lines;
    player.setTraceHandler([&](const QString& line) { lines << line; });
    (void)player.currentFrame();
    EXPECT_EQ(lines, (QStringList{"1.05 0", "0.35 0", "0.1 0", "10 null", "10 10"}));
}

TEST(ClipProperties, AVariableHidesAChildOfTheSameName)
{
    // a = "var"; createEmptyMovieClip("a", 1); createEmptyMovieClip("b", 2);
    // trace(a); trace(typeof this.a); trace(b);
    Asm a;
    a.push("a", "var").op(kSetVar);
    a.push(1, "a", 2, "this").op(kGetVar).push("createEmptyMovieClip").op(0x52).op(0x17);
    a.push(2, "b", 2, "this").op(kGetVar).push("createEmptyMovieClip").op(0x52).op(0x17);
    a.push("a").op(kGetVar).trace();
    a.push("this").op(kGetVar).push("a").op(kGetMember).op(0x44 /* TypeOf */).trace();
    a.push("b").op(kGetVar).trace();
    EXPECT_EQ(runWithClip(TwipsRect{0, 4000, 0, 2000}, Matrix{}, a), (QStringList{"var", "string", "_level0.b"}));
}
