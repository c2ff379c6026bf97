/*
 * Pins down how the path helpers treat separators, dots, letter case, non-Latin names and empty
 * input. The tables hold UTF-8 text that is turned into QString for each call, and a failing row
 * prints its input. The paths in the tables need not exist, since the expected results follow from
 * the text alone. Relative paths are the exception: ShellPathName resolves them against the
 * current directory.
 */
#include "fileops/pathhelpers.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

struct UnaryCase {
    const char* input;
    const char* expected;
};

using Helper = QString (*)(const QString&);

// Groups the rows of one helper. The shared signature lets a single loop call each helper through
// its pointer, and the name serves only for failure messages.
struct HelperTable {
    const char* name;
    Helper helper;
    std::vector<UnaryCase> cases;
};

TEST(PathHelpers, UnaryHelpersByTable)
{
    // The edge rows carry the rules. An empty path stays empty instead of turning into the root,
    // and the root keeps its only slash. FileBodyName cuts at the last dot of the name, but a dot
    // in first position starts no extension: ".swf" stays whole and "..swf" gives ".". Dots in
    // folder names do not count, as "/c.d/noext" shows.
    const std::vector<HelperTable> tables = {
        {"WithTrailingSeparator",
         &WithTrailingSeparator,
         {{"", ""}, {"/", "/"}, {"/a", "/a/"}, {"/a/", "/a/"}, {"a b", "a b/"}}},
        {"WithoutTrailingSeparator",
         &WithoutTrailingSeparator,
         {{"", ""}, {"/", "/"}, {"/a/", "/a"}, {"/a", "/a"}, {"/a/b/", "/a/b"}, {"ab/", "ab"}}},
        {"FolderDisplayName",
         &FolderDisplayName,
         {{"/", "/"},
          {"/home/me/clips/", "clips"},
          {"/home/me/clips", "clips"},
          {"/映画/", "映画"},
          {"/a b c/", "a b c"}}},
        {"FileBodyName",
         &FileBodyName,
         {{"/clips/intro.part1.swf", "intro.part1"},
          {"/clips/.swf", ".swf"},
          {".swf", ".swf"},
          {"/clips/noext", "noext"},
          {"/c.d/noext", "noext"},
          {"/x/..swf", "."},
          {"/x/.hidden.swf", ".hidden"},
          {"movie.SWF", "movie"},
          {"/x/trailingdot.", "trailingdot"}}},
        {"ShellPathName",
         &ShellPathName,
         {{"", ""}, {"/", "/"}, {"/a//b/", "/a/b"}, {"/a/./b/../c", "/a/c"}, {"/A/b", "/A/b"}}},
    };
    for (const auto& table : tables) {
        for (const auto& c : table.cases) {
            EXPECT_EQ(table.helper(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
                << table.name << "(\"" << c.input << "\")";
        }
    }
}

TEST(PathHelpers, ShellPathNameMakesRelativePathsAbsolute)
{
    // The expected value is built from the current directory because the test may be started from
    // anywhere.
    EXPECT_EQ(ShellPathName(QStringLiteral("sub/x")), QDir::current().absolutePath() + QStringLiteral("/sub/x"));
}

struct PairCase {
    const char* a;
    const char* b;
    bool same;   // SameFolder(a, b)
    bool within; // FolderWithin(a, b)
};

// Paths are compared after cleaning, so a trailing slash or "movies/../movies" makes no
// difference. A folder counts as within itself.
TEST(PathHelpers, SameFolderAndFolderWithinByTable)
{
    const PairCase cases[] = {
        {"/data/movies", "/data/movies/", true, true},
        {"/data/movies/", "/data/movies", true, true},
        {"/data/movies/../movies", "/data/movies", true, true},
        {"/data/Movies", "/data/movies", false, false},  // case matters on Linux
        {"/data/movies2", "/data/movies", false, false}, // a prefix of the name is not a parent
        {"/data/movies/a/b", "/data/movies", false, true},
        {"/data/movies", "/data/movies/a", false, false},
        {"/data", "/", false, true},
        {"/", "/", true, true},
        {"/映画/動画", "/映画", false, true},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(SameFolder(a, b), c.same) << "SameFolder " << c.a << " " << c.b;
        // Equality must hold in both orders; containment is checked in one order only, since it
        // depends on which folder is the outer one.
        EXPECT_EQ(SameFolder(b, a), c.same) << "SameFolder " << c.b << " " << c.a;
        EXPECT_EQ(FolderWithin(a, b), c.within) << "FolderWithin " << c.a << " " << c.b;
    }
}

// Used as a plain prefix, an empty string would match each path, so the empty root needs its own
// rule.
TEST(PathHelpers, NoFolderIsWithinAnEmptyRoot)
{
    // An empty root names no folder (as the desktop path does when the Desktop is missing).
    EXPECT_FALSE(FolderWithin(QStringLiteral("/data"), QString()));
    EXPECT_FALSE(SameFolder(QStringLiteral("/data"), QString()));
}

TEST(PathHelpers, ExpandPathFromByTable)
{
    // A trailing slash in the typed path is kept, surplus ".." steps stop at the root, and an
    // absolute path ignores the base. An empty path gives an empty result, not the base.
    const struct {
        const char* base;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/a/b", "..", "/a"},      {"/a/b/", "c", "/a/b/c"}, {"/a/b", "c/", "/a/b/c/"},     {"/a/b", "/x/./y", "/x/y"},
        {"/a/b", "../../..", "/"}, {"/a/b", "", ""},         {"/a/b", "映画", "/a/b/映画"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandPathFrom(QString::fromUtf8(c.base), QString::fromUtf8(c.path)), QString::fromUtf8(c.expected))
            << c.base << " + " << c.path;
    }
    // The current directory belongs to the whole process, so expanding a path must not change it,
    // even for a moment that outlasts the call.
    const QString before = QDir::currentPath();
    ExpandPathFrom(QStringLiteral("/"), QStringLiteral("x"));
    EXPECT_EQ(QDir::currentPath(), before);
}

} // namespace
