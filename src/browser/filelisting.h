#pragma once
// The file list of the browser: one folder's items, the views that show them (small icons,
// report, thumbnails), the shared selection, the sort order and the cached pictures of a listing.
//
// Owns: the item model, the name map, the list and report views with their one selection, the
// thumbnail delegate, the sort combo, the "retrieving" and "empty" notices, the listing's counts,
// the view style and the thumbnail size, and which row holds the movie the player shows.
// Reads: the settings and the thumbnail database it is given. Every change to the rows first
// stops the thumbnail worker it is given, because the worker reads the items.
// Tells upward by signals: a movie got the focus, the playing row moved, no movie is left to play,
// a folder was activated, the counts changed.
// Thread: UI thread only.

#include "browser/folderscan.h"
#include "thumbs/mcthumbnail.h"
#include "thumbs/namemap.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

class QAbstractItemView;
class QComboBox;
class QItemSelectionModel;
class QLabel;
class QListView;
class QStackedWidget;
class QTreeView;
class QWidget;
class TFileListModel;
class TProgramSettings;
class TThumbnailDatabase;
class TThumbnailDelegate;
class TThumbWorker;

class TFileListing : public QObject {
    Q_OBJECT
public:
    enum ViewStyle { SmallIcons = 0, Report = 1, Thumbnails = 2 };

    // `parent` holds the list area and the sort combo until the frame's layout places them.
    TFileListing(TProgramSettings& settings, TThumbWorker& worker, QWidget* parent);
    ~TFileListing() override;

    // ---- Widgets the frame's layout places ----
    QWidget* ListArea() const; // "ListArea": the stacked views with the notices over them
    QComboBox* SortCombo() const;

    // ---- State the frame hands down ----
    void SetReady(bool ready);   // user events act only once the window is ready
    void SetFullScreen(bool on); // the focus stays with the full-screen window
    void ReadSettings();         // extensions, hidden names, list hints, list colours
    // After the settings window changed colours, borders, file names or hints: everything the
    // list draws follows the settings again.
    void ApplyAppearance();
    void SetSortOrderFromSettings();

    // ---- Listing ----
    // Lists the folder (with trailing '/'): scan, sort, fill, then the first screenful of cached
    // pictures from `db` (null: none), and starts the worker on the rest. `fullArea` tells
    // whether the list fills the window.
    void ListFolderContents(const QString& folder, TThumbnailDatabase* db, bool fullArea);
    void ListDrives();
    // The one "stop the worker and clear the list" sequence.
    void StopWorkerAndClear();
    // Stops the worker, clears the list and forgets the folder: the folder is gone.
    void ForgetFolder();
    // Brings the rows in line with the listed folder on disk, in place: rows of entries that went
    // are removed, rows whose size or date changed get their facts and thumbnail made again, new
    // entries are appended in name order. Other rows keep their objects, pictures, selection and
    // place. Returns the number of rows removed, changed or added: 0 for an unchanged folder,
    // which touches nothing (the worker is not even paused). (browser/reconcile.cpp)
    int Reconcile();
    // The same with the folder already read (`scan` of `ScanOptions()`), for a caller that reads
    // it on another thread. A scan of another folder, or one begun before the folder was listed
    // again (`ListingSerial()` moved on), changes nothing and returns -1.
    int Reconcile(TFolderScanResult scan, const QString& folder, int listingSerial);
    // How the listed folder is read: a value, so that another thread can read with it.
    TFolderScanOptions ScanOptions() const;
    // Counts the listings: rows filled from another reading of the disk than a scan in flight.
    int ListingSerial() const { return FListingSerial; }
    // The full paths of the listed movies, in list order.
    QStringList ListedMoviePaths() const;
    void RevealList();
    // Starts the worker for this listing when it has rows that may need pictures (after a change
    // of the thumbnail size).
    void StartThumbWorker(bool skipCachePhase);
    QString CurrentFolder() const { return FCurrentFolder; } // trailing '/', "*" for the drives
    void SetCurrentFolder(const QString& folder) { FCurrentFolder = folder; }
    QString CountsText() const { return FCountsText; }
    int FolderCount() const { return FFolderCount; }
    int FileCount() const { return FFileCount; }
    bool VirtualListing() const { return FVirtualListing; }
    // The path (upper-cased form as the program keeps it) the next listing focuses.
    QString ItemToFocus() const { return FItemToFocus; }
    void SetItemToFocus(const QString& path, bool scroll = false);
    void ForgetRememberedSelection() { FRememberedSelectionApplies = false; }

    // ---- Items and selection ----
    TFileListModel* Model() const { return FModel; }
    // The one selection of the list's views (and of any other view over the model that shares it).
    QItemSelectionModel* Selection() const { return FSelection; }
    const NameMap& Names() const { return FNameMap; }
    void ClearNames() { FNameMap.clear(); }
    QAbstractItemView* ActiveView() const;
    // Both views of the list (icons and thumbnails, report), for handlers that watch either.
    std::array<QAbstractItemView*, 2> Views() const;
    int FocusedRow() const;
    QString FocusedItemPath() const;
    bool FocusedIsFolder() const;
    int FirstFocusedOrSelectedIndex() const;
    int FirstVisibleIndex() const;
    void EnsureFocusedSelected();
    void ScrollSelectionIntoView();
    void ScrollRowIntoView(int row, bool nearMiddle);
    void SelectFileItem(int index, bool select, bool makeVisible);
    void SelectIndexAfterRemoval(int index);
    bool SelectFirstFile(bool makeVisible);
    bool SelectLastFile(bool makeVisible);
    void NextFile(bool wrap, bool makeVisible);
    void PreviousFile(bool wrap, bool makeVisible);
    // The row index of `path` when it is a listed movie, else -1.
    int IndexOfMovie(const QString& path) const;

