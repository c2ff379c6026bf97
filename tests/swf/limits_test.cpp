/*
 * Builds movies that are recursive, oversized, cut short or damaged, and checks that loading and
 * playing them stays within the bounds of swf::limits and still gives a usable result. The tests
 * for single bounds read an instance count, an edge count or a drawn pixel. The truncation and
 * corruption tests share the bytes of richMovie, then play and draw whatever still loads. There a
 * null movie is an accepted answer, while a crash or a null snapshot is not.
 */
#include "core_test_support.h"

#include "swf/format/limits.h"
#include "swf/format/tagcodes.h"

#include <random>

using namespace swftest;
using coretest::load;

namespace {

// 400 twips at 20 to the pixel make a red square of 20 px a side.
QByteArray rect(uint16_t id) { return solidRectShape(id, TwipsRect{0, 400, 0, 400}, Rgba{255, 0, 0, 255}); }

TEST(Limits, SpriteContainingItselfStopsAtTheNestingLimit)
{
    MovieBuilder b;
    b.add(rect(1));
    // Sprite 2 places itself at depth 2, so building its first frame would never end without a
    // bound. The second frame adds nothing and only gives the sprite a timeline to step through.
    b.add(defineSprite(2, {placeObject2(Place::character(1, 1)),
                           placeObject2(Place::character(2, 2, translatePx(1, 1))), showFrame(), showFrame()}));
    b.add(placeObject2(Place::character(2, 1))).add(showFrame());
    auto movie = load(b.build());
    ASSERT_TRUE(movie);
    swf::Stage stage(movie->data());
    stage.reset();
    // Each level holds one shape and the next level.
    EXPECT_LE(stage.instanceCount(), size_t(2 * swf::limits::kMaxNesting + 2));
    // The lower bound shows that the sprite really nested; refusing the self-reference outright
    // would satisfy the upper bound too.
    EXPECT_GT(stage.instanceCount(), 10u);
    // Five steps are enough for more than two rounds of a two-frame sprite, so its placements can
    // come up again when the nesting is already at its limit.
    for (int i = 0; i < 5; ++i)
        stage.advance();
    swf::Player player(movie);
    player.advance();
    EXPECT_FALSE(player.snapshot().isNull());
}

TEST(Limits, MasksNestedWithoutEndDrawBoundedLayers)
{
    // Sprite 2 masks a copy of itself at every level; only the first few mask levels draw.
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
    b.add(solidRectShape(1, TwipsRect{0, 4000, 0, 3000}, Rgba{255, 0, 0, 255}));
    // The mask at depth 1 clips up to depth 3. That takes in the plain shape at depth 2 and also
    // the sprite's own copy at depth 3, so each copy opens its mask inside its parent's.
    Place m = Place::character(1, 1);
    m.clipDepth = 3;
    b.add(defineSprite(
        2, {placeObject2(m), placeObject2(Place::character(1, 2)), placeObject2(Place::character(2, 3)), showFrame()}));
    b.add(placeObject2(Place::character(2, 1))).add(showFrame());
    auto movie = load(b.build());
    swf::Player player(movie);
    QImage img = player.snapshot(QSize(400, 300));
    // Red here, not the white background, shows that bounding the mask layers still leaves the
    // content visible.
    EXPECT_EQ(img.pixel(200, 150), qRgb(255, 0, 0));
}

TEST(Limits, FanOutStopsAtTheInstanceLimit)
{
    // Sprite n places sprite n-1 four times: 4^9 instances if nothing stopped it.
    MovieBuilder b;
    b.add(rect(1));
    // Sprites 2 to 10 are nine levels above shape 1, which would make 262,144 copies of the shape,
    // with the sprites themselves on top of that.
    for (uint16_t id = 2; id < 11; ++id) {
        std::vector<QByteArray> tags;
        for (uint16_t d = 1; d <= 4; ++d)
            tags.push_back(placeObject2(Place::character(uint16_t(id - 1), d)));
        tags.push_back(showFrame());
        b.add(defineSprite(id, tags));
    }
    b.add(placeObject2(Place::character(10, 1))).add(showFrame());
    auto movie = load(b.build());
    swf::Stage stage(movie->data());
    stage.reset();
    EXPECT_LE(stage.instanceCount(), swf::limits::kMaxInstances);
    EXPECT_EQ(stage.instanceCount(), swf::limits::kMaxInstances); // it filled up, then stopped
    // Stepping a stage that is already full must not let the count creep past the limit.
    stage.advance();
    EXPECT_LE(stage.instanceCount(), swf::limits::kMaxInstances);
}

TEST(Limits, EdgesPerShapeAreBounded)
{
    // One straight edge record is 10 bits: edge, straight, 4-bit size (0 -> 2 bits), not
    // general, horizontal, 2-bit dx.
    Writer w;
    w.u16(1);
    writeRect(w, TwipsRect{0, 200, 0, 200});
    w.u8(1); // one fill style
    w.u8(0);
    w.rgb(Rgba{0, 0, 0, 255});
    w.u8(0); // no line styles
    // Style indexes are stored in the widths given here: one bit for a fill index, none for a line
    // index. The fill1 value below is therefore a single bit.
    w.ub(1, 4);
    w.ub(0, 4);
    w.ub(0, 1);
    w.ub(0x04, 5);
    w.ub(1, 1); // style change: fill1 = 1
    const size_t edges = swf::limits::kMaxEdgesPerShape + 50;
    // Fifty edges more than are allowed. Going one twip right and then one left keeps the pen
    // between 0 and 1, so the coordinates stay small however high the limit is set.
    for (size_t i = 0; i < edges; ++i) {
        w.ub(0b11, 2);
        w.ub(0, 4);
        w.ub(0, 2);
        w.ub(i % 2 ? 0b11 : 0b01, 2); // dx = +1, -1, ...
    }
    // Six zero bits are the record that ends a shape.
    w.ub(0, 6);
    QByteArray body = w.bytes();
    auto shape = swf::parseDefineShape(swf::tag::DefineShape, reinterpret_cast<const uint8_t*>(body.constData()),
                                       size_t(body.size()));
    ASSERT_TRUE(shape);
    // The surplus edges are dropped and the shape is kept, so the count is exactly the limit and
    // the parse does not fail.
    EXPECT_EQ(shape->edgeCount, swf::limits::kMaxEdgesPerShape);
}

// A movie using most tag kinds, for damage tests.
QByteArray richMovie()
{
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{10, 20, 30, 255}));
    ShapeBuilder s(4);
    swftest::FillStyle grad = swftest::FillStyle::gradient(
        swftest::FillStyle::Focal, Matrix{0.05, 0, 0, 0.05, 500, 500},
        {{0, Rgba{255, 0, 0, 255}}, {128, Rgba{0, 255, 0, 128}}, {255, Rgba{0, 0, 255, 255}}});
    grad.focalPoint = 0.5;
    int g = s.addFill(grad);
    swftest::LineStyle ls = swftest::LineStyle::solid(60, Rgba{0, 0, 0, 255});
    ls.join = 2;
    int l = s.addLine(ls);
    s.fill1(g).line(l).rect(0, 0, 1000, 1000).curveTo(1500, 500, 1000, 0);
    b.add(s.defineShape(1, TwipsRect{0, 1500, 0, 1000}, true));
    b.add(rect(2));
    b.add(defineSprite(3, {placeObject2(Place::character(1, 1)), showFrame(),
                           placeObject2(Place::moveTo(1, translatePx(3, 3))), showFrame()}));
    Place m = Place::character(2, 1);
    m.clipDepth = 3;
    b.add(placeObject2(m)).add(placeObject2(Place::character(3, 2))).add(showFrame());
    Place p3 = Place::character(1, 5, translatePx(50, 50));
    p3.blendMode = 3;
    // The length is given because the data contains zero bytes, and a QByteArray made from the
    // bare literal would end at the first of them.
    p3.rawFilterList = QByteArray("\x01\x01\0\0\x02\0\0\0\x02\0\x01", 11); // one blur
    b.add(placeObject3(p3)).add(showFrame());
    b.add(removeObject2(2)).add(showFrame());
    return b.build();
}

