#pragma once
// The file commands of the frame: copy or move to a folder, delete, rename, new folder, the
// clipboard, drag and drop, external programs and properties, acting on the list's selection, the
// folder the tree's menu was opened on, or the movie being played. The file work itself is done by
// fileops/; this part pauses the thumbnail worker (FileOperationBusy), the change monitor and the
// frame around it, carries the cached thumbnails of moved movies, and refreshes the list, the tree
// and the selection afterwards.
//
// Owns: the list's two context menus ("FileContextMenu", "FolderMenu"), the copy/move dialog, the
// drag start point. Reads: the frame's parts and settings.
// Thread: UI thread only.

#include "settings/exprogram.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QAction;
class QMenu;
class QWidget;
class TCopyMoveFolder;
class TMainFrame;
struct TFileOpResult;

class TFrameFileOperations : public QObject {
    Q_OBJECT
public:
    explicit TFrameFileOperations(TMainFrame& frame);
    ~TFrameFileOperations() override;

    // The main window's lists (favorites for the copy/move dialog, the external programs).
    void SetLists(TExProgramList* favorites, TExProgramList* programs);
    // Opens the settings window on its external-programs page; set by the main window.
    std::function<void()> ShowProgramSettings;
    // Opens the favorites organiser; set by the main window.
    std::function<void()> OrganizeFavorites;
    // Change monitoring of the listed folder, paused around every operation. Set by whoever owns
    // the change notifier; without them nothing is paused.
    std::function<void()> SuspendChangeMonitor;
    std::function<void()> ResumeChangeMonitor;

    // ---- Copy and move to a folder ----
    void CopySelectionToFolder();
    void MoveSelectionToFolder();
    void CopyPlayingFileToFolder();
    void MovePlayingFileToFolder();
    void CopyFolderToFolder(const QString& folder); // the tree's menu
    void MoveFolderToFolder(const QString& folder);

    // ---- Delete, rename, new folder ----
    void DeleteSelection();
    void DeletePlayingFile();
    void DeleteFolder(const QString& folder); // the tree's menu
    void RenameFocusedItem();                 // after 20 ms, like the list's F2
    void RenamePlayingFile();
    void RenameFolder(const QString& folder); // the tree's menu
    void NewFolder();
    void NewSubFolder(const QString& parent); // the tree's menu

    // ---- Clipboard ----
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    // ---- Properties ----
    void ShowSelectionProperties();
    void ShowFolderProperties(const QString& folder);
    void ShowPlayingFileProperties();

    // ---- External programs ----
    // What a program item of a menu opens.
    enum ProgramTarget { ForSelection, ForPlayingFile, ForView };
    // Fills `menu` with the programs (whose files exist) before its last two items.
    void BuildProgramMenu(QMenu* menu, ProgramTarget target);
    void OpenSelectionWithProgram(int index);
    void OpenPlayingFileWithProgram(int index);
    // In the browser view the selection, otherwise the movie being played.
    void OpenWithProgram(int index);

    // The tree's menu items for a folder (copy, move, new folder, delete, rename, properties), for
    // whoever builds the tree's popup menu.
    QList<QAction*> TreeFolderActions(const std::function<QString()>& menuFolder, QObject* owner);

    // Another view over the list's model and selection (the full-screen strip's) gets the list's
    // context menus, file keys and drag and drop.
    void WatchList(QAbstractItemView* view);

    QMenu* FileContextMenu() const { return FFileMenu; }
    QMenu* FolderMenu() const { return FFolderMenu; }
    // The folder tree's popup menu ("TreePopupMenu") and the folder it was opened on.
    QMenu* TreeMenu() const { return FTreeMenu; }
    QString TreeMenuFolder() const { return FTreeMenuFolder; }
    bool Busy() const { return FBusy > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TPause;

    struct TSelection {
        QStringList Paths;
        int Folders = 0;
    };
    TSelection CollectSelection() const;
    QAbstractItemView* VisibleList() const;
    QWidget* Owner() const;
    bool CurrentFolderUsable() const;
    QString ChooseDestination(int mode, int count);
    void Transfer(const QStringList& paths, int folders, bool move, bool playingOnly);
    // Runs a copy or move into `destination` with the pauses, cache carrying and refreshes.
    bool RunTransfer(const QStringList& paths, int folders, const QString& destination, bool move);
    void AfterRemoval(int noted);
    void RefreshList();
    void RefreshTree();
    bool DeleteSingleFile(const QString& path);
    void RenameEntryWithDialog(const QString& path, bool isFolder, bool fromTree);
    void BuildContextMenus();
    void UpdateContextMenus();
    void ShowContextMenu(QAbstractItemView* view, const QPoint& pos);
    void InstallListHandlers();
    bool ListKey(QAbstractItemView* view, class QKeyEvent* key);
    bool TreeKey(class QKeyEvent* key);
    bool DragEvent(QWidget* target, class QEvent* event, bool onTree);
    void StartDrag(QAbstractItemView* view);
    void DropFiles(const QStringList& dropped, const QString& target, Qt::DropAction action, bool onTree);
    void CarryThumbnails(const TFileOpResult& result, const QString& destination, bool move);
    void LaunchForFiles(int index, const QStringList& files);
    void WireMenus();

    TMainFrame& FFrame;
    TExProgramList* FFavorites = nullptr;
    TExProgramList* FPrograms = nullptr;
    QPointer<TCopyMoveFolder> FCopyMoveDialog;
    QMenu* FFileMenu = nullptr;
    QMenu* FFolderMenu = nullptr;
    QMenu* FTreeMenu = nullptr;
    QString FTreeMenuFolder;
    QMenu* FFileProgramsMenu = nullptr;
    QAction* FPasteFile = nullptr;
    QAction* FPasteFolder = nullptr;
    QAction* FRename = nullptr;
    QPoint FDragStart{-1, -1};
    int FBusy = 0;
    bool FRenaming = false;
};
