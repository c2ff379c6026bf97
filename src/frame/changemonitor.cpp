// Following the listed folder: the change monitor's mark, the smart refresh at a quiet moment,
// Refresh and Completely Refresh, and the pause of monitoring around file operations.
#include "frame/mainframe.h"

#include "fileops/busycursor.h"
#include "fileops/filetests.h"
#include "fileops/guarded.h"
#include "frame/fileoperations.h"
#include "frame/foldermonitor.h"
#include "frame/framelayout.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/thumbworker.h"
#include "thumbs/updatethumbsthread.h"

#include <QFileInfo>
#include <QShortcut>
#include <QToolButton>

void TMainFrame::ConnectChangeMonitor()
{
    FSmartRefreshTimer.setInterval(1000);
    connect(&FSmartRefreshTimer, &QTimer::timeout, this, [this] { SmartRefreshTimerTimer(); });
    FFileOps->SuspendChangeMonitor = [this] { FMonitor->Suspend(); };
    FFileOps->ResumeChangeMonitor = [this] { FMonitor->Resume(MonitoredFolder(), FListing->ListedMoviePaths()); };
    connect(FLayout->RefreshButton(), &QToolButton::clicked, this, [this] { RefreshFolder(); });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), FListing->ListArea());
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { RefreshFolder(); });
}

// The listed folder when it is one of the file system (not the drives, not gone).
QString TMainFrame::MonitoredFolder() const
{
    const QString current = CurrentFolder();
    return current.isEmpty() || current == u"*" || !QFileInfo(current).isDir() ? QString() : current;
}

void TMainFrame::WatchListedFolder()
{
    const QString folder = MonitoredFolder();
    if (folder.isEmpty())
        FMonitor->Off();
    else
        FMonitor->Watch(folder, FListing->ListedMoviePaths());
}

bool TMainFrame::RefreshPending() const { return FMonitor->Pending(); }
int TMainFrame::RefreshMarks() const { return FMonitor->MarkCount(); }

// Every second: a marked change is applied once nothing else is going on (no listing, no
// folder change waiting, no file operation).
void TMainFrame::SmartRefreshTimerTimer()
{
    if (!MainWindowReady() || !FMonitor->Pending() || FListingNow || FSmartRefreshing || FFolderChangedTimer.isActive()
        || FWorker->Flags().FileOperationBusy || FMonitor->Suspended())
        return;
    SmartRefresh();
}

int TMainFrame::SmartRefresh()
{
    int changes = 0;
    FSmartRefreshing = true;
    FMonitor->ClearPending();
    Guarded([&] {
        TBusyCursor busy;
        const int noted = FirstFocusedOrSelectedIndex();
        const QString current = CurrentFolder();
        if (QFileInfo(current).isDir() && current != u"*") {
            changes = FListing->Reconcile();
            // Files replaced by a rename are no longer the watched ones.
            WatchListedFolder();
        } else if (!current.isEmpty() && current != u"*") {
            // The listed folder itself went: nothing is left to show.
            FMonitor->Off();
            FListing->ForgetFolder();
            FListing->SetCurrentFolder(current);
            ShowEmptyNotice(true);
        }
        const QString playing = CurrentFile();
        if (!playing.isEmpty() && !IsExistingFile(playing))
            SelectIndexAfterRemoval(noted);
        else if (changes > 0)
            SyncCurrentIndex();
    });
    FSmartRefreshing = false;
    return changes;
}

// "Refresh": the listed folder again, the focused item focused again; cached pictures stay.
void TMainFrame::RefreshFolder()
{
    Guarded([&] {
        const QString current = MonitoredFolder();
        if (current.isEmpty() || FListing->VirtualListing())
            return;
        StopBackgroundWork();
        const QString focused = FocusedItemPath();
        if (!focused.isEmpty())
            FListing->SetItemToFocus(focused, true);
        OpenFolderNow(current);
    });
}

// "Completely Refresh": the folder's cached pictures are thrown away and made again.
void TMainFrame::CompletelyRefreshFolder()
{
    Guarded([&] {
        const QString current = MonitoredFolder();
        if (current.isEmpty() || FListing->VirtualListing())
            return;
        StopBackgroundWork();
        if (TThumbnailDatabase* db = DatabaseInUse())
            db->ClearFolderCache(current);
        RefreshFolder();
    });
}
