/*
 * Checks, against real files, that taking over two movie types and giving them back leaves the
 * rest of the user's configuration as it was. The fixture points the XDG variables into a
 * temporary folder, so Associate, Unassociate, IsAssociated and RunUninstallCleanup work on a
 * private mimeapps.list and desktop entry, and it replaces message boxes with a recorder that
 * answers at once. A test typically seeds the list, runs these functions in turn and compares the
 * bytes left on disk. Byte comparison matters because line endings and foreign lines are part of
 * what must survive.
 */
#include "fileops/messageboxes.h"
#include "integration/association.h"
#include "integration/desktopentry.h"
#include "integration/uninstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a successful contains() on the result also
// proves that the file exists.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile does not create folders, hence the mkpath first. A failed ASSERT leaves only this helper,
// not the calling test. The file is flushed and closed on return, before the code under test reads
// it.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Private XDG folders for one test, and an answer for every message box.
class AssociationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: without a valid folder the paths below would not lead to a private
        // place. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(FHome.isValid());
        qputenv("XDG_CONFIG_HOME", FHome.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", FHome.filePath("data").toUtf8());
        // Only a yes/no question depends on AnswerYes; other kinds get true. The lambda captures
        // this, so it must not stay installed longer than the fixture lives.
        SetMessageBoxRunnerForTesting([this](TMessageKind kind, const QString& text) {
            Messages.append(text);
            return kind != TMessageKind::ConfirmYesNo || AnswerYes;
        });
    }
    void TearDown() override { SetMessageBoxRunnerForTesting({}); }

    QString ListPath() const { return FHome.filePath("config/mimeapps.list"); }
    // The space in the folder name forces quoting in the Exec line. No test creates this file, so
    // Associate has to succeed on the path alone.
    QString Executable() const { return FHome.filePath("opt/lumen kite/lumenkite"); }

    QTemporaryDir FHome;
    QStringList Messages;
    bool AnswerYes = true;
};

// A list with foreign groups, comments, another program's defaults for the movie types and a
// default of an unrelated type; CRLF endings and no final line break.
const QByteArray kForeignList = "# written by hand\r\n"
                                "[Added Associations]\r\n"
                                "application/x-shockwave-flash=gnash.desktop;\r\n"
                                "\r\n"
                                "[Default Applications]\r\n"
                                "text/plain=gedit.desktop;\r\n"
                                "application/x-shockwave-flash=gnash.desktop;other.desktop;\r\n"
                                "application/vnd.adobe.flash.movie=ruffle.desktop;\r\n"
                                "\r\n"
                                "[Removed Associations]\r\n"
                                "image/png=gimp.desktop;";

