#include "app/commandline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct LkCase {
    const char* argument;
    TCommandLineRect expected;
};

void PrintTo(const LkCase& c, std::ostream* os) { *os << c.argument; }

class LkRectTest : public ::testing::TestWithParam<LkCase> {};

TEST_P(LkRectTest, ParsesOnlyCompleteValidRectangles)
{
    const LkCase& c = GetParam();
    EXPECT_EQ(ParseLkRect(QString::fromUtf8(c.argument)), c.expected) << c.argument;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LkRectTest,
    ::testing::Values(LkCase{"-LK=10,20,800,600", {10, 20, 800, 600}},
                      LkCase{"-lk=0,0,1,1", {0, 0, 1, 1}},                // option name in any letter case
                      LkCase{"-Lk= 5, 6, 7, 8", {5, 6, 7, 8}},            // blanks around numbers
                      LkCase{"-LK=10,20,0,600", {}},                      // third must be more than 0
                      LkCase{"-LK=10,20,800,0", {}},                      // fourth too
                      LkCase{"-LK=10,20,800", {}},                        // only three numbers
                      LkCase{"-LK=-1,20,800,600", {}},                    // left below 0
                      LkCase{"-LK=10,x,800,600", {}},                     // not a number reads as -1
                      LkCase{"-LK=", {}}, LkCase{"LK=10,20,800,600", {}}, // no leading dash: not the option
                      LkCase{"/home/user/movie.swf", {}},
                      // Only 30 characters after "-LK=" are read: the fourth number is cut to "600".
                      LkCase{"-LK=1000000000,1000000000,1000,6000", {1000000000, 1000000000, 1000, 600}},
                      LkCase{"-LK=1,2,3,4,5", {}})); // the fourth is "4,5": not a number

TEST(CommandLine, UninstallArgumentIsExactAndFirst)
{
    EXPECT_TRUE(IsUninstallArgument({"-Unstall"}));
    EXPECT_TRUE(IsUninstallArgument({"-Unstall", "x"}));
    EXPECT_FALSE(IsUninstallArgument({"-unstall"}));
    EXPECT_FALSE(IsUninstallArgument({"-UNSTALL"}));
    EXPECT_FALSE(IsUninstallArgument({"x", "-Unstall"}));
    EXPECT_FALSE(IsUninstallArgument({}));
}

TEST(CommandLine, PathArgumentIsTheOnlyOrTheSecond)
{
    EXPECT_EQ(PathArgument({}), QString());
    EXPECT_EQ(PathArgument({"a"}), "a");
    EXPECT_EQ(PathArgument({"-LK=1,2,3,4", "b"}), "b");
    EXPECT_EQ(PathArgument({"a", "b", "c"}), "b");
}

class HandOverTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        ASSERT_TRUE(QDir(root).mkpath("sub"));
        for (const QString& name : {QStringLiteral("movie.swf"), QStringLiteral("Фильм 映画.swf")}) {
            QFile f(root + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QTemporaryDir dir;
    QString root;
};

TEST_F(HandOverTextTest, BuildsTheTextTheFirstInstanceReceives)
{
    const QString movie = root + "/movie.swf";
    struct Case {
        QStringList args;
        QString cwd;
        QString expected;
    } cases[] = {
        {{}, root, {}},                                                            // activate only
        {{"movie.swf"}, root, movie},                                              // bare name from its folder
        {{movie}, "/", movie},                                                     // full path from anywhere
        {{"missing.swf"}, root, {}},                                               // nothing by that name
        {{"sub"}, root, root + "/sub"},                                            // folders too
        {{"sub/../movie.swf"}, root, movie},                                       // full, cleaned path
        {{"-Lk=1,2,3,4", "movie.swf"}, root, "-Lk=1,2,3,4{%LKParamStr%}" + movie}, // option as typed
        {{"-unstall"}, root, {}}, // other case: an ordinary, missing path
        {{"Фильм 映画.swf"}, root, root + "/Фильм 映画.swf"},
    };
    for (const Case& c : cases) {
        const QByteArray text = HandOverText(c.args, c.cwd);
        EXPECT_EQ(QString::fromUtf8(text), c.expected) << c.args.join(' ').toStdString();
    }
}

TEST_F(HandOverTextTest, NonAsciiNamesGoAsUtf8Bytes)
{
    const QByteArray text = HandOverText({"Фильм 映画.swf"}, root);
    EXPECT_TRUE(text.endsWith("/\xD0\xA4\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC \xE6\x98\xA0\xE7\x94\xBB.swf"));
}

} // namespace
