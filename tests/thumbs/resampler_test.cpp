/*
 * Resamples generated pictures and checks properties that hold for any good filter instead of
 * comparing with stored results. Flat colour must stay exact, an edge must keep its relative
 * position, and transparent pixels must not tint their neighbours. The first two run for each
 * filter and size pair in the parameter list. The last test covers the rule that chooses a target
 * size and filter for a picture.
 */
#include "thumbs/resampler.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

struct ResampleCase {
    const char* name;
    QSize from;
    QSize to;
    TResampleFilter filter;
};

class ResamplerCases : public ::testing::TestWithParam<ResampleCase> {};

// Holds only if the filter weights add up to one everywhere, including at the borders where part
// of the filter falls outside the picture.
TEST_P(ResamplerCases, FlatColourStaysFlat)
{
    const ResampleCase c = GetParam();
    QImage flat(c.from, QImage::Format_RGB32);
    flat.fill(QColor(99, 140, 209));
    const QImage out = resampleImage(flat, c.to, c.filter);
    ASSERT_EQ(out.size(), c.to);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            ASSERT_EQ(QColor(out.pixel(x, y)), QColor(99, 140, 209)) << x << "," << y;
}

TEST_P(ResamplerCases, StepEdgeKeepsItsPosition)
{
    // Left 40 % black, the rest white: the 50 % crossing must stay at 40 % of the width.
    const ResampleCase c = GetParam();
    QImage step(c.from, QImage::Format_RGB32);
    // Whole pixels, so the expected crossing is worked out from this edge and not from 40 %: 333
    // wide gives 133, which lands at 133 * 60 / 333, about 23.95.
    const int edge = c.from.width() * 2 / 5;
    for (int y = 0; y < step.height(); ++y)
        for (int x = 0; x < step.width(); ++x)
            step.setPixel(x, y, x < edge ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    const QImage out = resampleImage(step, c.to, c.filter);
    const int row = out.height() / 2;
    // Stays -1 if no pixel is bright enough, which is too far from any expected position to pass.
    int crossing = -1;
    for (int x = 0; x < out.width(); ++x) {
        if (qGray(out.pixel(x, row)) >= 128) {
            crossing = x;
            break;
        }
    }
    const double expected = double(edge) * c.to.width() / c.from.width();
    EXPECT_NEAR(crossing, expected, 1.0);
    // Far from the edge the sides keep their colours (ringing stays near the edge).
    EXPECT_LE(qGray(out.pixel(0, row)), 8);
    EXPECT_GE(qGray(out.pixel(out.width() - 1, row)), 247);
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Filters, ResamplerCases,
    ::testing::Values(ResampleCase{"lanczos_down", {400, 300}, {120, 90}, TResampleFilter::Lanczos3},
                      ResampleCase{"lanczos_down_odd", {333, 97}, {60, 45}, TResampleFilter::Lanczos3},
                      ResampleCase{"lanczos_up", {50, 20}, {200, 150}, TResampleFilter::Lanczos3},
                      ResampleCase{"linear_up", {120, 90}, {200, 150}, TResampleFilter::Linear},
                      ResampleCase{"linear_down", {120, 90}, {80, 60}, TResampleFilter::Linear},
                      ResampleCase{"fast", {1000, 600}, {120, 72}, TResampleFilter::FastLinear}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Resampler, TransparentNeighboursDoNotDarkenEdges)
{
    // Half opaque red, half fully transparent: premultiplied resampling keeps the red pure.
    QImage image(100, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, x < 50 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 0, 0));
    // Converting to ARGB32 divides the colour by alpha again, so the red of half-transparent
    // pixels can be compared directly.
    const QImage out = resampleImage(image, {30, 3}, TResampleFilter::Lanczos3).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 30; ++x) {
        const QRgb p = out.pixel(x, 1);
        // At very low alpha that division magnifies rounding errors, so such pixels are left out.
        if (qAlpha(p) > 16) {
            EXPECT_GE(qRed(p), 250) << x;
            EXPECT_LE(qGreen(p) + qBlue(p), 4) << x;
        }
    }
}

TEST(Resampler, NullOrEmptyGivesNull)
{
    EXPECT_TRUE(resampleImage(QImage(), {10, 10}, TResampleFilter::Lanczos3).isNull());
    QImage one(4, 4, QImage::Format_RGB32);
    one.fill(Qt::red);
    EXPECT_TRUE(resampleImage(one, {0, 10}, TResampleFilter::Lanczos3).isNull());
}

TEST(FitRule, SizesAndFilters)
{
    // Pictures are only ever made smaller. 300 x 400 in 120 x 90 takes the height, and 300 * 90 /
    // 400 = 67.5 becomes 68. 1000 x 1 in 60 x 45 would be 0.06 high and is raised to 1.
    struct Case {
        QSize picture, box, expected;
    } cases[] = {
        {{120, 90}, {120, 90}, {120, 90}},  // fits: unchanged
        {{100, 20}, {120, 90}, {100, 20}},  // fits: unchanged
        {{400, 300}, {120, 90}, {120, 90}}, // 4:3 goes to the width
        {{300, 400}, {120, 90}, {68, 90}},  // narrower than 4:3 goes to the height
        {{800, 200}, {48, 36}, {48, 12}},   // wide goes to the width
        {{1000, 1}, {60, 45}, {60, 1}},     // never thinner than a pixel
        {{1, 1000}, {60, 45}, {1, 45}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedSize(c.picture, c.box), c.expected) << c.picture.width() << "x" << c.picture.height();

    // The two sizes sit on either side of the switch to the faster filter, which already applies
    // at exactly 480000 pixels.
    EXPECT_EQ(fitFilterFor({800, 599}), TResampleFilter::Lanczos3);   // 479200 pixels
    EXPECT_EQ(fitFilterFor({800, 600}), TResampleFilter::FastLinear); // 480000 pixels
}

} // namespace
