// The keys and mouse buttons of each view, driven through the real widgets: the player control,
// the file list and the full-screen window.
#include "mainwintestenv.h"

#include "frame/fullscreenwindow.h"
#include "player/flashplayercontrol.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

enum class View { Browser, Windowed, FullScreen };
// The widget that gets the key. The player can be a target in all three views, the list only in
// the browser view.
enum class Target { Player, List };
// What a key must lead to. Happened() polls or looks up every effect but Dialog, which has to be
// caught while the key press is still running.
enum class Effect { Next, Previous, EnterFullScreen, LeaveFullScreen, ToWindowed, ToBrowser, FileManager, Dialog };

View ViewOf(TMainFrame& f)
{
    // Full screen is asked first, so it wins whatever IsWindowedView() says at that moment.
    return f.IsFullScreen() ? View::FullScreen : f.IsWindowedView() ? View::Windowed : View::Browser;
}

// One row of the table: with the program in `view` and the setting at `launchMode`, sending the
// key to `target` must give `effect`. `what` names the row in failure messages.
struct KeyCase {
    const char* what;
    View view;
    Target target;
    int key; // Qt::Key, or 0 for the middle button
    Qt::KeyboardModifiers mods;
    int launchMode;
    Effect effect;
};

} // namespace

class KeysTest : public MainWinTest {
protected:
    // Brings the program into a known view from whatever the previous row left, playing the middle
    // one of the three movies.
    void PutInto(View view)
    {
        TMainFrame& f = Frame();
        // Full screen is left first, so that only browser against windowed remains to be settled.
        // Going from full screen to windowed, for example, drops out of full screen and then
        // toggles the view only if it is not windowed yet. A full-screen row passes through the
        // browser view and enters full screen last.
        if (f.IsFullScreen())
            f.ToggleFullScreen();
        if ((view == View::Windowed) != f.IsWindowedView())
            f.ToggleView();
        // Movie(1) has a neighbour on both sides: PageDown must reach Movie(2) and PageUp
        // Movie(0). It is played again for each row because earlier rows may have moved on.
        ASSERT_TRUE(f.SelectAndPlayFile(Movie(1), true));
        if (view == View::FullScreen)
            f.ToggleFullScreen();
        ASSERT_EQ(ViewOf(f), view);
        // Full screen is a window of its own, so activating the main window would not let the keys
        // through there.
        QWidget* window = view == View::FullScreen ? static_cast<QWidget*>(f.FullScreenWindow()) : win.get();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Polls for up to a second, as a view or movie change may finish only after the key handler
    // has returned.
    bool Happened(Effect effect)
    {
        TMainFrame& f = Frame();
        switch (effect) {
        case Effect::Next:
            return PumpUntil([&] { return f.CurrentFile() == Movie(2); }, 1000);
        case Effect::Previous:
            return PumpUntil([&] { return f.CurrentFile() == Movie(0); }, 1000);
        case Effect::EnterFullScreen:
            return PumpUntil([&] { return f.IsFullScreen(); }, 1000);
        case Effect::LeaveFullScreen:
        // Both effects end in the browser view, because PutInto() enters full screen from there.
        case Effect::ToBrowser:
            return PumpUntil([&] { return f.IsBrowserView(); }, 1000);
        case Effect::ToWindowed:
            return PumpUntil([&] { return f.IsWindowedView(); }, 1000);
        case Effect::FileManager:
            // Must be the URL of the movies folder with its closing slash, not that of the movie.
            // It is read without a wait, so the request has to be recorded during the key press.
            return urls->urls.contains(QUrl::fromLocalFile(Dir("movies/")));
        case Effect::Dialog:
            return false; // checked while the key runs
        }
        return false;
    }
};

TEST_F(KeysTest, KeyAndButtonTableInEachView)
{
    // Some keys appear twice with different launch modes because the setting changes their
    // meaning. Enter on the windowed player gives full screen in mode 1 but the browser in mode 2;
    // Enter on a movie in the list gives full screen in mode 1 and the windowed view in mode 2.
    const KeyCase cases[] = {
        {"PageDown on the player", View::Browser, Target::Player, Qt::Key_PageDown, {}, 1, Effect::Next},
        {"PageUp on the player", View::Windowed, Target::Player, Qt::Key_PageUp, {}, 1, Effect::Previous},
        {"PageDown in full screen", View::FullScreen, Target::Player, Qt::Key_PageDown, {}, 1, Effect::Next},
        {"Enter on the player", View::Browser, Target::Player, Qt::Key_Return, {}, 1, Effect::EnterFullScreen},
        {"Enter on the player, windowed",
         View::Windowed,
         Target::Player,
         Qt::Key_Return,
         {},
         1,
         Effect::EnterFullScreen},
        {"Enter on the player, windowed launch mode",
         View::Windowed,
         Target::Player,
         Qt::Key_Return,
         {},
         2,
         Effect::ToBrowser},
        {"Ctrl+Enter on the player", View::Browser, Target::Player, Qt::Key_Return, Qt::ControlModifier, 1,
         Effect::ToWindowed},
        {"Enter in full screen", View::FullScreen, Target::Player, Qt::Key_Return, {}, 1, Effect::LeaveFullScreen},
        {"Ctrl+Enter in full screen", View::FullScreen, Target::Player, Qt::Key_Return, Qt::ControlModifier, 1,
         Effect::LeaveFullScreen},
        {"Esc in full screen", View::FullScreen, Target::Player, Qt::Key_Escape, {}, 1, Effect::LeaveFullScreen},
        {"W on the player", View::Windowed, Target::Player, Qt::Key_W, {}, 1, Effect::FileManager},
        {"F12 on the player", View::Browser, Target::Player, Qt::Key_F12, {}, 1, Effect::Dialog},
        {"middle button on the player", View::Browser, Target::Player, 0, {}, 1, Effect::EnterFullScreen},
        {"middle button in full screen", View::FullScreen, Target::Player, 0, {}, 1, Effect::LeaveFullScreen},
        {"F on the list", View::Browser, Target::List, Qt::Key_F, {}, 1, Effect::EnterFullScreen},
        {"Ctrl+F on the list", View::Browser, Target::List, Qt::Key_F, Qt::ControlModifier, 1, Effect::EnterFullScreen},
        {"Enter on a movie", View::Browser, Target::List, Qt::Key_Return, {}, 1, Effect::EnterFullScreen},
        {"Enter on a movie, windowed launch mode",
         View::Browser,
         Target::List,
         Qt::Key_Return,
         {},
         2,
         Effect::ToWindowed},
        {"Ctrl+Enter on the list", View::Browser, Target::List, Qt::Key_Return, Qt::ControlModifier, 1,
         Effect::ToWindowed},
        {"middle button on the list", View::Browser, Target::List, 0, {}, 1, Effect::EnterFullScreen},
        {"middle button on the list, windowed launch mode", View::Browser, Target::List, 0, {}, 2, Effect::ToWindowed},
        {"W on the list", View::Browser, Target::List, Qt::Key_W, {}, 1, Effect::FileManager},
        {"F12 on the list", View::Browser, Target::List, Qt::Key_F12, {}, 1, Effect::Dialog},
        {"F1 on the list", View::Browser, Target::List, Qt::Key_F1, {}, 1, Effect::Dialog},
    };
    Start({}, [](TProgramSettings& s) { s.RepeatMode = false; });
    TMainFrame& f = Frame();
    // PutInto() needs all three movies listed, and the rows need an existing player control.
    ASSERT_TRUE(PumpUntil([&] { return f.Listing().FileCount() == 3 && f.PlayerControl(); }, 10000));
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Changed in the running program, so the key handlers must read the setting when the key
        // arrives.
        win->Settings().LaunchMode = c.launchMode;
        PutInto(c.view);
        // Cleared after PutInto() and before the key. Otherwise "W on the list" would pass on the
        // URL left by "W on the player".
        urls->urls.clear();
        // Fetched for each row after the view has been set, because the target's window can differ
        // from one view to the next.
        QWidget* target = c.target == Target::Player ? static_cast<QWidget*>(f.PlayerControl()) : f.ActiveListView();
        ASSERT_NE(target, nullptr);
        // Shortcuts reach only the active window; after a dialog closes, the activation comes back
        // through the event queue, which a loaded machine may not have run yet.
        target->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(target->window(), 2000));
        target->setFocus();
        auto press = [&] {
            if (c.key == 0) {
                // A scroll area gets its mouse events on the viewport, so the list's button press
                // goes there, while the player takes it directly.
                QWidget* at = c.target == Target::List ? f.ActiveListView()->viewport() : target;
                QMouseEvent middle(QEvent::MouseButtonPress, QPointF(5, 5), at->mapToGlobal(QPointF(5, 5)),
                                   Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
                // Only a press is sent, with no release, so the effect has to follow from the
                // press alone.
                QApplication::sendEvent(at, &middle);
            } else {
                QTest::keyClick(target, Qt::Key(c.key), c.mods);
            }
        };
        if (c.effect == Effect::Dialog)
            EXPECT_TRUE(RunExpectingModal(press));
        else {
            press();
            EXPECT_TRUE(Happened(c.effect));
        }
        // Lets events still queued by this row run before the next one changes the view.
        QTest::qWait(10);
    }
}

