/*
 * Checks the text form of the favorites and external program lists: a line holds a name, a marker
 * and a location, for programs optionally a second marker with parameters, and ends in CR LF.
 * Tables of single lines go through the decoders, which look at the disk, so the fixture supplies
 * one real folder and one real file. A last test encodes lists, compares the exact text and
 * decodes it again.
 */
#include "settings/exprogram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ExProgramLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.filePath(QStringLiteral("clips 映画"));
        QDir().mkpath(folder);
        program = tmp.filePath(QStringLiteral("viewer"));
        // Opening for writing creates an empty file without execute permission. The decoder
        // accepts it as a program, so being an existing file is enough.
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir tmp;
    QString folder;
    QString program;
};

TEST_F(ExProgramLists, FavoritesByTable)
{
    // A name ends at this whole marker, not at the first colon, which is why "A:B" survives as a
    // name.
    const QString m = QStringLiteral(":Program_LocationIs:");
    const struct {
        QString line;
        bool kept;
        QString name;
    } cases[] = {
        {QStringLiteral("Clips") + m + folder, true, QStringLiteral("Clips")},
        {QStringLiteral("A:B") + m + folder, true, QStringLiteral("A:B")},
        {m + folder, false, {}},                                                // no name
        {QStringLiteral("Clips ") + folder, false, {}},                         // no marker
        {QStringLiteral("Gone") + m + folder + QStringLiteral("x"), false, {}}, // folder missing
        {QStringLiteral("File") + m + program, false, {}},                      // not a folder
    };
    for (const auto& c : cases) {
        const TExProgramList list = DecodeFavorites(c.line + QStringLiteral("\r\n"));
        // ASSERT leaves the test when the count is wrong, so list[0] is never read from an empty
        // list.
        ASSERT_EQ(list.size(), c.kept ? 1 : 0) << c.line.toStdString();
        if (c.kept) {
            EXPECT_EQ(list[0].Name, c.name);
            EXPECT_EQ(list[0].Location, folder);
            // The text has no place for an image index, so decoded entries start at -1.
            EXPECT_EQ(list[0].ImageIndex, -1);
        }
    }
}

TEST_F(ExProgramLists, FavoriteFolderIsCutAt500Characters)
{
    // Only the first 500 characters after the marker are the folder.
    const QString line = QStringLiteral("F:Program_LocationIs:") + folder + QString(600, QLatin1Char('/'));
    // The 600 added separators push the location past 500 whatever the temporary path is. The line
    // has no CR LF, so the last line may go without one.
    const TExProgramList list = DecodeFavorites(line);
    ASSERT_EQ(list.size(), 1); // doubled separators still name the folder
    EXPECT_EQ(list[0].Location.size(), 500);
}

TEST_F(ExProgramLists, ExternalProgramsByTable)
{
    // The location marker must come before the parameters marker. A parameters marker with nothing
    // after it is valid and gives empty parameters.
    const QString m = QStringLiteral(":Program_LocationIs:");
    const QString pm = QStringLiteral(":Program_ParametersIs:");
    const struct {
        QString line;
        bool kept;
        QString parameters;
    } cases[] = {
        {QStringLiteral("View") + m + program, true, QString()},
        {QStringLiteral("View") + m + program + pm + QStringLiteral("-a \"(filepath)\""), true,
         QStringLiteral("-a \"(filepath)\"")},
        {QStringLiteral("View") + m + program + pm, true, QString()},
        {QStringLiteral("View") + pm + QStringLiteral("-x") + m + program, false, {}}, // marker order
        {QStringLiteral("View") + m + pm + QStringLiteral("-x"), false, {}},           // empty path
        {m + program, false, {}},                                                      // no name
        {QStringLiteral("View") + m + program + QStringLiteral("2"), false, {}},       // missing file
        {QStringLiteral("View") + m + folder, false, {}},                              // a folder
    };
    for (const auto& c : cases) {
        const TExProgramList list = DecodeExPrograms(c.line + QStringLiteral("\r\n"));
        ASSERT_EQ(list.size(), c.kept ? 1 : 0) << c.line.toStdString();
        if (c.kept) {
            EXPECT_EQ(list[0].Name, QStringLiteral("View"));
            EXPECT_EQ(list[0].Location, program);
            EXPECT_EQ(list[0].Parameters, c.parameters);
        }
    }
}

TEST_F(ExProgramLists, EncodeThenDecodeKeepsOrderAndFields)
{
    // Zeta stands before Alpha to show that the order is kept, not sorted. The index 3 is lost on
    // the way and comes back as -1.
    const TExProgramList programs = {
        {QStringLiteral("Zeta"), program, 3, QStringLiteral("--x (filename)")},
        {QStringLiteral("Alpha"), program, -1, QStringLiteral("   ")}, // blank: no marker written
    };
    const QString text = EncodeExPrograms(programs);
    EXPECT_EQ(text, QStringLiteral("Zeta:Program_LocationIs:") + program
                        + QStringLiteral(":Program_ParametersIs:--x (filename)\r\nAlpha:Program_LocationIs:") + program
                        + QStringLiteral("\r\n"));
    const TExProgramList back = DecodeExPrograms(text);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].Name, QStringLiteral("Zeta"));
    EXPECT_EQ(back[0].Parameters, QStringLiteral("--x (filename)"));
    EXPECT_EQ(back[0].ImageIndex, -1);
    EXPECT_EQ(back[1].Name, QStringLiteral("Alpha"));
    EXPECT_EQ(back[1].Parameters, QString());
    // Names are looked up by exact letter case, so "alpha" is not found.
    EXPECT_EQ(IndexOfExProgram(back, QStringLiteral("Alpha")), 1);
    EXPECT_EQ(IndexOfExProgram(back, QStringLiteral("alpha")), -1);

    const TExProgramList favorites = {{QStringLiteral("映画"), folder, -1, {}}};
    EXPECT_EQ(EncodeFavorites(favorites), QStringLiteral("映画:Program_LocationIs:") + folder + QStringLiteral("\r\n"));
    ASSERT_EQ(DecodeFavorites(EncodeFavorites(favorites)).size(), 1);
}

} // namespace
