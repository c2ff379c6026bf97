// Favorites and the folder tree's own commands through the real main window over real folders:
// adding from the three places that offer it, organising in the settings window, the settings
// file across a restart, opening a favorite, a favorite whose folder went, rooting the tree.
#include "mainwintestenv.h"

#include "browser/foldertree.h"
#include "dialogs/favoriteedit.h"
#include "fileops/messageboxes.h"
#include "fileops/pathhelpers.h"
#include "frame/favorites.h"
#include "frame/fileoperations.h"
#include "frame/framelayout.h"
#include "settings/settingsfolder.h"
#include "settings/settingswindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

namespace {

const QString kMarker = QStringLiteral(":Program_LocationIs:");

QAction* ActionIn(QMenu* menu, const QString& name)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// The favorites a menu offers now (opened as a click would), by caption.
QStringList FavoriteCaptions(QMenu* menu)
{
    emit menu->aboutToShow();
    QStringList captions;
    bool head = true;
    for (QAction* a : menu->actions()) {
        if (head) {
            head = !a->isSeparator();
            continue;
        }
        captions << a->text();
    }
    return captions;
}

QStringList Names(const TExProgramList& list)
{
    QStringList names;
    for (const TExProgram& f : list)
        names << f.Name + u'=' + f.Location;
    return names;
}

} // namespace

class FavoritesTest : public MainWinTest {
protected:
    void SetUp() override
    {
        MainWinTest::SetUp();
        SetMessageBoxRunnerForTesting([this](TMessageKind, const QString& text) {
            messages << text;
            return answer;
        });
        SetFavoriteEditRunnerForTesting([this](TFavoriteEdit& dialog) {
            shownFolder = dialog.FavText()->text();
            proposed = dialog.EditDisplayName()->text();
            if (typed)
                dialog.EditDisplayName()->setText(*typed);
            dialog.BntOK()->click();
            if (dialog.Tag() != 1)
                dialog.BntCancel()->click();
        });
    }
    void TearDown() override
    {
        SetMessageBoxRunnerForTesting({});
        SetFavoriteEditRunnerForTesting({});
        MainWinTest::TearDown();
    }
    // A folder made under the test folder, by its canonical path without a trailing "/".
    QString Folder(const QString& sub)
    {
        QDir().mkpath(Dir(sub));
        return QFileInfo(Dir(sub)).canonicalFilePath();
    }
    // Closes the program (which writes the settings file) and starts it again on the movies.
    void Reopen()
    {
        win->Settings().ConfirmOnESCExit = false;
        win->close();
        win.reset();
        win = std::make_unique<TMainWin>(QStringList{Dir(QStringLiteral("movies"))});
        win->resize(1100, 750);
        win->show();
        ASSERT_TRUE(PumpUntil([&] { return win->Ready() && win->Frame() && win->Frame()->Initialised(); }, 10000));
        ASSERT_TRUE(PumpUntil([&] { return !Frame().CurrentFolder().isEmpty(); }, 5000));
    }
    TFolderTree* Tree() { return Frame().Layout().Tree(); }
    template <typename T>
    T* W(const char* name)
    {
        return FindWidget<T>(win.get(), name);
    }
    // Opens the tree's popup on `folder`'s node, as a right click there does.
    QMenu* TreeMenuOn(const QString& folder)
    {
        TFolderTree* tree = Tree();
        const QModelIndex index = tree->Model()->IndexOfPath(folder + u'/');
        EXPECT_TRUE(index.isValid()) << folder.toStdString();
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            tree->expand(p);
        tree->scrollTo(index);
        emit tree->customContextMenuRequested(tree->visualRect(index).center());
        QMenu* menu = Frame().FileOperations().TreeMenu();
        menu->close();
        return menu;
    }
    // Runs `trigger`, which opens a modal window; `inside` acts on it while it is up.
    void WithModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& inside)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !seen) {
                seen = true;
                inside(modal);
                if (modal->isVisible())
                    modal->close();
            }
        });
        poll.start();
        trigger();
        EXPECT_TRUE(seen);
    }

    QStringList messages;
    bool answer = true;
    std::optional<QString> typed;
    QString shownFolder, proposed;
};

