// The frame: creating and wiring its parts, start-up and closing, and the operations that span
// several parts.
#include "frame/mainframe.h"

#include "browser/filelistmodel.h"
#include "browser/foldertree.h"
#include "dialogs/moviefactsdialog.h"
#include "fileops/filetests.h"
#include "fileops/guarded.h"
#include "fileops/pathhelpers.h"
#include "fileops/shellservices.h"
#include "fileops/windowhelpers.h"
#include "frame/browserstrip.h"
#include "frame/favorites.h"
#include "frame/fileoperations.h"
#include "frame/foldermonitor.h"
#include "frame/framelayout.h"
#include "frame/fullscreengestures.h"
#include "frame/fullscreenwindow.h"
#include "frame/thumbshost.h"
#include "frame/treecommands.h"
#include "player/flashplayercontrol.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"
#include "settings/settingsfolder.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/thumbworker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QToolButton>

// Builds the parts in the order they depend on each other: the worker and the database come first,
// then the player and the listing, then the layout that arranges those two, and last the thumbnail
// host, which needs the layout's gauge. Saved state is mostly left for Initialise, so a frame that
// is only constructed is not yet ready.
TMainFrame::TMainFrame(TProgramSettings* settings, QWidget* parent)
    : QWidget(parent), FSettings(settings), FDatabase(std::make_unique<TThumbnailDatabase>()),
      FWorker(std::make_unique<TThumbWorker>())
{
    setObjectName(QStringLiteral("FrImageViewer"));
    // With no settings passed in, the frame creates and owns a set. Either way FSettings is
    // non-null from here on, and the rest of the class dereferences it without a test.
    if (!FSettings) {
        FOwnSettings = std::make_unique<TProgramSettings>();
        FSettings = FOwnSettings.get();
    }
    FMonitor = new TFolderMonitor(this);
    FPlayer = new TPlayerPanel(*FSettings, this);
    FListing = new TFileListing(*FSettings, *FWorker, this);
    FLayout = new TFrameLayout(this, *FPlayer, *FListing);
    // The database and the readiness are handed over as functions, not values: both can change
    // after this point, and the host gets the state of the moment each time it asks.
    FThumbsHost = std::make_unique<TFrameThumbsHost>(
        *FWorker, *FListing, *FSettings, *FLayout->ThumbGauge(), [this] { return DatabaseInUse(); },
        [this] { return MainWindowReady(); });
    // Gives the strip's list only while it can be seen, that is in full screen with the strip
    // open; nullptr at other times.
    FThumbsHost->ShownStripList = [this]() -> QAbstractItemView* {
        return IsFullScreen() && FFullScreen->StripShown() ? FStrip->List() : nullptr;
    };
    // The worker learns of its host only now, when the host is complete and its strip function is
    // set.
    FWorker->SetHost(FThumbsHost.get());
    // Starting a single-shot timer that is already running begins its wait again, so a burst of
    // starts ends in one timeout.
    for (QTimer* t : {&FFolderChangedTimer, &FTreeSyncTimer})
        t->setSingleShot(true);
    // Only the interval is set here; Initialise starts the timer.
    FRegularCheckTimer.setInterval(3000);
    Guarded([&] {
        FLayout->Tree()->Model()->SetShowHidden(FSettings->ShowHiddenFiles);
        FDatabase->LoadLocation(SettingsFolder());
        // The flag is copied once the location has been loaded. DatabaseInUse and Initialise go by
        // this copy and do not ask the database again.
        FDatabaseOn = FDatabase->DatabaseOn();
        FLayout->LocationBox()->clearEditText();
        resize(932, 545);
    });
    // Needs the player, the listing and the layout, whose signals it connects, but none of the
    // three command objects created below.
    ConnectParts();
    FFileOps = new TFrameFileOperations(*this);
    FFavorites = new TFrameFavorites(*this);
    // Has to follow the file operations, because it is built with their tree menu.
    FTreeCommands = new TFrameTreeCommands(*this, FFileOps->TreeMenu());
    ConnectChangeMonitor();
    // No pointer is kept: the destructor finds the object again among the frame's direct children.
    new TFullScreenGestures(*this);
}

