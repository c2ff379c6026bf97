// Following the listed folder: the change monitor's mark, the smart refresh at a quiet moment,
// Refresh and Completely Refresh, and the pause of monitoring around file operations.
#include "frame/mainframe.h"

#include "browser/folderscan.h"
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
#include <QFutureWatcher>
#include <QShortcut>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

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
// folder change waiting, no file operation). The folder is read on a pool thread; only the
// comparison with the rows runs here.
void TMainFrame::SmartRefreshTimerTimer()
{
    if (!MainWindowReady() || !FMonitor->Pending() || FListingNow || FSmartRefreshing || FFolderChangedTimer.isActive()
        || FWorker->Flags().FileOperationBusy || FMonitor->Suspended())
        return;
    StartSmartRefresh();
}

void TMainFrame::StartSmartRefresh()
{
    const QString current = CurrentFolder();
    FMonitor->ClearPending();
    if (current.isEmpty() || current == u"*" || FListing->VirtualListing()) {
        FinishSmartRefresh(std::nullopt);
        return;
    }
    FSmartRefreshing = true;
    const int serial = FListing->ListingSerial();
    const TFolderScanOptions options = FListing->ScanOptions();
    auto* watcher = new QFutureWatcher<TFolderScanResult>(this);
    connect(watcher, &QFutureWatcher<TFolderScanResult>::finished, this, [this, watcher, current, serial] {
        watcher->deleteLater();
        if (CurrentFolder() != current || FListing->ListingSerial() != serial) {
            // Listed again meanwhile: the new listing already shows the disk.
            FSmartRefreshing = false;
            return;
        }
        // The reading may end inside other work that runs events (a listing or a file operation
        // waiting for the worker): the rows must not change under it. The mark comes back and the
        // timer tries again at the next quiet moment.
        if (FListingNow || FWorker->Paused() || FWorker->Flags().FileOperationBusy || FMonitor->Suspended()) {
            FSmartRefreshing = false;
            FMonitor->MarkPending();
            return;
        }
        FinishSmartRefresh(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([current, options] { return ScanFolder(current, options); }));
}

int TMainFrame::SmartRefresh()
{
    FMonitor->ClearPending();
    const QString current = CurrentFolder();
    if (current.isEmpty() || current == u"*" || FListing->VirtualListing())
        return FinishSmartRefresh(std::nullopt);
    return FinishSmartRefresh(ScanFolder(current, FListing->ScanOptions()));
}

int TMainFrame::FinishSmartRefresh(std::optional<TFolderScanResult> scan)
{
    int changes = 0;
    FSmartRefreshing = true;
    Guarded([&] {
        TBusyCursor busy;
        const int noted = FirstFocusedOrSelectedIndex();
        const QString current = CurrentFolder();
        if (scan && scan->readable) {
            changes = std::max(0, FListing->Reconcile(std::move(*scan), current, FListing->ListingSerial()));
            // Files replaced by a rename are no longer the watched ones.
            WatchListedFolder();
        } else if (!current.isEmpty() && current != u"*" && !QFileInfo(current).isDir()) {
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
    emit SmartRefreshed(changes);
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
