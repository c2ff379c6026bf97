/*
 * Offers the user's favorite folders in a popup menu, opens the one that is chosen and adds new
 * ones. The list and the settings text it is stored in are not owned here: SetList hands over the
 * list, and AddFolder appends to both. After SetList, AddFolder or ListChanged the popup is filled
 * again, and Changed tells other holders of such a menu to do the same. Menu items carry an index
 * into the list, so a menu has to be refilled once the list has changed. Until SetList has been
 * called nothing is offered, added or opened.
 */
#include "frame/favorites.h"

#include "dialogs/favoriteedit.h"
#include "fileops/guarded.h"
#include "fileops/messageboxes.h"
#include "fileops/pathhelpers.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace {
// The item's index in the list, which differs from its place among the menu's favorites as soon as
// a missing folder is left out.
constexpr char kIndexProperty[] = "favoriteIndex";

QIcon FolderIcon(const QWidget* w)
{
    return QIcon::fromTheme(QStringLiteral("folder"), w->style()->standardIcon(QStyle::SP_DirIcon));
}
} // namespace

TFrameFavorites::TFrameFavorites(TMainFrame& frame) : QObject(&frame), FFrame(frame)
{
    FPopup = new QMenu(&frame);
    FPopup->setObjectName(QStringLiteral("FavoritePopupMenu"));
    QAction* add = FPopup->addAction(tr("Add to Favorites"));
    add->setObjectName(QStringLiteral("AddtoFavorites1"));
    connect(add, &QAction::triggered, this, [this] { Guarded([this] { AddCurrentFolder(); }); });
    QAction* organize = FPopup->addAction(tr("Organize Favorites"));
    organize->setObjectName(QStringLiteral("OrganizeFavorites1"));
    connect(organize, &QAction::triggered, this, [this] {
        Guarded([this] {
            if (Organize)
                Organize();
        });
    });
    FPopup->addSeparator();
    // Filled when it opens: a favorite whose folder went meanwhile is not offered.
    connect(FPopup, &QMenu::aboutToShow, this,
            [this] { Guarded([this] { FillMenu(FPopup, QStringLiteral("FavoritePopup")); }); });

    FButton = frame.findChild<QToolButton*>(QStringLiteral("FavoritesButton"));
    if (FButton) {
        FButton->setEnabled(true);
        connect(FButton, &QToolButton::clicked, this, [this] {
            Guarded([this] {
                if (FFrame.MainWindowReady())
                    ShowPopup(FButton->mapToGlobal(QPoint(0, FButton->height())));
            });
        });
    }
}

// The list is kept by pointer, not copied: it must outlive this object or be replaced by another
// call.
void TFrameFavorites::SetList(TExProgramList* favorites)
{
    FFavorites = favorites;
    FillMenu(FPopup, QStringLiteral("FavoritePopup"));
    emit Changed();
}

bool TFrameFavorites::AddFolder(const QString& path)
{
    // A return inside the lambda leaves only the lambda. Every refusal therefore still reaches the
    // end of the method, with `added` false and no ListChanged.
    bool added = false;
    Guarded([&] {
        if (!FFavorites)
            return;
        const QString folder = WithoutTrailingSeparator(path.trimmed());
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return;
        // The root has no last component: it is named by itself.
        const QString proposed = folder == QLatin1String("/") ? folder : FolderDisplayName(folder);
        QWidget* owner = FFrame.DialogOwnerHandle();
        if (!AskYesNo(owner,
                      QStringLiteral("Are you sure you want to add folder \" %1 \" to the Favorites?").arg(proposed)))
            return;
        QString name = TFavoriteEdit::Ask(owner, folder, proposed);
        // A line break in the name would split its stored line in two.
        name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Trimmed after the line breaks became spaces, so a name of nothing but line breaks ends
        // up empty and is refused, and "Clips" followed by a line end is stored as "Clips".
        name = name.trimmed();
        if (name.isEmpty())
            return;
        FFavorites->append(TExProgram{name, folder, -1, {}});
        QString& text = FFrame.Settings().FavoritesStringText;
        // Lines skipped at start-up (their folder was missing) stay; a text edited by hand may
        // lack its last line end, which would glue the new line onto it.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')))
            text += QStringLiteral("\r\n");
        text += name + QLatin1String(kLocationMarker) + folder + QStringLiteral("\r\n");
        added = true;
    });
    if (added)
        ListChanged();
    return added;
}

bool TFrameFavorites::AddCurrentFolder()
{
    const QString current = FFrame.CurrentFolder();
    if (current.isEmpty() || current == QLatin1String("*"))
        return false;
    return AddFolder(current);
}

void TFrameFavorites::OpenFavorite(int index)
{
    Guarded([&] {
        if (!FFavorites || index < 0 || index >= FFavorites->size())
            return;
        FFrame.NavigateToLocation(WithTrailingSeparator((*FFavorites)[index].Location));
    });
}

// The menu must already hold its fixed head closed by a separator. Without one, nothing counts as
// an old favorite, so the previous items would stay and the new ones pile up behind them.
void TFrameFavorites::FillMenu(QMenu* menu, const QString& namePrefix)
{
    if (!menu)
        return;
    bool head = true;
    for (QAction* action : menu->actions()) {
        if (head) {
            // The separator itself only ends the head and is kept; removal starts with the action
            // after it.
            head = !action->isSeparator();
            continue;
        }
        menu->removeAction(action);
        action->deleteLater();
    }
    if (!FFavorites)
        return;
    const QIcon icon = FolderIcon(menu);
    // The index counts skipped favorites too: of three with the second one's folder missing, the
    // items are named with 0 and 2, and OpenFavorite(2) finds the right entry.
    for (int i = 0; i < FFavorites->size(); ++i) {
        TExProgram& favorite = (*FFavorites)[i];
        if (!QFileInfo(favorite.Location).isDir())
            continue;
        if (favorite.ImageIndex < 0)
            favorite.ImageIndex = 31; // the folder picture: the item has been put into a menu
        // An ampersand in a name is shown, not taken for a keyboard accelerator.
        QString caption = favorite.Name;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = menu->addAction(icon, caption);
        item->setObjectName(namePrefix + QString::number(i));
        item->setProperty(kIndexProperty, i);
        item->setToolTip(favorite.Location);
        connect(item, &QAction::triggered, this, [this, i] { OpenFavorite(i); });
    }
}

// A null point, which is also (0, 0), stands for "no position given" and puts the popup at the
// mouse pointer.
void TFrameFavorites::ShowPopup(const QPoint& globalPos)
{
    FPopup->popup(globalPos.isNull() ? QCursor::pos() : globalPos);
}

void TFrameFavorites::ListChanged()
{
    FillMenu(FPopup, QStringLiteral("FavoritePopup"));
    emit Changed();
}