TEST_F(FavoritesTest, AddOrganiseAndReopenRoundTripThroughTheSettingsFile)
{
    const QString a = Folder("fav/a"), b = Folder("fav/b"), c = Folder("fav/c");
    Start();
    TMainFrame& f = Frame();

    // From the listed folder, through the main menu: asked, then named.
    f.OpenFolderNow(a);
    ASSERT_EQ(f.CurrentFolder(), a + u'/');
    typed = QStringLiteral("  Alpha ");
    Act("actAddToFavorites")->trigger();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("Are you sure you want to add folder \" a \" to the Favorites?"));
    EXPECT_EQ(shownFolder, a); // stored without the trailing separator
    EXPECT_EQ(proposed, QStringLiteral("a"));

    // No at the question, a blank name, and Cancel add nothing.
    answer = false;
    Act("actAddToFavorites")->trigger();
    answer = true;
    messages.clear();
    typed = QStringLiteral("   ");
    Act("actAddToFavorites")->trigger();
    EXPECT_TRUE(messages.contains(QStringLiteral("Display name cannot be empty.")));
    EXPECT_EQ(Names(win->Favorites()), QStringList{QStringLiteral("Alpha=") + a});

    // From the tool bar button's popup and from the tree's popup.
    f.OpenFolderNow(b);
    typed = QStringLiteral("Beta");
    QMenu* popup = W<QMenu>("FavoritePopupMenu");
    ASSERT_TRUE(W<QToolButton>("FavoritesButton")->isEnabled());
    ActionIn(popup, QStringLiteral("AddtoFavorites1"))->trigger();
    typed = QStringLiteral("Gamma & Co");
    QAction* treeAdd = ActionIn(TreeMenuOn(c), QStringLiteral("AddtoFavorites2"));
    ASSERT_NE(treeAdd, nullptr);
    EXPECT_TRUE(treeAdd->isEnabled());
    treeAdd->trigger();

    const QStringList three = {QStringLiteral("Alpha=") + a, QStringLiteral("Beta=") + b,
                               QStringLiteral("Gamma & Co=") + c};
    EXPECT_EQ(Names(win->Favorites()), three);
    EXPECT_EQ(win->Settings().FavoritesStringText,
              QStringLiteral("Alpha") + kMarker + a + QStringLiteral("\r\n") + QStringLiteral("Beta") + kMarker + b
                  + QStringLiteral("\r\n") + QStringLiteral("Gamma & Co") + kMarker + c + QStringLiteral("\r\n"));
    const QStringList captions = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma && Co")};
    EXPECT_EQ(FavoriteCaptions(win->FavoritesMenu()), captions);
    EXPECT_EQ(FavoriteCaptions(popup), captions);

    // Organise: rename the first, move the last up, delete the one in the middle, OK.
    WithModal([&] { Act("actOrganizeFavorites")->trigger(); },
              [&](QWidget* modal) {
                  auto* window = qobject_cast<TSettingsWindow*>(modal);
                  ASSERT_NE(window, nullptr);
                  EXPECT_EQ(window->Pages()->currentIndex(), 4);
                  auto* list = FindWidget<QTreeWidget>(window, "FavListView");
                  ASSERT_EQ(list->topLevelItemCount(), 3);
                  list->topLevelItem(0)->setText(0, QStringLiteral("First"));
                  list->setCurrentItem(list->topLevelItem(2));
                  FindWidget<QPushButton>(window, "BntFavUp")->click();
                  list->setCurrentItem(list->topLevelItem(2));
                  FindWidget<QPushButton>(window, "BntFavRemove")->click();
                  FindWidget<QPushButton>(window, "BntOK")->click();
              });
    const QStringList organised = {QStringLiteral("First=") + a, QStringLiteral("Gamma & Co=") + c};
    EXPECT_EQ(Names(win->Favorites()), organised);
    EXPECT_EQ(FavoriteCaptions(win->FavoritesMenu()),
              (QStringList{QStringLiteral("First"), QStringLiteral("Gamma && Co")}));

    // The program starts again from its settings file.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Names(win->Favorites()), organised);
    EXPECT_EQ(FavoriteCaptions(win->FavoritesMenu()),
              (QStringList{QStringLiteral("First"), QStringLiteral("Gamma && Co")}));
    EXPECT_EQ(FavoriteCaptions(W<QMenu>("FavoritePopupMenu")),
              (QStringList{QStringLiteral("First"), QStringLiteral("Gamma && Co")}));
}

