#pragma once
// The main frame: the whole working surface of the main window. A thin owner that creates the
// parts, places them (TFrameLayout), wires them to each other and keeps the program's operation
// names in one place:
//     TFileListing   (browser/)  the file list: items, views, selection, sorting, cached pictures
//     TPlayerPanel   (player/)   the player, the transport bar, captions and status line
//     TThumbWorker   (thumbs/)   the thumbnail worker's run state; TFrameThumbsHost is its host
//     TThumbnailDatabase (thumbs/) the thumbnail cache
//     TFrameLayout   (frame/)    panels, tree, tool bar, location bar, status bar, view toggle
// The frame itself keeps the navigation state (requested folder, the tree's timers, the back and
// forward history in TFolderHistory, the location box) until the navigation part takes it over.
//
// The main window creates exactly one frame in its start-up sequence:
//     frame = new TMainFrame(&settings);     // then put it into the central panel
//     frame->Initialise();                   // database, size, sort order, volume, view
//     frame->RestorePanelSizes();            // after it is placed
//     frame->SetMainWindowReady(true);
//     frame->OpenStartFolder(path);          // or OpenFolderWithoutTree + SelectAndPlayFile
// and on closing calls SetMainWindowReady(false), then SaveFrameState() before writing the
// settings. Every public entry guards itself: nothing throws out of it.
// Thread: UI thread only.

#include "browser/filelisting.h"
#include "frame/folderhistory.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractItemView;
class TFileListModel;
class TFlashPlayerControl;
class TBrowserStrip;
class TFrameLayout;
class TFullScreenWindow;
class TFrameFavorites;
class TFrameFileOperations;
class TFrameTreeCommands;
class TFrameThumbsHost;
class TFolderMonitor;
class TPlayerPanel;
class TProgramSettings;
class TThumbnailDatabase;
class TThumbWorker;

class TMainFrame : public QWidget {
    Q_OBJECT
public:
    // `settings` is the program's settings object, read and written by every part; without one
    // (tools, tests) the frame keeps its own.
    explicit TMainFrame(TProgramSettings* settings, QWidget* parent = nullptr);
    ~TMainFrame() override;

    TProgramSettings& Settings();

    // ---- The parts ----
    TFileListing& Listing();
    TPlayerPanel& Player();
    TFrameLayout& Layout();
    TThumbWorker& Worker();
    // The file commands (copy, move, delete, rename, clipboard, drag and drop, programs).
    TFrameFileOperations& FileOperations();
    // Favorites: adding, opening, the menus that list them (frame/favorites.*).
    TFrameFavorites& Favorites();
    // The tree's root, refresh, popup root/favorites items and keys (frame/treecommands.*).
    TFrameTreeCommands& TreeCommands();

    // ---- Start-up and closing ----
    void Initialise();
    void RestorePanelSizes();
    void SaveFrameState();
    // The main window has finished its start-up (true) or begun closing (false): user events and
    // the worker's calls act only in between.
    void SetMainWindowReady(bool ready);
    bool MainWindowReady() const;
    bool Initialised() const;

    // ---- Navigation ----
    // `folder` is a folder path; an empty path or "*" lists the computer's drives.
    void ListFolder(const QString& folder);
    void OpenFolderNow(const QString& path);
    void OpenFolderViaTree(const QString& path);
    void OpenStartFolder(const QString& path);
    void OpenFolderWithoutTree(const QString& path);
    // A single movie opened from outside (start file, another instance) in a folder outside the
    // tree's root: the tree is rooted at the Desktop again, so that it can show where the movie is.
    void RootTreeToReach(const QString& folder);
    bool SelectAndPlayFile(const QString& path, bool scroll);
    void RevealList();
    QString FocusedItemPath() const;
    bool FocusedIsFolder() const;
    int FirstFocusedOrSelectedIndex() const;
    int FirstVisibleIndex() const;
    // A folder change is waiting for the folder-changed timer (the tree moved, a navigation ran).
    bool FolderChangePending() const;

    // ---- History and location box (frame/history.cpp) ----
    // Back and Forward land on the item that had the focus when the folder was left; a folder
    // gone since is stepped over. Up lists the parent, focusing the folder left.
    void GoBack();
    void GoForward();
    void GoUp();
    bool CanGoBack() const;
    bool CanGoForward() const;
    bool CanGoUp() const;
    const TFolderHistory& History() const;
    // Empties the back/forward history and the location box's list (asks first when `ask`).
    void ClearHistory(bool ask);
    // Opens a folder named by a user (location box, favorites, a second instance): relative to the
    // listed folder or "~"; a folder that does not exist is reported and nothing is opened.
    void NavigateToLocation(const QString& url);