TEST_F(AssociationTest, AssociateThenUnassociateRestoresTheForeignDefaults)
{
    WriteAll(ListPath(), kForeignList);
    // Both movie types have a default here, but it names other programs, which does not count as
    // associated.
    EXPECT_FALSE(IsAssociated());

    ASSERT_EQ(Associate(Executable(), QString()), TAssociationResult::Done);
    EXPECT_TRUE(IsAssociated());
    const QByteArray associated = ReadAll(ListPath());
    EXPECT_TRUE(associated.contains("application/x-shockwave-flash=lumenkite.desktop;\r\n"));
    EXPECT_TRUE(associated.contains("application/vnd.adobe.flash.movie=lumenkite.desktop;\r\n"));
    // The backup keeps the whole old value, both gnash.desktop and other.desktop, not just the
    // entry in effect. The new group takes over the CRLF endings of the list.
    EXPECT_TRUE(
        associated.contains("[X-Lumenkite Backup]\r\napplication/x-shockwave-flash=gnash.desktop;other.desktop;\r\n"
                            "application/vnd.adobe.flash.movie=ruffle.desktop;\r\n"));
    // Lines the association does not own are untouched, in place.
    EXPECT_TRUE(associated.startsWith(
        "# written by hand\r\n[Added Associations]\r\napplication/x-shockwave-flash=gnash.desktop;\r\n"
        "\r\n[Default Applications]\r\ntext/plain=gedit.desktop;\r\n"));
    EXPECT_TRUE(associated.contains("\r\n[Removed Associations]\r\nimage/png=gimp.desktop;\r\n"));

    // The desktop entry the default names exists and starts this executable.
    const QByteArray entry = ReadAll(UserDesktopEntryPath());
    // The list keeps its CRLF endings, while the desktop entry is written with plain line feeds.
    EXPECT_TRUE(entry.contains("Exec=\"" + Executable().toUtf8() + "\" %f\n"));
    EXPECT_TRUE(entry.contains("MimeType=application/x-shockwave-flash;application/vnd.adobe.flash.movie;\n"));

    // A second association keeps the other program as the backup.
    ASSERT_EQ(Associate(Executable(), QString()), TAssociationResult::Done);
    // If the second call backed up the current default, lumenkite.desktop would overwrite
    // gnash.desktop;other.desktop; and the earlier owner could no longer be restored.
    EXPECT_EQ(ReadAll(ListPath()), associated);

    ASSERT_EQ(Unassociate(), TAssociationResult::Done);
    EXPECT_FALSE(IsAssociated());
    const QByteArray restored = ReadAll(ListPath());
    // Unassociate puts the defaults back but leaves the backup group in the list. The line break
    // added after the former last line stays as well.
    EXPECT_TRUE(restored.startsWith(kForeignList + "\r\n[X-Lumenkite Backup]")) << restored.constData();
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(AssociationTest, WithoutPreviousOwnerUnassociateRemovesTheDefault)
{
    ASSERT_EQ(Associate(Executable(), QString()), TAssociationResult::Done);
    EXPECT_TRUE(IsAssociated());
    ASSERT_EQ(Unassociate(), TAssociationResult::Done);
    const QByteArray after = ReadAll(ListPath());
    EXPECT_FALSE(after.contains("[Default Applications]\napplication/x-shockwave-flash="));
    EXPECT_FALSE(after.contains("lumenkite.desktop"));
    // An empty backup value records that the type had no default before, so undoing removes the
    // key instead of writing one. The list did not exist at the start, and a new one gets plain
    // line feeds.
    EXPECT_TRUE(after.contains("[X-Lumenkite Backup]\napplication/x-shockwave-flash=\n"));
}

TEST_F(AssociationTest, UnassociateLeavesAnotherProgramsDefaultAlone)
{
    const QByteArray list = "[Default Applications]\napplication/x-shockwave-flash=gnash.desktop;\n"
                            "[X-Lumenkite Backup]\napplication/x-shockwave-flash=old.desktop;\n";
    WriteAll(ListPath(), list);
    // The current default is gnash.desktop, not this program's, so there is nothing to give back:
    // old.desktop is not restored, the backup stays, and the result is still Done.
    ASSERT_EQ(Unassociate(), TAssociationResult::Done);
    EXPECT_EQ(ReadAll(ListPath()), list);
}

TEST_F(AssociationTest, DamagedListIsLeftAloneWithAClearMessage)
{
    // One bad line spoils the whole list. The default above it does name lumenkite.desktop, yet
    // IsAssociated answers false and neither call writes anything.
    const QByteArray damaged = "[Default Applications]\napplication/x-shockwave-flash=lumenkite.desktop;\n"
                               "this line is not a key\n";
    WriteAll(ListPath(), damaged);
    EXPECT_FALSE(IsAssociated());
    EXPECT_EQ(Associate(Executable(), QString()), TAssociationResult::Damaged);
    EXPECT_EQ(Unassociate(), TAssociationResult::Damaged);
    EXPECT_EQ(ReadAll(ListPath()), damaged);
    EXPECT_TRUE(AssociationFailureText(TAssociationResult::Damaged).contains(ListPath()));

    RunUninstallCleanup(QString(), [] { return false; });
    EXPECT_EQ(ReadAll(ListPath()), damaged);
    // The count covers the whole test, so the two direct calls and the cleanup together showed a
    // single box.
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().contains("damaged")) << Messages.first().toStdString();
}

