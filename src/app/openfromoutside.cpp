// A movie or a folder handed in from outside: the command line's file at start-up and the path a
// second instance sends. The movie's folder is listed, the movie focused and played, and the view
// is the one the launch mode asks for (0 browser, 1 full screen, 2 windowed).
#include "app/mainwin.h"

#include "browser/filelisting.h"
#include "fileops/guarded.h"
#include "fileops/pathhelpers.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>

namespace {

enum LaunchMode { BrowserMode = 0, FullScreenMode = 1, WindowedMode = 2 };

// Only the files the browser lists are movies; anything else is never handed to the player.
bool isMovieFile(const QFileInfo& info)
{
    return info.isFile() && info.suffix().compare(QLatin1String("swf"), Qt::CaseInsensitive) == 0;
}

bool sameFolder(const QString& a, const QString& b) { return WithTrailingSeparator(a) == WithTrailingSeparator(b); }

} // namespace

void TMainWin::OpenStartFile(const QString& path)
{
    if (!FFrame)
        return;
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    if (!info.dir().exists())
        return;
    if (!isMovieFile(info)) {
        // A file that is not a movie: its folder is shown, nothing plays.
        FFrame->OpenStartFolder(folder);
        return;
    }
    TMainFrame& frame = *FFrame;
    frame.RootTreeToReach(folder);
    const int mode = FSettings->LaunchMode;
    if (mode == WindowedMode && frame.IsBrowserView())
        frame.ToggleView();
    // The movie plays before its folder is listed; the listing then focuses it without opening
    // it a second time.
    frame.Listing().SetItemToFocus(file, true);
    frame.OpenMovie(file, 0, 0, true);
    if (mode == FullScreenMode || mode == WindowedMode) {
        if (!sameFolder(folder, frame.CurrentFolder()))
            frame.OpenFolderWithoutTree(folder);
        frame.SelectAndPlayFile(file, true);
        frame.UpdateCaptions();
        if (mode == FullScreenMode)
            frame.GoFullScreenSoon(5);
        else
            ActivateMainWindow();
        return;
    }
    if (!sameFolder(folder, frame.CurrentFolder()))
        frame.OpenStartFolder(folder);
    frame.SelectAndPlayFile(file, true);
    frame.UpdateCaptions();
    if (QAbstractItemView* list = frame.ActiveListView(); list && list->isVisible())
        list->setFocus();
}

void TMainWin::OpenFromAnotherInstance(const QString& text)
{
    if (!FFrame || text.isEmpty())
        return;
    TMainFrame& frame = *FFrame;
    const QFileInfo info(text);
    if (info.isDir()) {
        frame.OpenFolderNow(info.absoluteFilePath());
        return;
    }
    if (!info.isFile())
        return; // nothing there: only the activation took effect
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    if (!isMovieFile(info)) {
        frame.OpenFolderNow(folder);
        return;
    }
    frame.RootTreeToReach(folder);
    frame.Listing().SetItemToFocus(file, true);
    frame.OpenMovie(file, 0, 0, true);
    if (!sameFolder(folder, frame.CurrentFolder()))
        frame.OpenFolderNow(folder);
    frame.SelectAndPlayFile(file, true);
    frame.UpdateCaptions();

    // The view follows the launch mode.
    switch (FSettings->LaunchMode) {
    case FullScreenMode:
        if (!frame.IsFullScreen())
            frame.GoFullScreenSoon(30);
        break;
    case WindowedMode:
        if (frame.IsFullScreen())
            frame.ToggleFullScreen();
        if (!frame.IsWindowedView())
            frame.ToggleView();
        break;
    default:
        if (frame.IsFullScreen())
            frame.ToggleFullScreen();
        if (!frame.IsBrowserView())
            frame.ToggleView();
        break;
    }
}

void TMainWin::FullScreenLeft(bool byEscape)
{
    // Esc in a full screen that was never a part of the main window ends the program, unless the
    // settings say to go back to the browser.
    if (byEscape && isHidden() && !FSettings->AlwaysBackToBrowser)
        FKeepBrowser = false;
    if (!FKeepBrowser) {
        close();
        return;
    }
    if (isHidden()) {
        FStartsHidden = false;
        show();
    }
    ActivateMainWindow();
    RefreshMenuState();
}
