/*
 * Adds three items to the folder tree's popup menu and turns certain keys and clicks on the tree
 * into frame commands. The constructor builds the actions, places them in the existing menu and
 * installs this object as event filter on the tree and its viewport. Menu items act on the folder
 * the file operations report for the popup, while re-rooting and refreshing also select the
 * frame's current folder again. Both of those silence the tree while its model changes. Handlers
 * run inside Guarded, so results leave the lambdas through captured variables.
 */
#include "frame/treecommands.h"

#include "browser/foldertree.h"
#include "fileops/busycursor.h"
#include "fileops/guarded.h"
#include "fileops/pathhelpers.h"
#include "fileops/windowhelpers.h"
#include "frame/favorites.h"
#include "frame/fileoperations.h"
#include "frame/folderpaths.h"
#include "frame/framelayout.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

TFrameTreeCommands::TFrameTreeCommands(TMainFrame& frame, QMenu* menu)
    : QObject(&frame), FFrame(frame), FTree(frame.Layout().Tree()), FMenu(menu)
{
    auto make = [this](const QString& caption, const char* name, auto act) {
        auto* action = new QAction(caption, FMenu);
        action->setObjectName(QLatin1String(name));
        // The handler is copied into the connection, which outlives this call of the helper.
        connect(action, &QAction::triggered, this, [act] { Guarded(act); });
        return action;
    };
    // The folder is looked up and checked again when the item is triggered, since it may have
    // vanished after the menu enabled its items. An empty text means there is nothing to act on.
    auto menuFolder = [this] {
        const QString folder = FFrame.FileOperations().TreeMenuFolder();
        return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
    };
    FAddToFavorites = make(tr("Add to Favorites"), "AddtoFavorites2", [this, menuFolder] {
        if (const QString folder = menuFolder(); !folder.isEmpty())
            FFrame.Favorites().AddFolder(folder);
    });
    FRootHere = make(tr("Set Root Here"), "RootHere1", [this, menuFolder] {
        if (const QString folder = menuFolder(); !folder.isEmpty())
            SetRoot(folder);
    });
    FRootAtDesktop = make(tr("Set Root at Desktop"), "RootAtDesktop1", [this] { SetRoot(QString()); });

    // After "Refresh" and its separator, before the file commands.
    QAction* before = nullptr;
    // Finds the action that follows the first separator. With "Refresh, separator, Copy" the
    // result is "Refresh, separator, the three items, separator, Copy". If nothing follows a
    // separator, the pointer stays null and Qt appends everything at the end.
    bool pastSeparator = false;
    for (QAction* a : FMenu->actions()) {
        if (pastSeparator) {
            before = a;
            break;
        }
        pastSeparator = a->isSeparator();
    }
    FMenu->insertActions(before, {FAddToFavorites, FRootHere, FRootAtDesktop});
    FMenu->insertSeparator(before);
    // Runs after the file commands' own enabling (the menu is shown by them).
    connect(FMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { MenuAboutToShow(); }); });

    FTree->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport and key events at the view itself, so
    // both need the filter.
    FTree->viewport()->installEventFilter(this);
}

QString TFrameTreeCommands::Root() const { return FTree->Model()->RootFolder(); }

void TFrameTreeCommands::MenuAboutToShow()
{
    const QString folder = FFrame.FileOperations().TreeMenuFolder();
    const bool usable = !folder.isEmpty() && QFileInfo(folder).isDir();
    FAddToFavorites->setEnabled(usable);
    // Rooting at the present root would change nothing, so the item is off there; likewise the
    // desktop item below is off while the root is already empty.
    FRootHere->setEnabled(usable && !SameFolder(folder, Root()));
    FRootAtDesktop->setEnabled(!Root().isEmpty());
}

bool TFrameTreeCommands::SetRoot(const QString& folder)
{
    // Stays false when the path has no canonical form; the tree and the stored setting are then
    // both left as they were.
    bool done = false;
    Guarded([&] {
        QString root;
        if (!folder.isEmpty()) {
            // One spelling: the tree's paths are built below the root and must match the listing's.
            root = CanonicalFolderPath(folder);
            if (root.isEmpty())
                return;
        }
        TBusyCursor busy;
        {
            // The silence covers the model change and the selection after it, and ends with this
            // block, before the setting is stored.
            TFolderTree::TSilence quiet(FTree);
            FTree->Model()->SetRoot(root);
            const QString current = FFrame.CurrentFolder();
            // "*" stands in the current folder's place without being a path, so it cannot be
            // selected. A real folder is selected only if the new tree can hold it: with root
            // /home/a, /home/a/b qualifies and /srv does not. An empty root takes any folder.
            if (!current.isEmpty() && current != QLatin1String("*") && (root.isEmpty() || FolderWithin(current, root)))
                FTree->SelectFolder(current);
        }
        FFrame.Settings().LastFolderRoot = root;
        done = true;
    });
    return done;
}

void TFrameTreeCommands::RefreshTree()
{
    Guarded([&] {
        TBusyCursor busy;
        TFolderTree::TSilence quiet(FTree);
        FTree->Model()->RefreshLoaded();
        const QString current = FFrame.CurrentFolder();
        if (!current.isEmpty() && current != QLatin1String("*"))
            FTree->SelectFolder(current);
    });
}

bool TFrameTreeCommands::TreeKey(QKeyEvent* key)
{
    // Enter on the number pad carries the keypad modifier; masking it out lets that key pass the
    // comparisons with NoModifier below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (key->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
        FlushKeyboardInput();
        RefreshTree();
        return true;
    }
    if (key->key() == Qt::Key_F) {
        FlushKeyboardInput();
        if (!FFrame.IsFullScreen())
            FFrame.ToggleFullScreen();
        return true;
    }
    if (enter && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        FlushKeyboardInput();
        // Ctrl+Enter leaves full screen if it is on and otherwise toggles the view. Plain Enter
        // toggles full screen, except in the windowed view with launch mode 2, where it toggles
        // the view.
        if (mods == Qt::ControlModifier)
            FFrame.IsFullScreen() ? FFrame.ToggleFullScreen() : FFrame.ToggleView();
        else if (FFrame.IsWindowedView() && FFrame.Settings().LaunchMode == 2)
            FFrame.ToggleView();
        else
            FFrame.ToggleFullScreen();
        return true;
    }
    return false;
}

bool TFrameTreeCommands::eventFilter(QObject* watched, QEvent* event)
{
    // A return inside the lambda leaves only the lambda, so the answer is carried out here. False
    // lets the tree handle the event itself, as happens for everything until the main window is
    // ready.
    bool eaten = false;
    Guarded([&] {
        if (!FFrame.MainWindowReady())
            return;
        if (event->type() == QEvent::KeyPress && watched == FTree) {
            eaten = TreeKey(static_cast<QKeyEvent*>(event));
        } else if (event->type() == QEvent::MouseButtonPress && watched == FTree->viewport()
                   && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            // The middle button plays the movie full screen, as the menu's "Full Screen" does.
            if (!FFrame.IsFullScreen())
                FFrame.ToggleFullScreen();
            // Eaten even when full screen was already on, so the tree never sees a middle press
            // once the window is ready.
            eaten = true;
        }
    });
    return eaten;
}
