/*
 * Checks the text order used for names, where runs of digits compare by value and the rest byte by
 * byte. A table of pairs is run in both directions, and two further tests cover the size of the
 * result and the QString overload.
 */
#include "browser/naturalcompare.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* a;
    const char* b;
    int expected;
};

class NaturalCompareTest : public ::testing::TestWithParam<Case> {};

TEST_P(NaturalCompareTest, OrdersAndIsAntisymmetric)
{
    const Case& c = GetParam();
    EXPECT_EQ(NaturalCompare(QByteArray(c.a), QByteArray(c.b)), c.expected) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, which a sort relies on; equal pairs must give 0
    // both ways.
    EXPECT_EQ(NaturalCompare(QByteArray(c.b), QByteArray(c.a)), -c.expected) << c.b << " vs " << c.a;
}

// CLIP2 precedes CLIP10 because 2 < 10. Leading zeros do not count, so A01 equals A1, and A001B
// against A1C is settled by B and C. An underscore sorts before both a letter and a space.
INSTANTIATE_TEST_SUITE_P(
    Table, NaturalCompareTest,
    ::testing::Values(Case{"CLIP2", "CLIP10", -1}, Case{"CLIP10", "CLIP9", +1}, Case{"A01", "A1", 0},
                      Case{"A001B", "A1C", -1}, Case{"X0", "X", +1}, Case{"A_B", "AAB", -1}, Case{"A_B", "A B", -1},
                      Case{"A_", "A", +1}, // underscore after the end of a text
                      Case{"A10B", "A10C", -1}, Case{"A0010", "A9", +1}, Case{"SAME.SWF", "SAME.SWF", 0},
                      Case{"", "A", -1}, Case{"", "", 0}, Case{"a", "B", +1}, // no case folding
                      Case{"A 2", "A2", -1},                                  // white space is not skipped
                      Case{"A0", "A00", 0}, Case{"A0B", "A0C", -1}, Case{"A12X3", "A12X20", -1},
                      Case{"A123", "A124", -1}, Case{"Z\xC3\x84", "ZA", +1}, // bytes compare unsigned
                      Case{"9", "10", -1}, Case{"007", "7", 0}));

TEST(NaturalCompare, ResultsAreExactlyMinusOneZeroOrOne)
{
    // A plain byte difference larger than one still reports only the sign.
    EXPECT_EQ(NaturalCompare(QByteArray("A"), QByteArray("Z")), -1);
    EXPECT_EQ(NaturalCompare(QByteArray("Z"), QByteArray("A")), +1);
    // The numbers differ by 999, yet the result is still 1.
    EXPECT_EQ(NaturalCompare(QByteArray("A1000"), QByteArray("A1")), +1);
}

TEST(NaturalCompare, TextOverloadComparesUtf8Bytes)
{
    EXPECT_EQ(NaturalCompare(QStringLiteral("ÄPFEL10"), QStringLiteral("ÄPFEL9")), +1);
    EXPECT_EQ(NaturalCompare(QStringLiteral("映画2"), QStringLiteral("映画10")), -1);
}

} // namespace
