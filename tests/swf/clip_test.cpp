#include "core_test_support.h"

using namespace swftest;
using coretest::load;
using coretest::near;
using coretest::rgb;

namespace {

const Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255};
const QRgb kWhitePx = qRgb(255, 255, 255);

Place mask(uint16_t id, uint16_t depth, uint16_t clipDepth)
{
    Place p = Place::character(id, depth);
    p.clipDepth = clipDepth;
    return p;
}

// Stage 200x150 px. Shapes: 1 full-stage red, 2 left half (black, used as mask), 3 top half
// (black, mask), 4 full-stage blue, 5 a green strip along the bottom (y 130..150 px).
std::vector<QByteArray> shapes()
{
    return {
        solidRectShape(1, TwipsRect{0, 4000, 0, 3000}, kRed), solidRectShape(2, TwipsRect{0, 2000, 0, 3000}, kBlack),
        solidRectShape(3, TwipsRect{0, 4000, 0, 1500}, kBlack), solidRectShape(4, TwipsRect{0, 4000, 0, 3000}, kBlue),
        solidRectShape(5, TwipsRect{0, 4000, 2600, 3000}, kGreen)};
}

TEST(ClipDepth, MaskShowsOnlyTheDepthsItCovers)
{
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
    for (const QByteArray& s : shapes())
        b.add(s);
    b.add(placeObject2(mask(2, 1, 3)));          // masks depths 2..3
    b.add(placeObject2(Place::character(1, 2))); // red, masked
    b.add(placeObject2(Place::character(5, 4))); // green, above the masked range
    b.add(showFrame());
    QImage img = coretest::render(load(b.build()));
    EXPECT_EQ(img.pixel(50, 50), qRgb(255, 0, 0));   // under the mask
    EXPECT_EQ(img.pixel(150, 50), kWhitePx);         // outside it: nothing, and the mask is unseen
    EXPECT_EQ(img.pixel(150, 140), qRgb(0, 255, 0)); // depth 4 is not masked
    EXPECT_EQ(img.pixel(50, 140), qRgb(0, 255, 0));
    // The mask edge is sharp at x = 100 px (the edge lies on a pixel boundary).
    EXPECT_EQ(img.pixel(99, 50), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(100, 50), kWhitePx);
}

TEST(ClipDepth, NestedMasksInsideASprite)
{
    // Inside sprite 10: the left-half mask covers depths 2..5; at depth 2 the top-half mask covers
    // 3..4, where the red sheet lies; the blue sheet at 5 is only under the outer mask.
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
    for (const QByteArray& s : shapes())
        b.add(s);
    b.add(defineSprite(10, {placeObject2(mask(2, 1, 5)), placeObject2(mask(3, 2, 4)),
                            placeObject2(Place::character(1, 3)), placeObject2(Place::character(4, 5)), showFrame()}));
    b.add(placeObject2(Place::character(10, 1))).add(showFrame());
    QImage img = coretest::render(load(b.build()));
    const struct {
        int x, y;
        QRgb expected;
    } probes[] = {
        {50, 30, qRgb(0, 0, 255)},  // top-left: red under both masks, then blue on top
        {50, 120, qRgb(0, 0, 255)}, // bottom-left: blue only
        {150, 30, kWhitePx},        // right half: outside the outer mask
        {150, 120, kWhitePx},
    };
    for (const auto& p : probes)
        EXPECT_EQ(img.pixel(p.x, p.y), p.expected) << p.x << "," << p.y << " " << rgb(img.pixel(p.x, p.y));

    // Without the blue sheet the red shows only in the top-left quarter.
    MovieBuilder c;
    c.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
    for (const QByteArray& s : shapes())
        c.add(s);
    c.add(defineSprite(10, {placeObject2(mask(2, 1, 5)), placeObject2(mask(3, 2, 4)),
                            placeObject2(Place::character(1, 3)), showFrame()}));
    c.add(placeObject2(Place::character(10, 1))).add(showFrame());
    QImage quarter = coretest::render(load(c.build()));
    EXPECT_EQ(quarter.pixel(50, 30), qRgb(255, 0, 0));
    EXPECT_EQ(quarter.pixel(50, 120), kWhitePx);
    EXPECT_EQ(quarter.pixel(150, 30), kWhitePx);
}

TEST(ClipDepth, MaskThatIsASpriteOfShapes)
{
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
    for (const QByteArray& s : shapes())
        b.add(s);
    // The mask is a sprite holding the left half and the green strip (its colours do not matter).
    b.add(defineSprite(11, {placeObject2(Place::character(2, 1)), placeObject2(Place::character(5, 2)), showFrame()}));
    b.add(placeObject2(mask(11, 1, 2))).add(placeObject2(Place::character(4, 2))).add(showFrame());
    QImage img = coretest::render(load(b.build()));
    EXPECT_EQ(img.pixel(50, 50), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(150, 140), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(150, 50), kWhitePx);
}

} // namespace

// An opaque background placed on a sprite covers what the sprite shows (the union of its
// children), with its edges on whole device pixels as a cached bitmap's are.
TEST(OpaqueBackground, CoversASpritesContentOnWholePixels)
{
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
    b.add(solidRectShape(6, TwipsRect{210, 410, 210, 410}, kBlue)); // 10.5..20.5 px
    b.add(solidRectShape(7, TwipsRect{410, 610, 410, 610}, kBlue)); // 20.5..30.5 px
    b.add(defineSprite(10, {placeObject2(Place::character(6, 1)), placeObject2(Place::character(7, 2)), showFrame()}));
    Place p = Place::character(10, 1);
    p.cacheAsBitmap = 1;
    p.opaqueBackground = kGreen;
    b.add(placeObject3(p)).add(showFrame());
    QImage img = coretest::render(load(b.build()));
    EXPECT_EQ(img.pixel(25, 12), qRgb(0, 255, 0)); // inside the children's union, under no child
    EXPECT_EQ(img.pixel(15, 15), qRgb(0, 0, 255)); // the children stay on top
    EXPECT_EQ(img.pixel(30, 12), qRgb(0, 255, 0)); // 30.5 px rounds up to the pixel edge 31
    EXPECT_EQ(img.pixel(10, 25), kWhitePx);        // 10.5 px rounds to 11: nothing half covered
    EXPECT_EQ(img.pixel(25, 31), kWhitePx);
}
