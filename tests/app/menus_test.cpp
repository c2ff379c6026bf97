// The main menu as the user meets it: every enabled item does what it says, and the items' enabled
// and checked states follow the player and the list.
#include "mainwintestenv.h"

#include "browser/foldertree.h"
#include "frame/framelayout.h"
#include "player/flashplayercontrol.h"
#include "player/playerpanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>

namespace {

// The leaf items reachable now, opening each menu on the way as a click would.
void CollectEnabled(QMenu* menu, QList<QAction*>& out)
{
    // Item states are refreshed when a menu opens. Without this signal the walk would judge items
    // by whatever state they had last.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        // A disabled or hidden submenu is skipped with everything in it, since a user could not
        // open it.
        if (action->isSeparator() || !action->isEnabled() || !action->isVisible())
            continue;
        if (action->menu())
            CollectEnabled(action->menu(), out);
        else
            out << action;
    }
}

bool IsPlaying(TMainFrame& frame)
{
    TFlashPlayerControl* control = frame.PlayerControl();
    // A frame without a player control counts as not playing.
    return control && control->IsPlaying();
}

} // namespace

// Adds to the window fixture a start that ends with a movie running, and a walk over the menu bar.
class MenuTest : public MainWinTest {
protected:
    // Returns once three files are listed, one of them is current and it plays. The configure
    // callback is handed to Start, so a test can choose settings for the window it is about to
    // use.
    void StartPlaying(const std::function<void(TProgramSettings&)>& configure = {})
    {
        Start({}, configure);
        ASSERT_TRUE(
            PumpUntil([&] { return Frame().Listing().FileCount() == 3 && !Frame().CurrentFile().isEmpty(); }, 10000));
        ASSERT_TRUE(PumpUntil([&] { return IsPlaying(Frame()); }, 5000));
        Frame().Player().UpdatePosition();
    }
    QList<QAction*> EnabledItems()
    {
        QList<QAction*> items;
        // Direct children are the top-level menus. Submenus are reached through their own items in
        // CollectEnabled, so a recursive search here could collect their items twice and would
        // ignore a disabled parent.
        for (QMenu* menu : win->findChild<QMenuBar*>()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            CollectEnabled(menu, items);
        return items;
    }
};

// Each table entry triggers one item by its object name and returns whether the promised effect
// was seen. The loop runs over the real menu and looks each item up, so an item added to the menu
// without an entry fails the test. Entries share one window, so those that switch a view or a mode
// put it back for the entries after them.
TEST_F(MenuTest, EveryEnabledItemOfTheMenuBarDoesWhatItSays)
{
    StartPlaying();
    TMainFrame& f = Frame();
    using Check = std::function<bool()>;
    auto modal = [](QAction* a) { return RunExpectingModal([a] { a->trigger(); }); };
    auto urlOpened = [this](QAction* a, const QString& path) {
        // Emptied first, so that an address recorded by an earlier item cannot satisfy this check.
        urls->urls.clear();
        a->trigger();
        return urls->urls.contains(QUrl::fromLocalFile(path));
    };
    auto style = [&](const char* name, TMainFrame::ViewStyle wanted) -> std::pair<std::string, Check> {
        // The returned check runs long after this call has ended, so name and wanted are captured
        // by value; references to these parameters would dangle.
        return {name, [&, name, wanted] {
                    Act(name)->trigger();
                    return f.CurrentViewStyle() == wanted && Act(name)->isChecked();
                }};
    };
    std::map<std::string, Check> effects = {
        {"actPause",
         [&] {
             Act("actPause")->trigger();
             return !IsPlaying(f);
         }},
        {"actPlay",
         [&] {
             // Play is disabled while a movie runs and a disabled item ignores trigger(), so the
             // movie is paused first.
             f.Pause();
             Act("actPlay")->trigger();
             return IsPlaying(f);
         }},
        {"actStop",
         [&] {
             Act("actStop")->trigger();
             return !IsPlaying(f) && f.PlayerControl()->FrameNum() == 0;
         }},
        {"actNextFile",
         [&] {
             const QString before = f.CurrentFile();
             Act("actNextFile")->trigger();
             // The new file may become current some time after the trigger, so the check waits up
             // to 2 seconds for the name to change.
             return PumpUntil([&] { return f.CurrentFile() != before; }, 2000);
         }},
        {"actPreviousFile",
         [&] {
             const QString before = f.CurrentFile();
             Act("actPreviousFile")->trigger();
             return PumpUntil([&] { return f.CurrentFile() != before; }, 2000);
         }},
        {"actWindowedView",
         [&] {
             Act("actWindowedView")->trigger();
             const bool windowed = f.IsWindowedView();
             // The second trigger returns to the browser view. The style items are disabled in the
             // windowed view, so their checks would fail if it stayed.
             Act("actWindowedView")->trigger();
             return windowed && f.IsBrowserView();
         }},
        {"actFullScreen",
         [&] {
             Act("actFullScreen")->trigger();
             const bool entered = f.IsFullScreen();
             // Leaves full screen through the frame itself, so a failure to enter is still
             // reported by the saved value.
             f.ToggleFullScreen();
             return entered && f.IsBrowserView();
         }},
        {"actOpenWindowsExplorer", [&] { return urlOpened(Act("actOpenWindowsExplorer"), Dir("movies/")); }},
        {"actStepBack",
         [&] {
             // Starting at frame 5 leaves room on both sides: back must give exactly 4, forward 6,
             // and either step must also halt playback.
             f.PlayerControl()->SetFrameNum(5);
             Act("actStepBack")->trigger();
             return !IsPlaying(f) && f.PlayerControl()->FrameNum() == 4;
         }},
        {"actStepForward",
         [&] {
             f.PlayerControl()->SetFrameNum(5);
             Act("actStepForward")->trigger();
             return !IsPlaying(f) && f.PlayerControl()->FrameNum() == 6;
         }},
        {"actLoop",
         [&] {
             const bool before = f.Player().Looping();
             Act("actLoop")->trigger();
             const bool flipped = f.Player().Looping() != before && Act("actLoop")->isChecked() == !before;
             // Triggered twice: the first flips looping and its tick, the second must bring back
             // the starting value.
             Act("actLoop")->trigger();
             return flipped && f.Player().Looping() == before;
         }},
        {"actSaveFrameAtMovieSize", [&] { return modal(Act("actSaveFrameAtMovieSize")); }},
        {"actSaveFrameAtShownSize", [&] { return modal(Act("actSaveFrameAtShownSize")); }},
        {"actMovieInformation", [&] { return modal(Act("actMovieInformation")); }},
        style("actSmallIconView", TMainFrame::SmallIcons),
        style("actReportView", TMainFrame::Report),
        style("actThumbnailView", TMainFrame::Thumbnails),
        {"actAddRemovePrograms", [&] { return modal(Act("actAddRemovePrograms")); }},
        // Adding asks first (answered by closing the box: nothing is added).
        {"actAddToFavorites", [&] { return modal(Act("actAddToFavorites")) && win->Favorites().isEmpty(); }},
        {"actOrganizeFavorites", [&] { return modal(Act("actOrganizeFavorites")); }},
        {"actThumbnailDatabaseManager", [&] { return modal(Act("actThumbnailDatabaseManager")); }},
        {"actSettings", [&] { return modal(Act("actSettings")); }},
        {"actHelp", [&] { return modal(Act("actHelp")); }},
        {"actAbout", [&] { return modal(Act("actAbout")); }},
        // The manual opens on the desktop, or a message says it is missing.
        {"actDocumentation",
         [&] {
             urls->urls.clear();
             // The item is triggered once, inside modal(); the recorded addresses are looked at
             // when no box came up.
             return modal(Act("actDocumentation")) || !urls->urls.isEmpty();
         }},
        {"actHomePage",
         [&] {
             urls->urls.clear();
             return modal(Act("actHomePage")) || !urls->urls.isEmpty();
         }},
        {"actExit",
         [&] {
             // With confirmation on, a box could hold up the exit and the window would still be
             // visible below.
             win->Settings().ConfirmOnESCExit = false;
             Act("actExit")->trigger();
             return !win->isVisible();
         }},
    };
    for (int i = 0; i < 5; ++i) {
        const std::string name = "actThumbnailSize" + std::to_string(i);
        // Another size asks first (answered No here); the size in force stays checked.
        effects[name] = [&, i, name] {
            // i and name are captured by value because the check runs after the loop variables are
            // gone.
            QAction* a = Act(name.c_str());
            if (f.Listing().ThumbSizeIndex() == i) {
                a->trigger();
                return a->isChecked();
            }
            // The box has to appear and the size has to stay as it was. modal() stands first
            // because it does the triggering.
            return modal(a) && f.Listing().ThumbSizeIndex() != i;
        };
    }
    for (double speed : TPlayerPanel::SpeedChoices()) {
        // Names carry the speed in percent, so 0.5 gives actSpeed50. Rounding matters: 0.29 * 100
        // is slightly below 29 as a double, and plain truncation would yield 28.
        const std::string name = "actSpeed" + std::to_string(int(std::lround(speed * 100)));
        effects[name] = [&, speed, name] {
            Act(name.c_str())->trigger();
            // Compared exactly: the player must hold the very value offered in the list, not one
            // rebuilt from the percentage.
            return f.Player().Speed() == speed && Act(name.c_str())->isChecked();
        };
    }
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "actSkin" + std::to_string(i);
        effects[name] = [&, i, name] {
            Act(name.c_str())->trigger();
            // A skin whose file does not load ends up as skin 5, so this also shows that each of
            // the other skins really loaded.
            return win->CurrentSkin() == i && Act(name.c_str())->isChecked();
        };
    }

