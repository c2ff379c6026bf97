/*
 * Carries out the user's file operations on the listed items, the playing movie and the tree's
 * folders. Menus, tool buttons, keys and drops lead to the same methods, which gather paths, ask
 * the user, act on the disk and then refresh the list and, for folders, the tree. In copy, move,
 * delete and rename two pauses nest: the thumbnail worker's pause outside, held through the
 * refresh, and TPause inside, which ends before it. TPause raises FBusy, and the entry points test
 * it so that no second operation starts while a dialog of the first runs events.
 */
#include "frame/fileoperations.h"

#include "browser/filelisting.h"
#include "browser/filelistmodel.h"
#include "browser/foldertree.h"
#include "fileops/busycursor.h"
#include "fileops/copymovefolder.h"
#include "fileops/deletion.h"
#include "fileops/externalprograms.h"
#include "fileops/fileclipboard.h"
#include "fileops/filedrop.h"
#include "fileops/fileoperation.h"
#include "fileops/fileoprunner.h"
#include "fileops/filetests.h"
#include "fileops/guarded.h"
#include "fileops/namechecks.h"
#include "fileops/pathhelpers.h"
#include "fileops/propertiesdialog.h"
#include "fileops/renamefilewindow.h"
#include "fileops/shellservices.h"
#include "fileops/texthelpers.h"
#include "fileops/windowhelpers.h"
#include "frame/framelayout.h"
#include "frame/mainframe.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/thumbworker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <map>

