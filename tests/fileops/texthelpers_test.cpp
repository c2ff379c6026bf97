/*
 * Pins down the text helpers: filling numbered placeholders, writing a file size for a locale, and
 * finding the last position of a character. The first two run through tables whose UTF-8 strings
 * are turned into QString before the comparison, so umlauts and German quotes are compared as
 * characters. Locales are passed in explicitly, which keeps the results independent of the
 * machine's own settings.
 */
#include "fileops/texthelpers.h"

#include <gtest/gtest.h>

namespace {

struct PlaceholderCase {
    const char* text;
    const char* v1;
    const char* v2;
    const char* v3;
    const char* expected;
};

class FillPlaceholdersTest : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(FillPlaceholdersTest, Fills)
{
    const auto& c = GetParam();
    EXPECT_EQ(FillPlaceholders(QString::fromUtf8(c.text), QString::fromUtf8(c.v1), QString::fromUtf8(c.v2),
                               QString::fromUtf8(c.v3)),
              QString::fromUtf8(c.expected));
}

// The placeholders are filled one after another in the growing text. With "%1%" and the values
// "%2%" and "z", the first step yields "%2%" and the second turns that into "z"; another order
// would give another result. An empty second or third value leaves its placeholder standing, while
// an empty first value removes it.
INSTANTIATE_TEST_SUITE_P(
    Table, FillPlaceholdersTest,
    ::testing::Values(PlaceholderCase{"Copy %1% item(s) to Folder", "3", "", "", "Copy 3 item(s) to Folder"},
                      PlaceholderCase{"%1% of %2%", "a", "", "", "a of %2%"}, // empty value2 stays visible
                      PlaceholderCase{"[%1%][%1%]", "", "x", "", "[][]"},     // %1% always replaced
                      PlaceholderCase{"%3%/%2%/%1%", "1", "2", "3", "3/2/1"},
                      PlaceholderCase{"%3% stays", "1", "2", "", "%3% stays"},
                      PlaceholderCase{"%1%", "%2%", "z", "", "z"},        // steps run on the result
                      PlaceholderCase{"%P1% %1%", "v", "", "", "%P1% v"}, // exact match only
                      PlaceholderCase{"%1", "v", "", "", "%1"},
                      PlaceholderCase{"Datei „%1%“", "ä.swf", "", "", "Datei „ä.swf“"}));

TEST(FillPlaceholders, OmittedValuesMeanEmpty)
{
    EXPECT_EQ(FillPlaceholders(QStringLiteral("%1% %2% %3%"), QStringLiteral("x")), QStringLiteral("x %2% %3%"));
}

// One size with its expected text in both locales, which differ in decimal and group separators.
struct SizeCase {
    qint64 size;
    const char* english;
    const char* german;
};

class FormatFileSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormatFileSizeTest, TruncatesAndUsesLocale)
{
    const auto& c = GetParam();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatFileSize(QStringLiteral(" "), c.size, english), QString::fromUtf8(c.english));
    EXPECT_EQ(FormatFileSize(QStringLiteral(" "), c.size, german), QString::fromUtf8(c.german));
}

// Numbers below 100 KB or MB keep three digits and are cut, not rounded: 10239 / 1024 is 9.999 and
// gives 9.99. From 100 upwards the decimals go, so 1048575 gives 1,023 KB. MB is the largest unit,
// and plain bytes get no group separator.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatFileSizeTest,
    ::testing::Values(SizeCase{0, "0 Bytes", "0 Bytes"}, SizeCase{1023, "1023 Bytes", "1023 Bytes"},
                      SizeCase{1024, "1.00 KB", "1,00 KB"}, SizeCase{1536, "1.50 KB", "1,50 KB"},
                      SizeCase{10239, "9.99 KB", "9,99 KB"}, // never rounded up
                      SizeCase{10240, "10.0 KB", "10,0 KB"}, SizeCase{102399, "99.9 KB", "99,9 KB"},
                      SizeCase{102400, "100 KB", "100 KB"}, SizeCase{1048575, "1,023 KB", "1.023 KB"},
                      SizeCase{1048576, "1.00 MB", "1,00 MB"}, SizeCase{10485759, "9.99 MB", "9,99 MB"},
                      SizeCase{10485760, "10.0 MB", "10,0 MB"}, SizeCase{104857599, "99.9 MB", "99,9 MB"},
                      SizeCase{104857600, "100 MB", "100 MB"}, SizeCase{1294073446, "1,234 MB", "1.234 MB"},
                      SizeCase{5497558138880, "5,242,880 MB", "5.242.880 MB"}, SizeCase{-5, "-5 Bytes", "-5 Bytes"}));

TEST(FormatFileSize, SeparatorGoesBetweenNumberAndUnit)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The separator is used exactly as passed, so an empty one joins number and unit.
    EXPECT_EQ(FormatFileSize(QString(), 1536, english), QStringLiteral("1.50KB"));
    EXPECT_EQ(FormatFileSize(QString(), 12, english), QStringLiteral("12Bytes"));
}

TEST(FormatFileSize, KeepsGroupSeparatorsEvenWhereTheLocaleOmitsThem)
{
    // The C locale leaves out group separators unless asked for them.
    EXPECT_EQ(FormatFileSize(QStringLiteral(" "), 1294073446, QLocale::c()), QStringLiteral("1,234 MB"));
}

TEST(LastCharPos, CountsFromOne)
{
    // The last dot has index 3, hence position 4; 0 is free to mean that the character does not
    // occur.
    EXPECT_EQ(LastCharPos(QStringLiteral("a.b.c"), QLatin1Char('.')), 4);
    EXPECT_EQ(LastCharPos(QStringLiteral("abc"), QLatin1Char('.')), 0);
    EXPECT_EQ(LastCharPos(QStringLiteral(".x"), QLatin1Char('.')), 1);
}

} // namespace
