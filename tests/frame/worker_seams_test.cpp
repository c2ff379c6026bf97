// The thumbnail worker's seams in the real frame: every change of the rows stops the worker
// through one pause and starts it again, a folder chosen while a listing stops the worker is
// listed, and a locked or unreadable movie never stalls the UI thread.
#include "wiretestenv.h"

#include "browser/foldertree.h"
#include "fileops/filetests.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Every movie gets a colour of its own, so that a picture shows whose it is.
QColor ColourFor(const QString& path)
{
    return QColor::fromHsv(int(qHash(QFileInfo(path).fileName()) % 36) * 10, 255, 255);
}

// A frame source that takes `ms` per movie unless the worker stops it, and paints the movie's
// colour. `onStop` runs on the worker thread when a stop cuts a grab short.
TFrameSource SlowSource(int ms, std::function<void()> onStop = {})
{
    return [ms, onStop](const QString& path, QSize size, QDeadlineTimer, const TCancelCheck& cancelled) {
        QDeadlineTimer grab(ms);
        while (!grab.hasExpired()) {
            if (cancelled && cancelled()) {
                if (onStop)
                    onStop();
                return TMovieFrame{};
            }
            QThread::msleep(1);
        }
        TMovieFrame frame;
        frame.loaded = true;
        frame.frameCount = 5;
        frame.picture = QImage(size, QImage::Format_RGB32);
        frame.picture.fill(ColourFor(path));
        return frame;
    };
}

class WorkerSeamsTest : public WireTest {
protected:
    void MakeMovies(const QString& sub, int count)
    {
        for (int i = 0; i < count; ++i)
            WriteFramesMovie(Dir(sub + QStringLiteral("m%1.swf").arg(i, 2, 10, QChar(u'0'))), 5);
    }
    int ReadyCount() const
    {
        int ready = 0;
        for (const auto& item : frame->ListModel()->Items())
            ready += item->ThumbReady ? 1 : 0;
        return ready;
    }
    // Every ready item shows its own movie's colour (hue within the JPEG's rounding).
    void ExpectOwnPictures()
    {
        for (const auto& item : frame->ListModel()->Items()) {
            ASSERT_TRUE(item->ThumbReady) << item->ItemName.toStdString();
            const QImage& picture = item->ThumbBitmap;
            const QColor shown(picture.pixel(picture.width() / 2, picture.height() / 2));
            EXPECT_NEAR(shown.hsvHue(), ColourFor(item->FullPath()).hsvHue(), 12) << item->ItemName.toStdString();
        }
    }
    void SelectInTree(const QString& folder)
    {
        auto* tree = W<TFolderTree>("DirTree");
        const QModelIndex index = tree->Model()->IndexOfPath(folder);
        ASSERT_TRUE(index.isValid()) << folder.toStdString();
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
};

TEST_F(WorkerSeamsTest, FolderChosenDuringAStopIsListed)
{
    for (const char* sub : {"a/", "b/", "c/"})
        MakeMovies(QString::fromLatin1(sub), 3);
    MakeFrame();
    QPointer<TFolderTree> tree = W<TFolderTree>("DirTree");
    const QString c = Dir(QStringLiteral("c"));
    // Shared with the worker thread, which may still run a grab when a failed check ends the test.
    auto stops = std::make_shared<std::atomic<int>>(0);
    auto grabbing = std::make_shared<std::atomic<bool>>(false);
    TFrameSource slow = SlowSource(2000, [stops, tree, c] {
        if ((*stops)++ > 0)
            return;
        // The user picks folder c while the listing of b waits for this stop, and the stop takes
        // long enough for the tree's timer to fire meanwhile.
        QMetaObject::invokeMethod(
            qApp,
            [tree, c] {
                if (tree)
                    tree->selectionModel()->setCurrentIndex(tree->Model()->IndexOfPath(c),
                                                            QItemSelectionModel::ClearAndSelect);
            },
            Qt::QueuedConnection);
        QThread::msleep(60);
    });
    frame->Worker().SetFrameSource(
        [grabbing, slow](const QString& p, QSize s, QDeadlineTimer d, const TCancelCheck& cancelled) {
            *grabbing = true;
            return slow(p, s, d, cancelled);
        });

    frame->OpenFolderNow(Dir(QStringLiteral("a")));
    ASSERT_TRUE(PumpUntil([&] { return grabbing->load(); }, 5000));
    SelectInTree(Dir(QStringLiteral("b")));
    ASSERT_TRUE(PumpUntil([&] { return frame->CurrentFolder() == c + u'/'; }, 10000))
        << frame->CurrentFolder().toStdString() << ", stops seen: " << stops->load();
    EXPECT_GE(stops->load(), 1);
    EXPECT_EQ(tree->SelectedFolder(), c + u'/');
    CloseFrame();
}

TEST_F(WorkerSeamsTest, ResortDuringProductionStopsTheWorkerAndGoesOn)
{
    MakeMovies(QString(), 30);
    MakeFrame();
    frame->Worker().SetFrameSource(SlowSource(15));
    int reorders = 0;
    bool workerRanDuringReorder = false;
    QObject watch; // ends the connection with the test
    QObject::connect(frame->ListModel(), &QAbstractItemModel::layoutAboutToBeChanged, &watch, [&] {
        ++reorders;
        workerRanDuringReorder = workerRanDuringReorder || !frame->Worker().Idle();
    });
    frame->OpenFolderNow(dir.path());
    ASSERT_TRUE(PumpUntil([&] { return ReadyCount() >= 3; }, 20000));
    ASSERT_FALSE(WorkerIdle()) << "the fixture needs the worker still producing";

    frame->SortList(5); // names, descending
    EXPECT_GE(reorders, 1);
    EXPECT_FALSE(workerRanDuringReorder) << "the rows moved under a running worker";
    EXPECT_FALSE(WorkerIdle()) << "the worker goes on after the sort";
    EXPECT_EQ(frame->ListModel()->Item(0)->ItemName, QStringLiteral("m29.swf"));
    ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 60000));
    EXPECT_EQ(ReadyCount(), 30);
    ExpectOwnPictures();

    // The cache follows the new order: the next listing takes each picture back to its own movie.
    frame->OpenFolderNow(dir.path());
    ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 60000));
    ExpectOwnPictures();
    CloseFrame();
}