TEST_F(FavoritesTest, OpeningAFavoriteListsItAndAGoneFolderTakesTheMissingFolderRoad)
{
    const QString clips = Folder("clips"), gone = Folder("gone");
    Start({}, [&](TProgramSettings& s) {
        s.FavoritesStringText = QStringLiteral("Clips") + kMarker + clips + QStringLiteral("\r\nGone") + kMarker + gone
                                + QStringLiteral("\r\n");
    });
    TMainFrame& f = Frame();
    ASSERT_TRUE(PumpUntil([&] { return !f.CurrentFolder().isEmpty(); }, 5000));
    const QString movies = f.CurrentFolder();
    ASSERT_EQ(FavoriteCaptions(win->FavoritesMenu()), (QStringList{QStringLiteral("Clips"), QStringLiteral("Gone")}));

    ActionIn(win->FavoritesMenu(), QStringLiteral("actFavorite0"))->trigger();
    ASSERT_TRUE(PumpUntil([&] { return f.CurrentFolder() == clips + u'/'; }, 3000));
    EXPECT_EQ(Tree()->SelectedFolder(), clips + u'/');
    EXPECT_EQ(f.Layout().LocationBox()->currentText(), clips + u'/');
    ASSERT_TRUE(f.CanGoBack());
    EXPECT_EQ(f.History().BackTarget(), movies);

    // The folder goes after the menu was filled: choosing it says so and lists nothing.
    QAction* goneItem = ActionIn(win->FavoritesMenu(), QStringLiteral("actFavorite1"));
    ASSERT_NE(goneItem, nullptr);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    messages.clear();
    goneItem->trigger();
    QTest::qWait(50);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Folder \"%1/\" does not exist.").arg(gone)});
    EXPECT_EQ(f.CurrentFolder(), clips + u'/');
    EXPECT_EQ(f.Layout().LocationBox()->currentText(), clips + u'/');

    // The menus no longer offer it; its line stays until the list is rewritten.
    EXPECT_EQ(FavoriteCaptions(win->FavoritesMenu()), QStringList{QStringLiteral("Clips")});
    EXPECT_EQ(FavoriteCaptions(W<QMenu>("FavoritePopupMenu")), QStringList{QStringLiteral("Clips")});
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Names(win->Favorites()), QStringList{QStringLiteral("Clips=") + clips});
    EXPECT_TRUE(win->Settings().FavoritesStringText.contains(QStringLiteral("Gone") + kMarker + gone));
}

TEST_F(FavoritesTest, TheTreeIsRootedAtAFolderAcrossARestartAndBackAtTheDesktop)
{
    const QString inner = Folder("movies/inner"), outside = Folder("outside");
    Start();
    TMainFrame& f = Frame();
    ASSERT_TRUE(PumpUntil([&] { return !f.CurrentFolder().isEmpty(); }, 5000));
    const QString movies = f.CurrentFolder();

    QMenu* menu = TreeMenuOn(WithoutTrailingSeparator(movies));
    EXPECT_TRUE(ActionIn(menu, QStringLiteral("RootHere1"))->isEnabled());
    EXPECT_FALSE(ActionIn(menu, QStringLiteral("RootAtDesktop1"))->isEnabled()); // rooted at the desktop
    ActionIn(menu, QStringLiteral("RootHere1"))->trigger();
    EXPECT_EQ(Tree()->Model()->RootFolder(), movies);
    EXPECT_EQ(win->Settings().LastFolderRoot, movies);
    EXPECT_EQ(Tree()->model()->rowCount(), 1);
    EXPECT_EQ(Tree()->SelectedFolder(), movies); // the listed folder stays selected
    menu = TreeMenuOn(WithoutTrailingSeparator(movies));
    EXPECT_FALSE(ActionIn(menu, QStringLiteral("RootHere1"))->isEnabled()); // the root itself
    EXPECT_TRUE(ActionIn(menu, QStringLiteral("RootAtDesktop1"))->isEnabled());

    // A folder outside the root is not opened from the location box (nor from a favorite).
    f.NavigateToLocation(outside);
    QTest::qWait(50);
    EXPECT_EQ(f.CurrentFolder(), movies);
    EXPECT_EQ(f.Layout().LocationBox()->currentText(), movies);
    // A folder inside is.
    f.NavigateToLocation(inner);
    ASSERT_TRUE(PumpUntil([&] { return f.CurrentFolder() == inner + u'/'; }, 3000));
    EXPECT_EQ(Tree()->SelectedFolder(), inner + u'/');

    // Rooted at the inner folder, the next start (asked for the movies) starts there.
    ActionIn(TreeMenuOn(inner), QStringLiteral("RootHere1"))->trigger();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Tree()->Model()->RootFolder(), inner + u'/');
    EXPECT_EQ(Frame().CurrentFolder(), inner + u'/');

    // Back at the desktop: the top level again, the setting emptied, the listed folder selected.
    menu = TreeMenuOn(inner);
    ActionIn(menu, QStringLiteral("RootAtDesktop1"))->trigger();
    EXPECT_TRUE(Tree()->Model()->RootFolder().isEmpty());
    EXPECT_TRUE(win->Settings().LastFolderRoot.isEmpty());
    EXPECT_GE(Tree()->model()->rowCount(), 3);
    EXPECT_EQ(Tree()->SelectedFolder(), inner + u'/');

    // A root folder gone before the next start: the tree starts at the desktop.
    ActionIn(TreeMenuOn(inner), QStringLiteral("RootHere1"))->trigger();
    ASSERT_EQ(win->Settings().LastFolderRoot, inner + u'/');
    win->Settings().ConfirmOnESCExit = false;
    win->close();
    win.reset();
    ASSERT_TRUE(QDir(inner).removeRecursively());
    win = std::make_unique<TMainWin>(QStringList{Dir(QStringLiteral("movies"))});
    win->show();
    ASSERT_TRUE(PumpUntil([&] { return win->Ready() && win->Frame() && win->Frame()->Initialised(); }, 10000));
    EXPECT_TRUE(Tree()->Model()->RootFolder().isEmpty());
    EXPECT_TRUE(win->Settings().LastFolderRoot.isEmpty());
}