    // ---- The row of the movie the player shows ----
    int PlayingIndex() const { return FPlayingIndex; }
    void SetPlayingIndex(int row);
    // The focused row is `currentFile`: it becomes the playing row.
    void SyncPlayingIndex(const QString& currentFile);

    // ---- Sorting ----
    void SortList(int order, const QString& currentFile);
    void SetSortComboSilently(int order);
    void ColumnClick(int column);

    // ---- View style and thumbnail size ----
    void SetViewStyle(ViewStyle style);
    ViewStyle CurrentViewStyle() const { return FStyle; }
    void ForgetViewStyle() { FStyle = ViewStyle(-1); }
    void SetThumbSizeIndex(int index); // 0..4; anything else is the middle size
    int ThumbSizeIndex() const { return FThumbSizeIndex; }
    int ThumbWidth() const { return FThumbWidth; }
    int ThumbHeight() const { return FThumbHeight; }
    QStringList UpperCaseExtensions() const;
    QSize ListAreaSize() const;

    // ---- Notices over the list ----
    void ShowEmptyNotice(bool on);
    void ShowRetrievingNotice(bool on);
    // The notices show centred over `host` (the full-screen strip's list) instead of the list
    // area; nullptr takes them back.
    void SetNoticeHost(QWidget* host);

    // Leaves everything listed: the frame closes.
    void Close();

signals:
    // The user (not the program) moved the focus onto the movie at `row`.
    void MovieFocused(int row);
    // The playing row changed: the captions' counter follows.
    void PlayingIndexChanged(int row);
    // Nothing is left to play (an empty listing, a folder focused after a removal).
    void NoMovieToPlay();
    // A folder item was activated (double click, Enter).
    void FolderActivated(const QString& path);
    void CountsTextChanged(const QString& text);

private:
    // Why the program changes the rows or the selection right now; the list's own handlers keep
    // still while it does.
    enum class ListChange { None, ByProgram, Removing };
    class TListChangeScope;

    void BuildViews(QWidget* parent);
    void ConnectViews();
    void ScanAndFill();
    void LoadCachedThumbnails(TThumbnailDatabase* db, bool fullArea);
    void SetCountsText(const QString& text);
    void UpdateCountsText();
    bool DiffersFrom(const QHash<QString, TMyMCThumbnailPtr>& fresh) const;
    void SetCurrentRow(int row, bool select);
    void SelectRowsOnly(int row);
    void FocusedRowChanged(int row);
    void SortComboChange(int index);
    void ApplyThumbDrawing();
    void ApplyListHints();
    void ApplyListColours();
    void SetItemCaptions();
    void CentreNotices();
    bool WorkerBusyRefusal();

    TProgramSettings& FSettings;
    TThumbWorker& FWorker;

    QWidget* FListArea = nullptr;
    QStackedWidget* FListStack = nullptr;
    QListView* FListView = nullptr; // small icons and thumbnails
    QTreeView* FReportView = nullptr;
    TFileListModel* FModel = nullptr;
    QItemSelectionModel* FSelection = nullptr;
    TThumbnailDelegate* FThumbDelegate = nullptr;
    QComboBox* FSortCombo = nullptr;
    // Guarded: while they show over a borrower, they go if it goes.
    QPointer<QLabel> FRetrievingNotice;
    QPointer<QLabel> FEmptyNotice;
    QPointer<QWidget> FNoticeHost;         // where the notices show now: FListArea or a borrower
    QObject* FNoticeHostWatcher = nullptr; // centres them when the borrower changes size

    NameMap FNameMap;
    QString FCurrentFolder;
    QString FItemToFocus;
    QStringList FTypeNames{QStringLiteral("N/A"), QStringLiteral("SWF")};
    QSet<QString> FSupportedExtensions{QStringLiteral(".SWF")};
    int FListingSerial = 0;
    int FFolderCount = 0;
    int FFileCount = 0;
    qint64 FTotalSize = 0;
    QString FCountsText;
    bool FVirtualListing = false;
    int FFocusIndex = -1;
    bool FScrollToFocus = false;
    bool FRememberedSelectionApplies = false;
    int FRememberedSelectionIndex = -1;
    QString FRememberedSelectionName;
    bool FRevealed = true;
    ListChange FListChange = ListChange::None;
    bool FSortComboMuted = false;
    bool FFileNamesHidden = false;
    int FPlayingIndex = -1;

    ViewStyle FStyle = Thumbnails;
    int FThumbSizeIndex = 2;
    int FThumbWidth = 120;
    int FThumbHeight = 90;

    bool FReady = false;
    bool FFullScreen = false;
};
