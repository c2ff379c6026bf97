// The conformance runner's own parts: a mistake here would report passes or failures the engine
// never earned.

#include "case_setup.h"
#include "image_compare.h"
#include "output_compare.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include <QPainter>

using namespace conformance;

namespace {

// Readable test names from the case descriptions.
std::string testName(const char* description)
{
    std::string name;
    // GoogleTest accepts only letters, digits and underscores in these names, and they must be
    // unique within a suite, so two descriptions may not differ in punctuation alone. The cast
    // matters because isalnum is undefined for negative char values.
    for (const char* c = description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// One row of the table: a file's text and what parsing it must give. Pictures and checks are
// compared by position, so they must be listed in the order the text first names them.
struct TomlCase {
    const char* name;
    const char* text;
    int frames;
    bool knownFailure;
    // name, trigger (0 = none), tolerance and max_outliers of each check
    struct Image {
        const char* name;
        // Zero can stand for "none" because real triggers count from 1; the test reads an absent
        // trigger as 0 too.
        int trigger;
        std::vector<std::pair<int, int>> checks;
    };
    std::vector<Image> images;
};

// Failure messages and test lists name a case by its description.
void PrintTo(const TomlCase& c, std::ostream* os) { *os << c.name; }

class CaseToml : public ::testing::TestWithParam<TomlCase> {};

TEST_P(CaseToml, ReadsFramesPicturesAndChecks)
{
    const TomlCase& c = GetParam();
    CaseSetup setup = parseCaseToml(QString::fromUtf8(c.text));
    EXPECT_EQ(setup.numFrames, c.frames) << c.name;
    EXPECT_EQ(setup.knownFailure, c.knownFailure) << c.name;
    // An ASSERT, not an EXPECT: with different sizes the loop below would index past the end of
    // the shorter list. The same holds for the checks inside it.
    ASSERT_EQ(setup.images.size(), c.images.size()) << c.name;
    for (size_t i = 0; i < c.images.size(); ++i) {
        const ImageComparison& got = setup.images[i];
        EXPECT_EQ(got.name, QString::fromUtf8(c.images[i].name)) << c.name;
        EXPECT_EQ(got.trigger.value_or(0), c.images[i].trigger) << c.name;
        ASSERT_EQ(got.checks.size(), c.images[i].checks.size()) << c.name;
        for (size_t k = 0; k < got.checks.size(); ++k) {
            EXPECT_EQ(got.checks[k].tolerance, c.images[i].checks[k].first) << c.name << " check " << k;
            EXPECT_EQ(got.checks[k].maxOutliers, c.images[i].checks[k].second) << c.name << " check " << k;
        }
    }
}

// Each row pins down one rule of the parser. In the ticks row, "output.01" has only a trigger and
// so gets one check of zeros, while "output.02" gives only max_outliers and gets {0, 5}. In the
// last row, the tolerance of 9 and the 7 frames stand under a fonts table, so the picture keeps
// tolerance 1 and the count stays at its default of 1.
const TomlCase kTomlCases[] = {
    {"plain table",
     "num_frames = 3\n\n[image_comparisons.output]\ntolerance = 2\nmax_outliers = 10\n"
     "\n[player_options]\nwith_renderer = { optional = true, quality = \"low\" }\n",
     3,
     false,
     {{"output", 0, {{2, 10}}}}},
    {"no comparisons means one default picture", "num_frames = 2\n", 2, false, {{"output", 0, {{0, 0}}}}},
    {"ticks, quoted names with dots and dotted keys",
     "num_ticks = 2\n\nimage_comparisons.\"output.01\".trigger = 1\n"
     "[image_comparisons.\"output.02\"]\ntrigger = 2 # the second\nmax_outliers = 5\n",
     2,
     false,
     {{"output.01", 1, {{0, 0}}}, {"output.02", 2, {{0, 5}}}}},
    {"several checks",
     "num_frames = 1\n[[image_comparisons.output.checks]]\ntolerance = 0\nmax_outliers = 40000\n\n"
     "[[image_comparisons.output.checks]]\ntolerance = 64\nmax_outliers = 0\n",
     1,
     false,
     {{"output", 0, {{0, 40000}, {64, 0}}}}},
    {"known failure inside a comparison",
     "num_frames = 1\n[image_comparisons.output]\nknown_failure = true\ntolerance = 5\n",
     1,
     true,
     {{"output", 0, {{5, 0}}}}},
    {"other tables do not leak into comparisons",
     "[image_comparisons.output]\ntolerance = 1\n[fonts.noto_sans]\ntolerance = 9\nnum_frames = 7\n",
     1,
     false,
     {{"output", 0, {{1, 0}}}}},
};

INSTANTIATE_TEST_SUITE_P(Conformance, CaseToml, ::testing::ValuesIn(kTomlCases),
                         [](const auto& info) { return testName(info.param.name); });

QImage filled(QSize size, QColor c)
{
    // The format has an alpha channel, which the transparency test needs: a transparent fill must
    // reach the comparison as transparent.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// A black square on white, its left edge at `edgeX`.
QImage square(int edgeX)
{
    QImage img = filled({40, 40}, Qt::white);
    QPainter p(&img);
    // The square covers columns edgeX to edgeX + 19 and rows 10 to 29, so white surrounds it at
    // the edges used below.
    p.fillRect(QRect(edgeX, 10, 20, 20), Qt::black);
    return img;
}

TEST(ImageCompare, EdgeOnePixelApartIsAcceptedTwoPixelsIsNot)
{
    Comparison same = compareImages(square(10), square(10), 24, qRgb(255, 255, 255));
    ASSERT_TRUE(same.sizeMatches);
    EXPECT_EQ(same.differing, 0);
    EXPECT_EQ(same.total, 1600);

    // The reference is black in columns 10 to 29, the render in 11 to 30. Column 10 is white but
    // has the reference's white column 9 beside it, and column 30 is black beside black column 29,
    // so both pass. With the left edge at 12, column 11 fails in rows 11 to 28, which is 18
    // pixels, and column 31 fails in all 20 rows of the square.
    EXPECT_EQ(compareImages(square(11), square(10), 24, qRgb(255, 255, 255)).differing, 0);
    // Two pixels off: the column left white inside the square (its end rows see white above and
    // below) and the whole column painted black where only white is near.
    EXPECT_EQ(compareImages(square(12), square(10), 24, qRgb(255, 255, 255)).differing, 18 + 20);
}

TEST(ImageCompare, ThresholdIsPerChannelAndInclusive)
{
    // In a flat picture the neighbourhood spans a single value, so the threshold alone decides.
    // 124 and 76 are exactly 24 away from 100 and pass; 125 in blue alone is one too far and fails
    // all 64 pixels.
    QImage expected = filled({8, 8}, QColor(100, 100, 100));
    EXPECT_EQ(compareImages(filled({8, 8}, QColor(124, 76, 100)), expected, 24, 0xff000000).differing, 0);
    EXPECT_EQ(compareImages(filled({8, 8}, QColor(100, 100, 125)), expected, 24, 0xff000000).differing, 64);
}

TEST(ImageCompare, TransparencyIsJudgedOverTheStageColour)
{
    // Over a blue stage a transparent render turns into plain blue, so it equals the blue
    // reference even at threshold 0 and differs from the red one in all 16 pixels.
    const QRgb stage = qRgb(0, 0, 255);
    EXPECT_EQ(compareImages(filled({4, 4}, Qt::transparent), filled({4, 4}, Qt::blue), 0, stage).differing, 0);
    EXPECT_EQ(compareImages(filled({4, 4}, Qt::transparent), filled({4, 4}, Qt::red), 24, stage).differing, 16);
}

TEST(ImageCompare, SizeMismatchNeverMatches)
{
    Comparison c = compareImages(filled({4, 4}, Qt::red), filled({4, 5}, Qt::red), 24, 0xff000000);
    EXPECT_FALSE(c.sizeMatches);
    // A null picture is reported the same way as a wrong size, so callers need only one test.
    EXPECT_EQ(compareImages(QImage(), filled({4, 4}, Qt::red), 24, 0xff000000).sizeMatches, false);
}

TEST(ImageCompare, AllowanceIsTheLargerOfOnePercentAndTheReferences)
{
    // One percent of 220000 is 2200, which wins over 0 but loses to 5130. For 150 pixels, (150 +
    // 99) / 100 is 2 in whole numbers.
    EXPECT_EQ(allowedOutliers(220000, 0), 2200);
    EXPECT_EQ(allowedOutliers(220000, 5130), 5130);
    EXPECT_EQ(allowedOutliers(150, 0), 2); // rounds up
    EXPECT_EQ(channelThreshold(0), 24);
    EXPECT_EQ(channelThreshold(37), 37);
}

} // namespace

// ---- trace output under a case's approximations ------------------------------------------------

struct LineCase {
    const char* name;
    const char* expected;
    const char* actual;
    double epsilon;
    bool bareNumbers;
    const char* pattern; // nullptr for none
    bool match;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class OutputLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(OutputLines, ComparesUnderApproximations)
{
    const LineCase& c = GetParam();
    Approximations a;
    a.epsilon = c.epsilon;
    a.bareNumbers = c.bareNumbers;
    // Without a pattern the list stays empty and linesMatch has no pattern to try.
    if (c.pattern)
        a.numberPatterns << QString::fromUtf8(c.pattern);
    EXPECT_EQ(linesMatch(QString::fromUtf8(c.expected), QString::fromUtf8(c.actual), a), c.match) << c.name;
}

// Some rows in numbers: 10.5 against 10.52 and -3 against -3.04 are 0.02 and 0.04 apart, within
// 0.051, while 10.6 is 0.1 away. The sine values differ by about 1e-14, within 1e-13. In the last
// row the pattern needs a decimal point, so 3 and 4 remain plain text and must be equal. An
// epsilon of 0.1 has no effect when neither bare numbers nor a pattern is given.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputLines,
    ::testing::Values(
        LineCase{"exact text", "x = 1", "x = 1", 0, false, nullptr, true},
        LineCase{"no slack without approximations", "x = 1", "x = 1.01", 0.1, false, nullptr, false},
        LineCase{"bare numbers within epsilon", "w: 10.5 h: -3", "w: 10.52 h: -3.04", 0.051, true, nullptr, true},
        LineCase{"bare numbers beyond epsilon", "w: 10.5", "w: 10.6", 0.051, true, nullptr, false},
        LineCase{"bare numbers keep the text", "w: 10.5", "h: 10.5", 0.051, true, nullptr, false},
        LineCase{"bare numbers keep the count", "1 2", "1 2 3", 1, true, nullptr, false},
        LineCase{"NaN only equals NaN", "NaN", "0", 1, true, nullptr, false},
        LineCase{"pattern captures", "sin 0.84147098480789", "sin 0.84147098480790", 1e-13, false, "(\\d+\\.\\d+)",
                 true},
        LineCase{"pattern leaves integers exact", "n 3 0.5", "n 4 0.5", 1e-13, false, "(\\d+\\.\\d+)", false}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return testName(info.param.name); });

TEST(OutputCompare, ReportsTheFirstDifferingLineAndMissingLines)
{
    Approximations none;
    OutputComparison same = compareOutput(QStringLiteral("a\r\nb\n"), QStringLiteral("a\nb\n"), none);
    EXPECT_TRUE(same.equal);
    OutputComparison differs = compareOutput(QStringLiteral("a\nb\nc\n"), QStringLiteral("a\nx\n"), none);
    EXPECT_FALSE(differs.equal);
    // Lines count from 0, so this is "b" against "x"; the missing "c" after it is not reported, as
    // the comparison stops at the first difference.
    EXPECT_EQ(differs.firstDifference, 1);
    OutputComparison shorter = compareOutput(QStringLiteral("a\nb\n"), QStringLiteral("a\n"), none);
    EXPECT_EQ(shorter.firstDifference, 1);
    EXPECT_EQ(shorter.actualLine, QStringLiteral("<end of output>"));
    // An empty last call of trace() is a line of its own.
    EXPECT_FALSE(compareOutput(QStringLiteral("a\n\n"), QStringLiteral("a\n"), none).equal);
}

TEST(CaseTomlScripts, ReadsTicksApproximationsAndPictureRequests)
{
    // The pattern is escaped twice: four backslashes in this source are two in the TOML text and
    // one after the parser has resolved them.
    CaseSetup setup = parseCaseToml(QStringLiteral(
        "num_ticks = 4\n[approximations]\nepsilon = 1e-14 # ulps\nnumber_patterns = [\"(\\\\d+\\\\.\\\\d+)\"]\n"));
    EXPECT_EQ(setup.numFrames, 4);
    EXPECT_TRUE(setup.ticks);
    EXPECT_DOUBLE_EQ(setup.approximations.epsilon, 1e-14);
    EXPECT_EQ(setup.approximations.numberPatterns, QStringList{QStringLiteral("(\\d+\\.\\d+)")});
    // The parser still adds its default "output" picture here, so the image list alone would not
    // show that the file asked for none.
    EXPECT_FALSE(setup.namesImages);
    EXPECT_TRUE(parseCaseToml(QStringLiteral("[image_comparisons.output]\ntolerance = 1\n")).namesImages);
}

TEST(CaseTomlScripts, ViewportGivesTheScreenInLogicalPixelsAndItsScale)
{
    CaseSetup setup = parseCaseToml(QStringLiteral(
        "[player_options]\nviewport_dimensions = { width = 1100, height = 800, scale_factor = 2.0 }\n"));
    // 1100 / 2.0 and 800 / 2.0. A file without a viewport keeps the scale at 1, so dividing by it
    // changes nothing.
    EXPECT_EQ(setup.screenWidth, 550);
    EXPECT_EQ(setup.screenHeight, 400);
    EXPECT_DOUBLE_EQ(setup.viewportScale, 2.0);
    EXPECT_DOUBLE_EQ(parseCaseToml(QStringLiteral("num_frames = 2\n")).viewportScale, 1.0);
}
