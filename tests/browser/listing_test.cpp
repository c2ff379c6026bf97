// Listing a folder through the real frame: items, report columns, counts, focus and notices.
#include "frametestenv.h"

#include "fileops/texthelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTreeView>

#include <fcntl.h>
#include <unistd.h>

namespace {

// MakeFixture is called by each test that wants it, before the folder is opened; other tests fill
// the folder themselves.
class ListingTest : public FrameTest {
protected:
    // Three folders and three movies of chosen sizes, plus a file of another type and a hidden movie.
    void MakeFixture()
    {
        // Byte order would put Sub10 first, and plain text order would put 10 before 2, so these
        // names show that sorting ignores case and compares numbers by value.
        for (const char* sub : {"sub1", "Sub10", "sub2"})
            ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(sub)));
        // A fixed time makes the date column predictable for files. Folders get the current time
        // instead.
        const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
        // The sizes lie around one kilobyte: 1023 shows as 1KB, 1025 as 2KB and 0 as 0KB.
        WriteFixtureFile(Dir(QStringLiteral("m1.swf")), 1023, when);
        WriteFixtureFile(Dir(QStringLiteral("M10.swf")), 1025, when);
        WriteFixtureFile(Dir(QStringLiteral("m2.swf")), 0, when);
        WriteFixtureFile(Dir(QStringLiteral("notes.txt")), 50, when);
        WriteFixtureFile(Dir(QStringLiteral(".hidden.swf")), 10, when);
    }
    // Asks the model directly for the display text, so no repaint or change signal is needed after
    // an item is altered.
    QString Column(int row, int column) const
    {
        const TFileListModel* model = frame->ListModel();
        return model->data(model->index(row, column), Qt::DisplayRole).toString();
    }
};

