// File operations in the real frame, reached the way a user reaches them: the tool bar, the list's
// keys and context menus, the player's popup, the clipboard and drops.
#include "wiretestenv.h"

#include "fileops/copymovefolder.h"
#include "fileops/fileclipboard.h"
#include "fileops/fileopdialogs.h"
#include "fileops/renamefilewindow.h"
#include "frame/fileoperations.h"
#include "thumbs/thumbnaildatabase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Runs `act` on the next visible top-level widget of type T, from the event loop.
template <typename T>
void WhenShown(std::function<void(T*)> act, bool* seen = nullptr)
{
    // The timer has no parent and the call returns at once, so the poll goes on inside whatever
    // event loop runs later, including a modal dialog's own. Arm it before the key or action that
    // opens the dialog, because that call may not return until the dialog is closed.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (T* t = qobject_cast<T*>(w); t && t->isVisible()) {
                // Stopped before `act` runs: if `act` spins an event loop of its own, a timer
                // still ticking would find the same widget and run `act` again.
                timer->stop();
                timer->deleteLater();
                if (seen)
                    *seen = true;
                act(t);
                // Leaves the loop at once, since `act` may have closed or destroyed windows that
                // the list being walked still points to.
                return;
            }
    });
    timer->start();
    // Gives up after ten seconds without failing anything itself; a dialog that never came shows
    // in the test's later checks. The timer is also the context object, so once it has been
    // deleted this call is dropped and cannot touch it.
    QTimer::singleShot(10000, timer, [timer] { timer->deleteLater(); });
}

class FileOpsWiring : public WireTest {
protected:
    QAbstractItemView* List() { return frame->ActiveListView(); }
    void SelectRow(int row)
    {
        // The row is made current and is also the only one selected, since ClearAndSelect drops
        // any earlier selection. A key sent afterwards therefore acts on this item alone.
        List()->setCurrentIndex(frame->ListModel()->index(row, 0));
        List()->selectionModel()->select(frame->ListModel()->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Searches the model afresh by exact name, so it can be polled while the list is being
    // refreshed. The result is -1 when the name is not listed.
    int RowOf(const QString& name)
    {
        for (int i = 0; i < frame->ListModel()->Count(); ++i)
            if (frame->ListModel()->Item(i)->ItemName == name)
                return i;
        return -1;
    }
    // The key is delivered directly, not queued: when this returns, the list has handled it, along
    // with any modal dialog run by the handler.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(List(), Qt::Key(key), mods); }
    void ListAndWait(const QString& folder)
    {
        frame->OpenFolderNow(folder);
        // Waits for the worker as well as the listing, so a test starts with no background work
        // left from opening the folder. ASSERT leaves only this helper on a timeout; the calling
        // test still goes on.
        ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 20000));
    }
};

// Buttons must be enabled, while menu actions only have to exist under these object names. The
// tests below find some of the actions by the same names, so renaming one breaks them too.
TEST_F(FileOpsWiring, ButtonsAndMenusAreEnabledAndNamed)
{
    MakeFrame();
    for (const char* name : {"NewFolderButton", "CopyButton", "MoveButton", "DeleteButton"})
        EXPECT_TRUE(W<QToolButton>(name)->isEnabled()) << name;
    QMenu* fileMenu = frame->FileOperations().FileContextMenu();
    for (const char* name : {"Context_CopyTo", "Context_MoveTo", "Context_Copy", "Context_Cut", "Context_Paste",
                             "Context_Del", "Context_Rename", "Context_FileProperity", "Context_NewFolder"})
        EXPECT_NE(fileMenu->findChild<QAction*>(QLatin1String(name)), nullptr) << name;
    QMenu* popup = frame->Player().PopupMenu();
    for (const char* name : {"CopytoFolder1", "MovetoFolder1", "Delete2", "Rename2", "FileProperties1"})
        EXPECT_NE(popup->findChild<QAction*>(QLatin1String(name)), nullptr) << name;
}