    // Collected once, before any effect runs. Items that become enabled or disabled later do not
    // change what is tested.
    const QList<QAction*> items = EnabledItems();
    ASSERT_FALSE(items.isEmpty());
    QAction* exit = nullptr;
    for (QAction* action : items) {
        const std::string name = action->objectName().toStdString();
        // Exit closes the window that the other checks need, so it is held back until the end.
        if (name == "actExit") {
            exit = action;
            continue;
        }
        auto it = effects.find(name);
        // ASSERT rather than EXPECT, because the end iterator must not be dereferenced below.
        ASSERT_NE(it, effects.end()) << "enabled item \"" << action->text().toStdString() << "\" (" << name
                                     << ") has no effect in this table";
        EXPECT_TRUE(it->second()) << name;
    }
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(effects["actExit"]());
}

TEST_F(MenuTest, TransportItemsFollowThePlayer)
{
    StartPlaying();
    TMainFrame& f = Frame();
    // Opening the menu sets the first states. The signal is not sent again in this test, so later
    // changes must reach the items from the player itself.
    emit win->findChild<QMenu*>("mnuFile")->aboutToShow();
    EXPECT_FALSE(Act("actPlay")->isEnabled());
    EXPECT_TRUE(Act("actPause")->isEnabled());
    EXPECT_TRUE(Act("actStop")->isEnabled());

    // The player changes without the menu: the items follow at once.
    f.Pause();
    EXPECT_TRUE(Act("actPlay")->isEnabled());
    EXPECT_FALSE(Act("actPause")->isEnabled());

    // A disabled item does nothing even when triggered by a key or a script.
    Act("actPause")->trigger();
    // The movie was already paused, so a Pause that worked as a toggle would have set it running
    // again here.
    EXPECT_FALSE(IsPlaying(f));
    Act("actPlay")->trigger();
    EXPECT_TRUE(IsPlaying(f));
    EXPECT_FALSE(Act("actPlay")->isEnabled());

    // Without a movie nothing of the transport is offered.
    f.ClearCurrentMovie();
    // Dropping the current movie and then the control leaves the panel with nothing to play;
    // UpdatePosition is called by hand so that the items take this in without waiting for a timer.
    f.Player().DestroyControl();
    f.Player().UpdatePosition();
    for (const char* name : {"actPlay", "actPause", "actStop"})
        EXPECT_FALSE(Act(name)->isEnabled()) << name;
}