namespace {

const QSet<QString> kSupportedExtensions{QStringLiteral(".SWF")};

const char kRenameFailed[] =
    "Failed to rename the file/folder.\n\nIt may be read-only (right click on it and select \"File Properties\" "
    "to see if it is read-only) \nor a duplicate name.";

// The trailing separator goes first: for "/a/b/" QFileInfo would name "/a/b" as the path, making
// the folder its own parent, and the climb in RefreshList would never end. With it removed, both
// "/a/b" and "/a/b/" give "/a/".
QString ParentFolderOf(const QString& path)
{
    return WithTrailingSeparator(QFileInfo(WithoutTrailingSeparator(path)).absolutePath());
}

// The path is cleaned first, so that "/home/.." counts as the root as well. The root is refused
// for copy, move, delete and rename, and it ends the climb in RefreshList.
bool IsFileSystemRoot(const QString& folder)
{
    return WithoutTrailingSeparator(QDir::cleanPath(folder)) == QLatin1String("/");
}

// Waits without freezing the window.
void WaitPumping(int ms)
{
    // User input is held back while the loop runs, so no click or key can start other work in
    // between. Timers and painting do run, so callers must expect state to change across this
    // call.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Pauses background work around a file operation, in this order: the worker waits
// (FileOperationBusy), change monitoring is suspended and the frame disabled; undone in reverse
// whatever happens.
class TFrameFileOperations::TPause {
public:
    // Pauses may nest: FBusy counts them, and only the outermost one changes anything. The busy
    // flag is raised first, which already keeps the frame's smart refresh timer from starting a
    // reading of the folder.
    explicit TPause(TFrameFileOperations& ops) : FOps(ops)
    {
        if (FOps.FBusy++ == 0) {
            FOps.FFrame.Worker().Flags().FileOperationBusy = true;
            if (FOps.SuspendChangeMonitor)
                Guarded([&] { FOps.SuspendChangeMonitor(); });
            // Noted before the panels are disabled, because a widget loses the keyboard focus when
            // it is disabled.
            FFocus = QApplication::focusWidget();
            // The frame's panels, not the frame: the dialogs of the operation may be its children.
            for (QWidget* child : FOps.FFrame.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isWindow() && child->isEnabled()) {
                    // Only panels that were enabled are remembered, so one that was disabled for
                    // another reason is still disabled after the operation.
                    child->setEnabled(false);
                    FDisabled.append(child);
                }
        }
    }
    ~TPause()
    {
        // Only the outermost pause undoes the work. The panels are held by QPointer because the
        // operation runs events, during which one of them may be destroyed.
        if (--FOps.FBusy == 0) {
            for (QWidget* child : FDisabled)
                if (child)
                    child->setEnabled(true);
            // This has to follow the enabling above: a disabled widget does not accept the focus.
            if (FFocus)
                FFocus->setFocus();
            if (FOps.ResumeChangeMonitor)
                Guarded([&] { FOps.ResumeChangeMonitor(); });
            // Lowered last, after monitoring has resumed, so that the smart refresh stays off
            // until the monitor is back in its normal state.
            FOps.FFrame.Worker().Flags().FileOperationBusy = false;
        }
    }
    TPause(const TPause&) = delete;
    TPause& operator=(const TPause&) = delete;

private:
    TFrameFileOperations& FOps;
    QPointer<QWidget> FFocus;
    QList<QPointer<QWidget>> FDisabled;
};

// The frame's layout, listing and player must exist by now, since the steps below look up their
// widgets. The menus are built first because the handlers installed after them pop those menus up.
// Being a child of the frame, this object goes away with it and may keep a plain reference.
TFrameFileOperations::TFrameFileOperations(TMainFrame& frame) : QObject(&frame), FFrame(frame)
{
    BuildContextMenus();
    InstallListHandlers();
    WireMenus();
}

TFrameFileOperations::~TFrameFileOperations() = default;

// Both lists are kept by pointer and read at the time of use, so changes to them show the next
// time a menu or dialog opens. Either may be null, which is treated like an empty list.
void TFrameFileOperations::SetLists(TExProgramList* favorites, TExProgramList* programs)
{
    FFavorites = favorites;
    FPrograms = programs;
}

QAbstractItemView* TFrameFileOperations::VisibleList() const { return FFrame.ActiveListView(); }

QWidget* TFrameFileOperations::Owner() const { return FFrame.DialogOwnerHandle(); }

// "*" stands for the drives listing, which is no folder. The disk is asked as well, because the
// listed folder can be removed by another program while it is still shown.
bool TFrameFileOperations::CurrentFolderUsable() const
{
    const QString folder = FFrame.CurrentFolder();
    return !folder.isEmpty() && folder != QLatin1String("*") && QFileInfo(folder).isDir();
}

// Turns the selected rows into paths that exist now, in list order, and counts the folders among
// them; callers use that count to decide whether the tree needs a refresh. With rows 5 (a file)
// and 2 (a folder) selected, Paths holds row 2's path, then row 5's, and Folders is 1.
TFrameFileOperations::TSelection TFrameFileOperations::CollectSelection() const
{
    TSelection selection;
    QAbstractItemView* view = VisibleList();
    TFileListModel* model = FFrame.ListModel();
    if (!view || !model || !view->selectionModel())
        return selection;
    QList<int> rows;
    // A view with several columns reports one index for each selected cell; taking column 0 alone
    // gives each row once. The order of the indexes is not the list's, hence the sort below.
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        if (index.column() == 0)
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        const TMyMCThumbnailPtr item = model->Item(row);
        if (!item || item->FolderPath.isEmpty())
            continue; // drive entries
        const QString path = item->FullPath();
        // The item must still be on the disk and still be of the kind the list shows. Anything
        // that went away since the listing is left out silently, so the result can be empty
        // although rows are selected.
        if (item->IsFolder && QFileInfo(path).isDir()) {
            selection.Paths.append(path);
            ++selection.Folders;
        } else if (!item->IsFolder && IsExistingFile(path)) {
            selection.Paths.append(path);
        }
    }
    return selection;
}

// ---- Refreshing ----

void TFrameFileOperations::RefreshList()
{
    // Lists the current folder again, whatever state it is in: the drives for "*", the folder
    // itself if it exists, otherwise the nearest one left above it. The worker is paused here too,
    // so callers without a pause of their own, such as NewSubFolder, are covered.
    Guarded([&] {
        const QString current = FFrame.CurrentFolder();
        TThumbWorker::TPause workerPause(FFrame.Worker());
        if (current == QLatin1String("*"))
            FFrame.ListFolder(QString());
        else if (!current.isEmpty() && QFileInfo(current).isDir())
            FFrame.OpenFolderNow(current);
        else if (!current.isEmpty()) {
            // The listed folder itself went: list the nearest folder above it that is left.
            QString folder = ParentFolderOf(current);
            // With "/a/b/c" listed and "/a/b" deleted, the climb starts at "/a/b/", finds it
            // missing and stops at "/a/". The root test ends the loop even if no folder can be
            // found.
            while (!QFileInfo(folder).isDir() && !IsFileSystemRoot(folder))
                folder = ParentFolderOf(folder);
            FFrame.OpenFolderNow(folder);
        }
    });
}

void TFrameFileOperations::RefreshTree()
{
    Guarded([&] {
        TFolderTree* tree = FFrame.Layout().Tree();
        if (!tree)
            return;
        // Held while the nodes are read again and the listed folder is selected, since selecting a
        // node normally lists its folder and the caller has already taken care of the list.
        TFolderTree::TSilence silence(tree);
        tree->Model()->RefreshLoaded();
        const QString current = FFrame.CurrentFolder();
        if (!current.isEmpty() && current != QLatin1String("*"))
            tree->SelectFolder(current);
    });
}

// ---- Copy and move ----

QString TFrameFileOperations::ChooseDestination(int mode, int count)
{
    TProgramSettings& settings = FFrame.Settings();
    // The dialog is made once and reused; the stored history is loaded into it only at that
    // moment, and afterwards the dialog's own history is the current one.
    if (!FCopyMoveDialog) {
        FCopyMoveDialog = new TCopyMoveFolder(FFrame.window());
        FCopyMoveDialog->SetHistoryText(settings.CopyMoveHistoryStringText);
        FCopyMoveDialog->OrganizeFavorites = [this] {
            if (OrganizeFavorites)
                OrganizeFavorites();
            // Collected only after the organizing is finished, so that the dialog gets the list as
            // the user left it.
            QList<QPair<QString, QString>> favorites;
            if (FFavorites)
                for (const TExProgram& f : *FFavorites)
                    favorites.append({f.Name, f.Location});
            return favorites;
        };
    }
    QList<QPair<QString, QString>> favorites;
    if (FFavorites)
        for (const TExProgram& f : *FFavorites)
            favorites.append({f.Name, f.Location});
    // Set again on every call, as the favorites and the listed folder may have changed since the
    // dialog was last open.
    FCopyMoveDialog->SetFavorites(favorites);
    FCopyMoveDialog->SetCurrentFolder(FFrame.CurrentFolder());
    FCopyMoveDialog->SetBrowseFolder(settings.DestionFolderPath);
    // The owner can differ from call to call, so the dialog is attached to the present one. The
    // flags are passed along because setParent without them would turn the dialog into an embedded
    // child widget.
    FCopyMoveDialog->setParent(Owner(), FCopyMoveDialog->windowFlags());
    const QString destination = FCopyMoveDialog->Choose(TCopyMoveFolder::Mode(mode), count);
    // The history is written on every close, OK or Cancel.
    settings.CopyMoveHistoryStringText = FCopyMoveDialog->HistoryText();
    settings.DestionFolderPath = FCopyMoveDialog->BrowseFolder();
    // Painted at once rather than at the next event, because the caller may go straight on to the
    // file operation.
    FFrame.repaint();
    return destination;
}

// Asks for the destination and hands over to RunTransfer. `folders` tells how many of the paths
// are folders; the last parameter is not used. An empty destination, or one that is no folder,
// ends the call without a message.
void TFrameFileOperations::Transfer(const QStringList& paths, int folders, bool move, bool)
{
    if (paths.isEmpty() || FBusy)
        return;
    const QString destination =
        ChooseDestination(move ? TCopyMoveFolder::MoveMode : TCopyMoveFolder::CopyMode, int(paths.size()));
    if (destination.isEmpty() || !QFileInfo(destination).isDir())
        return;
    RunTransfer(paths, folders, destination, move);
}

// The common end of menu copies and moves, paste and drops. Returns true only if the operation as
// a whole succeeded, which a paste needs to know before it forgets a cut. A partial result returns
// false, but its thumbnails are still carried over and the views refreshed.
bool TFrameFileOperations::RunTransfer(const QStringList& paths, int folders, const QString& destination, bool move)
{
    if (paths.isEmpty() || FBusy)
        return false;
    // The worker must not touch the items or the cache rows that are about to change.
    TThumbWorker::TPause workerPause(FFrame.Worker());
    TFileOpRequest request;
    request.Kind = move ? TFileOpKind::Move : TFileOpKind::Copy;
    request.Sources = paths;
    request.Destination = destination;
    TFileOpResult result;
    {
        TPause pause(*this);
        // Run inside its own block so that the panels are enabled and monitoring is back before
        // the refreshes below, while the worker stays paused to the end of the method.
        result = RunFileOperation(Owner(), request);
    }
    // Nothing was transferred, so neither the cache nor the views need any work.
    if (result.Done == 0)
        return false;
    // Done before the refresh, so that the new listing finds the cached pictures already under
    // their new folder.
    CarryThumbnails(result, destination, move);
    // A move is taken to affect the listed folder always; a copy only when it went into that
    // folder. Copying from the listed "/a" to "/b" leaves the list as it is.
    if (move || SameFolder(destination, FFrame.CurrentFolder()))
        RefreshList();
    if (move)
        FFrame.SyncCurrentIndex();
    if (folders > 0 || result.FoldersChanged)
        RefreshTree();
    return result.Succeeded();
}

// Lets cached pictures follow their files, so they need not be made again. Only transfers the
// operation reports as done are used, so files that were skipped or failed keep their rows. `move`
// tells the cache which of the two it was.
void TFrameFileOperations::CarryThumbnails(const TFileOpResult& result, const QString&, bool move)
{
    TThumbnailDatabase* db = FFrame.ThumbDatabase();
    if (!db)
        return;
    // Grouped by (from folder, to folder), as the cache keeps one table per folder.
    std::map<std::pair<QString, QString>, QList<std::pair<QString, QString>>> groups;
    for (const auto& [from, to] : result.Transferred) {
        if (from == to)
            continue;
        // "/a/x.swf" sent to "/b/y.swf" adds the pair (x.swf, y.swf) to the group ("/a/", "/b/").
        // All files with the same two folders go to the database in one call.
        groups[{ParentFolderOf(from), ParentFolderOf(to)}].append(
            {QFileInfo(from).fileName(), QFileInfo(to).fileName()});
    }
    for (const auto& [folders, names] : groups)
        db->CarryCachedRows(folders.first, folders.second, names, move);
}

void TFrameFileOperations::CopySelectionToFolder()
{
    Guarded([&] {
        const TSelection s = CollectSelection();
        Transfer(s.Paths, s.Folders, false, false);
    });
}

void TFrameFileOperations::MoveSelectionToFolder()
{
    Guarded([&] {
        const TSelection s = CollectSelection();
        Transfer(s.Paths, s.Folders, true, false);
    });
}

void TFrameFileOperations::CopyPlayingFileToFolder()
{
    Guarded([&] {
        const QString file = FFrame.CurrentFile();
        // The selection is what the copy works on, so the playing file is first made the selected
        // one. If it cannot be selected, nothing is copied; otherwise an unrelated selection would
        // be taken.
        if (!file.isEmpty() && FFrame.SelectAndPlayFile(file, true))
            CopySelectionToFolder();
    });
}

void TFrameFileOperations::MovePlayingFileToFolder()
{
    Guarded([&] {
        const QString file = FFrame.CurrentFile();
        if (!file.isEmpty() && FFrame.SelectAndPlayFile(file, true))
            MoveSelectionToFolder();
    });
}

void TFrameFileOperations::CopyFolderToFolder(const QString& folder)
{
    Guarded([&] {
        if (!QFileInfo(folder).isDir() || IsFileSystemRoot(folder))
            return;
        // The 1 counts the folder itself, which makes RunTransfer refresh the tree after the copy.
        Transfer({WithoutTrailingSeparator(folder)}, 1, false, false);
    });
}

void TFrameFileOperations::MoveFolderToFolder(const QString& folder)
{
    Guarded([&] {
        if (!QFileInfo(folder).isDir() || IsFileSystemRoot(folder))
            return;
        // Asked before the move, because RunTransfer refreshes the list and CurrentFolder may then
        // already be another folder.
        const bool listedInside = FolderWithin(FFrame.CurrentFolder(), folder);
        Transfer({WithoutTrailingSeparator(folder)}, 1, true, false);
        if (listedInside && !QFileInfo(FFrame.CurrentFolder()).isDir())
            RefreshList(); // the listed folder moved away: list what is left
    });
}

// ---- Delete ----

bool TFrameFileOperations::DeleteSingleFile(const QString& path)
{
    // Deletes one file in the way the single-file setting and the Shift key ask for. If no
    // question is asked, a small message is shown instead, so the user sees that something
    // happens. The callers hold the pauses and refresh the list; only the deletion takes place
    // here.
    const TDeletionBehaviour behaviour = DeletionBehaviour(FFrame.Settings().SingleFileDeletion, ShiftDown());
    std::unique_ptr<QLabel> waiting;
    QElapsedTimer shown;
    if (!behaviour.Confirm) {
        waiting = std::make_unique<QLabel>(QStringLiteral("  Deleting the file ...  "), Owner(),
                                           Qt::Tool | Qt::FramelessWindowHint);
        waiting->setObjectName(QStringLiteral("WaitingMessage"));
        waiting->setFrameShape(QFrame::Box);
        waiting->adjustSize();
        if (QWidget* owner = Owner())
            waiting->move(owner->geometry().center() - waiting->rect().center());
        waiting->show();
        // Painted directly, because the deletion below may keep the event loop from running before
        // the file is gone.
        waiting->repaint();
        shown.start();
    }
    TFileOpResult result;
    const bool ok = DeletePaths(Owner(), {path}, behaviour, &result);
    if (waiting) {
        // Keeps the message up for at least 200 ms, so that it does not just flicker. After a
        // deletion of 50 ms another 150 ms are waited; after 300 ms the rest is negative and
        // nothing is.
        const qint64 left = 200 - shown.elapsed();
        if (left > 0)
            WaitPumping(int(left));
        waiting->hide();
    }
    // Keys pressed during the deletion are dropped, so that a held Delete key does not run on into
    // the next item.
    FlushKeyboardInput();
    return ok;
}

void TFrameFileOperations::DeleteSelection()
{
    Guarded([&] {
        if (!CurrentFolderUsable() || FBusy)
            return;
        const TSelection s = CollectSelection();
        if (s.Paths.isEmpty())
            return;
        TThumbWorker::TPause workerPause(FFrame.Worker());
        bool ok = false;
        TFileOpResult result;
        {
            TPause pause(*this);
            // Only a lone file follows the user's single-file setting; every other selection takes
            // the branch with the question.
            if (s.Paths.size() == 1 && s.Folders == 0 && IsExistingFile(s.Paths.first())) {
                ok = DeleteSingleFile(s.Paths.first());
                if (ok)
                    result.Removed = s.Paths;
            } else {
                // Several items, or folders: the Trash with a question; Shift deletes permanently.
                ok = DeletePaths(Owner(), s.Paths, DeletionBehaviour(0, ShiftDown()), &result);
            }
        }
        // A deletion that failed halfway has still removed some items, so the list is refreshed
        // for those too and not only on full success.
        if (ok || !result.Removed.isEmpty()) {
            RefreshList();
            if (s.Folders > 0)
                RefreshTree();
        }
    });
}

void TFrameFileOperations::DeletePlayingFile()
{
    Guarded([&] {
        const QString file = FFrame.CurrentFile();
        if (file.isEmpty() || !IsExistingFile(file) || FBusy)
            return;
        // Noted before the file goes, because the refresh replaces the rows. Afterwards the same
        // index points at the item that moved up: with row 2 of five deleted, index 2 is the
        // former row 3.
        const int noted = FFrame.FirstFocusedOrSelectedIndex();
        TThumbWorker::TPause workerPause(FFrame.Worker());
        bool ok = false;
        {
            TPause pause(*this);
            ok = DeleteSingleFile(file);
        }
        if (ok)
            RefreshList();
        // The disk decides here, not the result: the selection moves on only when the file is
        // really gone.
        if (!QFileInfo::exists(file)) {
            FFrame.SelectIndexAfterRemoval(noted);
            TFileListModel* model = FFrame.ListModel();
            const int count = model ? model->Count() : 0;
            // An empty list is tested first, as a range from 0 to -1 would be invalid for clamp.
            // With four rows left, a noted index of 4 becomes 3, and -1 becomes 0. If there is no
            // item at that place, or it is a folder, there is no movie to follow and the player is
            // cleared.
            const TMyMCThumbnailPtr item = count > 0 ? model->Item(std::clamp(noted, 0, count - 1)) : nullptr;
            if (!item || item->IsFolder)
                FFrame.ClearCurrentMovie();
        }
        FFrame.SyncCurrentIndex();
    });
}

// Deletes a folder chosen in the tree. DeletionBehaviour gets the same arguments as for several
// selected items, so the single-file setting has no effect here. The list is refreshed as well,
// since the deleted folder may be listed, lie above the listed one or be shown in it.
void TFrameFileOperations::DeleteFolder(const QString& folder)
{
    Guarded([&] {
        if (folder.isEmpty() || !QFileInfo(folder).isDir() || IsFileSystemRoot(folder) || FBusy)
            return;
        TThumbWorker::TPause workerPause(FFrame.Worker());
        TFileOpResult result;
        bool ok = false;
        {
            TPause pause(*this);
            ok = DeletePaths(Owner(), {WithoutTrailingSeparator(folder)}, DeletionBehaviour(0, ShiftDown()), &result);
        }
        if (ok) {
            RefreshList();
            RefreshTree();
        }
    });
}

// ---- Rename ----

void TFrameFileOperations::RenameFocusedItem()
{
    // The dialog opens from a timer, after the key or menu event that asked for it has been
    // handled. The conditions are tested inside the lambda because the focus or the busy state can
    // change in those 20 ms.
    QTimer::singleShot(20, this, [this] {
        Guarded([&] {
            if (!FFrame.MainWindowReady() || FRenaming || FBusy)
                return;
            const QString path = FFrame.FocusedItemPath();
            if (path.isEmpty() || FFrame.CurrentFolder() == QLatin1String("*"))
                return; // drive entries are not renamed
            RenameEntryWithDialog(path, FFrame.FocusedIsFolder(), false);
        });
    });
}

void TFrameFileOperations::RenamePlayingFile()
{
    Guarded([&] {
        const QString file = FFrame.CurrentFile();
        if (!file.isEmpty() && FFrame.SelectAndPlayFile(file, true))
            RenameFocusedItem();
    });
}

void TFrameFileOperations::RenameFolder(const QString& folder)
{
    Guarded([&] {
        if (!QFileInfo(folder).isDir() || IsFileSystemRoot(folder) || FRenaming || FBusy)
            return;
        // The last argument marks a rename from the tree, after which the renamed folder is opened
        // there.
        RenameEntryWithDialog(WithoutTrailingSeparator(folder), true, true);
    });
}

// Asks for the new name, renames on the disk and then brings cache, player, list and tree into
// line with it. The callers check beforehand that no other rename or operation is running. An
// unchanged name ends the call before anything is touched.
void TFrameFileOperations::RenameEntryWithDialog(const QString& pathIn, bool isFolder, bool fromTree)
{
    const QString path = WithoutTrailingSeparator(pathIn);
    FRenaming = true;
    // Clears FRenaming on every way out, including the early returns and an exception; a flag left
    // set would block all later renames.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{FRenaming};
    TProgramSettings& settings = FFrame.Settings();
    const QString oldName = QFileInfo(path).fileName();
    TRenameFileWindow dialog(oldName, isFolder, settings.ShowExtensionInRename, kSupportedExtensions, Owner());
    dialog.exec();
    // The dialog's extension choice is kept for files only, so that renaming a folder does not
    // alter it.
    if (!isFolder)
        settings.ShowExtensionInRename = dialog.ShowExtension();
    FlushKeyboardInput();
    const QString newName = dialog.NewName();
    if (newName == oldName)
        return;
    const QString folder = ParentFolderOf(path);
    const QString newPath = folder + newName;
    // Both questions are asked before the rename, while the old path still exists.
    const bool wasListed = SameFolder(folder, FFrame.CurrentFolder());
    const bool listedInside = isFolder && FolderWithin(FFrame.CurrentFolder(), path);
    // Lives to the end of the method, so the worker does not read the old name while the cache row
    // and the listing change.
    TThumbWorker::TPause workerPause(FFrame.Worker());
    QString error;
    {
        TPause pause(*this);
        error = RenameEntry(path, newName);
    }
    if (!error.isEmpty()) {
        QMessageBox::critical(Owner(), QStringLiteral("Error"),
                              QString::fromUtf8(kRenameFailed) + QStringLiteral("\n\n(") + error + QLatin1Char(')'));
        return;
    }
    // The renamed file keeps its time and size: its cached thumbnail stays good under the new name.
    if (TThumbnailDatabase* db = FFrame.ThumbDatabase())
        db->CarryCachedRows(folder, folder, {{oldName, newName}}, true);
    // The player holds the movie by its path, so it is told the new one; otherwise CurrentFile
    // would go on naming a file that no longer exists.
    if (FFrame.CurrentFile() == path)
        FFrame.Player().MovieRenamed(path, newPath);
    if (listedInside) {
        // The listed folder (or one above it) has a new name: list it under that name.
        const QString current = FFrame.CurrentFolder();
        // Only the front part of the listed path changes. With "/m/old" renamed to "/m/new" and
        // "/m/old/sub/" listed, the 7 characters of "/m/old/" are cut off and "sub/" is put behind
        // "/m/new/". If the renamed folder itself is listed, nothing is left to append.
        FFrame.OpenFolderNow(WithTrailingSeparator(newPath) + current.mid(WithTrailingSeparator(path).size()));
    } else if (wasListed) {
        // Set before the refresh, which builds the rows anew and would otherwise not know which
        // one to focus.
        FFrame.Listing().SetItemToFocus(newPath, true);
        RefreshList();
    }
    if (isFolder)
        RefreshTree();
    // Skipped when the listed folder lies inside the renamed one, as it has just been listed under
    // its new path and should not give way to the renamed parent.
    if (fromTree && QFileInfo(newPath).isDir() && !listedInside)
        FFrame.OpenFolderViaTree(newPath);
}

// ---- New folder ----

void TFrameFileOperations::NewFolder()
{
    Guarded([&] {
        if (!CurrentFolderUsable())
            return;
        NewSubFolder(FFrame.CurrentFolder());
    });
}

void TFrameFileOperations::NewSubFolder(const QString& parent)
{
    // `parent` need not be the listed folder, as the tree's menu calls this too. The dialog only
    // supplies the path; the folder is created afterwards under TPause, so that the change monitor
    // does not react to it.
    Guarded([&] {
        if (!QFileInfo(parent).isDir() || FBusy)
            return;
        TCreateSubFolder dialog(parent, Owner());
        dialog.exec();
        FlushKeyboardInput();
        const QString path = dialog.Result();
        if (path.isEmpty())
            return;
        QString error;
        {
            TPause pause(*this);
            error = CreateFolder(path);
        }
        if (!error.isEmpty()) {
            QMessageBox::critical(Owner(), QStringLiteral("Error"),
                                  FillPlaceholders(QStringLiteral("Cannot create the specified folder: %1%"), path)
                                      + QStringLiteral("\n\n(") + error + QLatin1Char(')'));
            return;
        }
        // Only a folder created in the listed one can be found among the rows, so only then is it
        // made the item to focus.
        if (SameFolder(parent, FFrame.CurrentFolder()))
            FFrame.Listing().SetItemToFocus(path, true);
        RefreshList();
        RefreshTree();
    });
}

// ---- Clipboard ----

void TFrameFileOperations::CopyToClipboard()
{
    Guarded([&] {
        if (!CurrentFolderUsable())
            return;
        const TSelection s = CollectSelection();
        if (!s.Paths.isEmpty())
            PutFilesOnClipboard(s.Paths, false);
    });
}

void TFrameFileOperations::CutToClipboard()
{
    Guarded([&] {
        if (!CurrentFolderUsable())
            return;
        const TSelection s = CollectSelection();
        if (!s.Paths.isEmpty())
            PutFilesOnClipboard(s.Paths, true);
    });
}

void TFrameFileOperations::PasteFromClipboard()
{
    Guarded([&] {
        if (!CurrentFolderUsable() || FBusy)
            return;
        const TClipboardFiles files = FilesOnClipboard();
        if (files.Paths.isEmpty())
            return;
        int folders = 0;
        // Counted here because the clipboard gives bare paths; the count decides whether the tree
        // is refreshed.
        for (const QString& p : files.Paths)
            folders += QFileInfo(p).isDir() ? 1 : 0;
        const QString destination = FFrame.CurrentFolder();
        // Forgotten only after complete success. After a partial move the cut stays on the
        // clipboard, so the files left behind can be pasted again.
        if (RunTransfer(files.Paths, folders, destination, files.Cut) && files.Cut)
            ForgetPastedCut(files); // a cut is pasted once: the files have left their place
    });
}

// ---- Properties ----

void TFrameFileOperations::ShowSelectionProperties()
{
    Guarded([&] {
        const TSelection s = CollectSelection();
        if (!s.Paths.isEmpty())
            TPropertiesDialog(s.Paths, Owner()).exec();
    });
}

void TFrameFileOperations::ShowFolderProperties(const QString& folder)
{
    Guarded([&] {
        if (QFileInfo(folder).isDir())
            TPropertiesDialog({WithoutTrailingSeparator(folder)}, Owner()).exec();
    });
}

void TFrameFileOperations::ShowPlayingFileProperties()
{
    Guarded([&] {
        const QString file = FFrame.CurrentFile();
        if (IsExistingFile(file))
            TPropertiesDialog({file}, Owner()).exec();
    });
}

// ---- External programs ----

void TFrameFileOperations::BuildProgramMenu(QMenu* menu, ProgramTarget target)
{
    // Rebuilds the program items each time the menu opens. The menu must end in two fixed actions,
    // such as the separator and "Add/Remove Programs" of the file menu, and the programs are put
    // before them.
    Guarded([&] {
        if (!menu)
            return;
        const QList<QAction*> actions = menu->actions();
        // Everything but the last two actions is removed. Of five actions, those at 0, 1 and 2 go;
        // with two or fewer the loop does not run at all.
        for (int i = 0; i + 2 < actions.size(); ++i) {
            menu->removeAction(actions[i]);
            actions[i]->deleteLater();
        }
        if (!FPrograms)
            return;
        // The first action left over marks the insertion point. Inserting each program before this
        // same action keeps them in list order.
        QAction* before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
        QFileIconProvider icons;
        for (int i = 0; i < FPrograms->size(); ++i) {
            const TExProgram& program = FPrograms->at(i);
            if (!QFileInfo(program.Location).isFile())
                continue; // a program whose file went stays in the setting, not in the menu
            const QString shortcut = ExternalProgramShortcut(i);
            auto* action =
                new QAction(icons.icon(QFileInfo(program.Location)),
                            shortcut.isEmpty() ? program.Name : program.Name + QLatin1Char('\t') + shortcut, menu);
            // The index refers to the program list and not to the menu, so the programs left out
            // above do not shift it. The shortcut text is derived from the same index.
            action->setData(i);
            connect(action, &QAction::triggered, this, [this, i, target] {
                if (target == ForSelection)
                    OpenSelectionWithProgram(i);
                else if (target == ForPlayingFile)
                    OpenPlayingFileWithProgram(i);
                else
                    OpenWithProgram(i);
            });
            menu->insertAction(before, action);
        }
    });
}

// Starts the program once for each file, in order, and stops with a message at the first failure;
// the remaining files are then not tried.
void TFrameFileOperations::LaunchForFiles(int index, const QStringList& files)
{
    if (!FPrograms || index < 0 || index >= FPrograms->size())
        return;
    // A copy, because the waits and message boxes below run events, during which the program list
    // may be changed.
    const TExProgram program = FPrograms->at(index);
    for (int i = 0; i < files.size(); ++i) {
        // The gap lies between launches only, so a single file starts without delay.
        if (i > 0)
            WaitPumping(kLaunchSpacingMs);
        QString error;
        {
            // The inner block ends the busy cursor before the error message is shown.
            TBusyCursor busy;
            if (LaunchExternalProgram(program.Location, program.Parameters, files[i], &error))
                continue;
        }
        QMessageBox::critical(Owner(), QStringLiteral("Error"), error);
        return;
    }
}

void TFrameFileOperations::OpenSelectionWithProgram(int index)
{
    Guarded([&] {
        QStringList files;
        // Folders are left out, since a program is started with files only. If nothing remains,
        // the user is not asked anything.
        for (const QString& p : CollectSelection().Paths)
            if (IsExistingFile(p))
                files.append(p);
        if (files.isEmpty())
            return;
        // Without any program the settings are offered, and the call ends there: the selection has
        // to be opened again afterwards.
        if (!FPrograms || FPrograms->isEmpty()) {
            QMessageBox::information(Owner(), QStringLiteral("Information"),
                                     QString::fromUtf8(kNoExternalProgramMessage));
            if (ShowProgramSettings)
                ShowProgramSettings();
            return;
        }
        if (index < 0 || index >= FPrograms->size())
            return;
        // Exactly kManyFilesLimit files still open without a question; one more asks first. Cancel
        // is the default button, so a stray Enter does not start a flood of programs.
        if (files.size() > kManyFilesLimit
            && QMessageBox::question(
                   Owner(), QStringLiteral("Confirm"),
                   FillPlaceholders(QString::fromUtf8(kManyFilesQuestion), QString::number(files.size())),
                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
                   != QMessageBox::Ok)
            return;
        LaunchForFiles(index, files);
    });
}

void TFrameFileOperations::OpenPlayingFileWithProgram(int index)
{
    Guarded([&] {
        if (!FPrograms || FPrograms->isEmpty()) {
            QMessageBox::information(Owner(), QStringLiteral("Information"),
                                     QString::fromUtf8(kNoExternalProgramMessage));
            if (ShowProgramSettings)
                ShowProgramSettings();
            // Unlike for the selection, a program added in the settings just now is used at once.
            // LaunchForFiles checks the index against the list as it is by then.
            if (!FPrograms || FPrograms->isEmpty())
                return;
        }
        const QString file = FFrame.CurrentFile();
        if (IsExistingFile(file))
            LaunchForFiles(index, {file});
    });
}

void TFrameFileOperations::OpenWithProgram(int index)
{
    // In the browser view the selection is meant, in every other view the playing movie.
    if (FFrame.IsBrowserView())
        OpenSelectionWithProgram(index);
    else
        OpenPlayingFileWithProgram(index);
}

// ---- Menus ----

QList<QAction*> TFrameFileOperations::TreeFolderActions(const std::function<QString()>& menuFolder, QObject* owner)
{
    // The folder is asked for when the action is triggered, not when it is made, so one set of
    // actions serves whichever folder the menu was opened on.
    auto make = [&](const QString& caption, const QString& name, std::function<void(const QString&)> act) {
        auto* action = new QAction(caption, owner);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [menuFolder, act] { act(menuFolder()); });
        return action;
    };
    // The order and the object names are relied on elsewhere: BuildContextMenus puts separators
    // before positions 2 and 5, and the tree's menu handler finds the actions not allowed on the
    // root by name.
    return {make(QStringLiteral("Copy to Folder..."), QStringLiteral("Copytofolder2"),
                 [this](const QString& f) { CopyFolderToFolder(f); }),
            make(QStringLiteral("Move to Folder..."), QStringLiteral("MovetoFolder2"),
                 [this](const QString& f) { MoveFolderToFolder(f); }),
            make(QStringLiteral("New Folder"), QStringLiteral("NewSubFolder1"),
                 [this](const QString& f) { NewSubFolder(f); }),
            make(QStringLiteral("Delete"), QStringLiteral("FolderTreeDelete"),
                 [this](const QString& f) { DeleteFolder(f); }),
            make(QStringLiteral("Rename"), QStringLiteral("Rename1"), [this](const QString& f) { RenameFolder(f); }),
            make(QStringLiteral("Folder Properties"), QStringLiteral("FolderProperties1"),
                 [this](const QString& f) { ShowFolderProperties(f); })};
}

void TFrameFileOperations::BuildContextMenus()
{
    // The shortcut is only text: what follows the tab is shown in the menu's shortcut column, but
    // no key is bound. The keys themselves are handled in ListKey, so a change there has to be
    // repeated in these captions.
    auto add = [this](QMenu* menu, const QString& caption, const QString& name, const QString& shortcut,
                      std::function<void()> act) {
        QAction* action = menu->addAction(shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [act] { Guarded(act); });
        return action;
    };
    auto fullScreenButton = [this] { return FFrame.findChild<QToolButton*>(QStringLiteral("FullScreenButton")); };
    // Clicks the tool bar's button instead of switching by itself, so both ways run the same code.
    // The button is looked up at the time of use, and a missing or disabled one does nothing.
    auto fullScreen = [fullScreenButton] {
        if (QToolButton* b = fullScreenButton(); b && b->isEnabled())
            b->click();
    };
    auto selectAll = [this] {
        if (QAbstractItemView* view = VisibleList())
            view->selectAll();
    };

    FFileMenu = new QMenu(&FFrame);
    FFileMenu->setObjectName(QStringLiteral("FileContextMenu"));
    add(FFileMenu, QStringLiteral("Full Screen"), QStringLiteral("Context_FullScreen"), QStringLiteral("Enter"),
        fullScreen);
    FFileMenu->addSeparator();
    FFileProgramsMenu = FFileMenu->addMenu(QStringLiteral("Edit with External Program"));
    FFileProgramsMenu->setObjectName(QStringLiteral("Context_OpenWith"));
    // This separator and the item after it are the two closing actions that BuildProgramMenu
    // expects and leaves in place.
    FFileProgramsMenu->addSeparator();
    add(FFileProgramsMenu, QStringLiteral("Add/Remove Programs"), QStringLiteral("Context_AddRemovePrograms"), {},
        [this] {
            if (ShowProgramSettings)
                ShowProgramSettings();
        });
    connect(FFileProgramsMenu, &QMenu::aboutToShow, this,
            [this] { BuildProgramMenu(FFileProgramsMenu, ForSelection); });
    add(FFileMenu, QStringLiteral("Open Windows Explorer Here"), QStringLiteral("Context_OpeninWindowsExplorer"),
        QStringLiteral("W"), [this] { FFrame.OpenFolderInFileManager(); });
    FFileMenu->addSeparator();
    add(FFileMenu, QStringLiteral("New Folder"), QStringLiteral("Context_NewFolder"), {}, [this] { NewFolder(); });
    add(FFileMenu, QStringLiteral("Refresh"), QStringLiteral("Context_Refresh"), QStringLiteral("F5"),
        [this] { RefreshList(); });
    add(FFileMenu, QStringLiteral("Completely Refresh"), QStringLiteral("CompletelyRefreshMenu"), {}, [this] {
        // The worker is held from the clearing until the list is refreshed, so it cannot put rows
        // for the old listing back in between. Without a database or a usable folder, this is a
        // plain refresh.
        TThumbWorker::TPause workerPause(FFrame.Worker());
        if (TThumbnailDatabase* db = FFrame.ThumbDatabase(); db && CurrentFolderUsable())
            db->ClearFolderCache(FFrame.CurrentFolder());
        RefreshList();
    });
    FFileMenu->addSeparator();
    QMenu* select = FFileMenu->addMenu(QStringLiteral("Select"));
    select->setObjectName(QStringLiteral("Select1"));
    add(select, QStringLiteral("All"), QStringLiteral("Context_SelectAll"), QStringLiteral("Ctrl+A"), selectAll);
    add(select, QStringLiteral("None"), QStringLiteral("SelectNone1"), QStringLiteral("Ctrl+D"), [this] {
        if (QAbstractItemView* view = VisibleList())
            view->clearSelection();
    });
    FFileMenu->addSeparator();
    add(FFileMenu, QStringLiteral("Copy to Folder..."), QStringLiteral("Context_CopyTo"), QStringLiteral("C"),
        [this] { CopySelectionToFolder(); });
    add(FFileMenu, QStringLiteral("Move to Folder..."), QStringLiteral("Context_MoveTo"), QStringLiteral("M"),
        [this] { MoveSelectionToFolder(); });
    FFileMenu->addSeparator();
    add(FFileMenu, QStringLiteral("Copy File"), QStringLiteral("Context_Copy"), QStringLiteral("Ctrl+C"),
        [this] { CopyToClipboard(); });
    add(FFileMenu, QStringLiteral("Cut File"), QStringLiteral("Context_Cut"), QStringLiteral("Ctrl+X"),
        [this] { CutToClipboard(); });
    FPasteFile = add(FFileMenu, QStringLiteral("Paste File"), QStringLiteral("Context_Paste"), QStringLiteral("Ctrl+V"),
                     [this] { PasteFromClipboard(); });
    add(FFileMenu, QStringLiteral("Delete"), QStringLiteral("Context_Del"), QStringLiteral("Del"),
        [this] { DeleteSelection(); });
    FRename = add(FFileMenu, QStringLiteral("Rename"), QStringLiteral("Context_Rename"), QStringLiteral("F2"),
                  [this] { RenameFocusedItem(); });
    FFileMenu->addSeparator();
    add(FFileMenu, QStringLiteral("File Properties"), QStringLiteral("Context_FileProperity"), {},
        [this] { ShowSelectionProperties(); });

    FFolderMenu = new QMenu(&FFrame);
    FFolderMenu->setObjectName(QStringLiteral("FolderMenu"));
    add(FFolderMenu, QStringLiteral("Full Screen"), QStringLiteral("Folder_FullScreen"), QStringLiteral("Enter"),
        fullScreen);
    FFolderMenu->addSeparator();
    add(FFolderMenu, QStringLiteral("Open Windows Explorer Here"), QStringLiteral("Folder_Explorer"),
        QStringLiteral("W"), [this] { FFrame.OpenFolderInFileManager(); });
    FFolderMenu->addSeparator();
    add(FFolderMenu, QStringLiteral("New Folder"), QStringLiteral("Folder_NewFolder"), {}, [this] { NewFolder(); });
    add(FFolderMenu, QStringLiteral("Refresh"), QStringLiteral("Folder_Refresh"), QStringLiteral("F5"),
        [this] { RefreshList(); });
    add(FFolderMenu, QStringLiteral("Completely Refresh"), QStringLiteral("CompletelyRefreshMenu2"), {}, [this] {
        TThumbWorker::TPause workerPause(FFrame.Worker());
        if (TThumbnailDatabase* db = FFrame.ThumbDatabase(); db && CurrentFolderUsable())
            db->ClearFolderCache(FFrame.CurrentFolder());
        RefreshList();
    });
    FFolderMenu->addSeparator();
    add(FFolderMenu, QStringLiteral("Select All"), QStringLiteral("Folder_SelectAll"), QStringLiteral("Ctrl+A"),
        selectAll);
    FPasteFolder = add(FFolderMenu, QStringLiteral("Paste File"), QStringLiteral("Folder_Paste"),
                       QStringLiteral("Ctrl+V"), [this] { PasteFromClipboard(); });
    FFolderMenu->addSeparator();
    add(FFolderMenu, QStringLiteral("Folder Properties"), QStringLiteral("Folder_Properties"), {},
        [this] { ShowFolderProperties(FFrame.CurrentFolder()); });

    // The tree's popup: the folder under the pointer (or the selected one) is what it acts on.
    FTreeMenu = new QMenu(&FFrame);
    FTreeMenu->setObjectName(QStringLiteral("TreePopupMenu"));
    add(FTreeMenu, QStringLiteral("Open Windows Explorer Here"), QStringLiteral("OpeninWindowsExplorer2"), {}, [this] {
        if (QFileInfo(FTreeMenuFolder).isDir())
            OpenWithShell(FTreeMenuFolder);
    });
    add(FTreeMenu, QStringLiteral("Refresh"), QStringLiteral("Refresh1"), {}, [this] { RefreshTree(); });
    FTreeMenu->addSeparator();
    // Gives the actions FTreeMenuFolder as it is at the time of the click; the tree's menu handler
    // sets it just before the popup.
    const QList<QAction*> folderActions = TreeFolderActions([this] { return FTreeMenuFolder; }, FTreeMenu);
    for (int i = 0; i < folderActions.size(); ++i) {
        // Splits the six actions into Copy and Move, then New Folder, Delete and Rename, then the
        // properties.
        if (i == 2 || i == 5)
            FTreeMenu->addSeparator();
        FTreeMenu->addAction(folderActions[i]);
    }
    connect(FFileMenu, &QMenu::aboutToShow, this, [this] { UpdateContextMenus(); });
    connect(FFolderMenu, &QMenu::aboutToShow, this, [this] { UpdateContextMenus(); });
}

void TFrameFileOperations::UpdateContextMenus()
{
    Guarded([&] {
        const QToolButton* full = FFrame.findChild<QToolButton*>(QStringLiteral("FullScreenButton"));
        const bool fullEnabled = full && full->isEnabled();
        // Matches the full-screen items of both menus by the end of their names,
        // "Context_FullScreen" and "Folder_FullScreen", and lets them follow the tool bar's
        // button.
        for (QMenu* menu : {FFileMenu, FFolderMenu})
            for (QAction* a : menu->actions())
                if (a->objectName().endsWith(QLatin1String("_FullScreen")))
                    a->setEnabled(fullEnabled);
        const bool hasFiles = ClipboardHasFiles();
        FPasteFile->setEnabled(hasFiles);
        FPasteFolder->setEnabled(hasFiles);
        // Without captions there is nothing to see the new name on.
        const bool captionsHidden =
            FFrame.CurrentViewStyle() == TMainFrame::Thumbnails && !FFrame.Settings().ShowFileName;
        FRename->setEnabled(!captionsHidden);
    });
}

void TFrameFileOperations::ShowContextMenu(QAbstractItemView* view, const QPoint& pos)
{
    // A right click on an unselected item selects that item alone; one inside a selection keeps
    // the whole selection, so the menu can act on several items. On empty space the selection
    // stays as it is, and the folder menu appears only if nothing is selected.
    const QModelIndex index = view->indexAt(pos);
    if (index.isValid() && !view->selectionModel()->isSelected(index))
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const bool selected = view->selectionModel()->hasSelection();
    (selected ? FFileMenu : FFolderMenu)->popup(view->viewport()->mapToGlobal(pos));
}

// ---- Keys, mouse, drag and drop ----

void TFrameFileOperations::WatchList(QAbstractItemView* view)
{
    if (!view)
        return;
    // Both are needed: keys arrive at the view, while mouse and drag events arrive at its
    // viewport.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->setDragEnabled(false); // drags start here, with the file formats
}

void TFrameFileOperations::InstallListHandlers()
{
    for (QAbstractItemView* view : FFrame.Listing().Views())
        WatchList(view);
    if (TFolderTree* tree = FFrame.Layout().Tree()) {
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& pos) {
            Guarded([&] {
                if (!FFrame.MainWindowReady())
                    return;
                const QModelIndex under = tree->indexAt(pos);
                // A right click selects the node first, as a left click would (which lists it),
                // so that the menu never acts on a folder other than the one the tree shows.
                if (under.isValid() && under != tree->currentIndex())
                    tree->setCurrentIndex(under);
                // Kept in a member because the menu's actions run later, after this handler has
                // returned. A click beside the nodes takes the selected folder.
                FTreeMenuFolder = under.isValid() ? tree->Model()->PathOf(under) : tree->SelectedFolder();
                const bool usable = QFileInfo(FTreeMenuFolder).isDir();
                const bool root = IsFileSystemRoot(FTreeMenuFolder);
                // On "/" Copy, Move, Delete and Rename are off, while New Folder and the
                // properties stay available. If the folder no longer exists, everything but
                // Refresh is off.
                for (QAction* a : FTreeMenu->actions()) {
                    const QString name = a->objectName();
                    if (name == QLatin1String("Refresh1") || a->isSeparator())
                        continue;
                    const bool needsNonRoot =
                        name == QLatin1String("Copytofolder2") || name == QLatin1String("MovetoFolder2")
                        || name == QLatin1String("FolderTreeDelete") || name == QLatin1String("Rename1");
                    a->setEnabled(usable && !(needsNonRoot && root));
                }
                FTreeMenu->popup(tree->viewport()->mapToGlobal(pos));
            });
        });
        tree->installEventFilter(this);
        tree->viewport()->installEventFilter(this);
        tree->setAcceptDrops(true);
        tree->viewport()->setAcceptDrops(true);
    }
}