// The order here is the point: first the borrowed widgets return, then the sources of new work
// stop, then the worker ends, and only then are objects deleted. Moving a deletion above
// StopBackgroundWork would let the worker reach parts that are gone.
TMainFrame::~TMainFrame()
{
    // The stage and the picture go home before the windows go.
    if (IsFullScreen())
        LeaveFullScreen(false);
    ShowOnSecondMonitor(false);
    // No timer may start new work while the worker's stop below runs events.
    for (QTimer* t :
         {&FFolderChangedTimer, &FTreeSyncTimer, &FRegularCheckTimer, &FSmartRefreshTimer, &FGoFullScreenTimer})
        t->stop();
    // Nor may a folder reading still under way deliver its rows: its watcher goes now.
    qDeleteAll(findChildren<QFutureWatcherBase*>(Qt::FindDirectChildrenOnly));
    FPlayer->StopTimers();
    // The worker reaches the list and the database through the frame: it ends first.
    StopBackgroundWork();
    // The file commands watch the views' events: they go before the views, so that no event of a
    // view being torn down reaches them.
    delete FTreeCommands;
    FTreeCommands = nullptr;
    // Goes after the tree commands, which were built with its menu: the reverse of the order of
    // creation.
    delete FFileOps;
    FFileOps = nullptr;
    delete findChild<TFullScreenGestures*>(QString(), Qt::FindDirectChildrenOnly);
    // Children go first, while the state their handlers reach is still alive.
    const QObjectList kids = children();
    // Left to the base class, the children would be deleted only after this class's members, such
    // as the worker and the database, had been destroyed. The loop runs over a copy of the list
    // because each deleted child removes itself from the frame's own list.
    for (QObject* child : kids)
        delete child;
}

// The parts do not call each other; their signals meet here and the frame passes them on. Runs
// once, from the constructor: a second run would double the lambda connections, and each click
// would then act twice.
void TMainFrame::ConnectParts()
{
    TFolderTree* tree = FLayout->Tree();
    connect(tree, &TFolderTree::FolderSelected, this, [this](const QString& folder) { DirTreeChange(folder); });
    connect(&FFolderChangedTimer, &QTimer::timeout, this, [this] { FolderChangedTimerTimer(); });
    connect(&FTreeSyncTimer, &QTimer::timeout, this, [this] { TreeSynchronizeTimerTimer(); });
    ConnectSizeCombo();
    connect(&FRegularCheckTimer, &QTimer::timeout, this, [this] { RegularCheckTimerTimer(); });

    // The listing tells; the player and the status bar follow.
    connect(FListing, &TFileListing::MovieFocused, this, [this](int row) { Guarded([&] { MovieFocused(row); }); });
    connect(FListing, &TFileListing::PlayingIndexChanged, this,
            [this](int row) { FPlayer->SetListPosition(row, FListing->FolderCount(), FListing->FileCount()); });
    connect(FListing, &TFileListing::NoMovieToPlay, this, [this] { ClearCurrentMovie(); });
    connect(FListing, &TFileListing::FolderActivated, this, [this](const QString& path) { OpenFolderViaTree(path); });
    connect(FListing, &TFileListing::CountsTextChanged, FLayout->CountsPanel(), &QLabel::setText);

    // The player tells; the list and the window follow.
    connect(FPlayer, &TPlayerPanel::PreviousFileRequested, this, [this] { PreviousFile(FSettings->RepeatMode); });
    // RepeatMode is read when the request arrives, so a changed setting counts from the next step
    // on without reconnecting.
    connect(FPlayer, &TPlayerPanel::NextFileRequested, this, [this] { NextFile(FSettings->RepeatMode); });
    connect(FPlayer, &TPlayerPanel::OpenFolderInFileManagerRequested, this, [this] { OpenFolderInFileManager(); });
    connect(FPlayer, &TPlayerPanel::MovieFactsRequested, this, [this] { Guarded([&] { ShowMovieFacts(); }); });
    // In full screen with the strip closed there is no list to see: the movie keeps the keys.
    connect(FPlayer, &TPlayerPanel::FocusBackToList, this, [this] {
        if (IsFullScreen() && !FFullScreen->StripShown())
            FocusIfActive(PlayerControl());
        else
            FocusIfActive(ActiveListView());
    });
    connect(FPlayer, &TPlayerPanel::NowPlayingTextChanged, this, &TMainFrame::NowPlayingTextChanged);
    connect(FPlayer, &TPlayerPanel::WindowCaptionChanged, this, [this](const QString& caption) {
        // When the frame sits inside another window, that window gets the title. When the frame is
        // itself the top-level window, window() returns the frame and only the signal goes out.
        if (window() != this)
            window()->setWindowTitle(caption);
        emit WindowCaptionChanged(caption);
    });
    connect(FPlayer->ViewToggleButton(), &QToolButton::clicked, this, [this] { ToggleView(); });
    // A positive delay goes through the single-shot timer; zero or less switches at once.
    connect(FPlayer, &TPlayerPanel::FullScreenRequested, this, [this](int delayMs) {
        if (delayMs > 0)
            GoFullScreenSoon(delayMs);
        else
            ToggleFullScreen();
    });
    FGoFullScreenTimer.setSingleShot(true);
    // Readiness is tested when the timer fires, not when it was started, since it may have changed
    // during the wait.
    connect(&FGoFullScreenTimer, &QTimer::timeout, this, [this] {
        if (MainWindowReady())
            ToggleFullScreen();
    });

    // The frame's own bars.
    for (ViewStyle style : {SmallIcons, Report, Thumbnails})
        connect(FLayout->ViewStyleButton(style), &QToolButton::clicked, this, [this, style] { SetViewStyle(style); });
    ConnectHistory();
}

