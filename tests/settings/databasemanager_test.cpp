/*
 * Runs the database manager dialog on a real thumbnail database in a temporary folder while a
 * second thread keeps activating folder slots in the same database. The fixture makes ten folders
 * with one slot each, records message texts, and gives the dialog a host made of callbacks. A
 * request to stop background work ends in StopWorker, which joins the thread, so the slot counts
 * read afterwards can no longer change under the test.
 */
#include "fileops/messageboxes.h"
#include "thumbs/databasemanager.h"
#include "thumbs/thumbnaildatabase.h"

#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A database with a few visited folders, and a stand-in worker that keeps using the database
// until it is stopped, as the thumbnail worker does.
class DatabaseManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        // The size texts are compared with literals such as "1,234.50 MB", so the separators must
        // not depend on the machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Db.LoadLocation(FTemp.path() + "/");
        ASSERT_EQ(Db.OpenAtStartup(2), 2);
        for (int i = 0; i < 10; ++i) {
            const QString folder = FTemp.filePath(QString("f%1/").arg(i));
            QDir().mkpath(folder);
            Folders << folder;
            ASSERT_TRUE(Db.ActivateFolderSlot(folder));
        }
        Db.FlushIfDirty();
        Db.DataBase().Flush();
        SetMessageBoxRunnerForTesting([this](TMessageKind, const QString& text) {
            Messages << text;
            return true;
        });
        Host.StopBackgroundWork = [this] { StopWorker(); };
        Host.ResumeAfterChange = [this] { ++Resumed; };
        Host.ThumbWidth = [] { return 160; };
        Host.CurrentFolder = [this] { return Folders.value(9); };
        // Idle means joined: a thread that has left its loop but was not joined yet still counts
        // as busy.
        Host.WorkerIdle = [this] { return !Worker.joinable(); };
    }
    void TearDown() override
    {
        // A test can end early with the worker running. Destroying a joinable std::thread ends the
        // process, and the loop uses Db and Folders, so the join comes first.
        StopWorker();
        SetMessageBoxRunnerForTesting({});
        QLocale::setDefault(QLocale::c());
    }

    void StartWorker()
    {
        Stop = false;
        Worker = std::thread([this] {
            while (!Stop) {
                Db.ActivateFolderSlot(Folders[Steps % 10]);
                ++Steps;
            }
        });
        // Waits for three activations, so the first start hands over a worker that is already in
        // its loop.
        while (Steps < 3)
            std::this_thread::yield();
    }
    void StopWorker()
    {
        // The flag must be set before the join, or the loop would never end. Without a worker the
        // join is skipped, so TearDown can call this again.
        Stop = true;
        if (Worker.joinable())
            Worker.join();
        ++Stops;
    }

    QTemporaryDir FTemp;
    TThumbnailDatabase Db;
    TDatabaseManagerHost Host;
    QStringList Folders;
    QStringList Messages;
    std::thread Worker;
    std::atomic<bool> Stop{false};
    std::atomic<int> Steps{0};
    int Stops = 0;
    int Resumed = 0;
};

TEST_F(DatabaseManagerTest, ShowsSizeAndSlotsAndKeepsSliderAndEditTogether)
{
    TThumbnailDatabaseManager manager(Db, Host);
    manager.FormShow();
    // SetUp activated ten folders, which gives ten used slots.
    EXPECT_EQ(manager.NSlide()->maximum(), 10);
    EXPECT_EQ(manager.NEdit()->value(), 10);
    EXPECT_EQ(manager.NLabel()->text(), "10");
    EXPECT_EQ(manager.SizeLabel()->text(), TThumbnailDatabaseManager::MegabytesText(Db.DatabaseFileSize()));
    manager.NSlide()->setValue(4);
    EXPECT_EQ(manager.NEdit()->value(), 4);
    manager.NEdit()->setValue(6);
    EXPECT_EQ(manager.NSlide()->value(), 6);
    EXPECT_EQ(TThumbnailDatabaseManager::MegabytesText(qint64(1234.5 * 1048576)), "1,234.50 MB");
}

TEST_F(DatabaseManagerTest, OptimizeWhileTheWorkerRunsStopsItTrimsAndCompacts)
{
    TThumbnailDatabaseManager manager(Db, Host);
    manager.FormShow();
    StartWorker();
    manager.NSlide()->setValue(7);
    manager.BntOptimizeClick();
    // Nothing in this test joins the thread itself, so this shows that the dialog called the host
    // before trimming ten slots to seven.
    EXPECT_FALSE(Worker.joinable());
    EXPECT_EQ(Db.UsedSlotCount(), 7);
    EXPECT_EQ(Resumed, 1);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith("Database optimization has finished, the current Size of Database is: "));
    EXPECT_TRUE(Messages.first().endsWith(" MB saved).")) << Messages.first().toStdString();
    EXPECT_EQ(manager.result(), QDialog::Accepted);
}

TEST_F(DatabaseManagerTest, ClearFolderAndEmptyWhileTheWorkerRuns)
{
    TThumbnailDatabaseManager manager(Db, Host);
    manager.FormShow();
    StartWorker();
    manager.BntClearFolderClick();
    EXPECT_FALSE(Worker.joinable());
    EXPECT_EQ(Resumed, 1);

    StartWorker();
    manager.BntEmptyClick();
    EXPECT_FALSE(Worker.joinable());
    EXPECT_EQ(Db.UsedSlotCount(), 0);
    // The size in force (160 x 120, index 3) stays recorded in the new file.
    EXPECT_EQ(Db.ReadDatabaseSettings().second, 3);
    // The first of the two texts is the question about emptying, so clearing the folder showed no
    // message.
    ASSERT_EQ(Messages.size(), 2);
    EXPECT_EQ(Messages[0], "Do you want to empty the database (No changes will be made to the settings) ?");
    EXPECT_TRUE(Messages[1].startsWith("Database is empty, the current Size of Database is: "));
}

TEST_F(DatabaseManagerTest, OpeningRefusesWhenOffOrBusy)
{
    StartWorker();
    OpenThumbnailDatabaseManager(nullptr, Db, Host);
    EXPECT_EQ(Messages, QStringList{"Background thread is busy scanning the current folder, try it later!"});
    // With the worker joined, the second refusal can come only from the database being off.
    StopWorker();
    Db.SetDatabaseOn(false);
    OpenThumbnailDatabaseManager(nullptr, Db, Host);
    EXPECT_TRUE(Messages.last().startsWith("Database is turned off."));
}

} // namespace
