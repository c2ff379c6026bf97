// A movie from outside, by the command line and by a second instance's hand-over: the folder is
// listed, the movie focused and played, in the view the launch mode asks for.
#include "mainwintestenv.h"

#include "browser/foldertree.h"
#include "frame/framelayout.h"
#include "frame/fullscreenwindow.h"
#include "player/flashplayercontrol.h"
#include "settings/programsettings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// The unnamed namespace keeps this enum and ViewOf() apart from those of the same name in
// keys_test.cpp, should both be linked into one program.
enum class View { Browser, Windowed, FullScreen };

View ViewOf(TMainFrame& f)
{
    return f.IsFullScreen() ? View::FullScreen : f.IsWindowedView() ? View::Windowed : View::Browser;
}

// Used only to make failure messages readable.
const char* Name(View v)
{
    return v == View::FullScreen ? "full screen" : v == View::Windowed ? "windowed" : "browser";
}

} // namespace

class LaunchModeTest : public MainWinTest {
protected:
    // Checks that folder, current file, focused item and index all agree on one movie. The folder
    // comes first because the rest means little until the right one is listed; folder and focus
    // are polled, as they may settle late.
    void ExpectPlayingAndFocused(const QString& movie)
    {
        TMainFrame& f = Frame();
        EXPECT_TRUE(PumpUntil([&] { return f.CurrentFolder() == Dir("movies/"); }, 5000))
            << f.CurrentFolder().toStdString();
        EXPECT_EQ(f.CurrentFile(), movie);
        EXPECT_TRUE(PumpUntil([&] { return f.FocusedItemPath() == movie; }, 2000)) << f.FocusedItemPath().toStdString();
        // Compared with the listing's own index, which catches an index left over from the folder
        // shown before.
        EXPECT_EQ(f.CurrentIndex(), f.Listing().IndexOfMovie(movie));
    }
};