// Sorts the events of the watched lists and the tree to their handlers. True keeps the event from
// the widget itself; it is returned only for what was handled here, so normal selection and
// scrolling go on as usual.
bool TFrameFileOperations::eventFilter(QObject* watched, QEvent* event)
{
    bool eaten = false;
    Guarded([&] {
        TFolderTree* tree = FFrame.Layout().Tree();
        const bool onTree = tree && (watched == tree || watched == tree->viewport());
        QAbstractItemView* view = nullptr;
        if (!onTree) {
            view = qobject_cast<QAbstractItemView*>(watched);
            // A viewport is not an item view itself, but its parent is, so both watched objects
            // lead to the same view.
            if (!view && watched->parent())
                view = qobject_cast<QAbstractItemView*>(watched->parent());
        }
        const QEvent::Type type = event->type();
        // Drags are dealt with before the readiness test, because DragEvent makes that test itself
        // and has to refuse the drag explicitly.
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop
            || type == QEvent::DragLeave) {
            eaten = DragEvent(static_cast<QWidget*>(watched), event, onTree);
            return;
        }
        if (!FFrame.MainWindowReady())
            return;
        if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            eaten = onTree ? TreeKey(key) : (view && ListKey(view, key));
            return;
        }
        if (!view || watched != view->viewport())
            return;
        if (type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Only notes a possible drag. The press goes on to the view, which selects the
                // item; the move handling later tests that selection.
                FDragStart = mouse->position().toPoint();
            } else {
                // A negative x means that no drag can start from this press.
                FDragStart = QPoint(-1, -1);
                if (mouse->button() == Qt::RightButton) {
                    ShowContextMenu(view, mouse->position().toPoint());
                    eaten = true;
                }
            }
        } else if (type == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->buttons() & Qt::LeftButton) && FDragStart.x() >= 0) {
                const QPoint d = mouse->position().toPoint() - FDragStart;
                // The item under the original press counts, not the one the pointer has reached by
                // now. A press on empty space or an unselected item is left to the view.
                const QModelIndex pressed = view->indexAt(FDragStart);
                if (DragDistanceReached(d.x(), d.y()) && pressed.isValid()
                    && view->selectionModel()->isSelected(pressed)) {
                    // Cleared before the drag begins, because the drag runs its own event loop and
                    // its end may not arrive here as a button release. A later move must not start
                    // a second drag.
                    FDragStart = QPoint(-1, -1);
                    StartDrag(view);
                    eaten = true;
                }
            }
        } else if (type == QEvent::MouseButtonRelease) {
            FDragStart = QPoint(-1, -1);
        }
    });
    return eaten;
}