TEST_F(FavoritesTest, TheTreesKeysAndPopupActOnTheFolderUnderThePointer)
{
    Start();
    TMainFrame& f = Frame();
    ASSERT_TRUE(PumpUntil([&] { return !f.CurrentFolder().isEmpty(); }, 5000));
    const QString movies = f.CurrentFolder();
    TFolderTree* tree = Tree();
    ASSERT_EQ(tree->SelectedFolder(), movies);
    tree->expand(tree->currentIndex());

    // A folder made by another program shows after F5 in the tree (its branch was read before).
    const QString made = Folder("movies/made");
    EXPECT_FALSE(tree->Model()->IndexOfPath(made + u'/').isValid());
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F5);
    EXPECT_TRUE(tree->Model()->IndexOfPath(made + u'/').isValid());
    EXPECT_EQ(tree->SelectedFolder(), movies);

    // The popup's "Refresh" does the same for a folder made meanwhile.
    const QString later = Folder("movies/later");
    ActionIn(TreeMenuOn(made), QStringLiteral("Refresh1"))->trigger();
    EXPECT_TRUE(tree->Model()->IndexOfPath(later + u'/').isValid());

    // Items needing a folder are off on Computer, the node without a path.
    const QModelIndex computer = [&] {
        for (int r = 0; r < tree->model()->rowCount(); ++r)
            if (tree->Model()->IsComputer(tree->model()->index(r, 0)))
                return tree->model()->index(r, 0);
        return QModelIndex();
    }();
    ASSERT_TRUE(computer.isValid());
    emit tree->customContextMenuRequested(tree->visualRect(computer).center());
    QMenu* menu = f.FileOperations().TreeMenu();
    menu->close();
    for (const char* name : {"AddtoFavorites2", "RootHere1"})
        EXPECT_FALSE(ActionIn(menu, QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(ActionIn(menu, QStringLiteral("Refresh1"))->isEnabled());
    // Triggered anyway (a key, a script): nothing is added, the root stays.
    ActionIn(menu, QStringLiteral("AddtoFavorites2"))->trigger();
    ActionIn(menu, QStringLiteral("RootHere1"))->trigger();
    EXPECT_TRUE(win->Favorites().isEmpty());
    EXPECT_TRUE(tree->Model()->RootFolder().isEmpty());

    // Enter in the tree plays full screen; the middle button does too.
    ASSERT_TRUE(PumpUntil([&] { return !f.CurrentFile().isEmpty(); }, 10000));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_TRUE(f.IsFullScreen());
    f.ToggleFullScreen();
    ASSERT_FALSE(f.IsFullScreen());
    QTest::mouseClick(tree->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_TRUE(f.IsFullScreen());
    f.ToggleFullScreen();
    EXPECT_TRUE(f.IsBrowserView());
}