TProgramSettings& TMainFrame::Settings() { return *FSettings; }
TFileListing& TMainFrame::Listing() { return *FListing; }
TPlayerPanel& TMainFrame::Player() { return *FPlayer; }
TFrameLayout& TMainFrame::Layout() { return *FLayout; }
TThumbWorker& TMainFrame::Worker() { return *FWorker; }

// The database object exists even while the database is switched off, so callers must go through
// here and be prepared for nullptr.
TThumbnailDatabase* TMainFrame::DatabaseInUse() { return FDatabaseOn ? FDatabase.get() : nullptr; }
// This reference and the two below are valid only from the end of the constructor until the
// destructor deletes the objects behind them.
TFrameFileOperations& TMainFrame::FileOperations() { return *FFileOps; }
TFrameFavorites& TMainFrame::Favorites() { return *FFavorites; }
TFrameTreeCommands& TMainFrame::TreeCommands() { return *FTreeCommands; }

// The listing and the player hold their own copies of the readiness, so this must run after each
// change of FInitialised or FMainWindowReady. The player also gets FInitialised by itself, because
// it can be true while the frame as a whole is not ready.
void TMainFrame::UpdateReady()
{
    const bool ready = MainWindowReady();
    FListing->SetReady(ready);
    FPlayer->SetReady(ready);
    FPlayer->SetInitialised(FInitialised);
}

// The combo box and the signal take the index read back from the listing, not the argument, so
// they show what the listing really uses. The blocker keeps the combo from reporting this change
// as a choice of the user; the frame's own signal still goes out.
void TMainFrame::ApplyThumbSize(int index)
{
    FListing->SetThumbSizeIndex(index);
    const QSignalBlocker quiet(FLayout->SizeCombo());
    FLayout->SizeCombo()->setCurrentIndex(FListing->ThumbSizeIndex());
    emit ThumbnailSizeChanged(FListing->ThumbSizeIndex());
}

// ---- Start-up and closing ----

