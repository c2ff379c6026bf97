/*
 * Checks how a folder on disk becomes a list of browser items. The first test covers turning raw
 * file name bytes into display text. The others fill a temporary folder, run ScanFolder with
 * chosen options, and compare the folders, files, total size and readable flag that come back.
 */
#include "browser/folderscan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct NameCase {
    const char* bytes;
    const char* shown; // UTF-8
};

TEST(DisplayFileName, UndecodableBytesShowAsDashes)
{
    // Each byte that cannot be decoded gives one dash, and decoding resumes right after it: in the
    // last case E2 and 82 become two dashes while the z is kept.
    const NameCase cases[] = {
        {"plain.swf", "plain.swf"},
        {"caf\xC3\xA9.swf", "caf\xC3\xA9.swf"}, // valid two-byte character
        {"\xE6\x97\xA5\xE6\x9C\xAC.swf", "\xE6\x97\xA5\xE6\x9C\xAC.swf"},
        {"bad\xFFname.swf", "bad-name.swf"}, // one stray byte
        {"cut\xC3", "cut-"},                 // sequence cut off at the end
        {"\xC0\xAFx", "--x"},                // overlong form: two bytes, two dashes
        {"\xED\xA0\x80.swf", "---.swf"},     // encoded surrogate
        {"\xF4\x90\x80\x80", "----"},        // beyond the last code point
        {"a\xE2\x82z", "a--z"},              // three-byte start, one byte short
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(DisplayFileName(QByteArray(c.bytes)), QString::fromUtf8(c.shown)) << c.bytes;
}

class ScanFolderTest : public ::testing::Test {
protected:
    void Write(const QString& name, qint64 size)
    {
        QFile f(dir.path() + u'/' + name);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The data reaches the disk when f closes at the end of the scope, before a scan reads the
        // size.
        f.write(QByteArray(size, 'x'));
    }
    QStringList Names(const std::vector<TMyMCThumbnailPtr>& items)
    {
        QStringList names;
        for (const auto& i : items)
            names << i->ItemName;
        // Sorting makes the checks independent of the scan's order. QString sorts capitals first,
        // so B.SWF comes before a.swf.
        names.sort();
        return names;
    }
    QString Folder() const { return dir.path() + u'/'; }
    QTemporaryDir dir;
};

TEST_F(ScanFolderTest, KeepsFoldersAndSupportedFilesOnly)
{
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QDir(dir.path()).mkdir(QStringLiteral(".hiddendir"));
    Write(QStringLiteral("a.swf"), 10);
    Write(QStringLiteral("B.SWF"), 2000);
    Write(QStringLiteral("c.txt"), 5);
    Write(QStringLiteral(".h.swf"), 7);
    Write(QStringLiteral("swf"), 3); // no extension at all

    TFolderScanOptions options;
    // One upper-case entry has to match both a.swf and B.SWF.
    options.extensions = {QStringLiteral(".SWF")};
    TFolderScanResult r = ScanFolder(Folder(), options);
    EXPECT_TRUE(r.readable);
    EXPECT_EQ(Names(r.folders), QStringList{QStringLiteral("sub")});
    EXPECT_EQ(Names(r.files), (QStringList{QStringLiteral("B.SWF"), QStringLiteral("a.swf")}));
    // 10 + 2000: the text file, the hidden movie and the file named swf add nothing.
    EXPECT_EQ(r.totalFileSize, 2010);
    for (const auto& f : r.files) {
        EXPECT_EQ(f->FolderPath, Folder());
        EXPECT_EQ(f->CaptionText, f->ItemName);
        EXPECT_GT(f->FileDate, 40000.0); // a date of this century
        EXPECT_FALSE(f->ThumbReady);
    }

    options.showHidden = true;
    // The value 2 leaves folders out, while 0 lists them.
    options.showFolders = 2;
    r = ScanFolder(Folder(), options);
    EXPECT_TRUE(r.folders.empty());
    EXPECT_EQ(Names(r.files),
              (QStringList{QStringLiteral(".h.swf"), QStringLiteral("B.SWF"), QStringLiteral("a.swf")}));

    options.extensions.clear(); // a browser that shows no movie type lists folders only
    options.showFolders = 0;
    r = ScanFolder(Folder(), options);
    EXPECT_TRUE(r.files.empty());
    // Both sub and .hiddendir count, because showHidden is still set from the step above.
    EXPECT_EQ(r.folders.size(), 2u);
}

TEST_F(ScanFolderTest, MissingFolderIsUnreadableAndEmpty)
{
    TFolderScanOptions options;
    options.extensions = {QStringLiteral(".SWF")};
    const TFolderScanResult r = ScanFolder(Folder() + QStringLiteral("gone/"), options);
    EXPECT_FALSE(r.readable);
    EXPECT_TRUE(r.files.empty() && r.folders.empty());
}

TEST_F(ScanFolderTest, NonUtf8NameIsListedWithDashes)
{
    // The bytes FE and FF never occur in UTF-8, so the file is made with the system call on the
    // raw bytes.
    const QByteArray path = QFile::encodeName(dir.path()) + "/clip\xFE\xFF.swf";
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    TFolderScanOptions options;
    options.extensions = {QStringLiteral(".SWF")};
    const TFolderScanResult r = ScanFolder(Folder(), options);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0]->ItemName, QStringLiteral("clip--.swf"));
    EXPECT_EQ(r.files[0]->FileSize, 3);
    ::unlink(path.constData()); // Qt cannot name it to remove it
}

} // namespace
