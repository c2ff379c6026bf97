// External programs: the template is split before placeholders are filled, and the program is
// started without a shell, so hostile file names arrive as single, unchanged arguments.
#include "fstestsupport.h"

#include "fileops/externalprograms.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

TEST(ParameterTemplate, SplitsAtUnquotedSpaceAndRespectsQuotes)
{
    struct Case {
        const char* text;
        QStringList args;
    };
    // Runs of spaces separate only once and leave no empty arguments at either end, yet a quoted
    // empty string is kept as an argument. Quotes may open inside a word, so pre"fix suf"fix
    // becomes the single argument "prefix suffix". Double quotes are plain text between single
    // ones, and a quote left open runs to the end of the text.
    const Case cases[] = {
        {"", {}},
        {"  -q   -h ", {"-q", "-h"}},
        {"\"a b\" c", {"a b", "c"}},
        {"'a \"b\"' c", {"a \"b\"", "c"}},
        {"pre\"fix suf\"fix", {"prefix suffix"}},
        {"a\\ b \"c\\\"d\"", {"a b", "c\"d"}},
        {"\"\"", {""}},
        {"\"open", {"open"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitParameterTemplate(QString::fromUtf8(c.text)), c.args) << c.text;
}

TEST(ParameterTemplate, PlaceholdersAreFilledPerArgument)
{
    const QString file = QStringLiteral("/movies/my clips/intro.part1.swf");
    struct Case {
        const char* tmpl;
        QStringList args;
    };
    // An empty template passes just the file. (filepath) keeps its trailing slash, so a name can
    // follow it directly, and (filebodyWithoutExt) loses only the last suffix: intro.part1.swf
    // gives intro.part1. The space in "my clips" never splits an argument, because the template is
    // split before the path is put in.
    const Case cases[] = {
        {"", {file}},
        {"(filename)", {file}},
        {"-q -h (filename) (filepath)(filebodyWithoutExt).ppm", {"-q", "-h", file, "/movies/my clips/intro.part1.ppm"}},
        {"(FILEBODYWITHEXT) --out=(filepath)", {"intro.part1.swf", "--out=/movies/my clips/"}},
        // Without "(filename)" spelt exactly, other spellings of it stay as typed.
        {"(FileName) (filebodyWithoutExt)", {"(FileName)", "intro.part1"}},
        // With it, every spelling is filled.
        {"(filename) (FILENAME)", {file, file}},
        {"\"(filepath) x\"", {"/movies/my clips/ x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExternalProgramArguments(QString::fromUtf8(c.tmpl), file), c.args) << c.tmpl;
}

TEST(ParameterTemplate, TextFromTheFileNameIsNeverFilledAgain)
{
    // The file's own name looks like a placeholder. Filling them one after another over the whole
    // text would turn the inserted "/m/(filepath).swf" into "/m//m/.swf"; inserted text must
    // therefore not be scanned again.
    const QString file = QStringLiteral("/m/(filepath).swf");
    EXPECT_EQ(ExternalProgramArguments(QStringLiteral("(filename) (filebodyWithExt)"), file),
              (QStringList{file, QStringLiteral("(filepath).swf")}));
}

TEST(ExternalProgramShortcuts, FirstNineHaveKeys)
{
    // The index counts from zero while the key shows the position from one, so index 1 is Alt+2
    // and index 8 is Alt+9. The first program has a plain letter, and from index 9 on the shortcut
    // is empty.
    EXPECT_EQ(ExternalProgramShortcut(0), QStringLiteral("E"));
    EXPECT_EQ(ExternalProgramShortcut(1), QStringLiteral("Alt+2"));
    EXPECT_EQ(ExternalProgramShortcut(8), QStringLiteral("Alt+9"));
    EXPECT_EQ(ExternalProgramShortcut(9), QString());
}

// Launching does not wait for the program, so this polls up to ten seconds for the file the
// recorder writes and then turns its contents back into a list of arguments.
QStringList WaitForArgv(const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(file) && clock.elapsed() < 10000)
        QThread::msleep(20);
    const QByteArray data = ReadAll(file);
    QStringList args;
    // If nothing was recorded, a readable marker is returned, so the comparison in the test fails
    // with a clear text instead of an odd argument list.
    if (data == "<missing>")
        return {QStringLiteral("<program did not run>")};
    // Each recorded argument ends with a zero byte: "a", 0, "b", 0 splits into "a", "b" and an
    // empty piece, and that last piece is dropped below. A genuine empty argument in the middle
    // survives.
    for (const QByteArray& a : data.split('\0'))
        args.append(QString::fromUtf8(a));
    if (!args.isEmpty())
        args.removeLast(); // after the last terminator
    return args;
}

TEST(ExternalProgramLaunch, HostileNamesArriveAsSingleArguments)
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("argv.out"));
    const QByteArray saved = qgetenv("LK_ARGV_OUT");
    // The started program inherits this variable, which tells it where to write. The former value
    // is put back at the end of the test.
    qputenv("LK_ARGV_OUT", QFile::encodeName(out));
    const QStringList names{
        QStringLiteral("a;rm -rf ~.swf"),
        QStringLiteral("$(x).swf"),
        QStringLiteral("`touch pwned`.swf"),
        QStringLiteral("it's \"quoted\".swf"),
        QStringLiteral("with  two spaces.swf"),
        QStringLiteral("back\\slash & pipe |.swf"),
        QStringLiteral("-dash.swf"),
    };
    // The folder has a space as well, so the path and the name are both put to the test.
    const QString folder = tmp.filePath(QStringLiteral("my folder"));
    for (const QString& name : names) {
        const QString file = folder + QLatin1Char('/') + name;
        WriteFile(file, "x");
        // The record of the previous name must go first; otherwise WaitForArgv would find it at
        // once and compare old arguments.
        QFile::remove(out);
        QString error;
        // The template covers a placeholder on its own, one in quotes and one with text attached.
        // Since (filepath) ends with a slash, "(filepath)x" must arrive as the folder followed by
        // "/x".
        ASSERT_TRUE(LaunchExternalProgram(QStringLiteral(LK_ARGV_RECORDER),
                                          QStringLiteral("--in (filename) \"(filebodyWithoutExt)\" (filepath)x"), file,
                                          &error))
            << error.toStdString();
        const QStringList argv = WaitForArgv(out);
        EXPECT_EQ(argv, (QStringList{QStringLiteral("--in"), file, QFileInfo(file).completeBaseName(),
                                     folder + QStringLiteral("/x")}))
            << name.toStdString();
    }
    // A shell would have run the command in the third name and left a file called "pwned" in the
    // working folder. The temporary folder is checked too.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    qputenv("LK_ARGV_OUT", saved);
}

TEST(ExternalProgramLaunch, MissingProgramOrFileIsReported)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("a.swf"));
    WriteFile(file, "x");
    QString error;
    // The movie file exists here, so the message can only be about the program. The next call
    // turns this round: a working program and a missing file.
    EXPECT_FALSE(LaunchExternalProgram(tmp.filePath(QStringLiteral("no-such-program")), QString(), file, &error));
    EXPECT_TRUE(error.contains(QLatin1String("does not exist or cannot be run"))) << error.toStdString();
    EXPECT_FALSE(LaunchExternalProgram(QStringLiteral(LK_ARGV_RECORDER), QString(),
                                       tmp.filePath(QStringLiteral("gone.swf")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("does not exist")));
    // A folder is not a program.
    EXPECT_FALSE(LaunchExternalProgram(tmp.path(), QString(), file, &error));
}

} // namespace