void TMainFrame::Initialise()
{
    Guarded([&] {
        TProgramSettings& s = *FSettings;
        // Copied before the other steps run, so the view chosen further down is the saved one even
        // if a step in between touches the setting.
        const int style = s.BrowserType;
        FListing->ReadSettings();

        // The thumbnail size kept with the cached pictures wins over the setting.
        int sizeIndex = s.ThumbnailSize;
        if (FDatabaseOn) {
            // The -1 stands unless OpenAtStartup delivers an index, and a negative answer keeps
            // the setting. Zero is a real index and wins: with a setting of 2, an answer of 0
            // gives 0 and an answer of -1 gives 2.
            int stored = -1;
            Guarded([&] { stored = FDatabase->OpenAtStartup(s.ThumbnailSize); });
            if (stored >= 0)
                sizeIndex = stored;
        }
        ApplyThumbSize(sizeIndex);
        if (!s.LastFolderRoot.isEmpty()) {
            // A saved root that is no longer a folder is dropped from the settings too, so it is
            // not tried again at the next start. A root that is set also limits
            // NavigateToLocation, which refuses folders outside it.
            if (QFileInfo(s.LastFolderRoot).isDir())
                FLayout->Tree()->Model()->SetRoot(s.LastFolderRoot);
            else
                s.LastFolderRoot.clear();
        }

        // With no folder listed, CanGoUp answers false and RestoreLocationText has no path to
        // show.
        FListing->SetCurrentFolder(QString());
        LoadFolderHistory();
        FListing->SetSortOrderFromSettings();
        FPlayer->ReadSettings();

        // Anything but a known style: thumbnails.
        const ViewStyle wanted = style == 0 ? SmallIcons : style == 1 ? Report : Thumbnails;
        FListing->ForgetViewStyle();
        SetViewStyle(wanted);
        FPlayer->StartTimers();
        FRegularCheckTimer.start();
        FSmartRefreshTimer.start();
        // Set last: until then MainWindowReady is false, so the regular check and navigation
        // return early. If a step above throws, this line is not reached and the frame stays not
        // ready.
        FInitialised = true;
        UpdateReady();
    });
}

void TMainFrame::RestorePanelSizes()
{
    Guarded([&] { FLayout->RestorePanelSizes(*FSettings, FListing->ThumbWidth()); });
}

// Saves and shuts down in one pass. Sizes, recent folders and player settings are read from live
// parts, so they are saved before the movie, the player control and the listing are closed.
void TMainFrame::SaveFrameState()
{
    Guarded([&] {
        if (IsFullScreen())
            LeaveFullScreen(false);
        ShowOnSecondMonitor(false);
        TProgramSettings& s = *FSettings;
        // The worker stops before the database closes, since its host hands it that database for
        // as long as it runs.
        StopBackgroundWork();
        Guarded([&] { FDatabase->Close(); });
        FPlayer->StopTimers();
        FRegularCheckTimer.stop();
        FSmartRefreshTimer.stop();
        FMonitor->Off();
        s.ThumbnailSize = FListing->ThumbSizeIndex();
        const QString treeFolder = FLayout->Tree()->SelectedFolder();
        // With nothing selected in the tree, the path saved earlier is kept and not overwritten
        // with an empty one.
        if (!treeFolder.isEmpty())
            s.ImageViewerPath = treeFolder;
        FPlayer->SaveSettings();
        FLayout->SavePanelSizes(s, width());
        SaveFolderHistory();
        ClearCurrentMovie();
        FPlayer->DestroyControl();
        FListing->Close();
    });
}

void TMainFrame::SetMainWindowReady(bool ready)
{
    FMainWindowReady = ready;
    UpdateReady();
}

// Two conditions from two sides: Initialise has finished, and the owner has called
// SetMainWindowReady(true). They may come in either order, as both paths end in UpdateReady.
bool TMainFrame::MainWindowReady() const { return FInitialised && FMainWindowReady; }
bool TMainFrame::Initialised() const { return FInitialised; }

void TMainFrame::StopBackgroundWork() { FWorker->Stop(); }

void TMainFrame::RegularCheckTimerTimer()
{
    if (!MainWindowReady())
        return;
    Guarded([&] {
        // The reload comes first, so that the index is matched against the file the player holds
        // afterwards.
        ReloadIfChanged();
        SyncCurrentIndex();
    });
}

// ---- View ----

TMainFrame::ViewStyle TMainFrame::CurrentViewStyle() const { return FListing->CurrentViewStyle(); }

void TMainFrame::SetViewStyle(ViewStyle style)
{
    FListing->SetViewStyle(style);
    FLayout->ShowViewStyle(FListing->CurrentViewStyle());
}

// In full screen both this and IsBrowserView are false, so one is not the negation of the other.
bool TMainFrame::IsWindowedView() const { return !IsFullScreen() && !FLayout->BrowserShown(); }
bool TMainFrame::IsBrowserView() const { return !IsFullScreen() && FLayout->BrowserShown(); }
// In full screen this is the strip's list even while the strip is closed. Code that is about to
// move the focus there has to check StripShown first, as the FocusBackToList handler does.
QAbstractItemView* TMainFrame::ActiveListView() const
{
    if (IsFullScreen() && FStrip)
        return FStrip->List();
    return FListing->ActiveView();
}