TEST_F(AssociationTest, UninstallRestoresDefaultsAndRemovesWhatTheProgramRegistered)
{
    WriteAll(ListPath(), kForeignList);
    ASSERT_EQ(Associate(Executable(), QString()), TAssociationResult::Done);
    // Without this precondition the later check that the entry is gone could pass for an entry
    // that was never written.
    ASSERT_TRUE(QFileInfo::exists(UserDesktopEntryPath()));

    // Settings folder with the default database, and a database moved elsewhere by "DBPath.db".
    const QString settings = FHome.filePath("config/Lumenkite/VOZO/");
    const QString moved = FHome.filePath("elsewhere/");
    WriteAll(settings + "LKSettings.db", "TPF0");
    WriteAll(settings + "VURovid.db", "db");
    WriteAll(settings + "sub/keep.txt", "kept");
    WriteAll(moved + "VURovid.db", "db");
    WriteAll(moved + "movie.swf", "FWS");
    // The file holds a star, the folder with its trailing slash and a line break. It leads the
    // cleanup to the second folder, where the database goes but movie.swf stays.
    WriteAll(settings + "DBPath.db", ("*" + moved + "\n").toUtf8());

    AnswerYes = true;
    RunUninstallCleanup(QString());
    // Unlike Unassociate, the cleanup also drops the backup group, so only the added final line
    // break remains of the association.
    EXPECT_EQ(ReadAll(ListPath()), kForeignList + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(UserDesktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(settings + "LKSettings.db"));
    EXPECT_FALSE(QFileInfo::exists(settings + "VURovid.db"));
    EXPECT_FALSE(QFileInfo::exists(moved + "VURovid.db"));
    EXPECT_TRUE(QFileInfo::exists(moved + "movie.swf"));
    // A file in a subfolder survives, so the settings folder must not be deleted as a whole tree.
    EXPECT_TRUE(QFileInfo::exists(settings + "sub/keep.txt"));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith("Do you want to remove all the settings"));
}

TEST_F(AssociationTest, UninstallAnsweredNoKeepsDataAndAForeignEntry)
{
    const QString settings = FHome.filePath("config/Lumenkite/VOZO/");
    WriteAll(settings + "LKSettings.db", "TPF0");
    // An entry of the same name that the program did not write.
    WriteAll(UserDesktopEntryPath(), "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
    AnswerYes = false;
    RunUninstallCleanup(QString());
    EXPECT_TRUE(QFileInfo::exists(settings + "LKSettings.db"));
    EXPECT_TRUE(QFileInfo::exists(UserDesktopEntryPath()));
    // There was no list to begin with, and a cleanup with nothing to undo must not create one.
    EXPECT_FALSE(QFileInfo::exists(ListPath()));
}

TEST(DesktopEntry, ExecLineQuotesReservedCharacters)
{
    EXPECT_EQ(DesktopExecLine("/usr/bin/lumenkite"), "\"/usr/bin/lumenkite\" %f");
    // Inside the quotes the dollar sign, backtick, double quote and backslash each gain a
    // backslash, and the percent sign is doubled so that it is not read as a field code. The space
    // needs only the quotes, and %f stays outside them.
    EXPECT_EQ(DesktopExecLine("/opt/a b/$x`y\"z\\w%q"), "\"/opt/a b/\\$x\\`y\\\"z\\\\w%%q\" %f");
    // The string layer doubles each backslash once more.
    EXPECT_EQ(DesktopStringValue("a\\b"), "a\\\\b");
}

TEST_F(AssociationTest, WrittenEntryPassesTheValidator)
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    // The space and the dollar sign in this path make the validator see an entry that needs both
    // quoting and escaping.
    ASSERT_TRUE(WriteUserDesktopEntry(FHome.filePath("opt/a b/lumen$kite"), QString()));
    QProcess process;
    // Merged so that readAll returns what the validator prints on either stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {UserDesktopEntryPath()});
    ASSERT_TRUE(process.waitForFinished(10000));
    const QByteArray output = process.readAll();
    EXPECT_EQ(process.exitCode(), 0) << output.constData();
    EXPECT_FALSE(output.contains("error")) << output.constData();
}

} // namespace
