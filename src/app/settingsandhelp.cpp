/*
 * Connects the settings window, the Help windows and the thumbnail menus to the main window.
 * TSettingsAndHelp wires the menu actions and opens the windows; the settings window gets FHost, a
 * TMainSettingsHost, and through it reads and changes the running program. The host keeps no state
 * but its reference to the main window: it asks for the frame anew on each call and copes with
 * there being none. Changes of thumbnail size, from the menu or from the frame's signal, end in
 * CheckSizeItem, which keeps the menu's mark in step.
 */
#include "app/settingsandhelp.h"

#include "app/itemtips.h"
#include "app/mainwin.h"
#include "browser/foldertree.h"
#include "dialogs/aboutwindow.h"
#include "dialogs/manual.h"
#include "dialogs/tipswindow.h"
#include "fileops/guarded.h"
#include "fileops/messageboxes.h"
#include "fileops/resourcefiles.h"
#include "fileops/shellservices.h"
#include "frame/favorites.h"
#include "frame/framelayout.h"
#include "frame/mainframe.h"
#include "integration/association.h"
#include "settings/programsettings.h"
#include "settings/settingswindow.h"
#include "thumbs/databasemanager.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/thumbworker.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>

namespace {
// A zero-based tab index for QTabWidget::setCurrentIndex, so it must follow any reordering of the
// settings pages.
constexpr int kFavoritesPage = 4;
} // namespace

// ---- The settings window's host ----------------------------------------------------------------

QString TMainSettingsHost::SettingsFolder() const { return FWin.SettingsFolder(); }
QString TMainSettingsHost::ExecutablePath() const { return QCoreApplication::applicationFilePath(); }
QString TMainSettingsHost::ProgramFolder() const { return FWin.ProgramFolder(); }
int TMainSettingsHost::SkinNumber() const { return FWin.CurrentSkin(); }

// Before there is a frame, the stored setting stands in for the size the listing uses.
int TMainSettingsHost::ThumbnailSizeIndex() const
{
    return FWin.Frame() ? FWin.Frame()->Listing().ThumbSizeIndex() : FWin.Settings().ThumbnailSize;
}

void TMainSettingsHost::RequestThumbnailSize(int sizeIndex)
{
    if (TMainFrame* frame = FWin.Frame())
        frame->RequestThumbnailSize(sizeIndex);
}

bool TMainSettingsHost::DatabaseOn() const { return FWin.Frame() && FWin.Frame()->DatabaseOn(); }

// Empty when there is no frame or the frame has no database.
QString TMainSettingsHost::DatabasePath() const
{
    TMainFrame* frame = FWin.Frame();
    return frame && frame->ThumbDatabase() ? frame->ThumbDatabase()->DatabasePath() : QString();
}

QString TMainSettingsHost::RedirectedDatabaseFolder() const
{
    TMainFrame* frame = FWin.Frame();
    return frame && frame->ThumbDatabase() ? frame->ThumbDatabase()->RedirectedFolder() : QString();
}

bool TMainSettingsHost::CreateDatabaseAt(const QString& path)
{
    // A database of its own: the one in use stays open until the program ends.
    TThumbnailDatabase fresh;
    if (!fresh.CreateThumbnailDatabase(path))
        return false;
    // The new file starts with the thumbnail size now in use.
    fresh.WriteThumbnailSizeIndex(ThumbnailSizeIndex());
    fresh.Close();
    // Success is judged by the file being on disk after the close, not just by the create call.
    return QFileInfo::exists(path);
}

bool TMainSettingsHost::WriteDatabaseLocation(bool databaseOn, const QString& folder)
{
    return TThumbnailDatabase::WriteLocationFile(SettingsFolder(), databaseOn, folder);
}

void TMainSettingsHost::CloseDatabase()
{
    if (TMainFrame* frame = FWin.Frame()) {
        // Background work has to stop before the database it may be using is closed.
        frame->StopBackgroundWork();
        if (TThumbnailDatabase* db = frame->ThumbDatabase())
            db->Close();
    }
}

// The zero timer puts off the close until control is back in an event loop, so the caller can
// finish first. With FWin as the timer's context, the call is dropped if the window is destroyed
// before then.
void TMainSettingsHost::ShutDownForDatabaseChange(bool databaseOn)
{
    if (TMainFrame* frame = FWin.Frame())
        frame->SetDatabaseOn(databaseOn);
    // Closing the main window saves the frame's state and the settings, then the program ends.
    QTimer::singleShot(0, &FWin, [win = &FWin] { win->close(); });
}