TEST_F(LaunchModeTest, CommandLineOpensTheMovieInTheViewTheLaunchModeAsks)
{
    // Mode 0 opens the browser, 1 goes straight to full screen without showing the main window,
    // and 2 opens the windowed view.
    struct Case {
        int mode;
        View view;
        bool windowShown;
    } cases[] = {{0, View::Browser, true}, {1, View::FullScreen, false}, {2, View::Windowed, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Start({Movie(1)}, [&](TProgramSettings& s) { s.LaunchMode = c.mode; });
        EXPECT_TRUE(PumpUntil([&] { return ViewOf(Frame()) == c.view; }, 3000)) << Name(ViewOf(Frame()));
        ExpectPlayingAndFocused(Movie(1));
        EXPECT_EQ(win->isVisible(), c.windowShown);
        if (c.mode == 1) {
            // Never shown: Esc in full screen ends the program.
            QSignalSpy closed(win.get(), &TMainWin::Closed);
            QTest::keyClick(Frame().PlayerControl(), Qt::Key_Escape);
            // The spy is connected before the key is sent, so the signal cannot be missed, and
            // Closed must come exactly once.
            EXPECT_TRUE(PumpUntil([&] { return closed.count() == 1; }, 2000));
        }
        // Ends this row's program so that the next Start() begins with a new window and its own
        // settings.
        win.reset();
    }
}

TEST_F(LaunchModeTest, CommandLineWithAMissingFileOrAFileThatIsNoMovieStartsInTheBrowser)
{
    QFile notes(Dir("movies/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a movie");
    notes.close();
    // One name looks like a movie but does not exist; the other exists but is no movie. Each must
    // fail to play for its own reason.
    for (const QString& argument : {Dir("movies/gone.swf"), Dir("movies/notes.txt")}) {
        SCOPED_TRACE(argument.toStdString());
        // Mode 1 makes a mistake visible: had the argument been taken for a movie, the program
        // would be in full screen with its window hidden.
        Start({argument}, [](TProgramSettings& s) { s.LaunchMode = 1; });
        EXPECT_TRUE(win->isVisible());
        // There is no event to wait for when nothing should happen, so a short fixed wait gives a
        // late switch the chance to show up.
        QTest::qWait(50);
        EXPECT_FALSE(Frame().IsFullScreen());
        EXPECT_NE(Frame().CurrentFile(), argument);
        // A file that is no movie still shows its folder.
        if (argument.endsWith(".txt")) {
            EXPECT_EQ(Frame().CurrentFolder(), Dir("movies/"));
        }
        win.reset();
    }
}

TEST_F(LaunchModeTest, HandOverFromASecondInstanceFollowsTheLaunchMode)
{
    WriteFramesMovie(Dir("other/x.swf"), 20);
    // The six rows cover each change from one of the three views to a different one.
    struct Case {
        int mode;
        View from;
        View to;
    } cases[] = {{1, View::Browser, View::FullScreen},  {0, View::FullScreen, View::Browser},
                 {2, View::Browser, View::Windowed},    {0, View::Windowed, View::Browser},
                 {2, View::FullScreen, View::Windowed}, {1, View::Windowed, View::FullScreen}};
    // Starts in another folder, and each row returns to it, so finding "movies/" listed afterwards
    // proves that the message did it.
    Start({Dir("other")});
    TMainFrame& f = Frame();
    ASSERT_TRUE(PumpUntil([&] { return f.CurrentFolder() == Dir("other/"); }, 5000));
    int movie = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " from " + Name(c.from));
        // Start elsewhere, in the view of the case.
        f.OpenFolderNow(Dir("other"));
        if (f.IsFullScreen())
            f.ToggleFullScreen();
        if ((c.from == View::Windowed) != f.IsWindowedView())
            f.ToggleView();
        if (c.from == View::FullScreen)
            f.ToggleFullScreen();
        ASSERT_EQ(ViewOf(f), c.from);
        win->Settings().LaunchMode = c.mode;

        // Runs 1, 2, 0, 1, 2, 0, so each message names a different movie from the one before and a
        // leftover cannot pass for success.
        movie = (movie + 1) % 3;
        // The message is the path as UTF-8 with a closing zero byte, and 1 is the expected answer.
        // Other tests below leave the zero out, so both forms must be understood.
        EXPECT_EQ(win->HandlePathMessage(Movie(movie).toUtf8() + '\0'), 1);
        EXPECT_TRUE(PumpUntil([&] { return ViewOf(f) == c.to; }, 3000)) << Name(ViewOf(f));
        ExpectPlayingAndFocused(Movie(movie));
        // Holds even when the hand-over leads to full screen, unlike a start from the command line
        // in mode 1.
        EXPECT_TRUE(win->isVisible());
    }
}

// A tree rooted at a folder cannot show a movie opened from elsewhere: a single movie from outside
// the root roots it at the Desktop again (and that is remembered); one inside leaves the root.
TEST_F(LaunchModeTest, AMovieFromOutsideTheTreesRootRootsTheTreeAtTheDesktop)
{
    WriteFramesMovie(Dir("rooted/inner/y.swf"), 5);
    const auto rootedAt = [&](TProgramSettings& s) { s.LastFolderRoot = Dir("rooted/"); };
    // Asks the current frame on each call, because this test replaces the whole program halfway.
    // An empty root stands for the Desktop.
    const auto treeRoot = [&] { return Frame().Layout().Tree()->Model()->RootFolder(); };

    // On the command line.
    Start({Movie(1)}, rootedAt);
    ExpectPlayingAndFocused(Movie(1));
    EXPECT_TRUE(treeRoot().isEmpty()) << treeRoot().toStdString();
    // The remembered setting has to change along with the visible tree, or the next start would
    // bring the old root back.
    EXPECT_TRUE(win->Settings().LastFolderRoot.isEmpty());
    win.reset();

    // Handed over by a second instance: inside the root nothing changes, outside it re-roots.
    Start({Dir("rooted/inner")}, rootedAt);
    // Makes sure the tree really started rooted, without which the checks below would prove
    // nothing.
    ASSERT_FALSE(treeRoot().isEmpty());
    EXPECT_EQ(win->HandlePathMessage(Dir("rooted/inner/y.swf").toUtf8() + '\0'), 1);
    EXPECT_TRUE(PumpUntil([&] { return Frame().CurrentFile() == Dir("rooted/inner/y.swf"); }, 3000));
    EXPECT_FALSE(treeRoot().isEmpty());
    EXPECT_EQ(win->HandlePathMessage(Movie(2).toUtf8() + '\0'), 1);
    ExpectPlayingAndFocused(Movie(2));
    EXPECT_TRUE(treeRoot().isEmpty()) << treeRoot().toStdString();
    EXPECT_TRUE(win->Settings().LastFolderRoot.isEmpty());
}

