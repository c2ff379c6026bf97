#pragma once
// The main menu bar and its actions. Every action carries an object name ("act" + caption without
// blanks and punctuation) by which the rest of the program finds it.

#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

class TMainMenus : public QObject {
    Q_OBJECT
public:
    // Builds the menus into `bar`; actions are owned by `actionOwner` (the main window, so that
    // their shortcuts work wherever the focus is inside it).
    TMainMenus(QMenuBar* bar, QWidget* actionOwner);

    QAction* Action(const QString& objectName) const;
    // A menu of the bar or a submenu, by object name ("mnuFile", "mnuView", ...).
    QMenu* Menu(const QString& objectName) const;
    QMenu* FavoritesMenu() const { return FFavorites; }
    QMenu* ExternalProgramsMenu() const { return FExternalPrograms; }
    QMenu* BrowserStyleMenu() const { return FBrowserStyle; }
    QMenu* SkinMenu() const { return FSkins; }
    QActionGroup* SkinGroup() const { return FSkinGroup; }

    // Checks skin `number`'s item and unchecks the others.
    void CheckSkin(int number);

signals:
    void SkinChosen(int number);

private:
    // Stepping, looping, speed, saving the frame and the movie's facts.
    void AddPlaybackItems(QMenu* file);
    QAction* Add(QMenu* menu, const QString& caption, const QString& objectName, const QString& shortcutText = {});

    QWidget* FOwner;
    QMenuBar* FBar;
    QMenu* FFavorites = nullptr;
    QMenu* FExternalPrograms = nullptr;
    QMenu* FBrowserStyle = nullptr;
    QMenu* FSkins = nullptr;
    QActionGroup* FSkinGroup = nullptr;
};