// Returns true for keys that are used up here; with false the view handles the key in its own way.
// The keypad modifier is masked out, so that keys of the number pad count as plain ones.
bool TFrameFileOperations::ListKey(QAbstractItemView* view, QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool selection = view->selectionModel() && view->selectionModel()->hasSelection();
    switch (key->key()) {
    case Qt::Key_F2:
        if (!plain)
            return false;
        RenameFocusedItem();
        return true;
    // No modifier test, because Shift+Delete must come through as well: DeleteSelection looks at
    // the Shift key itself to choose permanent deletion.
    case Qt::Key_Delete:
        DeleteSelection();
        FlushKeyboardInput();
        return true;
    case Qt::Key_C:
        if (ctrl) {
            CopyToClipboard();
            return true;
        }
        if (!plain)
            return false;
        if (selection)
            CopySelectionToFolder();
        return true; // never a type-ahead jump
    case Qt::Key_M:
        if (!plain)
            return false;
        if (selection)
            MoveSelectionToFolder();
        return true;
    case Qt::Key_X:
        if (!ctrl)
            return false;
        CutToClipboard();
        return true;
    case Qt::Key_V:
        if (!ctrl)
            return false;
        PasteFromClipboard();
        return true;
    case Qt::Key_E:
        if (!plain)
            return false;
        FlushKeyboardInput();
        // The letter stands for the first program in the list, index 0.
        OpenSelectionWithProgram(0);
        return true;
    case Qt::Key_D:
        if (!ctrl)
            return false;
        view->clearSelection();
        return true;
    default:
        return false;
    }
}

