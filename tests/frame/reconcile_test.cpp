// The listed folder changed by another process: the list follows in place within two seconds,
// unchanged items keep their pictures, the focus and the scroll position.
#include "wiretestenv.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include <map>

namespace {

const char* const kMovies[] = {
    "simple_shapes/heavy_tesselation/test.swf",
    "filters/bevel_inner/test.swf",
    "cache_as_bitmap/avm1_color/test.swf",
    "edittext/edittext_border_basic/test.swf",
};

class ReconcileTest : public WireTest {
protected:
    void MakeMovies(int copies)
    {
        for (int i = 0; i < copies; ++i)
            CopyCorpusMovie(QString::fromLatin1(kMovies[i % 4]),
                            Dir(QStringLiteral("m%1.swf").arg(i, 3, 10, QChar(u'0'))));
    }
    QStringList Names() const
    {
        QStringList names;
        for (const auto& item : frame->ListModel()->Items())
            names << item->ItemName;
        return names;
    }
    // Another program works in the folder.
    static void Shell(const QString& script, const QString& folder)
    {
        QProcess sh;
        sh.setWorkingDirectory(folder);
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(sh.waitForFinished(10000));
        ASSERT_EQ(sh.exitCode(), 0) << script.toStdString();
    }
};

TEST_F(ReconcileTest, ChangesByAnotherProcessAreFollowedInPlace)
{
    MakeMovies(40);
    MakeFrame([](TProgramSettings& s) { s.ShowFolders = 2; });
    frame->OpenFolderNow(dir.path());
    ASSERT_EQ(frame->ListModel()->Count(), 40);
    ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 120000));

    // The user is at m020 with the list scrolled down.
    frame->SelectFileItem(20, true, true);
    QAbstractItemView* view = frame->ActiveListView();
    const int scroll = view->verticalScrollBar()->value();
    std::map<QString, TMyMCThumbnailPtr> before;
    std::map<QString, qint64> pictureKeys;
    for (const auto& item : frame->ListModel()->Items()) {
        before[item->ItemName] = item;
        pictureKeys[item->ItemName] = item->ThumbBitmap.cacheKey();
    }

    // Create, delete, rename and rewrite (another size, another date) a movie.
    Shell(QStringLiteral("cp m001.swf new.swf && rm m002.swf && mv m003.swf renamed.swf && "
                         "cat m005.swf m006.swf > m004.swf && touch -d '2020-01-02 03:04:05' m004.swf"),
          dir.path());
    ASSERT_TRUE(PumpUntil(
        [&] {
            return frame->ListModel()->Count() == 40 && Names().contains("renamed.swf") && Names().contains("new.swf")
                   && frame->ListModel()->Item(2)->FileSize == QFileInfo(Dir("m004.swf")).size();
        },
        2000));
    QStringList expected;
    for (int i = 0; i < 40; ++i)
        if (i != 2 && i != 3)
            expected << QStringLiteral("m%1.swf").arg(i, 3, 10, QChar(u'0'));
    expected << "new.swf"
             << "renamed.swf"; // appended at the end, in name order
    EXPECT_EQ(Names(), expected);

    // Untouched items: the same objects with the same pictures; the rewritten one is made again.
    const auto rewritten = frame->ListModel()->Item(2);
    ASSERT_EQ(rewritten->ItemName, "m004.swf");
    EXPECT_EQ(rewritten, before["m004.swf"]) << "the rewritten movie keeps its place and its item";
    for (const auto& item : frame->ListModel()->Items()) {
        if (item->ItemName == "m004.swf" || !before.count(item->ItemName))
            continue;
        EXPECT_EQ(item, before[item->ItemName]) << item->ItemName.toStdString();
        EXPECT_TRUE(item->ThumbReady) << item->ItemName.toStdString();
        EXPECT_EQ(item->ThumbBitmap.cacheKey(), pictureKeys[item->ItemName]) << item->ItemName.toStdString();
    }
    EXPECT_EQ(frame->FocusedItemPath(), Dir("m020.swf"));
    EXPECT_EQ(view->verticalScrollBar()->value(), scroll);
    EXPECT_TRUE(frame->CountsText().startsWith("40 Files")) << frame->CountsText().toStdString();

    ASSERT_TRUE(PumpUntil([&] { return WorkerIdle() && rewritten->ThumbReady; }, 60000));
    EXPECT_EQ(rewritten->FrameValid, 1);
    for (const auto& item : frame->ListModel()->Items()) {
        if (before.count(item->ItemName) && item->ItemName != "m004.swf") {
            EXPECT_EQ(item->ThumbBitmap.cacheKey(), pictureKeys[item->ItemName])
                << "re-grabbed " << item->ItemName.toStdString();
        }
    }
}