// Opening a movie whose file is locked (a program still writes it) or unreadable: the old wait of
// up to eight seconds ran on the UI thread. The promise is no stall over 100 ms; the bound here
// leaves room for a loaded machine and still tells a blocking wait from none.
TEST_F(WorkerSeamsTest, LockedOrUnreadableMovieDoesNotStallTheUiThread)
{
    WriteFramesMovie(Dir(QStringLiteral("first.swf")), 5);
    WriteFramesMovie(Dir(QStringLiteral("held.swf")), 5);
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    frame->StopBackgroundWork();
    const QString held = Dir(QStringLiteral("held.swf"));

    enum class Hold { Locked, Unreadable };
    for (const Hold hold : {Hold::Locked, Hold::Unreadable}) {
        const char* what = hold == Hold::Locked ? "locked" : "unreadable";
        if (hold == Hold::Unreadable && ::geteuid() == 0)
            continue; // permissions do not bind the super-user
        frame->OpenMovie(Dir(QStringLiteral("first.swf")), 0, 0, true);
        int fd = -1;
        if (hold == Hold::Locked) {
            // Another open file holds a write lock, as a program writing the movie does.
            fd = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        } else {
            ASSERT_TRUE(QFile::setPermissions(held, QFileDevice::Permissions()));
        }
        ASSERT_TRUE(FileIsLocked(held)) << what;

        // The UI thread's heartbeat: the longest gap between two ticks of a 10 ms timer.
        QElapsedTimer beat;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, beat.restart()); });
        beat.start();
        ticker.start();
        QElapsedTimer call;
        call.start();
        frame->OpenMovie(held, 0, 0, false);
        const qint64 callMs = call.elapsed();
        QTest::qWait(1500);
        longest = std::max(longest, beat.elapsed());
        ticker.stop();
        RecordProperty(std::string(what) + "_longest_stall_ms", int(longest));
        EXPECT_LT(callMs, 500) << what;
        EXPECT_LT(longest, 500) << what;
        EXPECT_EQ(frame->Player().WaitingFile(), held) << what;
        EXPECT_NE(frame->CurrentFile(), held) << what;

        // Readable again: the movie opens at the next look.
        if (fd >= 0)
            ::close(fd);
        else
            QFile::setPermissions(held, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(PumpUntil([&] { return frame->CurrentFile() == held; }, 5000)) << what;
        EXPECT_TRUE(frame->Player().WaitingFile().isEmpty()) << what;
    }
}

} // namespace
