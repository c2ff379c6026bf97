/*
 * Gathers the frame's widgets, timers, folder listing, thumbnail cache and player state in one
 * struct, next to the helper functions that work on them, and adds a scope guard for the busy
 * cursor. The helpers take few parameters, because folder, focused row, thumbnail size and current
 * movie are kept as fields between calls. Widgets are held by plain pointers that start as null,
 * while the timers, the cache and the worker flags are values that live exactly as long as the
 * struct.
 */
#pragma once
// Inside of TMainFrame: its widgets, timers and state, shared by the frame's source files
// (layout, views, listing, sorting, player panel).

#include "frame/mainframe.h"

#include "app/programsettings.h"
#include "browser/filelistmodel.h"
#include "browser/foldertree.h"
#include "browser/namemap.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/updatethumbsthread.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

// Forward declarations are enough for types held by pointer here; a source file that calls into
// one of them includes its header itself. NameMap, TThumbnailDatabase and TThumbWorkerFlags are
// held by value, so their headers have to be included above.
class QAction;
class QThread;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QSlider;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QItemSelectionModel;
class TFrameThumbsHost;
class TThumbnailDelegate;

struct TMainFrame::Impl {
    explicit Impl(TMainFrame* frame, TMainWin* owner);

    // Neither q nor mainWin has a default value, so the constructor must set both before a helper
    // uses them. As a nested type, Impl may reach the frame's private members through q.
    TMainFrame* q;
    TMainWin* mainWin;
    TProgramSettings* settings = nullptr;
    std::unique_ptr<TProgramSettings> ownSettings;

    // ---- Transport bar ----
    QWidget* controlPanel = nullptr;
    // Null until the widget is created, like the other widget pointers below; code that can run
    // before that must not dereference them.
    QToolButton* bntPlay = nullptr;
    QToolButton* bntPause = nullptr;
    QToolButton* bntStop = nullptr;
    QToolButton* bntPrevious = nullptr;
    QToolButton* bntNext = nullptr;
    QSlider* posSlider = nullptr;
    QLabel* posLabel = nullptr;
    QLabel* speakerOn = nullptr;
    QLabel* speakerOff = nullptr;
    QCheckBox* chkAudio = nullptr;
    QSlider* soundLevel = nullptr;
    QCheckBox* checkOriginalSize = nullptr;
    QToolButton* bntTree = nullptr;
    QToolButton* bntFullScreen2 = nullptr;

    // ---- Left panel ----
    QSplitter* mainSplitter = nullptr;   // left panel | shell panel
    QSplitter* leftSplitter = nullptr;   // tree over preview
    QWidget* leftPanel = nullptr;
    TFolderTree* tree = nullptr;
    QWidget* imageMainPanel = nullptr;
    QWidget* imageMainPanel1 = nullptr;
    QLabel* secondMonitorCaption = nullptr;
    QWidget* imagePanel = nullptr;
    QLabel* imageStatusText = nullptr;
    QToolButton* bntFullScreen3 = nullptr;
    TFlashPlayerControl* fpc = nullptr;

    // ---- Shell panel ----
    QWidget* shellPanel = nullptr;
    QWidget* toolBar = nullptr;
    QList<QToolButton*> hidingToolButtons; // disappear when the bar gets too narrow
    QToolButton* bntSmallIcons = nullptr;
    QToolButton* bntReport = nullptr;
    QToolButton* bntThumbnails = nullptr;
    QToolButton* bntRefresh = nullptr;
    QComboBox* sortCombo = nullptr;
    QComboBox* sizeCombo = nullptr;
    QComboBox* locationBox = nullptr;
    QToolButton* bntUp = nullptr;
    QStackedWidget* listStack = nullptr;
    QListView* listView = nullptr;       // small icons and thumbnails
    QTreeView* reportView = nullptr;     // report
    TFileListModel* model = nullptr;
    // One selection model stands beside two views. In Qt a view's setModel() installs a fresh
    // selection model, so a shared one has to be set after the model.
    QItemSelectionModel* selection = nullptr;
    QLabel* retrievingNotice = nullptr;
    QLabel* emptyNotice = nullptr;
    QLabel* countsPanel = nullptr;
    QLabel* selectionPanel = nullptr;
    QLabel* taggedPanel = nullptr;
    QProgressBar* thumbGauge = nullptr;

    // ---- Menus ----
    QMenu* filePopupMenu = nullptr;
    QAction* menuFullScreenFirst = nullptr;
    QAction* menuPlay = nullptr;
    QAction* menuPause = nullptr;
    QAction* menuStop = nullptr;
    QAction* menuPrevious = nullptr;
    QAction* menuNext = nullptr;
    QList<QAction*> menuFileActions; // need an existing current file
    QAction* menuFullScreenLast = nullptr;

    // ---- Timers ----
    QTimer goFullScreenTimer, smartRefreshTimer, folderChangedTimer, treeSyncTimer, thumbSizeTimer,
        listFocusTimer, regularCheckTimer, listEditTimer, positionTimer, drawTimer;
    int folderChangedTag = 0;
    int treeSyncTag = 0;

