// Keys addressed to the player control: the player's own commands come first; every other key
// (space, arrows, letters) goes on to the movie.
#include "app/mainwin.h"

#include "fileops/guarded.h"
#include "fileops/windowhelpers.h"
#include "frame/fileoperations.h"
#include "frame/mainframe.h"
#include "player/flashplayercontrol.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"

#include <QAction>
#include <QKeyEvent>

// Returns true when the key was used up here and false when it is left for others. Page Up, Page
// Down, F2, F12, C, M, W, comma and period count only without modifiers, so a combination such as
// Ctrl+C is not taken as the plain letter. Until the window is ready and has a frame, no key is
// taken.
bool TMainWin::PlayerKeyCommand(QKeyEvent* key)
{
    if (!FReady || !FFrame)
        return false;
    TMainFrame& f = *FFrame;
    // Keypad keys carry KeypadModifier; dropping it lets Page Down on the numeric pad still count
    // as plain.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
        // In full screen the window's own Esc rule takes it.
        if (!FSettings->EscToClose || f.IsFullScreen())
            return false;
        ExitOnEscape();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With Ctrl, ToggleFullScreen runs only to leave full screen; otherwise the view is
        // switched.
        if (mods & Qt::ControlModifier) {
            if (f.IsFullScreen())
                f.ToggleFullScreen();
            else
                f.ToggleView();
        } else if (f.IsWindowedView() && FSettings->LaunchMode == 2) {
            f.ToggleView();
        } else {
            f.ToggleFullScreen();
        }
        return true;
    case Qt::Key_PageDown:
        if (!plain)
            return false;
        f.NextFile(FSettings->RepeatMode);
        return true;
    case Qt::Key_PageUp:
        if (!plain)
            return false;
        f.PreviousFile(FSettings->RepeatMode);
        return true;
    case Qt::Key_F2:
        if (!plain)
            return false;
        f.FileOperations().RenamePlayingFile();
        return true;
    case Qt::Key_F12:
        if (!plain)
            return false;
        // The key is used up even if the item is missing or disabled.
        if (QAction* settings = MenuAction(QStringLiteral("actSettings")); settings && settings->isEnabled())
            settings->trigger();
        return true;
    case Qt::Key_Delete: {
        f.FileOperations().DeletePlayingFile();
        f.SyncCurrentIndex();
        // The control is fetched after the deletion, so no pointer to it is held across that call.
        if (TFlashPlayerControl* control = f.PlayerControl(); control && !control->hasFocus())
            FocusIfActive(control);
        return true;
    }
    case Qt::Key_C:
        if (!plain)
            return false;
        f.FileOperations().CopyPlayingFileToFolder();
        return true;
    case Qt::Key_M:
        if (!plain)
            return false;
        f.FileOperations().MovePlayingFileToFolder();
        return true;
    case Qt::Key_W:
        if (!plain)
            return false;
        f.OpenFolderInFileManager();
        return true;
    // Frame by frame: the keys the stepping items show.
    case Qt::Key_Comma:
    case Qt::Key_Period:
        // Without a movie there is nothing to step, and the key is not used up.
        if (!plain || !f.Player().HasMovie())
            return false;
        f.Player().StepFrame(key->key() == Qt::Key_Comma ? -1 : 1);
        return true;
    default:
        return false;
    }
}