// With the focus in the tree, the keys still act on the list's selection, and E on the playing
// file. Plain C and M without a selection are passed on to the tree, unlike in ListKey, which uses
// them up. Delete and F2 are not handled here.
bool TFrameFileOperations::TreeKey(QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    QAbstractItemView* list = VisibleList();
    const bool selection = list && list->selectionModel() && list->selectionModel()->hasSelection();
    // Pending keys are flushed before the action, which may open a dialog that would otherwise
    // receive them. The result is true, so each branch can return it directly.
    auto run = [](auto&& act) {
        FlushKeyboardInput();
        act();
        return true;
    };
    if (plain && key->key() == Qt::Key_C && selection)
        return run([this] { CopySelectionToFolder(); });
    if (plain && key->key() == Qt::Key_M && selection)
        return run([this] { MoveSelectionToFolder(); });
    if (plain && key->key() == Qt::Key_E)
        return run([this] { OpenPlayingFileWithProgram(0); });
    if (ctrl && key->key() == Qt::Key_C)
        return run([this] { CopyToClipboard(); });
    if (ctrl && key->key() == Qt::Key_X)
        return run([this] { CutToClipboard(); });
    if (ctrl && key->key() == Qt::Key_V)
        return run([this] { PasteFromClipboard(); });
    if (ctrl && key->key() == Qt::Key_A && list)
        return run([list] { list->selectAll(); });
    if (ctrl && key->key() == Qt::Key_D && list)
        return run([list] { list->clearSelection(); });
    return false;
}