    // ---- Listing state ----
    QString currentFolder;
    QString requestedFolder;
    // ListFolder takes an empty path as the drives, so an empty value does not mean that nothing
    // is waiting; TMainFrame::FolderChangePending asks the timer instead.
    QString pendingFolder;
    QString itemToFocus;
    QStringList typeNames{QStringLiteral("N/A"), QStringLiteral("SWF")};
    // QSet compares strings exactly, case included: for "clip.swf" the key to look up is ".SWF",
    // with the dot and in upper case.
    QSet<QString> supportedExtensions{QStringLiteral(".SWF")};
    NameMap nameMap;
    int folderCount = 0;
    int fileCount = 0;
    // 64 bits wide, because a sum of file sizes can pass 2147483647 bytes, the limit of a 32-bit
    // int.
    qint64 totalSize = 0;
    bool virtualListing = false;
    bool treeEventsEnabled = false;
    // Rows count from 0, so -1 stands for no row; test for it before using this as an index.
    int focusIndex = -1;
    bool scrollToFocus = false;
    bool rememberedSelectionApplies = false;
    int rememberedSelectionIndex = -1;
    QString rememberedSelectionName;
    bool revealed = true;
    int listTag = 0;        // 1: the program changes the list; 2: items are being removed
    int sortComboTag = 0;
    int sizeComboTag = 0;
    bool repaintPending = false;
    bool fileNamesHidden = false;
    QString countsText;

    // ---- Thumbnails and worker ----
    int thumbSizeIndex = 2;
    // 120 x 90 belongs to size index 2 above; index, width and height describe one size and have
    // to change together.
    int thumbWidth = 120;
    int thumbHeight = 90;
    bool databaseOn = true;
    // Declared before workerFlags and thumbsHost, and members are destroyed in reverse order: the
    // host goes first, then the flags, then the database. Moving these lines changes what still
    // exists while the host's destructor runs.
    TThumbnailDatabase db;
    TThumbWorkerFlags workerFlags; // shared with the worker: the one record of whether it runs
    // The host is only forward-declared here, and deleting it needs the full type, so the file
    // that constructs or destroys Impl must include the host's header.
    std::unique_ptr<TFrameThumbsHost> thumbsHost;
    TThumbnailDelegate* thumbDelegate = nullptr;
    bool cacheLoading = false;

    // ---- Player state ----
    QString currentFile;
    QString shownFile;
    int currentIndex = -1;
    qint64 currentFileSize = 0;
    double currentFileDate = 0;
    QString currentDateText;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int typeIndex = 0;
    bool loading = false;
    QString playerStatus;
    QString nowPlaying;
    QString caption;
    bool seeking = false; // mouse down on the seek slider until mouse up

    // ---- Frame state ----
    ViewStyle style = Thumbnails;
    bool initialised = false;
    bool placed = false;
    bool mainWindowReady = false;
    int rememberedLeftWidth = 0;
    int rememberedPreviewHeight = 0;

    // ---- Helpers shared by the frame's files ----
    void BuildLayout();
    void BuildTransportBar();
    void BuildFilePopupMenu();
    void LayoutTransportBar();
    void LayoutToolBar();
    void CentreNotices();
    void ConnectTimers();
    void ApplyThumbSize(int index);
    bool Ready() const;
    QAbstractItemView* CurrentView() const;
    void SetCurrentRow(int row, bool select);
    void SelectRowsOnly(int row);
    void ScrollRowIntoView(int row, bool nearMiddle);
    int FocusedRow() const;
    void ListViewChange(int row);
    void ScanAndFill();
    void ListDrives();
    void RecordFolderInLocationBox(const QString& folder);
    void FolderChangedTimerTimer();
    void TreeSynchronizeTimerTimer();
    void RegularCheckTimerTimer();
    void UpdatePosition();
    void ConnectTransport();
    void SeekSliderChange(int value);
    void SeekToFrame(int value, bool play);
    void StartThumbWorker(bool skipCachePhase);
    void ApplyThumbDrawing();
    void CreatePlayerControl();
    void ShowFilePopupMenu(const QPoint& globalPos);
    void UpdateFilePopupMenu();
    void SortComboChange(int index);
    void ColumnClick(int column);
    void SetItemCaptions();
    void ApplyListHints();
    QString FolderWithSlash(const QString& path) const;
    QString FallbackFolder() const;
};

// Busy cursor for the length of a scope.
class TBusyCursor {
public:
    // Needs a named local variable: an unnamed temporary would end at its own semicolon. Scopes
    // can nest, as when one function holds a guard and calls another that makes its own.
    TBusyCursor();
    // Runs on an early return and during exception unwinding too, so callers need no cleanup of
    // their own.
    ~TBusyCursor();
    // A copy would run the destructor a second time for one construction. Deleting the copy
    // operations also keeps the compiler from supplying move operations.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