TEST_F(LaunchModeTest, HandOverOfAFolderListsItAndAnythingElseChangesNothing)
{
    WriteFramesMovie(Dir("other/x.swf"), 20);
    QFile notes(Dir("other/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    Start({}, [](TProgramSettings& s) { s.LaunchMode = 1; });
    TMainFrame& f = Frame();
    // Waits until a movie is playing, so that `playing` is not empty and comparing with it later
    // means something.
    ASSERT_TRUE(PumpUntil([&] { return f.CurrentFolder() == Dir("movies/") && !f.CurrentFile().isEmpty(); }, 5000));
    const QString playing = f.CurrentFile();

    win->HandlePathMessage(Dir("gone/x.swf").toUtf8());
    // The form HandOverText() builds when an option comes first: option, separator, path. The path
    // is missing here too, so the option alone must not change anything.
    win->HandlePathMessage(QByteArray("-LK=1,2,3,4{%LKParamStr%}") + Dir("gone").toUtf8());
    QTest::qWait(60);
    EXPECT_EQ(f.CurrentFolder(), Dir("movies/"));
    EXPECT_EQ(f.CurrentFile(), playing);
    // With launch mode 1, a message wrongly taken for a movie would have switched to full screen.
    EXPECT_FALSE(f.IsFullScreen());

    // A file that is no movie shows its folder and is never handed to the player.
    win->HandlePathMessage(Dir("other/notes.txt").toUtf8());
    // Checked with no wait, so the folder must be listed by the time HandlePathMessage() returns.
    EXPECT_EQ(f.CurrentFolder(), Dir("other/"));
    EXPECT_NE(f.CurrentFile(), Dir("other/notes.txt"));
    QTest::qWait(60);
    EXPECT_FALSE(f.IsFullScreen());

    // Sent without a closing slash, but the current folder is reported with one.
    win->HandlePathMessage(Dir("movies").toUtf8());
    EXPECT_EQ(f.CurrentFolder(), Dir("movies/"));
}

TEST_F(LaunchModeTest, APlacementRectangleHidesTheMainWindowInFullScreen)
{
    // A rectangle hides the window only if it can be read and is large enough. "0,0,800,20" is
    // complete but too low to count, while 31 is high enough; with "x" in it there is no valid
    // rectangle at all.
    struct Case {
        const char* option;
        bool hidden;
    } cases[] = {
        {"-LK=0,0,800,600", true}, {"-lk=10,10,40,31", true}, {"-LK=0,0,800,20", false}, {"-LK=0,0,x,600", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Mode 0 starts in the browser with the window visible, so the hiding checked below can
        // only come from entering full screen.
        Start({QLatin1String(c.option), Movie(1)}, [](TProgramSettings& s) { s.LaunchMode = 0; });
        TMainFrame& f = Frame();
        ASSERT_TRUE(PumpUntil([&] { return f.CurrentFile() == Movie(1); }, 5000));
        ASSERT_TRUE(win->isVisible());
        f.ToggleFullScreen();
        ASSERT_TRUE(f.IsFullScreen());
        EXPECT_EQ(win->isHidden(), c.hidden);
        // Leaving by the command (not Esc) brings the browser back.
        f.ToggleFullScreen();
        // Expected in every row, whether or not the window was hidden before.
        EXPECT_TRUE(PumpUntil([&] { return win->isVisible(); }, 2000));
        win.reset();
    }
}