TEST_F(ListingTest, FolderListsFoldersFirstWithColumnsAndCounts)
{
    MakeFixture();
    // Set openly, so the expected names do not rest on the default.
    MakeFrame([](TProgramSettings& s) { s.ShowHiddenFiles = false; });
    frame->OpenFolderNow(dir.path());

    // The current folder is kept with a trailing slash even when opened without one.
    EXPECT_EQ(frame->CurrentFolder(), dir.path() + u'/');
    EXPECT_EQ(ListedNames(), (QStringList{"sub1", "sub2", "Sub10", "m1.swf", "m2.swf", "M10.swf"}));
    // 1023 + 1025 + 0 = 2048; notes.txt and the hidden movie are not counted.
    EXPECT_EQ(frame->CountsText(),
              QStringLiteral("3 Folders, 3 Files (%1)").arg(FormatFileSize(QStringLiteral(" "), 2048)));
    EXPECT_EQ(W<QLabel>("CountsPanel")->text(), frame->CountsText());

    // Sizes in kilobytes rounded up; folders show only their date; facts not known yet stay empty.
    struct {
        // Row in the sorted list above: 0 is sub1, then 3, 4 and 5 are m1.swf, m2.swf and M10.swf.
        int row;
        const char* type;
        const char* frames;
        const char* size;
        const char* date;
    } rows[] = {
        {0, "", "", "", "2021-03-04 05:06:07"},
        {3, "", "", "1KB", "2021-03-04 05:06:07"},
        {4, "", "", "0KB", "2021-03-04 05:06:07"},
        {5, "", "", "2KB", "2021-03-04 05:06:07"},
    };
    // Dated only now, so the folder has to be opened again for the list to read the new time.
    SetModified(Dir(QStringLiteral("sub1")), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    frame->OpenFolderNow(dir.path());
    for (const auto& r : rows) {
        EXPECT_EQ(Column(r.row, TFileListModel::ColType), QString::fromLatin1(r.type)) << r.row;
        EXPECT_EQ(Column(r.row, TFileListModel::ColFrames), QString::fromLatin1(r.frames)) << r.row;
        EXPECT_EQ(Column(r.row, TFileListModel::ColSize), QString::fromLatin1(r.size)) << r.row;
        EXPECT_EQ(Column(r.row, TFileListModel::ColDate), QString::fromLatin1(r.date)) << r.row;
    }
    // Once the facts are known they show too.
    auto item = frame->ListModel()->Item(3);
    // The item is shared with the model, so filling in its fields by hand stands in for the
    // reading of the movie.
    item->FrameCount = 12;
    item->FrameValid = 1;
    item->ImageType = 1;
    item->ThumbReady = true;
    EXPECT_EQ(Column(3, TFileListModel::ColType), QStringLiteral("SWF"));
    EXPECT_EQ(Column(3, TFileListModel::ColFrames), QStringLiteral("12 fs"));
    // The count is still 12, but without the valid flag the column must stay empty.
    item->FrameValid = 0;
    EXPECT_EQ(Column(3, TFileListModel::ColFrames), QString());
    EXPECT_EQ(frame->ListModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Frames"));
}

TEST_F(ListingTest, SettingsChooseWhatIsListed)
{
    MakeFixture();
    // showFolders 0 lists folders and 2 hides them; content 1 leaves out the movies. Hiding
    // folders also removes their part of the counts text, whereas leaving out movies still reports
    // "0 Files". With hidden files the total is 2048 + 10 = 2058.
    struct Case {
        bool hidden;
        int showFolders;
        int content;
        QStringList names;
        QString countsPattern;
        qint64 total;
    } cases[] = {
        {true,
         0,
         0,
         {"sub1", "sub2", "Sub10", ".hidden.swf", "m1.swf", "m2.swf", "M10.swf"},
         "3 Folders, 4 Files (%1)",
         2058},
        {false, 2, 0, {"m1.swf", "m2.swf", "M10.swf"}, "3 Files (%1)", 2048},
        {false, 0, 1, {"sub1", "sub2", "Sub10"}, "3 Folders, 0 Files (%1)", 0},
    };
    for (const Case& c : cases) {
        // Each case builds its own frame, since the settings are handed over while it is made.
        MakeFrame([&](TProgramSettings& s) {
            s.ShowHiddenFiles = c.hidden;
            s.ShowFolders = c.showFolders;
            s.BrowserContent = c.content;
        });
        frame->OpenFolderNow(dir.path());
        EXPECT_EQ(ListedNames(), c.names);
        EXPECT_EQ(frame->CountsText(), c.countsPattern.arg(FormatFileSize(QStringLiteral(" "), c.total)));
        frame->SaveFrameState();
        // Destroys this frame before the next round makes another over the same folder.
        frame.reset();
    }
}

TEST_F(ListingTest, FocusGoesToTheFirstMovieNeverToAFolder)
{
    MakeFixture();
    MakeFrame([](TProgramSettings& s) { s.ShowHiddenFiles = false; });
    frame->OpenFolderNow(dir.path());
    // Rows 0 to 2 are folders, so the focus has to skip to row 3.
    EXPECT_EQ(frame->FocusedItemPath(), Dir(QStringLiteral("m1.swf")));
    EXPECT_EQ(W<QListView>("ListView")->selectionModel()->selectedRows().size(), 1);

    // A folder of folders ends with nothing focused or selected and no notice.
    QDir(Dir(QStringLiteral("sub1"))).mkdir(QStringLiteral("inner"));
    frame->OpenFolderNow(Dir(QStringLiteral("sub1")));
    EXPECT_EQ(ListedNames(), QStringList{"inner"});
    EXPECT_TRUE(frame->FocusedItemPath().isEmpty());
    EXPECT_FALSE(W<QListView>("ListView")->selectionModel()->hasSelection());
    EXPECT_FALSE(W<QLabel>("EmptyNotice")->isVisible());

    // An item asked for by path wins over the first movie, and it may be a folder.
    frame->SetItemToFocus(Dir(QStringLiteral("Sub10")));
    // The request must be set before the folder is opened, because the listing is what looks for
    // it.
    frame->OpenFolderNow(dir.path());
    EXPECT_EQ(frame->FocusedItemPath(), Dir(QStringLiteral("Sub10")));
    EXPECT_TRUE(frame->FocusedIsFolder());
    // The request is used up by one listing, so a later one goes back to the first movie.
    EXPECT_TRUE(frame->ItemToFocus().isEmpty());
}

TEST_F(ListingTest, FolderWithoutMoviesShowsTheEmptyNotice)
{
    // The folder is not empty on disk, yet a file of an unsupported type still leads to the
    // notice.
    WriteFixtureFile(Dir(QStringLiteral("readme.txt")), 10);
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    EXPECT_EQ(frame->ListModel()->Count(), 0);
    // Qt reports a child as visible only when its parents are shown too, so the frame must be on
    // screen by now.
    EXPECT_TRUE(W<QLabel>("EmptyNotice")->isVisible());
    EXPECT_EQ(W<QLabel>("EmptyNotice")->text(), QStringLiteral("No supported files in the selected folder"));
    EXPECT_FALSE(W<QLabel>("RetrievingNotice")->isVisible());
    // Only the beginning is compared; the size text follows it.
    EXPECT_TRUE(frame->CountsText().startsWith(QStringLiteral("0 Folders, 0 Files")));
}

TEST_F(ListingTest, VanishedAndMissingFoldersLeaveAnEmptyUsableList)
{
    MakeFixture();
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    // Makes sure there is something to clear, or the zero count below would prove nothing.
    ASSERT_GT(frame->ListModel()->Count(), 0);

    // Listing a path that is gone empties the list.
    const QString gone = Dir(QStringLiteral("gone"));
    frame->ListFolder(gone);
    EXPECT_EQ(frame->ListModel()->Count(), 0);
    // ListFolder takes the path as given and still makes it the current folder, even though
    // nothing could be read there.
    EXPECT_EQ(frame->CurrentFolder(), gone + u'/');
    EXPECT_TRUE(frame->CountsText().isEmpty());

    // The navigation entries fall back to the home folder for a path that does not exist.
    frame->OpenFolderNow(gone);
    EXPECT_EQ(frame->CurrentFolder(), QDir::homePath() + u'/');

    // A folder that is a file is no folder.
    frame->ListFolder(Dir(QStringLiteral("m1.swf")));
    EXPECT_EQ(frame->ListModel()->Count(), 0);
}

TEST_F(ListingTest, UnreadableFolderGivesEmptyList)
{
    // The super-user can read a folder whatever its permission bits say, so a.swf would be listed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    const QString locked = Dir(QStringLiteral("locked"));
    QDir().mkpath(locked);
    WriteFixtureFile(locked + QStringLiteral("/a.swf"), 10);
    // Clears every permission bit, so the folder can be neither read nor entered.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    MakeFrame();
    frame->OpenFolderNow(locked);
    EXPECT_EQ(frame->ListModel()->Count(), 0);
    EXPECT_TRUE(W<QLabel>("EmptyNotice")->isVisible());
    // Access is given back so the temporary folder can be removed. The checks above are EXPECTs,
    // which do not return early, so this line is still reached when one fails.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ListingTest, NonUtf8NameShowsDashes)
{
    // FF is never valid in UTF-8, so this single byte must show as a single dash.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/odd\xFFname.swf";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    // Row 0 is read below, so a wrong count has to end the test here.
    ASSERT_EQ(frame->ListModel()->Count(), 1);
    const TFileListModel* model = frame->ListModel();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("odd-name.swf"));
    ::unlink(raw.constData()); // Qt cannot name it to remove it
}

TEST_F(ListingTest, DrivesListingShowsMountedVolumes)
{
    MakeFrame();
    // An empty path asks for the volumes instead of a folder, and the current folder then reads
    // "*".
    frame->ListFolder(QString());
    EXPECT_EQ(frame->CurrentFolder(), QStringLiteral("*"));
    ASSERT_GT(frame->ListModel()->Count(), 0);
    bool sawRoot = false;
    for (const auto& item : frame->ListModel()->Items()) {
        EXPECT_TRUE(item->IsFolder);
        // The item name already holds the whole mount path with its slash, so there is no parent
        // path to put before it.
        EXPECT_TRUE(item->FolderPath.isEmpty());
        EXPECT_TRUE(item->ItemName.endsWith(u'/'));
        EXPECT_FALSE(item->DisplayName.isEmpty());
        // Other mounts depend on the machine, but a Unix system has the root volume.
        sawRoot = sawRoot || item->ItemName == u"/";
    }
    EXPECT_TRUE(sawRoot);
    EXPECT_TRUE(W<QComboBox>("LocationBox")->currentText().isEmpty());
    const TFileListModel* model = frame->ListModel();
    // Volumes carry no date, and the column must be blank instead of showing a zero date.
    EXPECT_TRUE(model->data(model->index(0, TFileListModel::ColDate), Qt::DisplayRole).toString().isEmpty());
}

TEST_F(ListingTest, TreeSelectionListsThroughTheTimerAndListingMovesTheTree)
{
    MakeFixture();
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    // The listing put the tree on the folder without asking for a second listing.
    EXPECT_EQ(W<TFolderTree>("DirTree")->SelectedFolder(), dir.path() + u'/');
    // Had the listing's own move of the tree counted as a user's choice, a second listing would be
    // waiting here.
    EXPECT_FALSE(frame->FolderChangePending());

    // The user picks a sub-folder: nothing happens at once, the timer lists it.
    const QModelIndex sub = W<TFolderTree>("DirTree")->Model()->IndexOfPath(Dir(QStringLiteral("sub2")));
    ASSERT_TRUE(sub.isValid());
    // Changing the selection model directly acts like a click, because no TSilence is in force.
    W<TFolderTree>("DirTree")->selectionModel()->setCurrentIndex(sub, QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(frame->FolderChangePending());
    // The old folder stays current until the timer fires.
    EXPECT_EQ(frame->CurrentFolder(), dir.path() + u'/');
    // The timer can fire only while events are processed, so the wait has to outlast its interval.
    Pump(60);
    EXPECT_EQ(frame->CurrentFolder(), Dir(QStringLiteral("sub2/")));

    // Re-selecting what is shown lists nothing again.
    {
        // While quiet lives, moving the tree back does not reach the frame, which goes on showing
        // sub2. The inner scope ends the silence before the next selection, so that one is really
        // noticed.
        TFolderTree::TSilence quiet(W<TFolderTree>("DirTree"));
        W<TFolderTree>("DirTree")->SelectFolder(dir.path());
    }
    W<TFolderTree>("DirTree")->selectionModel()->setCurrentIndex(sub, QItemSelectionModel::ClearAndSelect);
    // The tree did change, but to the folder already shown, so no listing is queued.
    EXPECT_FALSE(frame->FolderChangePending());
}

TEST(FolderTreeModel, ArchivesAreNoFolders)
{
    struct {
        const char* name;
        bool shown;
    } cases[] = {
        {"movies", true}, {"pack.zip", false}, {"PACK.ZIP", false}, {"pack.zip.old", true}, {"zip", true},
    };
    // Only a final .zip in either case marks an archive: pack.zip.old and a bare zip remain
    // folders.
    for (auto c : cases)
        EXPECT_EQ(TFolderTreeModel::AcceptsFolderName(QString::fromLatin1(c.name)), c.shown) << c.name;
}

} // namespace
