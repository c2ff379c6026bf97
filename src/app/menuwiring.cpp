// The main window's side of the player and view commands: the File menu's transport items, the
// View menu's view toggle, file manager and list styles, and the refresh that keeps their enabled
// and checked states true whenever a menu opens or the player's or the list's state changes.
#include "app/mainwin.h"

#include "app/mainmenus.h"
#include "fileops/guarded.h"
#include "frame/favorites.h"
#include "frame/fullscreenwindow.h"
#include "frame/mainframe.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>

namespace {

// One row ties a menu action to the list style it selects. Wiring and refresh both loop over this
// table, so a new row gets its click handler and its check mark together.
struct TStyleItem {
    const char* name;
    TMainFrame::ViewStyle style;
};
constexpr TStyleItem kStyleItems[] = {{"actSmallIconView", TMainFrame::SmallIcons},
                                      {"actReportView", TMainFrame::Report},
                                      {"actThumbnailView", TMainFrame::Thumbnails}};

} // namespace

// Needs the menus and the frame to exist already, since FMenus and FFrame are dereferenced without
// a test further down. Call it once per window: a second call would connect the lambdas again, and
// one click on the loop item would then toggle twice and change nothing.
void TMainWin::ConnectPlayerAndViewMenus()
{
    // A name the menus don't know is skipped silently. The command is copied into the connection,
    // while FFrame and FReady are tested at the click, so an item clicked before start-up is done
    // or after closing has begun runs no command.
    auto wire = [this](const char* name, auto command) {
        if (QAction* action = MenuAction(QLatin1String(name)))
            connect(action, &QAction::triggered, this, [this, command] {
                Guarded([&] {
                    if (FFrame && FReady)
                        command(*FFrame);
                    // Runs even when the command was refused. Qt flips a checkable action before
                    // it emits triggered, so this sets the mark back to what the frame really
                    // shows.
                    RefreshMenuState();
                });
            });
    };
    // Each transport item acts only while its button on the transport bar would.
    wire("actPlay", [](TMainFrame& f) {
        if (f.Player().PlayEnabled())
            f.Play();
    });
    wire("actPause", [](TMainFrame& f) {
        if (f.Player().PauseEnabled())
            f.Pause();
    });
    wire("actStop", [](TMainFrame& f) {
        if (f.Player().StopEnabled())
            f.StopMovie();
    });
    wire("actStepBack", [](TMainFrame& f) { f.Player().StepFrame(-1); });
    wire("actStepForward", [](TMainFrame& f) { f.Player().StepFrame(1); });
    wire("actLoop", [](TMainFrame& f) { f.Player().SetLooping(!f.Player().Looping()); });
    // Each speed item carries its factor.
    if (QMenu* speeds = FMenus->Menu(QStringLiteral("mnuPlaybackSpeed")))
        for (QAction* action : speeds->actions())
            connect(action, &QAction::triggered, this, [this, speed = action->data().toDouble()] {
                // The factor was read from the item when it was connected, so items added to the
                // speed menu later, or given other data, are not followed here.
                Guarded([&] {
                    if (FFrame && FReady)
                        FFrame->Player().SetSpeed(speed);
                    RefreshMenuState();
                });
            });
    wire("actSaveFrameAtMovieSize", [](TMainFrame& f) { f.Player().SaveFrameAs(true); });
    wire("actSaveFrameAtShownSize", [](TMainFrame& f) { f.Player().SaveFrameAs(false); });
    wire("actMovieInformation", [](TMainFrame& f) { f.ShowMovieFacts(); });
    // The repeat setting is read at the click, as RefreshMenuState reads it for the enabled state,
    // so a changed setting counts without reconnecting.
    wire("actPreviousFile", [](TMainFrame& f) { f.PreviousFile(f.Settings().RepeatMode); });
    wire("actNextFile", [](TMainFrame& f) { f.NextFile(f.Settings().RepeatMode); });
    wire("actWindowedView", [](TMainFrame& f) {
        if (!f.IsFullScreen())
            f.ToggleView();
    });
    wire("actOpenWindowsExplorer", [](TMainFrame& f) { f.OpenFolderInFileManager(); });
    wire("actFullScreen", [](TMainFrame& f) { f.ToggleFullScreen(); });
    for (const TStyleItem& item : kStyleItems) {
        // Held by value because the connection outlives this pass of the loop.
        const TMainFrame::ViewStyle style = item.style;
        wire(item.name, [style](TMainFrame& f) {
            if (f.IsBrowserView())
                f.SetViewStyle(style);
        });
    }

    // The keys the menu shows work wherever the focus is in the main window; a text field keeps
    // its letters (it takes plain keys before any shortcut).
    auto keys = [this](const char* name, QList<QKeySequence> sequences) {
        if (QAction* action = MenuAction(QLatin1String(name))) {
            // Replaces the action's whole list of shortcuts, so one call has to name all its keys.
            action->setShortcuts(sequences);
            action->setShortcutContext(Qt::WindowShortcut);
        }
    };
    // Qt tells the main Return key from the keypad's Enter, so both are listed.
    keys("actWindowedView", {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    keys("actOpenWindowsExplorer", {QKeySequence(Qt::Key_W)});
    keys("actSettings", {QKeySequence(Qt::Key_F12)});
    keys("actHelp", {QKeySequence(Qt::Key_F1)});

    // Refreshed when a menu opens and when what they depend on changes.
    for (const char* menu : {"mnuFile", "mnuView", "mnuBrowserStyle", "mnuPlaybackSpeed", "mnuSaveFrame"})
        if (QMenu* m = FMenus->Menu(QLatin1String(menu)))
            connect(m, &QMenu::aboutToShow, this, [this] { Guarded([this] { RefreshMenuState(); }); });
    auto refresh = [this] { Guarded([this] { RefreshMenuState(); }); };
    connect(&FFrame->Player(), &TPlayerPanel::TransportStateChanged, this, refresh);
    connect(&FFrame->Listing(), &TFileListing::PlayingIndexChanged, this, refresh);
    connect(&FFrame->Listing(), &TFileListing::CountsTextChanged, this, refresh);
    connect(FFrame, &TMainFrame::ViewToggled, this, refresh);
    connect(FFrame, &TMainFrame::FullScreenEntered, this, refresh);
    // A program that started this one with a placement rectangle shows only the full screen.
    connect(FFrame, &TMainFrame::FullScreenEntered, this, [this] {
        // Right 800 and bottom 600 hide a visible main window; right 800 and bottom 20 leave it on
        // screen. Being hidden matters later: FullScreenLeft uses it to decide whether Esc may end
        // the program.
        if (FCommandLineRect.right > 30 && FCommandLineRect.bottom > 30 && isVisible())
            hide();
        if (TFullScreenWindow* window = FFrame->FullScreenWindow())
            window->SetHideEdgesWhenPointerOutside(FCommandLineRect.right >= 30);
    });
    connect(FFrame, &TMainFrame::FullScreenLeft, this,
            [this](bool byEscape) { Guarded([&] { FullScreenLeft(byEscape); }); });
    // The strip's "Close" always comes back to the browser; its "Terminate" always ends.
    connect(FFrame, &TMainFrame::KeepBrowserRequested, this, [this] { FKeepBrowser = true; });
    connect(FFrame, &TMainFrame::TerminateRequested, this, [this] {
        // Cleared before close(), so that a FullScreenLeft arriving meanwhile closes too and does
        // not bring the window back.
        FKeepBrowser = false;
        close();
    });
    RefreshMenuState();
}

// Recomputes the states from the frame and keeps nothing between calls, so it may run at any time
// and any number of times once the menus exist. Without a ready frame the items it handles are
// disabled.
void TMainWin::RefreshMenuState()
{
    // Keep this test first in the conditions below: its short circuit is what protects the FFrame
    // dereferences.
    const bool live = FReady && FFrame;
    auto enable = [this](const char* name, bool on) {
        if (QAction* action = MenuAction(QLatin1String(name)))
            action->setEnabled(on);
    };
    const bool fullScreen = live && FFrame->IsFullScreen();
    enable("actPlay", live && FFrame->Player().PlayEnabled());
    enable("actPause", live && FFrame->Player().PauseEnabled());
    enable("actStop", live && FFrame->Player().StopEnabled());
    const bool movie = live && FFrame->Player().HasMovie();
    for (const char* name : {"actStepBack", "actStepForward", "actLoop", "actSaveFrameAtMovieSize",
                             "actSaveFrameAtShownSize", "actMovieInformation"})
        enable(name, movie);
    if (QAction* loop = MenuAction(QStringLiteral("actLoop")))
        loop->setChecked(movie && FFrame->Player().Looping());
    for (const char* menu : {"mnuPlaybackSpeed", "mnuSaveFrame"})
        if (QMenu* m = FMenus->Menu(QLatin1String(menu)))
            m->menuAction()->setEnabled(movie);
    if (QMenu* speeds = FMenus->Menu(QStringLiteral("mnuPlaybackSpeed")))
        for (QAction* action : speeds->actions()) {
            action->setEnabled(movie);
            // An exact comparison: a speed of 0.75 ticks nothing in a menu that offers 0.5 and 1.
            action->setChecked(movie && FFrame->Player().Speed() == action->data().toDouble());
        }
    // With wrapping on, CanStepFile is asked with the same flag the click handlers pass to
    // PreviousFile and NextFile, so the items agree with what a click would do.
    const bool wrap = live && FFrame->Settings().RepeatMode;
    enable("actPreviousFile", live && FFrame->CanStepFile(false, wrap));
    enable("actNextFile", live && FFrame->CanStepFile(true, wrap));
    enable("actFullScreen", live);
    // Disabling an action also silences its shortcuts, so Ctrl+Enter is off during full screen
    // too.
    enable("actWindowedView", live && !fullScreen);
    // The caption names the view a click leads to, not the current one. Qt draws the text after
    // the tab in the shortcut column; the working keys are those set in ConnectPlayerAndViewMenus.
    if (QAction* toggle = MenuAction(QStringLiteral("actWindowedView")))
        toggle->setText((live && FFrame->IsWindowedView() ? tr("Browser View") : tr("Windowed View"))
                        + QStringLiteral("\tCtrl+Enter"));
    const QString folder = live ? FFrame->CurrentFolder() : QString();
    // The text tests come first, so the disk is asked only about a real candidate. A folder
    // deleted meanwhile disables the item at the next refresh.
    enable("actOpenWindowsExplorer", !folder.isEmpty() && folder != u"*" && QFileInfo(folder).isDir());

    const bool browser = live && FFrame->IsBrowserView();
    if (QMenu* styles = BrowserStyleMenu())
        styles->menuAction()->setEnabled(browser);
    for (const TStyleItem& item : kStyleItems) {
        if (QAction* action = MenuAction(QLatin1String(item.name))) {
            action->setEnabled(browser);
            // Depends on live alone, so the current style keeps its mark in the windowed view,
            // where the items can't be chosen.
            action->setChecked(live && FFrame->CurrentViewStyle() == item.style);
        }
    }
}

// Needs the frame, and is meant to run once, because its connections would add up.
void TMainWin::ConnectFavorites()
{
    TFrameFavorites& favorites = FFrame->Favorites();
    // Set before the first fill. The list is passed by pointer and stays a member of this window.
    favorites.SetList(&FFavorites);
    QMenu* menu = FavoritesMenu();
    auto fill = [this, menu] {
        Guarded([&] {
            if (FFrame && menu)
                FFrame->Favorites().FillMenu(menu, QStringLiteral("actFavorite"));
        });
    };
    // Filled at start, after every change, and when it opens (a folder gone since is not offered).
    fill();
    connect(&favorites, &TFrameFavorites::Changed, this, fill);
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, fill);
    if (QAction* add = MenuAction(QStringLiteral("actAddToFavorites"))) {
        // RefreshMenuState never touches this item, so it stays enabled from here on; the FReady
        // test at the click covers the time before start-up is done and after closing begins.
        add->setEnabled(true);
        connect(add, &QAction::triggered, this, [this] {
            Guarded([&] {
                if (FFrame && FReady)
                    FFrame->Favorites().AddCurrentFolder();
            });
        });
    }
    // Enabled and connected once the settings window's owner exists (TSettingsAndHelp).
}