    // ---- Following the disk (frame/changemonitor.cpp) ----
    // "Refresh": lists the folder again, the focused item focused again; cached pictures stay.
    void RefreshFolder();
    // "Completely Refresh": the folder's cached pictures are thrown away and made again.
    void CompletelyRefreshFolder();
    // Brings the list in line with the listed folder in place; returns the number of rows
    // removed, changed or added. Reads the folder on this thread (tests, tools).
    int SmartRefresh();
    // The same with the folder read on a pool thread, as the one-second timer does it while a
    // change was noticed: `SmartRefreshed` tells when it is done.
    void StartSmartRefresh();
    bool SmartRefreshing() const { return FSmartRefreshing; }
    // A change of the listed folder was noticed and is not applied yet.
    bool RefreshPending() const;
    int RefreshMarks() const;

    // ---- Sorting ----
    void SortList(int order);
    void SetSortComboSilently(int order);

    // ---- View styles and layout ----
    using ViewStyle = TFileListing::ViewStyle;
    static constexpr ViewStyle SmallIcons = TFileListing::SmallIcons;
    static constexpr ViewStyle Report = TFileListing::Report;
    static constexpr ViewStyle Thumbnails = TFileListing::Thumbnails;
    void SetViewStyle(ViewStyle style);
    ViewStyle CurrentViewStyle() const;
    void ToggleView(); // browser <-> windowed
    // ---- Full screen (frame/fullscreen.cpp) ----
    // Enters full screen on the main window's screen, or leaves it back to the view it came from.
    void ToggleFullScreen();
    // The same after `ms`, once the main window is ready (the full-screen buttons let their click
    // end first; a hand-over from another instance lets the listing start).
    void GoFullScreenSoon(int ms);
    TFullScreenWindow* FullScreenWindow() const { return FFullScreen; }
    // The full-screen window's browser strip; made with the window.
    TBrowserStrip* BrowserStrip() const { return FStrip; }
    // Leaves full screen the way Esc does: when the main window is hidden and the settings do not
    // ask to go back to the browser, the program ends (the player menu's "Close", the strip list's
    // middle button).
    void CloseFullScreen();
    // The strip's "Close": back to the browser, showing the main window if it was hidden.
    void LeaveFullScreenToBrowser();
    // The strip's "Terminate the Application": the program ends.
    void TerminateFromFullScreen();
    // Opens the strip under the pointer again after one of its buttons ran a dialog.
    void ShowBrowserStrip();
    // The selection is one for both lists; what follows a switch is which list shows the focused
    // item: the strip's (`toMain` false) or the main list's, which is also scrolled to it.
    void SyncListSelection(bool toMain);
    // ---- Second monitor (frame/secondmonitor.cpp) ----
    // The player alone on another screen while the browser stays here; nothing with one screen.
    void ShowOnSecondMonitor(bool show);
    bool OnSecondMonitor() const { return FOnSecondMonitor; }
    // -1 with one screen, else the first screen that does not show the main window.
    int SecondMonitorIndex() const;
    QWidget* SecondMonitorWindow() const { return FSecondMonitor; }
    bool IsFullScreen() const;
    bool IsBrowserView() const;
    bool IsWindowedView() const;
    QAbstractItemView* ActiveListView() const;
    QWidget* DialogOwnerHandle() const;

    // ---- Shared operations ----
    void StopBackgroundWork();
    void SelectIndexAfterRemoval(int index);
    void EnsureFocusedSelected();
    void ScrollSelectionIntoView();
    void OpenFolderInFileManager();
    void ShowEmptyNotice(bool on);
    void ShowRetrievingNotice(bool on);

    // ---- Player panel ----
    // A size <= 0 or a date <= 0 (days since 1899-12-30) are read from the file.
    void OpenMovie(const QString& path, qint64 size, double date, bool force);
    void ClearCurrentMovie();
    void Play();
    void Pause();
    void StopMovie();
    void PreviousFile(bool wrap);
    void NextFile(bool wrap);
    // Whether NextFile (forward) or PreviousFile with `wrap` would move to another movie now.
    bool CanStepFile(bool forward, bool wrap) const;
    void SelectFirstFile();
    void SelectLastFile();
    void SelectFileItem(int index, bool select, bool makeVisible);
    void SyncCurrentIndex();
    bool ReloadIfChanged();
    void UpdateCaptions();
    void UpdatePlayerStatus();
    TFlashPlayerControl* PlayerControl() const;
    // "Movie Information" for the movie shown (a modal window); nothing without one.
    void ShowMovieFacts();

    // ---- State other parts read ----
    QString CurrentFolder() const; // trailing '/', "*" for the drives, empty before the first listing
    QString RequestedFolder() const;
    QString CurrentFile() const;
    QString ShownFile() const;
    int CurrentIndex() const;
    QString CountsText() const; // the status line's counts
    QString PlayerStatusText() const;
    QString NowPlayingText() const;
    QString WindowCaption() const;
    int ThumbWidth() const;
    int ThumbHeight() const;
    bool DatabaseOn() const;
    bool StopRequested() const;
    QString ItemToFocus() const;
    void SetItemToFocus(const QString& upperCasePath);
    TFileListModel* ListModel() const;