void TMainSettingsHost::RelistCurrentFolder()
{
    TMainFrame* frame = FWin.Frame();
    if (!frame)
        return;
    const QString folder = frame->CurrentFolder();
    // The listing named "*" is not a directory on disk, so it is let through without the isDir
    // test. An empty name or a folder that has since vanished leaves the list as it is.
    if (folder == QLatin1String("*") || (!folder.isEmpty() && QFileInfo(folder).isDir()))
        frame->ListFolder(folder);
}

void TMainSettingsHost::HiddenFilesChanged(bool show)
{
    TMainFrame* frame = FWin.Frame();
    if (!frame)
        return;
    // The tree's model takes the new flag first, then the list is filled again.
    frame->Layout().Tree()->Model()->SetShowHidden(show);
    RelistCurrentFolder();
}

void TMainSettingsHost::RepaintVisibleList()
{
    if (TMainFrame* frame = FWin.Frame()) {
        // An item view paints on its viewport, so that is the widget to update; nothing is listed
        // again.
        if (QAbstractItemView* list = frame->ActiveListView())
            list->viewport()->update();
    }
}

void TMainSettingsHost::ApplyShowFileName() { ApplyAppearance(); }
void TMainSettingsHost::SetFloatingHints(bool) { ApplyAppearance(); }

void TMainSettingsHost::ApplyAppearance()
{
    if (TMainFrame* frame = FWin.Frame())
        frame->ApplyAppearance();
}

// The player moves to the other screen, or comes home, at once; in full screen or in the windowed
// view the setting takes effect when the browser view is back.
void TMainSettingsHost::SecondScreenChanged(bool on)
{
    TMainFrame* frame = FWin.Frame();
    if (!frame || frame->IsFullScreen())
        return;
    // Outside the browser view this passes false even when the setting was just switched on.
    frame->ShowOnSecondMonitor(on && frame->IsBrowserView());
}

// The leading :: picks the free function; without it the member would call itself without end.
bool TMainSettingsHost::IsAssociated() const { return ::IsAssociated(); }

QString TMainSettingsHost::SetAssociated(bool on)
{
    const TAssociationResult result =
        on ? Associate(QCoreApplication::applicationFilePath(), FWin.ProgramFolder()) : Unassociate();
    // Sent whether or not the change succeeded; the result only decides the text returned.
    NotifyAssociationsChanged();
    return AssociationFailureText(result);
}

QWidget* TMainSettingsHost::DialogOwner() const { return FWin.Frame() ? FWin.Frame()->DialogOwnerHandle() : &FWin; }

void TMainSettingsHost::FavoritesChanged()
{
    if (TMainFrame* frame = FWin.Frame())
        frame->Favorites().ListChanged();
}

// ---- Menus ---------------------------------------------------------------------------------------

TSettingsAndHelp::TSettingsAndHelp(TMainWin& win) : QObject(&win), FWin(win), FHost(win)
{
    // Enables the named menu item and connects it, skipping a name the menu does not have. The
    // slot is copied into the connection, because wire and its arguments are gone by the time the
    // item is triggered.
    auto wire = [this](const char* name, auto slot) {
        if (QAction* action = FWin.MenuAction(QLatin1String(name))) {
            action->setEnabled(true);
            connect(action, &QAction::triggered, this, [slot] { Guarded(slot); });
        }
    };
    wire("actSettings", [this] { ShowSettings(); });
    wire("actOrganizeFavorites", [this] { ShowSettings(kFavoritesPage); });
    wire("actThumbnailDatabaseManager", [this] { ShowDatabaseManager(); });
    wire("actAbout", [this] { ShowAbout(); });
    wire("actHelp", [this] { ShowTips(true); });
    wire("actDocumentation", [this] { ShowDocumentation(); });
    // The program's own manual is its home page: it ships with it and needs no network.
    wire("actHomePage", [this] { ShowDocumentation(); });

    for (int i = 0; i < 5; ++i) {
        if (QAction* action = FWin.MenuAction(QStringLiteral("actThumbnailSize%1").arg(i))) {
            action->setEnabled(true);
            // The index is captured by value, since the loop variable no longer exists when the
            // item is clicked.
            connect(action, &QAction::triggered, this, [this, i] {
                Guarded([&] {
                    if (TMainFrame* frame = FWin.Frame())
                        frame->RequestThumbnailSize(i);
                    // Asks for the size again instead of assuming i, so the mark shows the size in
                    // force even if the request was not followed.
                    CheckSizeItem(FHost.ThumbnailSizeIndex());
                });
            });
        }
    }
    if (TMainFrame* frame = FWin.Frame()) {
        frame->Favorites().Organize = [this] { ShowSettings(kFavoritesPage); };
        connect(frame, &TMainFrame::ThumbnailSizeChanged, this, [this](int index) { CheckSizeItem(index); });
        frame->ApplyAppearance();
        new TItemTips(*frame, FWin.Settings(), this);
    }
    // Sets the first mark; later ones follow a click or ThumbnailSizeChanged.
    CheckSizeItem(FHost.ThumbnailSizeIndex());
}

