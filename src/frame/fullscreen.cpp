// The frame's side of full screen: lending the player's stage and transport bar to the
// full-screen window and taking them back into the view they came from. The movie is not
// reloaded: the same control moves, so its frame and play state stay as they were.
#include "frame/mainframe.h"

#include "fileops/guarded.h"
#include "fileops/windowhelpers.h"
#include "frame/fullscreenwindow.h"
#include "player/flashplayercontrol.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"

#include <QAbstractItemView>
#include <QBoxLayout>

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

void TMainFrame::EnterFullScreen()
{
    if (!FFullScreen) {
        FFullScreen = new TFullScreenWindow(*FSettings, this);
        connect(FFullScreen, &TFullScreenWindow::LeaveRequested, this, [this](bool byEscape) {
            if (IsFullScreen() && !FTogglingFullScreen)
                Guarded([&] { LeaveFullScreen(byEscape); });
        });
    }
    FGoFullScreenTimer.stop();
    ShowOnSecondMonitor(false);
    FPlayer->SetFullScreenMode(true);
    FListing->SetFullScreen(true);
    FFullScreen->Enter(window()->screen(), FPlayer->Stage(), FPlayer->TransportBar());
    if (TFlashPlayerControl* control = FPlayer->PlayerControl())
        control->setFocus();
    else
        FFullScreen->setFocus();
    emit FullScreenEntered();
}

void TMainFrame::LeaveFullScreen(bool byEscape)
{
    if (!FFullScreen)
        return;
    FFullScreen->Leave();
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
        FocusIfActive(ActiveListView());
    } else if (TFlashPlayerControl* control = FPlayer->PlayerControl()) {
        FocusIfActive(control);
    }
    emit FullScreenLeft(byEscape);
}