TEST(Limits, EveryTruncationLoadsOrFailsCleanly)
{
    QByteArray whole = richMovie();
    int loaded = 0;
    for (int cut = 0; cut < whole.size(); ++cut) {
        QByteArray part = whole.left(cut);
        // The header's length still claims the whole file.
        auto movie = swf::Movie::loadBytes(part);
        if (!movie)
            continue;
        // Counted so that the test cannot pass with all cuts refused. The cuts from 20 to size - 1
        // should load, which makes size - 20 of them.
        ++loaded;
        swf::Player player(movie);
        // A short cut may not hold the tags of the frame asked for, so this also tries a seek
        // beyond the data that is there.
        player.gotoFrame(2);
        player.advance();
        QImage img = player.snapshot(QSize(40, 30));
        EXPECT_FALSE(img.isNull()) << "cut " << cut;
    }
    // Every cut that keeps the header fields loads (8 bytes of file header, 12 of stage
    // rectangle, rate and count here).
    EXPECT_EQ(loaded, whole.size() - 20);
}

TEST(Limits, CorruptedBytesNeverCrash)
{
    QByteArray whole = richMovie();
    std::mt19937 random(1234); // fixed seed: the same damage every run
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = whole;
        int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i) {
            // The first 8 bytes (signature, version and length) stay whole, so the damage falls on
            // the stage header and the tags. The same byte can be hit twice, or be given its old
            // value again.
            int at = 8 + int(random() % uint32_t(damaged.size() - 8));
            damaged[at] = char(random() & 0xFF);
        }
        auto movie = swf::Movie::loadBytes(damaged);
        if (!movie)
            continue;
        swf::Player player(movie);
        // The undamaged movie has three frames, so four steps also try what happens beyond its end
        // before the seek goes back.
        for (int f = 0; f < 4; ++f)
            player.advance();
        player.gotoFrame(1);
        EXPECT_FALSE(player.snapshot(QSize(40, 30)).isNull());
    }
}

} // namespace