void TMainFrame::ToggleView()
{
    if (IsFullScreen())
        return;
    Guarded([&] {
        // The windowed view takes the player back into the main window.
        if (FLayout->BrowserShown())
            ShowOnSecondMonitor(false);
        // The result tells which view is showing now, after the switch: true for the browser.
        const bool browser = FLayout->ToggleView();
        if (browser && FSettings->PreviewOn2ndScreen)
            ShowOnSecondMonitor(true);
        // Sent after the layout has changed, so receivers that ask IsBrowserView get the new
        // answer.
        emit ViewToggled(browser);
        if (browser) {
            ScrollSelectionIntoView();
            const QString current = CurrentFolder();
            // The tree is brought into line only if it points elsewhere and the listed folder
            // still exists; an empty current folder fails the isDir test.
            if (FLayout->Tree()->SelectedFolder() != current && QFileInfo(current).isDir())
                FTreeSyncTimer.start(100);
            FocusIfActive(ActiveListView());
        }
    });
}

// ---- Operations spanning the parts ----

void TMainFrame::SelectIndexAfterRemoval(int index) { FListing->SelectIndexAfterRemoval(index); }
void TMainFrame::EnsureFocusedSelected() { FListing->EnsureFocusedSelected(); }
void TMainFrame::ScrollSelectionIntoView() { FListing->ScrollSelectionIntoView(); }
void TMainFrame::ShowEmptyNotice(bool on) { FListing->ShowEmptyNotice(on); }
void TMainFrame::ShowRetrievingNotice(bool on) { FListing->ShowRetrievingNotice(on); }
void TMainFrame::RevealList() { FListing->RevealList(); }
QString TMainFrame::FocusedItemPath() const { return FListing->FocusedItemPath(); }
bool TMainFrame::FocusedIsFolder() const { return FListing->FocusedIsFolder(); }
int TMainFrame::FirstFocusedOrSelectedIndex() const { return FListing->FirstFocusedOrSelectedIndex(); }
int TMainFrame::FirstVisibleIndex() const { return FListing->FirstVisibleIndex(); }
void TMainFrame::SetSortComboSilently(int order) { FListing->SetSortComboSilently(order); }
void TMainFrame::SortList(int order) { FListing->SortList(order, FPlayer->CurrentFile()); }

void TMainFrame::OpenFolderInFileManager()
{
    const QString current = CurrentFolder();
    // A folder that has been deleted since it was listed is passed over without a message.
    if (!current.isEmpty() && QFileInfo(current).isDir())
        OpenWithShell(current);
}

// ---- Player ----

void TMainFrame::ShowMovieFacts()
{
    TFlashPlayerControl* control = PlayerControl();
    // The shared pointer keeps the movie alive while the dialog is open. exec() runs an event
    // loop, so the regular check can reload the player meanwhile, and the dialog holds a reference
    // to this movie.
    const std::shared_ptr<const swf::Movie> movie = control ? control->LoadedMovie() : nullptr;
    if (!movie)
        return;
    const QString path = control->Movie();
    const QFileInfo file(path);
    // A size of -1 tells the dialog that there is no such file on disk.
    TMovieFactsDialog dialog(path, *movie, file.exists() ? file.size() : -1, DialogOwnerHandle());
    dialog.exec();
}

// The user focused a movie in the list: play it unless it is the one playing.
void TMainFrame::MovieFocused(int row)
{
    const TMyMCThumbnailPtr item = FListing->Model()->Item(row);
    // Paths are compared, not rows, so focusing the playing movie again does not restart it, even
    // if its row has changed.
    if (!item || item->FullPath() == FPlayer->CurrentFile())
        return;
    FListing->SetPlayingIndex(row);
    FPlayer->OpenMovie(item->FullPath(), item->FileSize, item->FileDate, false);
}

void TMainFrame::OpenMovie(const QString& path, qint64 size, double date, bool force)
{
    FPlayer->OpenMovie(path, size, date, force);
}