void TFrameFileOperations::StartDrag(QAbstractItemView* view)
{
    // Collects the selected rows in list order; drive entries have no folder path and are left
    // out. If nothing remains, no drag begins.
    QStringList paths;
    TFileListModel* model = FFrame.ListModel();
    QList<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        if (index.column() == 0)
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        if (const TMyMCThumbnailPtr item = model->Item(row); item && !item->FolderPath.isEmpty())
            paths.append(item->FullPath());
    if (paths.isEmpty())
        return;
    auto* drag = new QDrag(view);
    drag->setMimeData(CreateFileMimeData(paths, false));
    // The receiver decides between copy and move; what it moved away shows at the next refresh.
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    // A drop on this window's own list or tree is answered with "copy" by DragEvent, and
    // RunTransfer then does the refreshing. This refresh is for a receiver that moved the files by
    // itself.
    if (done == Qt::MoveAction && !FBusy)
        RefreshList();
}

bool TFrameFileOperations::DragEvent(QWidget* target, QEvent* event, bool onTree)
{
    // This test must come before the cast: a leave event is not a QDropEvent and carries neither
    // position nor data.
    if (event->type() == QEvent::DragLeave)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    const TClipboardFiles files = ReadFileMimeData(drop->mimeData());
    QString folder;
    // On the tree the node under the pointer is the destination. On the list it is the listed
    // folder, whatever row the pointer is over.
    if (onTree) {
        TFolderTree* tree = FFrame.Layout().Tree();
        // The event's position is relative to the widget that received it, the tree or its
        // viewport, while indexAt expects viewport coordinates.
        const QModelIndex index = tree->indexAt(tree->viewport()->mapFrom(target, drop->position().toPoint()));
        folder = index.isValid() ? tree->Model()->PathOf(index) : QString();
    } else if (CurrentFolderUsable()) {
        folder = FFrame.CurrentFolder();
    }
    const bool usable =
        !files.Paths.isEmpty() && !folder.isEmpty() && QFileInfo(folder).isDir() && FFrame.MainWindowReady() && !FBusy;
    // Refused but still eaten, so that the view does not apply its own drop handling to a drag
    // that is not wanted here.
    if (!usable) {
        drop->ignore();
        return true;
    }
    const Qt::KeyboardModifiers mods = drop->modifiers();
    const Qt::DropAction action = onTree ? TreeDropAction(mods, files.Paths, folder) : ListDropAction(mods);
    // While the drag is only hovering, the action is merely announced, so the pointer shows
    // whether a drop would copy or move. It is worked out afresh for each event, as the keys held
    // down may change.
    if (event->type() != QEvent::Drop) {
        drop->setDropAction(action);
        drop->accept();
        return true;
    }
    // The source is told "copied" in every case: this program moves the files itself, and a
    // source that deletes its originals after a "move" must never remove what did not arrive.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    const QStringList dropped = files.Paths;
    // The work waits until this event has returned, so the source's drag can end before any dialog
    // opens. Paths and folder are captured by value because the event and its data are gone by
    // then.
    QTimer::singleShot(0, this, [this, dropped, folder, action, onTree] {
        Guarded([&] { DropFiles(dropped, folder, action, onTree); });
    });
    return true;
}

