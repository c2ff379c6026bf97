#include "core_test_support.h"

#include "swf/render/paintstyles.h"

using namespace swftest;
using coretest::load;
using coretest::near;
using coretest::rgb;

namespace {

const Rgba kWhite{255, 255, 255, 255};

// 200x150 px stage, white, a 10x10 px red square at (10, 10) px.
std::shared_ptr<const swf::Movie> squareMovie()
{
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{0, 128, 0, 255}));
    b.add(solidRectShape(1, TwipsRect{200, 400, 200, 400}, Rgba{255, 0, 0, 255}));
    b.add(placeObject2(Place::character(1, 1))).add(showFrame());
    return load(b.build());
}

TEST(Render, StagePixelsLandOnDevicePixels)
{
    QImage img = coretest::render(squareMovie());
    ASSERT_EQ(img.size(), QSize(200, 150));
    // Twips 200..400 are exactly pixels 10..19: full colour inside, none outside.
    EXPECT_EQ(img.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(19, 19), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(9, 15), qRgb(0, 128, 0));
    EXPECT_EQ(img.pixel(20, 15), qRgb(0, 128, 0));
    EXPECT_EQ(img.pixel(15, 9), qRgb(0, 128, 0));
    EXPECT_EQ(img.pixel(15, 20), qRgb(0, 128, 0));
}

TEST(Render, ScaleModesFitOrCentre)
{
    const struct {
        QSize size;
        swf::ScaleMode mode;
        QRect square;
    } cases[] = {
        {QSize(400, 300), swf::ScaleMode::ShowAll, QRect(20, 20, 20, 20)},  // twice the size
        {QSize(400, 150), swf::ScaleMode::ShowAll, QRect(110, 10, 10, 10)}, // pillar-boxed, centred
        {QSize(200, 450), swf::ScaleMode::ShowAll, QRect(10, 160, 10, 10)}, // letter-boxed, centred
        {QSize(400, 300), swf::ScaleMode::NoScale, QRect(110, 85, 10, 10)}, // original size, centred
        {QSize(100, 50), swf::ScaleMode::NoScale, QRect(-40, -40, 10, 10)}, // larger than the view
    };
    auto movie = squareMovie();
    for (const auto& c : cases) {
        QImage img = coretest::render(movie, 1, c.size, c.mode);
        ASSERT_EQ(img.size(), c.size);
        QRect inside = c.square.adjusted(1, 1, -1, -1).intersected(img.rect());
        QRect around = c.square.adjusted(-1, -1, 1, 1);
        if (!inside.isEmpty()) {
            EXPECT_EQ(img.pixel(inside.topLeft()), qRgb(255, 0, 0)) << c.size.width() << "x" << c.size.height();
            EXPECT_EQ(img.pixel(inside.bottomRight()), qRgb(255, 0, 0)) << c.size.width() << "x" << c.size.height();
        }
        if (img.rect().contains(around.bottomRight())) {
            EXPECT_EQ(img.pixel(around.bottomRight()), qRgb(0, 128, 0));
        }
        // Everything outside the stage shows the background colour too.
        EXPECT_EQ(img.pixel(c.size.width() - 1, c.size.height() - 1), qRgb(0, 128, 0));
    }
}