TEST_F(KeysTest, EscOnThePlayerClosesTheProgramAsTheSettingsSay)
{
    // With the question turned off, the second Esc can close the window directly instead of
    // stopping at a dialog.
    Start({}, [](TProgramSettings& s) { s.ConfirmOnESCExit = false; });
    TMainFrame& f = Frame();
    ASSERT_TRUE(PumpUntil([&] { return f.PlayerControl() != nullptr; }, 10000));
    // The case that must do nothing comes first, since the other one closes the window.
    win->Settings().EscToClose = false;
    QTest::keyClick(f.PlayerControl(), Qt::Key_Escape);
    EXPECT_TRUE(win->isVisible());
    win->Settings().EscToClose = true;
    QTest::keyClick(f.PlayerControl(), Qt::Key_Escape);
    EXPECT_FALSE(win->isVisible());
}

TEST_F(KeysTest, TheFullScreenWindowShowsTheTipsOnF1AndAltXEndsTheProgram)
{
    Start();
    TMainFrame& f = Frame();
    ASSERT_TRUE(PumpUntil([&] { return f.PlayerControl() != nullptr; }, 10000));
    f.ToggleFullScreen();
    ASSERT_TRUE(f.IsFullScreen());
    QWidget* fullScreen = f.FullScreenWindow();
    fullScreen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fullScreen, 2000));
    f.PlayerControl()->setFocus();
    // The tips open as they do from the main window's menu (which full screen does not have).
    EXPECT_TRUE(RunExpectingModal([&] { QTest::keyClick(f.PlayerControl(), Qt::Key_F1); }));
    EXPECT_TRUE(f.IsFullScreen());
    // The tips dialog took the activation, and Alt+X needs the full-screen window to be active
    // again.
    fullScreen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fullScreen, 2000));
    win->Settings().ConfirmOnESCExit = true; // Alt+X ends at once, without the Esc question
    QTest::keyClick(f.PlayerControl(), Qt::Key_X, Qt::AltModifier);
    // Checked on the main window: Alt+X must close the program, not just leave full screen.
    EXPECT_FALSE(win->isVisible());
}
