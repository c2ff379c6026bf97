/*
 * Checks the file queries and the folder clean-up against real files on disk, and the day-number
 * conversions against a table. Each fixture-based test gets its own temporary directory, builds
 * the files it needs there through the helpers, and compares the results with known values. The
 * directory goes away with the fixture, so tests share no files. The conversion test needs no disk
 * and runs its table in both directions.
 */
#include "fileops/datetimevalue.h"
#include "fileops/filetests.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

namespace {

class FileTests : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QString path(const QString& name) const { return tmp.filePath(name); }

    // Returns the full path, ready to pass to the function under test. The local QFile closes when
    // the helper returns, so the content is flushed before anyone looks at it. EXPECT is used
    // because ASSERT macros need a function that returns void.
    QString makeFile(const QString& name, const QByteArray& content = "abc") const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

    QTemporaryDir tmp;
};

TEST_F(FileTests, ExistenceByTable)
{
    const QString file = makeFile(QStringLiteral("clip.swf"));
    const QString oddName = makeFile(QStringLiteral("a?b \"c\" 映画.swf"));
    QDir(tmp.path()).mkdir(QStringLiteral("folder"));
    QFile::link(file, path(QStringLiteral("link.swf")));
    // The target is never created, so this link dangles: the table expects it to be neither a file
    // nor a folder, while the link to clip.swf counts as a file.
    QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("broken.swf")));

    const struct {
        QString path;
        bool isFile;
        bool isFolder;
    } cases[] = {
        {file, true, false},
        {oddName, true, false},
        {path(QStringLiteral("folder")), false, true},
        {path(QStringLiteral("folder/")), false, true},
        {path(QStringLiteral("missing")), false, false},
        {path(QStringLiteral("link.swf")), true, false},
        {path(QStringLiteral("broken.swf")), false, false},
        {QString(), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsExistingFile(c.path), c.isFile) << c.path.toStdString();
        EXPECT_EQ(FolderExistsQuiet(c.path), c.isFolder) << c.path.toStdString();
    }
}

TEST_F(FileTests, SizeOfFilesFoldersAndMissingPaths)
{
    EXPECT_EQ(FileSizeOf(makeFile(QStringLiteral("three"), "abc")), 3);
    EXPECT_EQ(FileSizeOf(makeFile(QStringLiteral("empty"), QByteArray())), 0);
    // -1 sets a path that is missing or empty apart from an empty file. A folder gives 0, so 0
    // alone does not prove that the path is a file.
    EXPECT_EQ(FileSizeOf(path(QStringLiteral("missing"))), -1);
    EXPECT_EQ(FileSizeOf(QString()), -1);
    EXPECT_EQ(FileSizeOf(tmp.path()), 0);
}

TEST_F(FileTests, SizeOfFilesBeyondFourGigabytesIsNotCutTo32Bits)
{
    QFile big(path(QStringLiteral("big.swf")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The size is 5368709127; kept in 32 bits it would shrink to 1073741831. The LL suffix makes
    // the multiplication itself 64 bits wide.
    const qint64 size = 5 * 1024LL * 1024 * 1024 + 7; // sparse: takes no room
    if (!big.resize(size))
        GTEST_SKIP() << "file system refuses a sparse 5 GiB file";
    big.close();
    EXPECT_EQ(FileSizeOf(big.fileName()), size);
}

TEST_F(FileTests, LockedWhileAnotherOpenFileHoldsAWriteLock)
{
    const QString file = makeFile(QStringLiteral("busy.swf"));
    EXPECT_FALSE(FileIsLocked(file));
    EXPECT_TRUE(FileIsLocked(path(QStringLiteral("missing")))); // cannot be opened

    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Zeroed fields matter here: l_start and l_len of 0 cover the whole file, and F_OFD_SETLK
    // requires l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // This kind of lock belongs to the open file description, not to the process. It therefore
    // conflicts with another open of the same file inside this test, which a classic F_SETLK lock
    // would not do.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_TRUE(FileIsLocked(file));

    lock.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_FALSE(FileIsLocked(file));
    ::close(fd);
}

TEST_F(FileTests, DateTimeOfTheLastWrite)
{
    const QString file = makeFile(QStringLiteral("dated.swf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // A QDateTime built without a time zone is local time, so the expected day number below is the
    // local one wherever the test runs. The tolerance of 1e-7 days is about 9 milliseconds.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 2, 29), QTime(13, 45, 30)), QFileDevice::FileModificationTime));
    f.close();
    // 2020-02-29 is day 43890 after 1899-12-30; 13:45:30 is 49530 seconds into it.
    EXPECT_NEAR(FileDateTime(file), 43890.0 + 49530.0 / 86400.0, 1e-7);
    // 0.0 stands for failure, although it is also the day number of 1899-12-30 at midnight.
    EXPECT_EQ(FileDateTime(path(QStringLiteral("missing"))), 0.0);
}

TEST_F(FileTests, DeleteFilesInFolderKeepsHiddenFilesAndSubFolders)
{
    makeFile(QStringLiteral("a.swf"));
    makeFile(QStringLiteral("noext"));
    makeFile(QStringLiteral(".hidden"));
    QDir(tmp.path()).mkdir(QStringLiteral("sub"));
    makeFile(QStringLiteral("sub/inner.swf"));

    DeleteFilesInFolder(tmp.path());

    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.swf"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("noext"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral(".hidden"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("sub/inner.swf"))));

    DeleteFilesInFolder(path(QStringLiteral("missing"))); // nothing happens
}

TEST(DateTimeValue, DaysSince1899ByTable)
{
    const struct {
        QDateTime when;
        double days;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},   {QDateTime(QDate(1899, 12, 31), QTime(18, 0)), 1.75},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25}, // fraction counts forward
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},     {QDateTime(QDate(2020, 1, 1), QTime(12, 0)), 43831.5},
    };
    // The fractions used are quarters and halves, which a double holds exactly, so the way back
    // can be compared without a tolerance. For the negative row, day -1 with a quarter day gone is
    // written -1.25; a linear count would give -0.75.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(DateTimeToDays(c.when), c.days) << c.when.toString().toStdString();
        EXPECT_EQ(DaysToDateTime(c.days), c.when) << c.days;
    }
    // An invalid date becomes 0.0, which does not convert back to an invalid one. In the other
    // direction, NaN and numbers beyond the date range do give an invalid QDateTime.
    EXPECT_EQ(DateTimeToDays(QDateTime()), 0.0);
    EXPECT_FALSE(DaysToDateTime(std::nan("")).isValid());
    EXPECT_FALSE(DaysToDateTime(1e300).isValid());
}

} // namespace