TEST(Render, ColourTransformsComposeThroughNesting)
{
    // Sprite 2 holds the grey square with (x0.5, +20) on red; the sprite itself is placed with
    // (x0.5 on red, +100 on blue). Red: (128 * 0.5 + 20) * 0.5 = 42; blue: 128 + 100 = 228.
    MovieBuilder b;
    b.add(setBackgroundColor(kWhite));
    b.add(solidRectShape(1, TwipsRect{0, 2000, 0, 2000}, Rgba{128, 128, 128, 255}));
    Place inner = Place::character(1, 1);
    inner.colorTransform = ColorTransform{128, 256, 256, 256, 20, 0, 0, 0};
    b.add(defineSprite(2, {placeObject2(inner), showFrame()}));
    Place outer = Place::character(2, 1);
    outer.colorTransform = ColorTransform{128, 256, 256, 256, 0, 0, 100, 0};
    b.add(placeObject2(outer)).add(showFrame());
    QImage img = coretest::render(load(b.build()));
    EXPECT_TRUE(near(img.pixel(50, 50), qRgb(42, 128, 228), 2)) << rgb(img.pixel(50, 50));

    // Alpha multiplies too: half-transparent black over white gives mid grey.
    MovieBuilder a;
    a.add(setBackgroundColor(kWhite));
    a.add(solidRectShape(1, TwipsRect{0, 2000, 0, 2000}, Rgba{0, 0, 0, 255}));
    Place half = Place::character(1, 1);
    half.colorTransform = ColorTransform{256, 256, 256, 128, 0, 0, 0, 0};
    a.add(placeObject2(half)).add(showFrame());
    QImage grey = coretest::render(load(a.build()));
    EXPECT_TRUE(near(grey.pixel(50, 50), qRgb(127, 127, 127), 2)) << rgb(grey.pixel(50, 50));
}

swf::Gradient twoStops(swf::SpreadMode spread, swf::InterpolationMode interp)
{
    swf::Gradient g;
    g.spread = spread;
    g.interpolation = interp;
    g.stops = {{0, Rgba{255, 0, 0, 255}}, {255, Rgba{0, 0, 255, 255}}};
    return g;
}