    // ---- Thumbnail size and database (frame/thumbsize.cpp) ----
    // The frame's database object, whether it is on or off.
    TThumbnailDatabase* ThumbDatabase();
    bool WorkerIdle() const;
    // Asks "Do you want to change the thumbnail size to W x H ?" and applies the size on Yes;
    // on No the size boxes go back to the size in force. Nothing when it is the size in force.
    void RequestThumbnailSize(int sizeIndex);
    // Throws the cache away (the pictures are made for one size), re-creates the database and
    // makes the visible thumbnails again at the new size.
    void ApplyThumbnailSize(int sizeIndex);
    // After the database was emptied or trimmed: the listed folder's slot again, then the worker.
    void ResumeAfterDatabaseChange();
    // The database choice of the settings window, before the program ends.
    void SetDatabaseOn(bool on);
    // Colours, borders, file names and hints of the list, and the folder tree's colours and
    // hover highlight, as the settings say now (frame/appearance.cpp).
    void ApplyAppearance();

signals:
    // The thumbnail size in force changed (index 0..4).
    void ThumbnailSizeChanged(int sizeIndex);
    // The main window shows these in its status bar and title.
    void NowPlayingTextChanged(const QString& text);
    void WindowCaptionChanged(const QString& caption);
    // The browser view (true) or the windowed view (false) is shown now.
    void ViewToggled(bool browserView);
    // Full screen began, or ended (`byEscape`: the user pressed Esc in it).
    void FullScreenEntered();
    void FullScreenLeft(bool byEscape);
    // The back/forward history, the location box or the listed folder changed: whoever mirrors
    // the history buttons follows.
    void HistoryChanged();
    // The strip's "Close" asks that the main window comes back whatever hid it.
    void KeepBrowserRequested();
    // The strip's "Terminate the Application": the main window closes.
    void TerminateRequested();
    // A smart refresh ended with this many rows removed, changed or added.
    void SmartRefreshed(int changes);

private:
    void ConnectParts();
    void ListFolderNow(const QString& folder);
    void MoveTreeToListedFolder(const QString& asked);
    void UpdateReady();
    void MovieFocused(int row);
    void DirTreeChange(const QString& folder);
    void FolderChangedTimerTimer();
    void TreeSynchronizeTimerTimer();
    void RegularCheckTimerTimer();
    void ConnectHistory();
    void ConnectChangeMonitor();
    QString MonitoredFolder() const;
    void WatchListedFolder();
    void SmartRefreshTimerTimer();
    int FinishSmartRefresh(std::optional<TFolderScanResult> scan);
    void AddToHistory(const QString& folder, const QString& leftFocus);
    void UpdateHistoryButtons();
    void WalkHistory(int direction);
    void LocationEntered(const QString& text);
    void RestoreLocationText();
    void RecordFolderInLocationBox(const QString& folder);
    void LoadFolderHistory();
    void SaveFolderHistory();
    void ApplyThumbSize(int index);
    void ConnectSizeCombo();
    QString FallbackFolder() const;
    void EnterFullScreen();
    void MakeFullScreenWindow();
    void ShowFirstTimeMessage();
    void LeaveFullScreen(bool byEscape);
    TThumbnailDatabase* DatabaseInUse();

    TProgramSettings* FSettings = nullptr;
    std::unique_ptr<TProgramSettings> FOwnSettings;
    std::unique_ptr<TThumbnailDatabase> FDatabase;
    std::unique_ptr<TThumbWorker> FWorker;
    TFileListing* FListing = nullptr;
    TPlayerPanel* FPlayer = nullptr;
    TFrameLayout* FLayout = nullptr;
    TFrameFileOperations* FFileOps = nullptr;
    TFrameFavorites* FFavorites = nullptr;
    TFrameTreeCommands* FTreeCommands = nullptr;
    std::unique_ptr<TFrameThumbsHost> FThumbsHost;

    // ---- Navigation state ----
    QString FRequestedFolder;
    QString FPendingFolder;
    bool FTreeEventsEnabled = false;
    bool FListingNow = false; // ListFolder runs; another asked for meanwhile is queued
    bool FFolderQueued = false;
    QString FQueuedFolder;
    bool FInTreeSync = false; // the tree-sync timer's handler runs
    QTimer FFolderChangedTimer, FTreeSyncTimer, FRegularCheckTimer;
    TFolderHistory FHistory;
    QString FHistoryWalkTarget; // Back/Forward list this folder: it is no new entry
    TFolderMonitor* FMonitor = nullptr;
    QTimer FSmartRefreshTimer;
    bool FSmartRefreshing = false;

    TFullScreenWindow* FFullScreen = nullptr; // made on first use, kept for the next
    TBrowserStrip* FStrip = nullptr;          // lives in FFullScreen
    QTimer FGoFullScreenTimer;
    bool FTogglingFullScreen = false;
    QWidget* FSecondMonitor = nullptr; // made on first use
    bool FOnSecondMonitor = false;
    void KeepOnOtherMonitor();

    bool FDatabaseOn = true;
    bool FInitialised = false;
    bool FMainWindowReady = false;
};
