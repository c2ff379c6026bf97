// Navigation: listing a folder, the ways of getting there (now, through the tree, at start-up,
// without the tree), the tree's timers.
#include "frame/mainframe.h"

#include "browser/foldertree.h"
#include "fileops/busycursor.h"
#include "fileops/guarded.h"
#include "fileops/pathhelpers.h"
#include "frame/foldermonitor.h"
#include "frame/folderpaths.h"
#include "frame/framelayout.h"
#include "frame/treecommands.h"
#include "settings/programsettings.h"
#include "thumbs/thumbnaildatabase.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

// A listing asked for while one runs (its stop of the worker runs events, so a click on the tree
// or a timer can come in) waits its turn: the last one asked for is listed next.
void TMainFrame::ListFolder(const QString& folder)
{
    if (FListingNow) {
        FQueuedFolder = folder;
        FFolderQueued = true;
        return;
    }
    FListingNow = true;
    QString next = folder;
    for (;;) {
        ListFolderNow(next);
        if (!FFolderQueued)
            break;
        FFolderQueued = false;
        next = FQueuedFolder;
    }
    FListingNow = false;
}

void TMainFrame::ListFolderNow(const QString& folder)
{
    TBusyCursor busy;
    Guarded([&] {
        FLayout->SelectionPanel()->clear();
        FLayout->TaggedPanel()->clear();
        const bool drives = folder.isEmpty() || folder == QStringLiteral("*");
        // One spelling per folder: links, "..", and separators resolved, so that a folder gets
        // one history entry and one cache slot however it was reached.
        const QString canonical = drives ? QString() : CanonicalFolderPath(folder);
        const QString path = drives ? QString() : canonical.isEmpty() ? WithTrailingSeparator(folder) : canonical;
        if (!canonical.isEmpty()) {
            const QString leftFocus = FListing->FocusedItemPath();
            FListing->ListFolderContents(path, DatabaseInUse(), !IsBrowserView());
            AddToHistory(path, leftFocus);
            WatchListedFolder();
            RecordFolderInLocationBox(path);
        } else if (!drives) {
            // The folder vanished: nothing to show, and the tree forgets it too (only it: the
            // rest of the tree stays open as it was).
            FMonitor->Off();
            FListing->SetCurrentFolder(path);
            FListing->ForgetFolder();
            ShowEmptyNotice(true);
            TFolderTree::TSilence quiet(FLayout->Tree());
            FLayout->Tree()->Model()->ForgetFolder(path);
        } else {
            FMonitor->Off();
            FListing->ListDrives();
            FLayout->LocationBox()->setCurrentIndex(-1);
            FLayout->LocationBox()->clearEditText();
        }
    });
    FListing->ForgetRememberedSelection();
    UpdateHistoryButtons();
}

QString TMainFrame::FallbackFolder() const { return WithTrailingSeparator(QDir::homePath()); }

bool TMainFrame::FolderChangePending() const { return FFolderChangedTimer.isActive(); }

void TMainFrame::OpenFolderNow(const QString& path)
{
    TBusyCursor busy;
    const QString folder = QFileInfo(path).isDir() ? WithTrailingSeparator(path) : FallbackFolder();
    FRequestedFolder = folder;
    FTreeEventsEnabled = true;
    ListFolder(folder);
    MoveTreeToListedFolder(folder);
}

// The tree follows the folder listed last (a folder chosen during the listing may have won).
void TMainFrame::MoveTreeToListedFolder(const QString& asked)
{
    TFolderTree* tree = FLayout->Tree();
    const QString listed = CurrentFolder();
    TFolderTree::TSilence quiet(tree);
    tree->SelectFolder(QFileInfo(listed).isDir() ? listed : asked);
}

void TMainFrame::OpenFolderViaTree(const QString& path)
{
    const QString folder = QFileInfo(path).isDir() ? WithTrailingSeparator(path) : FallbackFolder();
    {
        TFolderTree::TSilence quiet(FLayout->Tree());
        FLayout->Tree()->SelectFolder(folder);
    }
    FRequestedFolder = folder;
    FTreeEventsEnabled = true;
    FPendingFolder = folder;
    FFolderChangedTimer.start(10);
}

void TMainFrame::OpenStartFolder(const QString& path)
{
    TBusyCursor busy;
    QString folder = QFileInfo(path).isDir() ? WithTrailingSeparator(path) : FallbackFolder();
    // A tree rooted at a folder starts there when the start folder lies outside it.
    const QString root = FLayout->Tree()->Model()->RootFolder();
    if (!root.isEmpty() && QFileInfo(root).isDir() && !FolderWithin(CanonicalFolderPath(folder), root))
        folder = root;
    FRequestedFolder = folder;
    FTreeEventsEnabled = true;
    ListFolder(folder);
    const QString desktop = DesktopFolderPath();
    if (!desktop.isEmpty() && SameFolder(folder, desktop)) {
        TFolderTree::TSilence quiet(FLayout->Tree());
        FSettings->LastFolderRoot.clear();
        FLayout->Tree()->Model()->SetRoot(QString());
    }
    MoveTreeToListedFolder(folder);
}

void TMainFrame::RootTreeToReach(const QString& folder)
{
    const QString root = FLayout->Tree()->Model()->RootFolder();
    if (root.isEmpty() || !QFileInfo(folder).isDir() || FolderWithin(CanonicalFolderPath(folder), root))
        return;
    FTreeCommands->SetRoot(QString());
}

void TMainFrame::OpenFolderWithoutTree(const QString& path)
{
    TBusyCursor busy;
    const QString folder = QFileInfo(path).isDir() ? WithTrailingSeparator(path) : FallbackFolder();
    FRequestedFolder = folder;
    FTreeEventsEnabled = true;
    FPendingFolder = folder;
    ListFolder(folder);
}

// The tree's selection moved: list through the folder-changed timer, unless the folder is the one
// already asked for or shown (navigation elsewhere moved the tree along).
void TMainFrame::DirTreeChange(const QString& folder)
{
    Guarded([&] {
        TFolderTree* tree = FLayout->Tree();
        if (!tree->HasSelection() || !FTreeEventsEnabled || !MainWindowReady() || tree->Silenced())
            return;
        const QString current = CurrentFolder();
        if (tree->SelectedIsComputer()) {
            if (current == QStringLiteral("*"))
                return;
            FRequestedFolder = QStringLiteral("DRIVES");
            FPendingFolder.clear();
        } else {
            const QString path = WithTrailingSeparator(folder);
            if (path.isEmpty() || path == WithTrailingSeparator(FRequestedFolder)
                || path == WithTrailingSeparator(current))
                return;
            FRequestedFolder = path;
            FPendingFolder = path;
        }
        FFolderChangedTimer.start(10);
    });
}

// A pending folder from the tree (or a deferred navigation) is listed here, so that a quick run of
// selection changes ends before the listing starts.
void TMainFrame::FolderChangedTimerTimer()
{
    FFolderChangedTimer.stop();
    // A listing that runs now takes this folder next (ListFolder queues it).
    Guarded([&] { ListFolder(FPendingFolder); });
}

void TMainFrame::TreeSynchronizeTimerTimer()
{
    FTreeSyncTimer.stop();
    if (!MainWindowReady() || FInTreeSync)
        return;
    FInTreeSync = true;
    Guarded([&] {
        TFolderTree* tree = FLayout->Tree();
        const QString current = CurrentFolder();
        if (tree->SelectedFolder() != current && QFileInfo(current).isDir()) {
            TFolderTree::TSilence quiet(tree);
            tree->SelectFolder(current);
        }
    });
    FInTreeSync = false;
}