TEST_F(MenuTest, PreviousAndNextFollowTheFirstAndLastFile)
{
    // There are three files, numbered 0 to 2. Without repeat, file 0 has no previous and file 2 no
    // next; with repeat both ends wrap round, so both items stay enabled.
    struct Case {
        bool repeat;
        int playing;
        bool previous;
        bool next;
    } cases[] = {{false, 0, false, true},
                 {false, 1, true, true},
                 {false, 2, true, false},
                 {true, 0, true, true},
                 {true, 2, true, true}};
    StartPlaying([](TProgramSettings& s) { s.RepeatMode = false; });
    TMainFrame& f = Frame();
    for (const Case& c : cases) {
        f.Settings().RepeatMode = c.repeat;
        ASSERT_TRUE(f.SelectAndPlayFile(Movie(c.playing), true));
        ASSERT_TRUE(PumpUntil([&] { return f.CurrentIndex() == c.playing; }, 2000));
        // RepeatMode is a plain field and assigning it tells nobody, so the menu has to be opened
        // for the items to take the new value into account.
        emit win->findChild<QMenu*>("mnuFile")->aboutToShow();
        EXPECT_EQ(Act("actPreviousFile")->isEnabled(), c.previous) << c.repeat << " " << c.playing;
        EXPECT_EQ(Act("actNextFile")->isEnabled(), c.next) << c.repeat << " " << c.playing;
    }
    // Next from the last file with repeat on plays the first.
    f.Settings().RepeatMode = true;
    // The last case left file 2 playing, so Next must wrap to file 0 and Previous must wrap back
    // to file 2.
    Act("actNextFile")->trigger();
    EXPECT_TRUE(PumpUntil([&] { return f.CurrentFile() == Movie(0); }, 2000));
    Act("actPreviousFile")->trigger();
    EXPECT_TRUE(PumpUntil([&] { return f.CurrentFile() == Movie(2); }, 2000));
}

