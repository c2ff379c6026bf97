/*
 * Checks the lookup of default applications and the opening of files without relying on the
 * programs installed on the machine. The fixture writes a small script, puts its folder at the
 * front of PATH and restores PATH afterwards, so the lookup meets known answers. Tests then vary
 * the file's type, its name and the presence of the tool.
 */
#include "fileops/shellservices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts a stand-in "xdg-mime" first on PATH that knows one default application: for PNG images.
class AssociatedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tools.isValid());
        ASSERT_TRUE(files.isValid());
        oldPath = qgetenv("PATH");
        QFile script(tools.filePath(QStringLiteral("xdg-mime")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "if [ \"$1\" = query ] && [ \"$2\" = default ] && [ \"$3\" = image/png ] && [ $# -eq 3 ]; then\n"
                     "  echo viewer.desktop\n"
                     "fi\n"
                     "exit 0\n");
        // The script must be closed before it runs: Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The old entries stay behind the new one, so other programs are still found.
        qputenv("PATH", tools.path().toUtf8() + ":" + oldPath);
    }
    void TearDown() override { qputenv("PATH", oldPath); }

    QString makeFile(const QString& name, const QByteArray& content)
    {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

    QTemporaryDir tools;
    QTemporaryDir files;
    QByteArray oldPath;
};

// The length is given because the data contains zero bytes, at which a plain C string would end.
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

TEST_F(AssociatedProgram, AsksForTheDefaultOfTheFilesType)
{
    EXPECT_TRUE(HasAssociatedProgram(makeFile(QStringLiteral("pic.png"), kPngSignature)));
    EXPECT_FALSE(HasAssociatedProgram(makeFile(QStringLiteral("notes.txt"), "plain words\n")));
    EXPECT_FALSE(HasAssociatedProgram(files.filePath(QStringLiteral("missing.png"))));
}

TEST_F(AssociatedProgram, NamesNeverReachAShell)
{
    const QString marker = files.filePath(QStringLiteral("pwned"));
    const QString hostile = makeFile(QStringLiteral("$(touch pwned);`touch pwned`.png"), kPngSignature);
    // The touch in the name uses a relative path, so if a shell ran it, the file would appear
    // exactly where marker points.
    QDir::setCurrent(files.path());
    EXPECT_TRUE(HasAssociatedProgram(hostile));
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(AssociatedProgram, MissingToolMeansNoProgram)
{
    // The temporary object is destroyed at the end of this statement, so PATH names a folder that
    // is already gone.
    qputenv("PATH", QTemporaryDir().path().toUtf8());
    EXPECT_FALSE(HasAssociatedProgram(makeFile(QStringLiteral("pic.png"), kPngSignature)));
}

TEST(OpenWithShell, MissingFileFailsWithZero)
{
    EXPECT_EQ(OpenWithShell(QStringLiteral("/no/such/file.swf")), 0);
    EXPECT_EQ(OpenWithShell(QString()), 0);
}

} // namespace