TEST_F(ReconcileTest, AnUnchangedFolderReportsNoChangeAndRepaintsNothing)
{
    MakeMovies(6);
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 60000));
    QSignalSpy changed(frame->ListModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy removed(frame->ListModel(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(frame->ListModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(frame->ListModel(), &QAbstractItemModel::modelReset);
    EXPECT_EQ(frame->SmartRefresh(), 0);
    // Touching a file that is not listed marks a change, which also finds nothing to do. The mark
    // may be applied in the same turn of the event loop that sets it, so the count is awaited.
    const int marks = frame->RefreshMarks();
    Shell(QStringLiteral("touch notes.txt"), dir.path());
    ASSERT_TRUE(PumpUntil([&] { return frame->RefreshMarks() > marks; }, 2000));
    ASSERT_TRUE(PumpUntil([&] { return !frame->RefreshPending(); }, 2000));
    EXPECT_EQ(changed.count() + removed.count() + inserted.count() + reset.count(), 0);
    EXPECT_TRUE(WorkerIdle());
}

TEST_F(ReconcileTest, AVanishedFolderEmptiesTheListAndRefreshKeepsTheFocus)
{
    MakeMovies(5);
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    frame->SelectFileItem(3, true, true);
    W<QToolButton>("RefreshButton")->click();
    EXPECT_EQ(frame->FocusedItemPath(), Dir("m003.swf"));
    EXPECT_EQ(frame->History().Count(), 1) << "a refresh is no new visit";

    ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 60000));
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    ASSERT_TRUE(PumpUntil([&] { return frame->ListModel()->Count() == 0; }, 2000));
    EXPECT_TRUE(W<QWidget>("EmptyNotice")->isVisible());
}

} // namespace

// The folder is read on a pool thread while the user may list it again: a reading older than the
// listing must not bring back what the listing no longer shows.
TEST_F(ReconcileTest, AReadingOlderThanTheListingChangesNothing)
{
    MakeMovies(5);
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    TFileListing& listing = frame->Listing();
    const QString folder = listing.CurrentFolder();
    const int serial = listing.ListingSerial();
    TFolderScanResult older = ScanFolder(folder, listing.ScanOptions());
    ASSERT_EQ(older.files.size(), 5u);

    ASSERT_TRUE(QFile::remove(Dir("m001.swf")));
    W<QToolButton>("RefreshButton")->click();
    ASSERT_EQ(Names().size(), 4);
    EXPECT_EQ(listing.Reconcile(std::move(older), folder, serial), -1);
    EXPECT_FALSE(Names().contains("m001.swf"));

    // The same through the frame: a refresh started before the folder is listed again ends
    // without touching the new listing.
    Shell(QStringLiteral("rm m002.swf"), dir.path());
    frame->StartSmartRefresh();
    W<QToolButton>("RefreshButton")->click();
    ASSERT_TRUE(PumpUntil([&] { return !frame->SmartRefreshing(); }, 5000));
    EXPECT_EQ(Names(), (QStringList{"m000.swf", "m003.swf", "m004.swf"}));
}
