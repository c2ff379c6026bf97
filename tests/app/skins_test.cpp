/*
 * Checks skin lookup and parsing against the skins shipped in the source tree. Each of the nine is
 * found by number, loaded and matched to its menu caption, and the built-in skin must equal its
 * file. Damaged copies of one good file must each be refused. The search order is tested apart, in
 * a temporary folder tree with empty files.
 */
#include "app/skins.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// LK_SOURCE_DIR has to be a string literal, because it is joined to "/data/" at compile time.
QString shippedSkinFolder() { return QStringLiteral(LK_SOURCE_DIR "/data/"); }

TEST(Skins, EveryShippedSkinLoadsWithItsMenuCaption)
{
    const QStringList captions = SkinCaptions();
    // Stops here on a wrong count, as the loop below indexes captions up to 8.
    ASSERT_EQ(captions.size(), 9);
    for (int n = 1; n <= 9; ++n) {
        const QString path = FindSkinFile(n, shippedSkinFolder());
        ASSERT_FALSE(path.isEmpty()) << n;
        const auto skin = LoadSkinFile(path);
        ASSERT_TRUE(skin.has_value()) << path.toStdString();
        // Skins count from 1 and captions from 0, so skin 5 is compared with captions[4].
        EXPECT_EQ(skin->name, captions[n - 1]);
        EXPECT_FALSE(skin->styleSheet.trimmed().isEmpty());
        EXPECT_NE(skin->palette.color(QPalette::Window), skin->palette.color(QPalette::WindowText));
    }
}

TEST(Skins, BuiltInSkinIsWindowsClassicAndMatchesItsFile)
{
    const TSkin builtIn = BuiltInSkin();
    EXPECT_EQ(builtIn.name, "Windows Classic");
    const auto file = LoadSkinFile(FindSkinFile(5, shippedSkinFolder()));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(builtIn.styleSheet, file->styleSheet);
    EXPECT_EQ(builtIn.palette, file->palette);
}

TEST(Skins, DamagedTextIsRejectedWhole)
{
    QFile good(FindSkinFile(2, shippedSkinFolder()));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray text = good.readAll();
    // The undamaged text must parse, or the rejections below would prove nothing.
    ASSERT_TRUE(ParseSkin(text).has_value());

    // If a replaced string is absent from the file, the text stays whole, parses, and that case
    // fails.
    struct Case {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut before the style sheet", text.left(text.indexOf("[StyleSheet]"))},
        {"bad colour", QByteArray(text).replace("Highlight=#3875d7", "Highlight=#38zz")},
        {"colour by name", QByteArray(text).replace("Highlight=#3875d7", "Highlight=red")},
        {"unknown role", QByteArray(text).replace("Highlight=#3875d7", "Glow=#3875d7")},
        {"missing required role", QByteArray(text).replace("Highlight=#3875d7\n", "")},
        {"line without '='", QByteArray(text).replace("Name=MacX", "Name MacX")},
        {"unknown section", QByteArray(text).replace("[Palette]", "[Colours]")},
        {"binary noise", QByteArray(4096, '\xff')},
        {"oversized", text + QByteArray(600 * 1024, ' ')},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseSkin(c.text).has_value()) << c.what;
}

TEST(Skins, FileBesideTheProgramComesFirstThenTheInstalledShare)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath("bin/Skins") && dir.mkpath("share/lumenkite/Skins"));
    auto touch = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    const QString bin = root.path() + "/bin/";
    // Only the shared copy exists at first, so the search has to go on past bin/.
    ASSERT_TRUE(touch(root.path() + "/share/lumenkite/Skins/3.skn"));
    EXPECT_EQ(FindSkinFile(3, bin), QDir::cleanPath(root.path() + "/share/lumenkite/Skins/3.skn"));
    ASSERT_TRUE(touch(bin + "Skins/3.skn"));
    EXPECT_EQ(FindSkinFile(3, bin), bin + "Skins/3.skn");
    EXPECT_TRUE(FindSkinFile(4, bin).isEmpty());
}

} // namespace