void TMainFrame::ClearCurrentMovie() { FPlayer->ClearCurrentMovie(); }
void TMainFrame::Play() { FPlayer->Play(); }
void TMainFrame::Pause() { FPlayer->Pause(); }
void TMainFrame::StopMovie() { FPlayer->StopMovie(); }
void TMainFrame::NextFile(bool wrap)
{
    Guarded([&] { FListing->NextFile(wrap, IsBrowserView()); });
}
void TMainFrame::PreviousFile(bool wrap)
{
    Guarded([&] { FListing->PreviousFile(wrap, IsBrowserView()); });
}
// Tells whether a step would lead to another movie, without taking it. Say rows 0 and 1 are
// folders, rows 2 to 4 are movies and row 2 is playing: forward finds movie 3 and gives true; back
// finds folder 1, so the answer depends on wrap, which is enough here because there are three
// movies.
bool TMainFrame::CanStepFile(bool forward, bool wrap) const
{
    const int files = FListing->FileCount();
    if (files <= 0)
        return false;
    const int count = FListing->Model()->Count();
    const int index = FListing->PlayingIndex();
    if (index < 0 || index >= count)
        return true; // the first movie is chosen
    const TMyMCThumbnailPtr neighbour = FListing->Model()->Item(forward ? index + 1 : index - 1);
    // Going back from row 0 asks for row -1; the index test keeps whatever comes back from
    // counting as a neighbour.
    if (neighbour && !neighbour->IsFolder && (forward || index > 0))
        return true;
    // Wrapping round to the same single movie changes nothing.
    return wrap && files > 1;
}

void TMainFrame::SelectFirstFile() { FListing->SelectFirstFile(IsBrowserView()); }
void TMainFrame::SelectLastFile() { FListing->SelectLastFile(IsBrowserView()); }

void TMainFrame::SelectFileItem(int index, bool select, bool makeVisible)
{
    FListing->SelectFileItem(index, select, makeVisible);
}

// The listing is given the path and finds the row itself, because rows shift when the list
// changes.
void TMainFrame::SyncCurrentIndex() { FListing->SyncPlayingIndex(FPlayer->CurrentFile()); }
bool TMainFrame::ReloadIfChanged() { return FPlayer->ReloadIfChanged(); }
void TMainFrame::UpdateCaptions() { FPlayer->UpdateCaptions(); }
void TMainFrame::UpdatePlayerStatus() { FPlayer->UpdatePlayerStatus(); }
TFlashPlayerControl* TMainFrame::PlayerControl() const { return FPlayer->PlayerControl(); }

// Plays a file only if it is both in the list and still on disk. True means that the player was
// asked to open it, not that the movie loaded; the flag is set last, so an early return leaves it
// false.
bool TMainFrame::SelectAndPlayFile(const QString& path, bool scroll)
{
    bool played = false;
    Guarded([&] {
        const int row = FListing->IndexOfMovie(path);
        if (row < 0 || !IsExistingFile(path))
            return;
        const TMyMCThumbnailPtr item = FListing->Model()->Item(row);
        SelectFileItem(row, true, scroll);
        OpenMovie(path, item->FileSize, item->FileDate, false);
        played = true;
    });
    return played;
}

// ---- State ----

QString TMainFrame::CurrentFolder() const { return FListing->CurrentFolder(); }
QString TMainFrame::RequestedFolder() const { return FRequestedFolder; }
QString TMainFrame::CurrentFile() const { return FPlayer->CurrentFile(); }
QString TMainFrame::ShownFile() const { return FPlayer->ShownFile(); }
// Can lie outside the list: CanStepFile takes a value below 0, or one not below the row count, to
// mean that no movie is chosen.
int TMainFrame::CurrentIndex() const { return FListing->PlayingIndex(); }
QString TMainFrame::CountsText() const { return FListing->CountsText(); }
QString TMainFrame::PlayerStatusText() const { return FPlayer->PlayerStatusText(); }
QString TMainFrame::NowPlayingText() const { return FPlayer->NowPlayingText(); }
QString TMainFrame::WindowCaption() const { return FPlayer->WindowCaption(); }
int TMainFrame::ThumbWidth() const { return FListing->ThumbWidth(); }
int TMainFrame::ThumbHeight() const { return FListing->ThumbHeight(); }
bool TMainFrame::DatabaseOn() const { return FDatabaseOn; }
bool TMainFrame::StopRequested() const { return FWorker->StopRequested(); }
QString TMainFrame::ItemToFocus() const { return FListing->ItemToFocus(); }
void TMainFrame::SetItemToFocus(const QString& path) { FListing->SetItemToFocus(path); }
TFileListModel* TMainFrame::ListModel() const { return FListing->Model(); }