TEST_F(FileOpsWiring, CopyAndPasteThroughTheClipboardWithKeys)
{
    QDir().mkpath(Dir("a"));
    QDir().mkpath(Dir("b"));
    WriteFramesMovie(Dir("a/one.swf"), 3);
    MakeFrame();
    ListAndWait(Dir("a"));
    SelectRow(RowOf("one.swf"));
    Key(Qt::Key_C, Qt::ControlModifier);
    // Read without waiting, as the key has been handled by now. Cut is the flag that separates
    // this copy from the Ctrl+X further down.
    const TClipboardFiles onClipboard = FilesOnClipboard();
    EXPECT_EQ(onClipboard.Paths, QStringList{Dir("a/one.swf")});
    EXPECT_FALSE(onClipboard.Cut);
    ListAndWait(Dir("b"));
    Key(Qt::Key_V, Qt::ControlModifier);
    // Waiting for the row covers both the copy on disk and the refresh of the list, so the file
    // checks after it need no wait.
    EXPECT_TRUE(PumpUntil([&] { return RowOf("one.swf") >= 0; }, 10000));
    EXPECT_TRUE(QFileInfo::exists(Dir("a/one.swf")));
    EXPECT_TRUE(QFileInfo::exists(Dir("b/one.swf")));
    EXPECT_FALSE(frame->Worker().Flags().FileOperationBusy.load());

    // A cut pasted elsewhere moves, and the cut is not pasted twice.
    ListAndWait(Dir("a"));
    SelectRow(RowOf("one.swf"));
    Key(Qt::Key_X, Qt::ControlModifier);
    // The target is made and listed after Ctrl+X, so the cut has to survive a change of folder.
    QDir().mkpath(Dir("c"));
    ListAndWait(Dir("c"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(PumpUntil([&] { return QFileInfo::exists(Dir("c/one.swf")); }, 10000));
    // No wait here: once the file has reached "c", its source must be gone and the clipboard must
    // hold no files.
    EXPECT_FALSE(QFileInfo::exists(Dir("a/one.swf")));
    EXPECT_FALSE(ClipboardHasFiles());
}

TEST_F(FileOpsWiring, MoveToFolderKeepsTheCachedThumbnailAndPausesTheWorker)
{
    QDir().mkpath(Dir("from"));
    QDir().mkpath(Dir("to"));
    WriteFramesMovie(Dir("from/movie.swf"), 5);
    WriteFramesMovie(Dir("to/movie.swf"), 7); // a clash: answered with keep both
    MakeFrame();
    ListAndWait(Dir("to"));   // the destination gets a cache slot
    ListAndWait(Dir("from")); // the movie's thumbnail gets cached
    SelectRow(RowOf("movie.swf"));

    // Both handlers are armed before the M key. The first fills in the folder dialog, and its OK
    // leads to the clash that the second answers. Each looks for its own dialog type, so they
    // cannot take each other's window.
    WhenShown<TCopyMoveFolder>([&](TCopyMoveFolder* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Move 1 item(s) to Folder"));
        dialog->FolderText()->setText(Dir("to"));
        dialog->BntOKClick();
    });
    // Sampled inside the clash dialog, when the move is certain to be half done. After it, the
    // same flag must be false and the list enabled again, as checked below.
    bool busyDuringClash = false, frameDisabled = false;
    WhenShown<TConflictDialog>([&](TConflictDialog* clash) {
        busyDuringClash = frame->Worker().Flags().FileOperationBusy.load();
        frameDisabled = !List()->isEnabled();
        clash->findChild<QPushButton*>(QStringLiteral("BntKeepBoth"))->click();
    });
    Key(Qt::Key_M);
    // "movie.swf" is taken in the target, so keeping both gives the arriving file the name "movie
    // (2).swf".
    EXPECT_TRUE(PumpUntil([&] { return QFileInfo::exists(Dir("to/movie (2).swf")); }, 10000));
    EXPECT_TRUE(busyDuringClash);
    EXPECT_TRUE(frameDisabled);
    EXPECT_TRUE(List()->isEnabled());
    EXPECT_FALSE(frame->Worker().Flags().FileOperationBusy.load());
    EXPECT_FALSE(QFileInfo::exists(Dir("from/movie.swf")));
    EXPECT_EQ(RowOf("movie.swf"), -1); // the list was refreshed
    // The folder just used must stand at the front of the history text.
    EXPECT_TRUE(frame->Settings().CopyMoveHistoryStringText.startsWith(Dir("to")));

    // In the destination the moved movie has its picture at once, from the cache.
    frame->StopBackgroundWork();
    frame->OpenFolderNow(Dir("to"));
    const int row = RowOf("movie (2).swf");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(frame->ListModel()->Item(row)->ThumbReady);
}

TEST_F(FileOpsWiring, DeletingThePlayingMovieFocusesTheNextOne)
{
    for (const char* name : {"1.swf", "2.swf", "3.swf"})
        WriteFramesMovie(Dir(QString::fromLatin1(name)), 2);
    // No handler is armed for a question in this test, so the deletion has to run without one.
    MakeFrame([](TProgramSettings& s) { s.SingleFileDeletion = 3; }); // permanently, silently
    ListAndWait(dir.path());
    ASSERT_TRUE(frame->SelectAndPlayFile(Dir("2.swf"), true));
    QMenu* popup = frame->Player().PopupMenu();
    // The popup is never really shown, so the signal is sent by hand. It has to come before the
    // enabled state is read, to let the menu prepare as it would for a user.
    emit popup->aboutToShow();
    QAction* del = popup->findChild<QAction*>(QStringLiteral("Delete2"));
    ASSERT_TRUE(del->isEnabled());
    del->trigger();
    EXPECT_FALSE(QFileInfo::exists(Dir("2.swf")));
    // With 2.swf gone from 1, 2, 3, the focus goes forward to 3.swf and not back to 1.swf.
    EXPECT_EQ(frame->FocusedItemPath(), Dir("3.swf"));
}

TEST_F(FileOpsWiring, NewFolderAndRenameFromTheContextMenu)
{
    WriteFramesMovie(Dir("intro.swf"), 2);
    MakeFrame();
    ListAndWait(dir.path());
    WhenShown<TCreateSubFolder>([](TCreateSubFolder* d) {
        d->NameEdit()->setText(QStringLiteral("made here"));
        d->BntOKClick();
    });
    // The folder is checked right after this call, so the dialog, its OK and the creation must all
    // be over when trigger() returns.
    frame->FileOperations().FolderMenu()->findChild<QAction*>(QStringLiteral("Folder_NewFolder"))->trigger();
    EXPECT_TRUE(QFileInfo(Dir("made here")).isDir());
    EXPECT_GE(RowOf("made here"), 0);

    SelectRow(RowOf("intro.swf"));
    WhenShown<TRenameFileWindow>([](TRenameFileWindow* d) {
        // Typed without an extension, yet "outro.swf" is expected on disk: the rename keeps the
        // extension.
        d->NameEdit()->setText(QStringLiteral("outro"));
        d->BntOKClick();
    });
    Key(Qt::Key_F2);
    EXPECT_TRUE(PumpUntil([&] { return QFileInfo::exists(Dir("outro.swf")); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(Dir("intro.swf")));
    EXPECT_TRUE(PumpUntil([&] { return RowOf("outro.swf") >= 0; }, 5000));
}

TEST_F(FileOpsWiring, DropFromAnotherFolderMovesIntoTheList)
{
    QDir().mkpath(Dir("here"));
    WriteFramesMovie(Dir("elsewhere.swf"), 2);
    WriteFramesMovie(Dir("here/own.swf"), 2);
    MakeFrame();
    ListAndWait(Dir("here"));
    // Drag and drop events go to the viewport, which is where Qt delivers them for a scroll area.
    QWidget* viewport = List()->viewport();
    // Owned here because the events only borrow the pointer, so the data must outlive both of
    // them. One path is from outside the listed folder and the other is already in it.
    std::unique_ptr<QMimeData> data(CreateFileMimeData({Dir("elsewhere.swf"), Dir("here/own.swf")}, false));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction); // the source never deletes anything itself
    EXPECT_TRUE(PumpUntil([&] { return QFileInfo::exists(Dir("here/elsewhere.swf")); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(Dir("elsewhere.swf")));
    // A file dropped on its own folder must stay where it is.
    EXPECT_TRUE(QFileInfo::exists(Dir("here/own.swf")));
    EXPECT_TRUE(PumpUntil([&] { return RowOf("elsewhere.swf") >= 0; }, 5000));
}

} // namespace
