/*
 * Builds the menu bar in one pass of the constructor and later finds its items again by object
 * name. Add makes each action a child of the owner window rather than of its menu, and Action
 * searches exactly those direct children, so the two must stay in step. Menus are the bar's
 * descendants instead and are looked up through the bar. Apart from the skin items, which emit
 * SkinChosen, nothing is connected here: other code fetches an action by name and attaches the
 * behaviour. Renaming an object name therefore breaks a lookup at run time, not at compile time.
 */
#include "app/mainmenus.h"

#include "app/skins.h"
#include "player/playerpanel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <cmath>

TMainMenus::TMainMenus(QMenuBar* bar, QWidget* actionOwner) : QObject(bar), FOwner(actionOwner), FBar(bar)
{
    // Shortcut texts are shown in the menu; the keys themselves are handled by the window and the
    // player (Esc asks before closing, Enter and W belong to whichever view has the focus).
    QMenu* file = bar->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    Add(file, tr("Play"), QStringLiteral("actPlay"));
    Add(file, tr("Pause"), QStringLiteral("actPause"));
    Add(file, tr("Stop"), QStringLiteral("actStop"));
    file->addSeparator();
    AddPlaybackItems(file);
    file->addSeparator();
    Add(file, tr("Previous File"), QStringLiteral("actPreviousFile"));
    Add(file, tr("Next File"), QStringLiteral("actNextFile"));
    file->addSeparator();
    Add(file, tr("Exit"), QStringLiteral("actExit"), QStringLiteral("Esc"));

    QMenu* edit = bar->addMenu(tr("Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    // Kept in a field, because the part of the menu above Add/Remove Programs is filled by other
    // code each time the menu is about to show.
    FExternalPrograms = edit->addMenu(tr("Open with External Program"));
    FExternalPrograms->setObjectName(QStringLiteral("mnuOpenWithExternalProgram"));
    FExternalPrograms->addSeparator();
    Add(FExternalPrograms, tr("Add/Remove Programs"), QStringLiteral("actAddRemovePrograms"));

    QMenu* view = bar->addMenu(tr("View"));
    view->setObjectName(QStringLiteral("mnuView"));
    Add(view, tr("Full Screen"), QStringLiteral("actFullScreen"), QStringLiteral("Enter"));
    Add(view, tr("Windowed View"), QStringLiteral("actWindowedView"), QStringLiteral("Ctrl+Enter"));
    Add(view, tr("Open Windows Explorer "), QStringLiteral("actOpenWindowsExplorer"), QStringLiteral("W"));
    view->addSeparator();
    FBrowserStyle = view->addMenu(tr("Browser Style"));
    FBrowserStyle->setObjectName(QStringLiteral("mnuBrowserStyle"));
    // An action group is exclusive by default, so checking one of the three styles unchecks the
    // one before it. The same holds for the size and speed groups.
    auto* styles = new QActionGroup(this);
    for (auto [caption, name] : {std::pair{tr("Small Icon View"), QStringLiteral("actSmallIconView")},
                                 std::pair{tr("Report View"), QStringLiteral("actReportView")},
                                 std::pair{tr("Thumbnail View"), QStringLiteral("actThumbnailView")}}) {
        QAction* action = Add(FBrowserStyle, caption, name);
        action->setCheckable(true);
        styles->addAction(action);
    }

    FFavorites = bar->addMenu(tr("Favorites"));
    FFavorites->setObjectName(QStringLiteral("mnuFavorites"));
    Add(FFavorites, tr("Add to Favorites"), QStringLiteral("actAddToFavorites"));
    Add(FFavorites, tr("Organize Favorites"), QStringLiteral("actOrganizeFavorites"));
    // Qt hides a separator at the end of a menu, so this one shows only once something follows it.
    FFavorites->addSeparator();

    QMenu* settings = bar->addMenu(tr("Settings"));
    settings->setObjectName(QStringLiteral("mnuSettings"));
    Add(settings, tr("Thumbnail Database Manager"), QStringLiteral("actThumbnailDatabaseManager"));
    QMenu* sizes = settings->addMenu(tr("Thumbnail Size"));
    sizes->setObjectName(QStringLiteral("mnuThumbnailSize"));
    auto* sizeGroup = new QActionGroup(this);
    const char* sizeTexts[] = {"60 x 45", "80 x 60", "120 x 90", "160 x 120", "200 x 150"};
    for (int i = 0; i < 5; ++i) {
        QAction* action = Add(sizes, QLatin1String(sizeTexts[i]), QStringLiteral("actThumbnailSize%1").arg(i));
        action->setCheckable(true);
        // The data is the zero-based index into sizeTexts, and the object name ends in the same
        // number: "120 x 90" is actThumbnailSize2 with data 2.
        action->setData(i);
        sizeGroup->addAction(action);
    }
    Add(settings, tr("Settings"), QStringLiteral("actSettings"), QStringLiteral("F12"));

    QMenu* skin = bar->addMenu(tr("Skin"));
    skin->setObjectName(QStringLiteral("mnuSkin"));
    FSkins = skin->addMenu(tr("Change Skin"));
    FSkins->setObjectName(QStringLiteral("mnuChangeSkin"));
    FSkinGroup = new QActionGroup(this);
    FSkinGroup->setExclusive(true);
    const QStringList captions = SkinCaptions();
    // Skin numbers start at 1 while the caption list starts at 0, so the first caption becomes
    // actSkin1 with data 1, and its click emits SkinChosen(1). CheckSkin compares against this
    // data.
    for (int i = 0; i < captions.size(); ++i) {
        QAction* action = Add(FSkins, captions[i], QStringLiteral("actSkin%1").arg(i + 1));
        action->setCheckable(true);
        action->setData(i + 1);
        FSkinGroup->addAction(action);
        // The signal is triggered and not toggled: setChecked does not emit triggered, so
        // CheckSkin can move the mark without choosing a skin again.
        connect(action, &QAction::triggered, this, [this, i] { emit SkinChosen(i + 1); });
    }

    QMenu* help = bar->addMenu(tr("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    Add(help, tr("Help"), QStringLiteral("actHelp"), QStringLiteral("F1"));
    Add(help, tr("Documentation"), QStringLiteral("actDocumentation"));
    help->addSeparator();
    Add(help, tr("Donate to Lumenkite Soft"), QStringLiteral("actDonate"));
    Add(help, tr("Home Page"), QStringLiteral("actHomePage"));
    help->addSeparator();
    Add(help, tr("About"), QStringLiteral("actAbout"));
}

void TMainMenus::AddPlaybackItems(QMenu* file)
{
    Add(file, tr("Step Back"), QStringLiteral("actStepBack"), QStringLiteral(","));
    Add(file, tr("Step Forward"), QStringLiteral("actStepForward"), QStringLiteral("."));
    Add(file, tr("Loop"), QStringLiteral("actLoop"))->setCheckable(true);
    QMenu* speeds = file->addMenu(tr("Playback Speed"));
    speeds->setObjectName(QStringLiteral("mnuPlaybackSpeed"));
    auto* group = new QActionGroup(this);
    // The name holds the speed in percent; a speed of 0.5 would give actSpeed50. Rounding comes
    // before the conversion to int, which would otherwise cut a product just under a whole number
    // down by one. The exact speed is kept in the data, so readers need not take the name apart.
    for (double speed : TPlayerPanel::SpeedChoices()) {
        QAction* action = Add(speeds, TPlayerPanel::SpeedText(speed),
                              QStringLiteral("actSpeed%1").arg(int(std::lround(speed * 100))));
        action->setCheckable(true);
        action->setData(speed);
        group->addAction(action);
    }
    file->addSeparator();
    QMenu* save = file->addMenu(tr("Save Frame as PNG"));
    save->setObjectName(QStringLiteral("mnuSaveFrame"));
    Add(save, tr("At Movie Size..."), QStringLiteral("actSaveFrameAtMovieSize"));
    Add(save, tr("At Shown Size..."), QStringLiteral("actSaveFrameAtShownSize"));
    Add(file, tr("Movie Information..."), QStringLiteral("actMovieInformation"));
}

// Text after a tab is drawn in the menu's shortcut column and registers no key, so a shortcut
// given here does nothing until some key handler answers it. The action also stays disconnected;
// the caller or a later lookup does that.
QAction* TMainMenus::Add(QMenu* menu, const QString& caption, const QString& objectName, const QString& shortcutText)
{
    auto* action = new QAction(shortcutText.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcutText, FOwner);
    action->setObjectName(objectName);
    menu->addAction(action);
    return action;
}

QAction* TMainMenus::Action(const QString& objectName) const
{
    // Returns null for an unknown name. Only direct children are searched, so an action created
    // with a menu as its parent would not be found.
    return FOwner->findChild<QAction*>(objectName, Qt::FindDirectChildrenOnly);
}

// The search goes through all levels, as a submenu is the child of its parent menu and not of the
// bar. An unknown name gives null.
QMenu* TMainMenus::Menu(const QString& objectName) const { return FBar->findChild<QMenu*>(objectName); }

void TMainMenus::CheckSkin(int number)
{
    // Every item is set from the comparison, so a number that no item carries leaves all of them
    // unchecked.
    for (QAction* action : FSkinGroup->actions())
        action->setChecked(action->data().toInt() == number);
}