TSettingsAndHelp::~TSettingsAndHelp() = default;

void TSettingsAndHelp::CheckSizeItem(int sizeIndex)
{
    // setChecked emits toggled but not triggered, so marking an item does not request the size
    // again.
    if (QAction* action = FWin.MenuAction(QStringLiteral("actThumbnailSize%1").arg(sizeIndex)))
        action->setChecked(true);
}

void TSettingsAndHelp::ShowSettings(int page)
{
    if (!FWin.Frame())
        return;
    if (!FSettingsWindow)
        FSettingsWindow = new TSettingsWindow(FWin.Settings(), FWin.Favorites(), FWin.ExPrograms(), FHost, &FWin);
    // With the default of -1 a reused window stays on the page it last showed.
    if (page >= 0 && FSettingsWindow->Pages())
        FSettingsWindow->Pages()->setCurrentIndex(page);
    FWin.CenterOnMainMonitor(FSettingsWindow);
    // exec() runs an event loop of its own, so the close queued by ShutDownForDatabaseChange can
    // happen before it returns. The main window is then no longer visible, and the save below is
    // skipped.
    FSettingsWindow->exec();
    // OK stores into the settings file at once, as closing the program does.
    if (FSettingsWindow->Stored() && FWin.isVisible())
        FWin.Settings().SaveTo(FWin.SettingsFolder());
}

void TSettingsAndHelp::ShowDatabaseManager()
{
    TMainFrame* frame = FWin.Frame();
    if (!frame || !frame->ThumbDatabase())
        return;
    TDatabaseManagerHost host;
    // The callbacks copy the frame pointer, not a reference to this function's local, so they
    // depend only on the frame staying alive.
    host.StopBackgroundWork = [frame] { frame->StopBackgroundWork(); };
    host.ResumeAfterChange = [frame] { frame->ResumeAfterDatabaseChange(); };
    host.ThumbWidth = [frame] { return frame->ThumbWidth(); };
    host.CurrentFolder = [frame] { return frame->CurrentFolder(); };
    host.IsFullScreen = [frame] { return frame->IsFullScreen(); };
    host.WorkerIdle = [frame] { return frame->WorkerIdle(); };
    host.OpenFolder = [](const QString& folder) { OpenWithShell(folder); };
    OpenThumbnailDatabaseManager(frame->DialogOwnerHandle(), *frame->ThumbDatabase(), host);
}

void TSettingsAndHelp::ShowAbout()
{
    // Built afresh on the stack for each call, unlike the settings and tips windows; its
    // connection ends with it.
    TAboutWindow about(&FWin);
    connect(&about, &TAboutWindow::DocumentationRequested, this, [this] { ShowDocumentation(); });
    FWin.CenterOnMainMonitor(&about);
    about.exec();
}

void TSettingsAndHelp::ShowTips(bool modal)
{
    if (!FTipsWindow) {
        FTipsWindow = new TTipsWindow(FindResourceFile(QStringLiteral("Tips.db"), FWin.ProgramFolder()), &FWin);
        // Connected only when the window is created. Doing it on each call would add connections,
        // and one request would then open the manual several times.
        connect(FTipsWindow, &TTipsWindow::DocumentationRequested, this, [this] { ShowDocumentation(); });
    }
    FWin.CenterOnMainMonitor(FTipsWindow);
    if (modal)
        FTipsWindow->exec();
    else
        FTipsWindow->show();
}

void TSettingsAndHelp::ShowDocumentation()
{
    if (!OpenManual(FWin.ProgramFolder()))
        ShowError(&FWin, QStringLiteral("The manual (doc/index.html) was not found beside the program."));
}