TEST_F(MenuTest, BrowserStyleChecksFollowTheListAndOnlyServeTheBrowserView)
{
    StartPlaying();
    TMainFrame& f = Frame();
    QMenu* styles = win->BrowserStyleMenu();
    // Thumbnails comes last on purpose of the later check: it is the style still in force when the
    // windowed view is tried.
    struct Case {
        TMainFrame::ViewStyle style;
        const char* item;
    } cases[] = {{TMainFrame::Report, "actReportView"},
                 {TMainFrame::SmallIcons, "actSmallIconView"},
                 {TMainFrame::Thumbnails, "actThumbnailView"}};
    for (const Case& c : cases) {
        // Changed by the tool bar's button, not by the menu.
        f.Layout().ViewStyleButton(c.style)->click();
        emit styles->aboutToShow();
        // Every item is compared for each style, so a tick left behind on the former style fails
        // as well as a missing new one.
        for (const Case& other : cases)
            EXPECT_EQ(Act(other.item)->isChecked(), other.style == c.style) << c.item << " / " << other.item;
    }
    EXPECT_TRUE(styles->menuAction()->isEnabled());

    // Ctrl+Enter toggles the view; the style items are out of reach in the windowed view.
    win->activateWindow();
    // Keyboard shortcuts are matched against the active window, so the key press has to wait until
    // the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    f.ActiveListView()->setFocus();
    QTest::keyClick(f.ActiveListView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f.IsWindowedView());
    EXPECT_FALSE(styles->menuAction()->isEnabled());
    EXPECT_FALSE(Act("actReportView")->isEnabled());
    // The item is labelled with the view it leads to, not the one shown.
    EXPECT_TRUE(Act("actWindowedView")->text().startsWith("Browser View"));
    Act("actReportView")->trigger();
    // Triggering the disabled Report item must leave the list in the style chosen last.
    EXPECT_EQ(f.CurrentViewStyle(), TMainFrame::Thumbnails);
    Act("actWindowedView")->trigger();
    EXPECT_TRUE(f.IsBrowserView());
    EXPECT_TRUE(Act("actReportView")->isEnabled());
    EXPECT_TRUE(Act("actWindowedView")->text().startsWith("Windowed View"));
}

TEST_F(MenuTest, WOpensTheListedFolderOnTheDesktopButNotWhileTyping)
{
    StartPlaying();
    TMainFrame& f = Frame();
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    f.ActiveListView()->setFocus();
    QTest::keyClick(f.ActiveListView(), Qt::Key_W);
    // ASSERT, because the next line reads the first entry. The exact count also shows that one key
    // press opens the folder once.
    ASSERT_EQ(urls->urls.size(), 1);
    EXPECT_EQ(urls->urls[0], QUrl::fromLocalFile(Dir("movies/")));

    // In the location box the letter is typed.
    QComboBox* location = f.Layout().LocationBox();
    location->setFocus();
    QTest::keyClick(location, Qt::Key_W);
    // Still the single address from before: the shortcut must not fire while the location box has
    // the focus.
    EXPECT_EQ(urls->urls.size(), 1);
    EXPECT_TRUE(location->currentText().endsWith(u'w'));
}
