// Two screens side by side (the off-screen platform configured with a left and a right screen):
// full screen covers the main window's screen, frameless, and gives the browser back with the
// same movie; the second-screen player plays on the other screen while the browser stays usable.
#include "mainwintestenv.h"

#include "browser/filelistmodel.h"
#include "frame/fullscreenwindow.h"
#include "player/flashplayercontrol.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QScreen>
#include <QTest>
#include <QWindow>

class TwoScreensTest : public MainWinTest {
protected:
    void SetUp() override
    {
        MainWinTest::SetUp();
        // The test program runs under the two-screen platform (see the CMake file); run alone
        // it has one screen and checks nothing.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run it through ctest: it needs the two-screen platform";
    }
    QScreen* Screen(int i) const { return QGuiApplication::screens().at(i); }
    // The main window onto screen `i`.
    void MoveMainWindowTo(int i)
    {
        const QRect area = Screen(i)->availableGeometry();
        win->setGeometry(area.adjusted(40, 40, -40, -40));
        if (QWindow* handle = win->windowHandle())
            handle->setScreen(Screen(i));
        ASSERT_TRUE(PumpUntil([&] { return win->screen() == Screen(i); }, 2000));
    }
};

TEST_F(TwoScreensTest, AHandedOverMovieGoesFullScreenOnTheMainWindowsScreenAndEscGivesTheBrowserBack)
{
    Start({Dir("movies/")});
    TMainFrame& f = Frame();
    for (int screen : {0, 1}) {
        SCOPED_TRACE(screen);
        MoveMainWindowTo(screen);
        win->Settings().LaunchMode = 1;
        const QString movie = Movie(screen + 1);
        EXPECT_EQ(win->HandlePathMessage(movie.toUtf8() + '\0'), 1);
        ASSERT_TRUE(PumpUntil([&] { return f.IsFullScreen(); }, 3000));
        TFullScreenWindow* window = f.FullScreenWindow();
        EXPECT_TRUE(PumpUntil([&] { return window->geometry() == Screen(screen)->geometry(); }, 2000))
            << window->geometry().x() << "," << window->geometry().width();
        EXPECT_EQ(window->screen(), Screen(screen));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(PumpUntil([&] { return f.CurrentFile() == movie; }, 3000));

        QTest::keyClick(f.PlayerControl(), Qt::Key_Escape);
        ASSERT_TRUE(PumpUntil([&] { return !f.IsFullScreen(); }, 3000));
        EXPECT_TRUE(win->isVisible());
        EXPECT_TRUE(f.IsBrowserView());
        EXPECT_EQ(f.CurrentFile(), movie);
        EXPECT_EQ(f.FocusedItemPath(), movie);
        EXPECT_TRUE(f.Listing().Selection()->isRowSelected(f.Listing().IndexOfMovie(movie)));
    }
}

TEST_F(TwoScreensTest, TheSecondScreenPlaysWhileTheBrowserStaysUsableOnTheFirst)
{
    Start({Dir("movies/")}, [](TProgramSettings& s) { s.PreviewOn2ndScreen = true; });
    TMainFrame& f = Frame();
    for (int mainScreen : {0, 1}) {
        SCOPED_TRACE(mainScreen);
        MoveMainWindowTo(mainScreen);
        f.ShowOnSecondMonitor(true);
        QWidget* second = FindWidget<QWidget>(win.get(), "SecondMonitorWindow");
        const int other = 1 - mainScreen;
        ASSERT_TRUE(PumpUntil([&] { return second->isVisible(); }, 2000));
        EXPECT_TRUE(PumpUntil([&] { return second->geometry() == Screen(other)->geometry(); }, 2000));
        EXPECT_TRUE(second->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(second->isAncestorOf(f.PlayerControl()));

        // The browser on the main screen goes on: the next movie plays over there.
        const QString before = f.CurrentFile();
        const int next = (f.Listing().IndexOfMovie(before) + 1) % f.ListModel()->Count();
        f.Listing().ActiveView()->setFocus();
        f.Listing().Selection()->setCurrentIndex(f.ListModel()->index(next, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EXPECT_TRUE(PumpUntil([&] { return f.CurrentFile() != before && f.PlayerControl()->IsPlaying(); }, 5000));
        EXPECT_TRUE(second->isAncestorOf(f.PlayerControl()));
        EXPECT_TRUE(win->isVisible());
        EXPECT_EQ(win->screen(), Screen(mainScreen));
    }
    // Full screen takes the player over from the second screen and gives it back there.
    f.ToggleFullScreen();
    ASSERT_TRUE(f.IsFullScreen());
    EXPECT_TRUE(f.FullScreenWindow()->isAncestorOf(f.PlayerControl()));
    f.ToggleFullScreen();
    ASSERT_FALSE(f.IsFullScreen());
    QWidget* second = FindWidget<QWidget>(win.get(), "SecondMonitorWindow");
    EXPECT_TRUE(PumpUntil([&] { return second->isVisible() && second->isAncestorOf(f.PlayerControl()); }, 2000));
}
