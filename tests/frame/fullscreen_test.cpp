// Full screen through the real main window: the same movie, frame and play state on the way in
// and out, the ways out, and the pointer and bar that hide when the mouse rests.
#include "mainwintestenv.h"

#include "frame/fullscreenwindow.h"
#include "player/flashplayercontrol.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

namespace {

// A snapshot of what a switch of view must not change, taken once before and once after. The
// control is held only to compare addresses: an equal pointer means the same player object was
// carried over.
struct TPlayState {
    TFlashPlayerControl* control;
    QString file;
    int frame;
    bool playing;
};

// Without a player control the frame reads -1 and playing reads false, so the snapshot works
// before a movie is up too.
TPlayState StateOf(TMainFrame& f)
{
    TFlashPlayerControl* c = f.PlayerControl();
    return {c, f.CurrentFile(), c ? c->FrameNum() : -1, c && c->IsPlaying()};
}

// sendEvent runs the handlers before it returns, so a test can check the effect on its next line.
// The real pointer does not move; the global position is worked out from the widget's own.
void MoveMouse(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class FullScreenTest : public MainWinTest {
protected:
    void StartPlaying(const std::function<void(TProgramSettings&)>& configure = {})
    {
        Start({}, configure);
        ASSERT_TRUE(PumpUntil([&] { return f().PlayerControl() && f().PlayerControl()->IsPlaying(); }, 10000));
    }
    TMainFrame& f() { return Frame(); }
    QWidget* Stage() { return f().Player().Stage(); }
};

TEST_F(FullScreenTest, EnteringAndLeavingKeepsMovieFrameAndPlayStateInEachView)
{
    StartPlaying();
    // Both starting views are paired with paused and playing, and each of the four cases takes a
    // different way out.
    struct Case {
        bool windowed;
        bool playing;
        const char* leaveBy;
    } cases[] = {{false, false, "esc"}, {false, true, "double click"}, {true, false, "enter"}, {true, true, "menu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaveBy);
        // The cases share one window, so the view left by the previous case is the starting point:
        // only the third case has to toggle.
        if (c.windowed != f().IsWindowedView())
            f().ToggleView();
        f().Player().SeekToFrame(12, c.playing);
        // A paused case must stand still, or its frame number could not be compared after the
        // round trip.
        if (!c.playing)
            f().Pause();
        const TPlayState before = StateOf(f());
        ASSERT_EQ(before.playing, c.playing);

        f().ToggleFullScreen();
        ASSERT_TRUE(f().IsFullScreen());
        TFullScreenWindow* window = f().FullScreenWindow();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(window->geometry(), win->screen()->geometry());
        // The stage itself moves into the full-screen window and fills it; the checks after
        // leaving expect the same stage back in the main window.
        EXPECT_EQ(Stage()->window(), window);
        EXPECT_EQ(Stage()->geometry(), window->rect());
        EXPECT_EQ(f().PlayerControl(), before.control); // the same player, not a new one
        EXPECT_FALSE(f().IsBrowserView() || f().IsWindowedView());

        // As a std::string, == compares characters; on the const char* it would compare addresses.
        const std::string how = c.leaveBy;
        if (how == "esc") {
            QTest::keyClick(f().PlayerControl(), Qt::Key_Escape);
        } else if (how == "enter") {
            QTest::keyClick(f().PlayerControl(), Qt::Key_Return);
        } else if (how == "double click") {
            // Only the double-click event is sent, without the press and release events that
            // surround it for a real mouse.
            QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(50, 50), Stage()->mapToGlobal(QPointF(50, 50)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f().PlayerControl(), &click);
        } else {
            f().Player().PopupMenu()->actions().constFirst()->trigger();
        }
        // Pumps events for up to two seconds, since a way out need not be complete when its event
        // returns.
        ASSERT_TRUE(PumpUntil([&] { return !f().IsFullScreen(); }, 2000));
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(win->isVisible()); // Esc goes back to a main window that was shown
        EXPECT_EQ(f().IsWindowedView(), c.windowed);
        EXPECT_EQ(Stage()->window(), win.get());
        EXPECT_TRUE(Stage()->isVisible());
        EXPECT_EQ(f().Player().TransportBar()->window(), win.get());
        const TPlayState after = StateOf(f());
        EXPECT_EQ(after.control, before.control);
        EXPECT_EQ(after.file, before.file);
        EXPECT_EQ(after.playing, before.playing);
        // A playing movie runs on during the switch, so its frame number is compared only when
        // paused.
        if (!c.playing) {
            EXPECT_EQ(after.frame, before.frame);
        }
    }
}

TEST_F(FullScreenTest, EscLeavesOnlyWhenTheSettingsAllowIt)
{
    StartPlaying([](TProgramSettings& s) { s.EscToClose = false; });
    f().ToggleFullScreen();
    ASSERT_TRUE(f().IsFullScreen());
    QTest::keyClick(f().PlayerControl(), Qt::Key_Escape);
    // Gives a delayed exit 50 ms to happen; checking at once could pass too early.
    QTest::qWait(50);
    EXPECT_TRUE(f().IsFullScreen());
    // The full-screen button of the bar leaves (it reads "Close" now in the popup menu).
    QMenu* popup = f().Player().PopupMenu();
    // Emitted by hand in place of opening the menu, so that the entry's text is current when it is
    // read.
    emit popup->aboutToShow();
    EXPECT_EQ(popup->actions().constLast()->text(), QStringLiteral("Close"));
    popup->actions().constLast()->trigger();
    EXPECT_FALSE(f().IsFullScreen());
    emit popup->aboutToShow();
    EXPECT_EQ(popup->actions().constLast()->text(), QStringLiteral("Full Screen"));
}

TEST_F(FullScreenTest, TheBarSlidesInAtTheBottomAndThePointerAndBarHideWhenTheMouseRests)
{
    StartPlaying([](TProgramSettings& s) { s.AutoHideMouseCursorInFullScreen = true; });
    f().ToggleFullScreen();
    TFullScreenWindow* window = f().FullScreenWindow();
    ASSERT_TRUE(f().IsFullScreen());
    window->activateWindow();
    QWidget* bar = f().Player().TransportBar();
    EXPECT_FALSE(window->BarShown());

    MoveMouse(f().PlayerControl(), QPoint(20, window->height() - 2));
    EXPECT_TRUE(window->BarShown());
    // QRect::bottom() is the last row inside the rectangle: in a window 768 high the bar must end
    // at row 767.
    EXPECT_EQ(bar->geometry().bottom(), window->height() - 1);
    MoveMouse(f().PlayerControl(), QPoint(20, window->height() / 2));
    EXPECT_FALSE(window->BarShown());
    // Brings the bar back first, so that the check after the idle wait sees it hidden by the rest
    // and not by the move to the middle.
    MoveMouse(f().PlayerControl(), QPoint(20, window->height() - 1));
    EXPECT_TRUE(window->BarShown());

    // Two quiet ticks hide both.
    EXPECT_TRUE(PumpUntil([&] { return window->CursorHidden(); }, 4 * TFullScreenWindow::kIdleTickMs));
    EXPECT_FALSE(window->BarShown());
    EXPECT_EQ(Stage()->cursor().shape(), Qt::BlankCursor);
    // A small jitter does not bring it back; a real movement does.
    for (int i = 0; i < 3; ++i)
        MoveMouse(f().PlayerControl(), QPoint(100 + i, 100));
    // The first of these moves also jumped here from the bottom edge, so one long jump is not
    // enough either.
    EXPECT_TRUE(window->CursorHidden());
    for (int i = 0; i < 10; ++i)
        MoveMouse(f().PlayerControl(), QPoint(110 + i, 100));
    EXPECT_FALSE(window->CursorHidden());
    f().ToggleFullScreen();
    // The stage goes back to the main window, where a blank cursor left on it would still hide the
    // pointer.
    EXPECT_NE(Stage()->cursor().shape(), Qt::BlankCursor);
}

TEST_F(FullScreenTest, WithOneScreenTheSecondScreenSettingLeavesThePlayerInThePreview)
{
    StartPlaying([](TProgramSettings& s) { s.PreviewOn2ndScreen = true; });
    // The expectations below hold for one screen only, so with more the test stops here.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    EXPECT_EQ(f().SecondMonitorIndex(), -1);
    EXPECT_FALSE(f().OnSecondMonitor());
    f().ShowOnSecondMonitor(true);
    // Full screen and the view are each toggled twice, which passes through every switch and ends
    // in the starting view.
    f().ToggleFullScreen();
    f().ToggleFullScreen();
    f().ToggleView();
    f().ToggleView();
    EXPECT_FALSE(f().OnSecondMonitor());
    EXPECT_EQ(f().PlayerControl()->window(), win.get());
    EXPECT_FALSE(FindWidget<QWidget>(win.get(), "SecondMonitorCaption")->isVisible());
}
