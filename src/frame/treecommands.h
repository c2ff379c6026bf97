#pragma once
// The folder tree's own commands: rooting the tree at a folder and back at the desktop (kept in
// the settings), the popup menu's favorites and root items, and the tree's keys and mouse
// gestures (F5 refreshes it, F and Enter go full screen or toggle the view, the middle button
// plays full screen). The file commands of the popup (copy, move, new folder, delete, rename,
// properties) belong to TFrameFileOperations, which builds the menu.
// Thread: UI thread only.

#include <QObject>

class QAction;
class QMenu;
class TFolderTree;
class TMainFrame;

class TFrameTreeCommands : public QObject {
    Q_OBJECT
public:
    // `menu` is the tree's popup ("TreePopupMenu"); the root and favorites items go into it.
    TFrameTreeCommands(TMainFrame& frame, QMenu* menu);

    // Roots the tree at `folder` (an existing folder) or, with an empty text, at the desktop, and
    // stores the choice. The listed folder stays selected when the new tree holds it.
    bool SetRoot(const QString& folder);
    // The tree's root folder with a trailing "/", empty when it is rooted at the desktop.
    QString Root() const;
    // Reads every opened branch again; the listed folder stays selected.
    void RefreshTree();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MenuAboutToShow();
    bool TreeKey(class QKeyEvent* key);

    TMainFrame& FFrame;
    TFolderTree* FTree;
    QMenu* FMenu;
    QAction* FAddToFavorites = nullptr;
    QAction* FRootHere = nullptr;
    QAction* FRootAtDesktop = nullptr;
};
