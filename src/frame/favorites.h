#pragma once
// Favorites: named shortcuts to folders. The list itself is the main window's (read from the
// settings at start-up, rewritten by the settings window's favorites page); this part adds to it,
// opens its folders, and fills the menus that list it: the main menu's "Favorites" and the tool
// bar's "FavoritesButton" popup ("FavoritePopupMenu"). Both menus start with "Add to Favorites",
// "Organize Favorites" and a separator; one item per favorite whose folder exists follows.
// Thread: UI thread only.

#include "settings/exprogram.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QMenu;
class QToolButton;
class TMainFrame;

class TFrameFavorites : public QObject {
    Q_OBJECT
public:
    explicit TFrameFavorites(TMainFrame& frame);

    // The main window's list and the settings text it is stored in. Without a list nothing is
    // offered and nothing is added.
    void SetList(TExProgramList* favorites);
    const TExProgramList* List() const { return FFavorites; }

    // Asks, lets the user name it, appends it to the list and to the stored text. A trailing
    // separator is dropped; a path that is no existing folder is refused. True when added.
    bool AddFolder(const QString& folder);
    // The listed folder (nothing for the drives listing).
    bool AddCurrentFolder();
    // Opens favorite `index` the way the location box opens a typed folder: a folder gone since
    // gets the missing-folder message, a folder outside the tree's root is not opened.
    void OpenFavorite(int index);

    // Replaces the items after the menu's first separator by one item per favorite whose folder
    // exists, in list order; `namePrefix` + index names each item.
    void FillMenu(QMenu* menu, const QString& namePrefix);
    QMenu* PopupMenu() const { return FPopup; }
    // The tool bar's button: the popup at `globalPos`.
    void ShowPopup(const QPoint& globalPos);

    // The list was rewritten elsewhere (the settings window): the menus follow.
    void ListChanged();

    // "Organize Favorites": the main window opens the settings window on its favorites page.
    std::function<void()> Organize;

signals:
    // The list grew or was rewritten; whoever shows it fills its menu again.
    void Changed();

private:
    TMainFrame& FFrame;
    TExProgramList* FFavorites = nullptr;
    QMenu* FPopup = nullptr;
    QToolButton* FButton = nullptr;
};
