#include "core_test_support.h"

#include "swf/format/tagcodes.h"
#include "swf/model/shape.h"

using namespace swftest;
using coretest::load;
using coretest::near;
using coretest::rgb;

namespace {

const Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
const QRgb kRedPx = qRgb(255, 0, 0), kBluePx = qRgb(0, 0, 255), kWhitePx = qRgb(255, 255, 255);

// A 200x150 px stage showing one shape at the origin.
QImage renderShape(const QByteArray& defineShapeTag)
{
    MovieBuilder b;
    b.add(setBackgroundColor(kWhite)).add(defineShapeTag).add(placeObject2(Place::character(1, 1))).add(showFrame());
    auto movie = load(b.build());
    return coretest::render(movie);
}

TEST(ShapeFill, TwoSidedEdgesBuildOneContourPerStyle)
{
    // Two squares sharing the edge x = 50 px: red on its left (fill0 when drawn downwards),
    // blue on its right. The outer edges carry one style each, on the side facing in.
    ShapeBuilder s(3);
    int red = s.addSolidFill(kRed), blue = s.addSolidFill(kBlue);
    s.moveTo(1000, 0).fill0(red).fill1(blue).lineTo(1000, 2000);        // shared, downwards
    s.fill0(0).fill1(red).lineTo(0, 2000).lineTo(0, 0).lineTo(1000, 0); // red square, rest of it
    s.moveTo(1000, 0).fill1(0).fill0(blue).lineTo(2000, 0).lineTo(2000, 2000).lineTo(1000, 2000); // blue, left side
    QImage img = renderShape(s.defineShape(1, TwipsRect{0, 2000, 0, 2000}));

    const struct {
        int x, y;
        QRgb expected;
    } probes[] = {{5, 5, kRedPx},    {25, 50, kRedPx},    {49, 99, kRedPx},    {50, 0, kBluePx},    {75, 50, kBluePx},
                  {99, 99, kBluePx}, {100, 50, kWhitePx}, {50, 100, kWhitePx}, {150, 120, kWhitePx}};
    for (const auto& p : probes)
        EXPECT_TRUE(near(img.pixel(p.x, p.y), p.expected)) << p.x << "," << p.y << " is " << rgb(img.pixel(p.x, p.y));
    // No background shows through along the shared edge.
    for (int y = 2; y < 98; y += 7) {
        QRgb left = img.pixel(49, y), right = img.pixel(50, y);
        EXPECT_TRUE(near(left, kRedPx, 40) || near(left, kBluePx, 40)) << "y " << y << " " << rgb(left);
        EXPECT_LT(qGreen(left), 40) << "seam at y " << y;
        EXPECT_LT(qGreen(right), 40) << "seam at y " << y;
    }
}

// A five-point star drawn as one self-crossing contour: its centre is covered twice.
QByteArray star(int version, bool nonZero)
{
    ShapeBuilder s(version);
    int fill = s.addSolidFill(kRed);
    const int pts[5][2] = {{1000, 0}, {1588, 1809}, {49, 691}, {1951, 691}, {412, 1809}};
    s.moveTo(pts[0][0], pts[0][1]).fill1(fill);
    for (int i : {1, 2, 3, 4, 0})
        s.lineTo(pts[i][0], pts[i][1]);
    return s.defineShape(1, TwipsRect{0, 2000, 0, 2000}, nonZero);
}

TEST(ShapeFill, SelfOverlappingContoursFollowTheShapesFillRule)
{
    const struct {
        int version;
        bool nonZero;
        QRgb centre;
    } cases[] = {
        {3, false, kWhitePx}, // even-odd: the doubly covered centre is a hole
        {4, false, kWhitePx},
        {4, true, kRedPx}, // DefineShape4 asking for non-zero winding fills it
    };
    for (const auto& c : cases) {
        QImage img = renderShape(star(c.version, c.nonZero));
        EXPECT_TRUE(near(img.pixel(50, 55), c.centre))
            << "v" << c.version << " nonZero " << c.nonZero << " " << rgb(img.pixel(50, 55));
        EXPECT_TRUE(near(img.pixel(50, 10), kRedPx)) << rgb(img.pixel(50, 10)); // a point of the star
    }
}

TEST(ShapeFill, ContoursChainEdgesGivenOutOfOrder)
{
    // A square's four edges handed over in scrambled order and with one reversed pair.
    std::vector<swf::Edge> edges = {
        swf::Edge{100, 100, 0, 0, 0, 100, false},
        swf::Edge{0, 0, 0, 0, 100, 0, false},
        swf::Edge{0, 100, 0, 0, 0, 0, false},
        swf::Edge{100, 0, 150, 50, 100, 100, true},
    };
    QPainterPath path;
    swf::appendContours(path, edges);
    // One closed subpath: moveTo, four edges (the curve is one element plus two data points), close.
    int moves = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        moves += path.elementAt(i).type == QPainterPath::MoveToElement;
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(path.contains(QPointF(50, 50)));
    EXPECT_TRUE(path.contains(QPointF(120, 50))); // inside the bulge of the curve
    EXPECT_FALSE(path.contains(QPointF(160, 50)));
}

TEST(ShapeFill, NewStyleArraysStartANewGroupDrawnAfterTheFirst)
{
    ShapeBuilder s(2);
    int red = s.addSolidFill(kRed);
    s.fill1(red).rect(0, 0, 2000, 2000);
    s.newStyles({swftest::FillStyle::solid(kBlue)}, {});
    s.fill1(1).rect(500, 500, 1500, 1500);
    auto movieShape = swf::parseDefineShape(swf::tag::DefineShape2, nullptr, 0);
    EXPECT_FALSE(movieShape); // an empty body has no bounds to trust
    QImage img = renderShape(s.defineShape(1, TwipsRect{0, 2000, 0, 2000}));
    EXPECT_TRUE(near(img.pixel(10, 10), kRedPx)) << rgb(img.pixel(10, 10));
    EXPECT_TRUE(near(img.pixel(50, 50), kBluePx)) << rgb(img.pixel(50, 50)); // the later group on top
}

TEST(ShapeLine, WidthCapsAndHairlines)
{
    const struct {
        uint16_t width;
        double scale;
        int expectedPx;
    } cases[] = {
        {200, 1, 10}, // 10 px line
        {100, 2, 10}, // 5 px scaled twice
        {0, 4, 1},    // hairline: one pixel at any scale
        {4, 1, 1},    // a fifth of a pixel still shows one pixel
    };
    for (const auto& c : cases) {
        ShapeBuilder s(3);
        int line = s.addLine(c.width, Rgba{0, 0, 0, 255});
        s.moveTo(0, 1000).line(line).lineTo(1000, 1000); // horizontal line at y = 50 px (unscaled)
        MovieBuilder b;
        b.add(setBackgroundColor(kWhite)).add(s.defineShape(1, TwipsRect{0, 1000, 0, 2000}));
        Matrix m;
        m.a = m.d = c.scale;
        b.add(placeObject2(Place::character(1, 1, m))).add(showFrame());
        b.stage = TwipsRect{0, 20000, 0, 20000};
        QImage img = coretest::render(load(b.build()));
        int centreY = int(50 * c.scale);
        int dark = 0;
        for (int y = centreY - 20; y <= centreY + 20; ++y)
            dark += qRed(img.pixel(int(20 * c.scale), y)) < 128;
        EXPECT_NEAR(dark, c.expectedPx, 1) << "width " << c.width << " scale " << c.scale;
    }
}

} // namespace
