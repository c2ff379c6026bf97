// The main window's side of the file commands: the Edit menu's external programs, their keys (E
// and Alt+1 to Alt+9 whatever has the focus, except while a name is typed) and the settings page
// that edits the programs.
#include "app/mainwin.h"

#include "fileops/guarded.h"
#include "frame/browserstrip.h"
#include "frame/fileoperations.h"
#include "frame/mainframe.h"
#include "settings/settingswindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr int kProgramsPage = 5;

} // namespace

void TMainWin::ConnectFileOperations()
{
    TFrameFileOperations& ops = FFrame->FileOperations();
    ops.SetLists(&FFavorites, &FExPrograms);
    // The settings window is the main window's; the programs page is chosen once it is up.
    ops.ShowProgramSettings = [this] {
        QAction* settings = MenuAction(QStringLiteral("actSettings"));
        if (!settings)
            return;
        QTimer::singleShot(0, this, [this] {
            for (auto* window : findChildren<TSettingsWindow*>())
                if (window->isVisible() && window->Pages())
                    window->Pages()->setCurrentIndex(kProgramsPage);
        });
        settings->trigger();
    };
    ops.OrganizeFavorites = [this] {
        if (QAction* organize = MenuAction(QStringLiteral("actOrganizeFavorites")))
            organize->trigger();
    };
    if (QMenu* programs = ExternalProgramsMenu())
        connect(programs, &QMenu::aboutToShow, this, [this, programs] {
            if (FFrame)
                FFrame->FileOperations().BuildProgramMenu(programs, TFrameFileOperations::ForView);
        });
    if (QAction* addRemove = MenuAction(QStringLiteral("actAddRemovePrograms")))
        connect(addRemove, &QAction::triggered, this, [this] {
            Guarded([&] {
                if (FFrame && FFrame->FileOperations().ShowProgramSettings)
                    FFrame->FileOperations().ShowProgramSettings();
            });
        });
}

bool TMainWin::FileOperationKey(QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    int index = -1;
    if (mods == Qt::AltModifier && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9)
        index = key->key() - Qt::Key_1;
    else if (mods == Qt::NoModifier && key->key() == Qt::Key_E)
        index = 0;
    if (index < 0 || !FFrame)
        return false;
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        return false; // a name or a folder is being typed
    Guarded([&] {
        TFrameFileOperations& ops = FFrame->FileOperations();
        // Full screen has no browser view to go by: the strip's list with the focus means its
        // selection, anything else the movie on the screen.
        if (!FFrame->IsFullScreen())
            ops.OpenWithProgram(index);
        else if (const TBrowserStrip* strip = FFrame->BrowserStrip(); strip && strip->List()->hasFocus())
            ops.OpenSelectionWithProgram(index);
        else
            ops.OpenPlayingFileWithProgram(index);
    });
    return true;
}