void TFrameFileOperations::DropFiles(const QStringList& dropped, const QString& target, Qt::DropAction action,
                                     bool onTree)
{
    // Paths dropped on the list pass through a filter against the target; those dropped on the
    // tree are all taken.
    const QStringList taken = onTree ? dropped : DroppedPathsToTake(dropped, target);
    if (taken.isEmpty())
        return;
    int folders = 0;
    for (const QString& p : taken)
        folders += QFileInfo(p).isDir() ? 1 : 0;
    if (!onTree)
        if (QAbstractItemView* view = VisibleList())
            view->clearSelection();
    // No destination dialog here: the drop has already named the folder. If another operation has
    // started since the drop, RunTransfer returns without doing anything.
    RunTransfer(taken, folders, target, action == Qt::MoveAction);
}

void TFrameFileOperations::WireMenus()
{
    // The tool bar's buttons.
    auto wire = [this](const char* name, std::function<void()> act) {
        // Buttons are found by object name, and a name that is not there is skipped silently, so
        // renaming a button in the layout would leave it without a function.
        if (auto* b = FFrame.findChild<QToolButton*>(QLatin1String(name))) {
            b->setEnabled(true);
            connect(b, &QToolButton::clicked, this, [act] { Guarded(act); });
        }
    };
    wire("NewFolderButton", [this] { NewFolder(); });
    wire("CopyButton", [this] {
        if (QAbstractItemView* v = VisibleList(); v && v->selectionModel()->hasSelection())
            CopySelectionToFolder();
    });
    wire("MoveButton", [this] {
        if (QAbstractItemView* v = VisibleList(); v && v->selectionModel()->hasSelection())
            MoveSelectionToFolder();
    });
    wire("DeleteButton", [this] { DeleteSelection(); });

    // The player's popup menu acts on the movie being played.
    QMenu* popup = FFrame.Player().PopupMenu();
    auto playerItem = [this, popup](const char* name, std::function<void()> act) {
        // A missing popup or item is skipped in the same way, which is why the calls below need no
        // tests of their own.
        if (QAction* a = popup ? popup->findChild<QAction*>(QLatin1String(name)) : nullptr) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, [act] { Guarded(act); });
        }
    };
    playerItem("CopytoFolder1", [this] { CopyPlayingFileToFolder(); });
    playerItem("MovetoFolder1", [this] { MovePlayingFileToFolder(); });
    playerItem("Delete2", [this] { DeletePlayingFile(); });
    playerItem("Rename2", [this] { RenamePlayingFile(); });
    playerItem("FileProperties1", [this] { ShowPlayingFileProperties(); });
    playerItem("AddRemovePrograms1", [this] {
        if (ShowProgramSettings)
            ShowProgramSettings();
    });
    if (QMenu* programs = popup ? popup->findChild<QMenu*>(QStringLiteral("OpenWith1")) : nullptr) {
        programs->menuAction()->setEnabled(true);
        // Uses the same builder as the file menu, but with the playing movie as the target, so the
        // items open that file whatever is selected in the list.
        connect(programs, &QMenu::aboutToShow, this, [this, programs] { BuildProgramMenu(programs, ForPlayingFile); });
    }
    if (popup)
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            // Tested each time the popup opens: the movie can be deleted or closed in the
            // meantime, and then the five items that need its file are greyed out.
            const bool playing = IsExistingFile(FFrame.CurrentFile());
            for (const char* name : {"CopytoFolder1", "MovetoFolder1", "Delete2", "Rename2", "FileProperties1"})
                if (QAction* a = popup->findChild<QAction*>(QLatin1String(name)))
                    a->setEnabled(playing);
        });
}