TEST(Gradient, RampFollowsStopsAndInterpolationMode)
{
    auto rgbRamp = swf::gradientRamp(twoStops(swf::SpreadMode::Pad, swf::InterpolationMode::Rgb), {});
    EXPECT_EQ(rgbRamp[0], (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(rgbRamp[255], (Rgba{0, 0, 255, 255}));
    EXPECT_NEAR(rgbRamp[128].r, 127, 1);
    EXPECT_NEAR(rgbRamp[128].b, 128, 1);
    // Linear-light mixing keeps the middle brighter: about 188 for each channel at half way.
    auto linRamp = swf::gradientRamp(twoStops(swf::SpreadMode::Pad, swf::InterpolationMode::LinearRgb), {});
    EXPECT_NEAR(linRamp[128].r, 187, 3);
    EXPECT_NEAR(linRamp[128].b, 188, 3);
    // Stops out of order: the first pair enclosing a position wins; beyond the last, its colour.
    swf::Gradient odd;
    odd.stops = {{0, Rgba{0, 0, 0, 255}},
                 {100, Rgba{100, 100, 100, 255}},
                 {50, Rgba{200, 200, 200, 255}},
                 {200, Rgba{255, 255, 255, 255}}};
    auto oddRamp = swf::gradientRamp(odd, {});
    EXPECT_EQ(oddRamp[50].r, 50);   // inside the first pair
    EXPECT_EQ(oddRamp[125].r, 228); // the 50..200 pair, half way: 200 + 55 / 2
    EXPECT_EQ(oddRamp[255].r, 255);
    // The colour transform applies to every stop.
    auto dim = swf::gradientRamp(twoStops(swf::SpreadMode::Pad, swf::InterpolationMode::Rgb),
                                 ColorTransform{128, 256, 256, 256, 0, 0, 0, 0});
    EXPECT_EQ(dim[0].r, 127);
}

TEST(Gradient, SpreadModesBeyondTheSquare)
{
    // The gradient square scaled to 20 px wide (40..60 px), drawn on a 100 px wide shape.
    // Pixel 25 (centre 25.5) lies 0.725 widths before the square, pixel 75 0.775 widths past it.
    const struct {
        uint8_t spread;
        QRgb at25, at75;
    } cases[] = {
        {0, qRgb(255, 0, 0), qRgb(0, 0, 255)},   // pad: the end colours
        {1, qRgb(70, 0, 185), qRgb(198, 0, 57)}, // reflect: mirrored back to 0.725 and 0.225
        {2, qRgb(185, 0, 70), qRgb(57, 0, 198)}, // repeat: wrapped to 0.275 and 0.775
    };
    for (const auto& c : cases) {
        swftest::FillStyle f =
            swftest::FillStyle::gradient(swftest::FillStyle::Linear, Matrix{400.0 / 32768, 0, 0, 1, 1000, 0},
                                         {{0, Rgba{255, 0, 0, 255}}, {255, Rgba{0, 0, 255, 255}}});
        f.spread = c.spread;
        ShapeBuilder s(3);
        s.fill1(s.addFill(f)).rect(0, 0, 2000, 400);
        MovieBuilder b;
        b.add(s.defineShape(1, TwipsRect{0, 2000, 0, 400})).add(placeObject2(Place::character(1, 1))).add(showFrame());
        QImage img = coretest::render(load(b.build()));
        EXPECT_TRUE(near(img.pixel(25, 10), c.at25, 8)) << "spread " << int(c.spread) << " " << rgb(img.pixel(25, 10));
        EXPECT_TRUE(near(img.pixel(75, 10), c.at75, 8)) << "spread " << int(c.spread) << " " << rgb(img.pixel(75, 10));
    }
}

// A focal point at the circle's edge would squeeze the reflected bands past it to nothing; it is
// held a fiftieth of the radius inside, so ratios beyond that draw as that limit does.
TEST(Gradient, FocalPointStaysInsideTheCircle)
{
    auto draw = [](double focal) {
        // The gradient circle: 100 px radius centred at x = -100 px; the shape lies past its edge.
        swftest::FillStyle f = swftest::FillStyle::gradient(swftest::FillStyle::Focal,
                                                            Matrix{4000.0 / 32768, 0, 0, 4000.0 / 32768, -2000, 200},
                                                            {{0, Rgba{0, 0, 0, 255}}, {255, Rgba{255, 0, 0, 255}}});
        f.spread = 1; // reflect
        f.focalPoint = focal;
        ShapeBuilder s(4);
        s.fill1(s.addFill(f)).rect(0, 0, 2000, 400);
        MovieBuilder b;
        b.add(s.defineShape(1, TwipsRect{0, 2000, 0, 400})).add(placeObject2(Place::character(1, 1))).add(showFrame());
        return coretest::render(load(b.build())).copy(0, 0, 100, 20);
    };
    const QImage atLimit = draw(251.0 / 256);
    EXPECT_EQ(draw(1.0), atLimit);
    EXPECT_EQ(draw(255.0 / 256), atLimit);
    EXPECT_NE(draw(240.0 / 256), atLimit);
    // At the limit the bands past the edge are 2 px of gradient each: a reflected cycle takes 4 px,
    // so 100 px hold about 25 dark-to-red cycles.
    int darkRuns = 0;
    bool dark = false;
    for (int x = 0; x < 100; ++x) {
        const bool d = qRed(atLimit.pixel(x, 10)) < 100;
        darkRuns += d && !dark;
        dark = d;
    }
    EXPECT_GE(darkRuns, 20);
    EXPECT_LE(darkRuns, 30);
}

TEST(Render, SnapshotOfAnEmptyOrOddStage)
{
    MovieBuilder b;
    b.stage = TwipsRect{0, 0, 0, 0};
    b.add(setBackgroundColor(Rgba{1, 2, 3, 255})).add(showFrame());
    auto movie = load(b.build());
    ASSERT_TRUE(movie);
    swf::Player player(movie);
    QImage img = player.snapshot();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0), qRgb(1, 2, 3));
    QImage big = player.snapshot(QSize(64, 32));
    EXPECT_EQ(big.size(), QSize(64, 32));
    EXPECT_EQ(big.pixel(63, 31), qRgb(1, 2, 3));
}

} // namespace
