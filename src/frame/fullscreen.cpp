// The frame's side of full screen: lending the player's stage and transport bar to the
// full-screen window and taking them back into the view they came from. The movie is not
// reloaded: the same control moves, so its frame and play state stay as they were.
#include "frame/mainframe.h"

#include "browser/filelistmodel.h"
#include "fileops/guarded.h"
#include "fileops/messageboxes.h"
#include "fileops/windowhelpers.h"
#include "frame/browserstrip.h"
#include "frame/framelayout.h"
#include "frame/fullscreenwindow.h"
#include "player/flashplayercontrol.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressBar>
#include <QTimer>

namespace {
const QString kFirstTimeText = QStringLiteral(
    "This is the first time that you are viewing in Full Screen.\r\rDid you know?\r\rIn Full Screen, when you "
    "move your mouse to the \"borders\" of the screen,\rdifferent windows will pop up to provide fast access to "
    "different things:\r\r   - Thumbnail Browser (top)\r   - Control Bar (bottom)");
} // namespace

bool TMainFrame::IsFullScreen() const { return FFullScreen && FFullScreen->Active(); }

// Dialogs sit on the full-screen window while it shows, so that they are not hidden under it.
QWidget* TMainFrame::DialogOwnerHandle() const
{
    return IsFullScreen() ? static_cast<QWidget*>(FFullScreen) : window();
}

void TMainFrame::GoFullScreenSoon(int ms) { FGoFullScreenTimer.start(ms); }

void TMainFrame::ToggleFullScreen()
{
    // One toggle at a time: a second request while the first runs (a double click that also
    // reached the timer) is dropped.
    if (FTogglingFullScreen)
        return;
    FTogglingFullScreen = true;
    Guarded([this] {
        if (IsFullScreen())
            LeaveFullScreen(false);
        else
            EnterFullScreen();
    });
    FTogglingFullScreen = false;
}

void TMainFrame::MakeFullScreenWindow()
{
    FFullScreen = new TFullScreenWindow(*FSettings, this);
    connect(FFullScreen, &TFullScreenWindow::LeaveRequested, this, [this](bool byEscape) {
        if (IsFullScreen() && !FTogglingFullScreen)
            Guarded([&] { LeaveFullScreen(byEscape); });
    });
    FStrip = new TBrowserStrip(*this, FFullScreen);
    FFullScreen->SetStrip(FStrip);
    connect(FStrip, &TBrowserStrip::ShowAgainRequested, this, [this] { ShowBrowserStrip(); });
    connect(FFullScreen, &TFullScreenWindow::TreePanelOpening, this, [this] {
        Guarded([this] {
            // The tree shows where the list is, then moves over for as long as full screen lasts.
            TreeSynchronizeTimerTimer();
            FLayout->LendTree(FFullScreen->TreePanel());
        });
    });
    connect(FFullScreen, &TFullScreenWindow::StripClosed, this, [this] {
        if (TFlashPlayerControl* control = FPlayer->PlayerControl())
            control->setFocus();
    });
}

void TMainFrame::EnterFullScreen()
{
    if (!FFullScreen)
        MakeFullScreenWindow();
    FGoFullScreenTimer.stop();
    ShowOnSecondMonitor(false);
    FPlayer->SetFullScreenMode(true);
    FListing->SetFullScreen(true);
    FFullScreen->Enter(window()->screen(), FPlayer->Stage(), FPlayer->TransportBar());
    // The thumbnails' progress and the list's notices follow the list the user sees.
    FStrip->HoldInStatusBar(FLayout->ThumbGauge());
    FListing->SetNoticeHost(FStrip->List());
    SyncListSelection(false);
    if (TFlashPlayerControl* control = FPlayer->PlayerControl())
        control->setFocus();
    else
        FFullScreen->setFocus();
    emit FullScreenEntered();
    // After the main window had its say (a placement rectangle hides it).
    const bool mainShown = window() != FFullScreen && window()->isVisible();
    FStrip->SetMainWindowShown(mainShown);
    // Once the window is up and the caller has gone on: the box waits for the user.
    if (!FSettings->FirstTimeInFullScreen && mainShown)
        QTimer::singleShot(0, FFullScreen, [this] { Guarded([this] { ShowFirstTimeMessage(); }); });
}

// Told once, and only when it can be seen: a full screen left before the box came keeps it for
// the next time.
void TMainFrame::ShowFirstTimeMessage()
{
    if (FSettings->FirstTimeInFullScreen || !IsFullScreen())
        return;
    FSettings->FirstTimeInFullScreen = true;
    ShowInformation(DialogOwnerHandle(), kFirstTimeText);
}

void TMainFrame::SyncListSelection(bool toMain)
{
    // Both lists share one selection model, so the selected items and the focused one are the
    // same already; each list only has to show the focused item.
    const QModelIndex current = FListing->Selection()->currentIndex();
    if (!current.isValid())
        return;
    if (toMain)
        FListing->ScrollRowIntoView(current.row(), false);
    else if (FStrip)
        FStrip->List()->scrollTo(current, QAbstractItemView::EnsureVisible);
}

void TMainFrame::CloseFullScreen()
{
    if (IsFullScreen() && !FTogglingFullScreen)
        Guarded([this] { LeaveFullScreen(true); });
}

void TMainFrame::LeaveFullScreenToBrowser()
{
    if (!IsFullScreen() || FTogglingFullScreen)
        return;
    emit KeepBrowserRequested();
    Guarded([this] { LeaveFullScreen(false); });
}

void TMainFrame::TerminateFromFullScreen()
{
    if (!IsFullScreen())
        return;
    emit TerminateRequested();
}

void TMainFrame::ShowBrowserStrip()
{
    if (IsFullScreen())
        FFullScreen->ShowStripUnderPointer();
}

void TMainFrame::LeaveFullScreen(bool byEscape)
{
    if (!FFullScreen)
        return;
    FFullScreen->Leave();
    FStrip->RollUpTree();
    FLayout->RestoreTree();
    FLayout->RestoreGauge();
    FListing->SetNoticeHost(nullptr);
    FPlayer->TakeStageBack();
    if (auto* outer = qobject_cast<QBoxLayout*>(layout())) {
        outer->insertWidget(0, FPlayer->TransportBar());
        FPlayer->TransportBar()->show();
    }
    FPlayer->SetFullScreenMode(false);
    FListing->SetFullScreen(false);
    if (IsBrowserView() && FSettings->PreviewOn2ndScreen)
        ShowOnSecondMonitor(true);
    if (IsBrowserView()) {
        ScrollSelectionIntoView();
        SyncListSelection(true);
        FocusIfActive(ActiveListView());
    } else if (TFlashPlayerControl* control = FPlayer->PlayerControl()) {
        FocusIfActive(control);
    }
    emit FullScreenLeft(byEscape);
}
