#pragma once
// The main frame: the whole working surface of the main window (folder tree, file list with its
// tool bars, player panel, transport bar) and the timers and shared state behind it.
//
// The main window creates exactly one frame in its start-up sequence:
//     frame = new TMainFrame(this);          // then put it into the central panel
//     frame->Initialise();                   // database, size, sort order, volume, view
//     frame->RestorePanelSizes();            // after it is placed
//     frame->SetMainWindowReady(true);
//     frame->OpenStartFolder(path);          // or OpenFolderWithoutTree + SelectAndPlayFile
// and on closing calls frame->SaveFrameState() before writing the settings.
//
// Every public entry guards itself: nothing throws out of it.

#include <QString>
#include <QWidget>

#include <memory>

class QAbstractItemView;
class TMainWin;
class TProgramSettings;
class TFlashPlayerControl;
class TFileListModel;
class TFrameUi;
class TFolderTree;
class QTimer;

class TMainFrame : public QWidget {
    Q_OBJECT
public:
    struct Impl; // defined in frame/mainframe_p.h, for the frame's own files

    explicit TMainFrame(TMainWin* mainWin);
    ~TMainFrame() override;

    // The settings object the frame reads and writes. The main window's own is used when the
    // frame was created with one; a frame without a main window (tools, tests) uses this one.
    TProgramSettings& Settings();
    void SetSettings(TProgramSettings* settings);

    // ---- Start-up and closing ----
    void Initialise();
    void RestorePanelSizes();
    void SaveFrameState();
    // The main window has finished its start-up: user events act from now on.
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
    bool SelectAndPlayFile(const QString& path, bool scroll);
    void RevealList();
    QString FocusedItemPath() const;
    bool FocusedIsFolder() const;
    int FirstFocusedOrSelectedIndex() const;
    int FirstVisibleIndex() const;

    // ---- Sorting ----
    void SortList(int order);
    void SetSortComboSilently(int order);

    // ---- View styles and layout ----
    enum ViewStyle { SmallIcons = 0, Report = 1, Thumbnails = 2 };
    void SetViewStyle(ViewStyle style);
    ViewStyle CurrentViewStyle() const;
    void ToggleView(); // browser <-> windowed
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
    void SelectFirstFile();
    void SelectLastFile();
    void SelectFileItem(int index, bool select, bool makeVisible);
    void SyncCurrentIndex();
    bool ReloadIfChanged();
    void UpdateCaptions();
    void UpdatePlayerStatus();
    TFlashPlayerControl* PlayerControl() const;

    // ---- State other parts read ----
    QString CurrentFolder() const;   // trailing '/', "*" for the drives, empty before the first listing
    QString RequestedFolder() const;
    QString CurrentFile() const;
    QString ShownFile() const;
    int CurrentIndex() const;
    QString CountsText() const;      // the status line's counts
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

signals:
    // The main window shows these in its status bar and title.
    void NowPlayingTextChanged(const QString& text);
    void WindowCaptionChanged(const QString& caption);

private:
    void ConnectSignals();
    void DirTreeChange(const QString& folder);
    int OpenThumbnailDatabase(); // the stored size index, -1 when none
    void CloseThumbnailDatabase();
    void LoadCachedThumbnails();
    void LoadFolderHistory();
    void SaveFolderHistory();

    friend class TMainFrameTestAccess;
    std::unique_ptr<Impl> d;
};
