// The full-screen window's browser strip through the real main window: the same items as the main
// list, opening at the top edge, one selection for both lists, its buttons driving the frame's
// navigation, its ways out, and the notice of the first full screen.
#include "mainwintestenv.h"

#include "app/xphintwindow.h"
#include "browser/filelistmodel.h"
#include "frame/browserstrip.h"
#include "frame/framelayout.h"
#include "frame/fullscreenwindow.h"
#include "player/flashplayercontrol.h"
#include "settings/exprogram.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// Sends the move straight to the widget, so its handlers have run when this returns. The position
// is in the widget's own coordinates, and the real pointer stays where it is.
void MoveMouse(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Counts column 0 alone, so a row selected across several columns appears once. Qt gives no order
// for selected indexes, so the rows are sorted to make them comparable with a fixed list.
QList<int> SelectedRows(QItemSelectionModel* selection)
{
    QList<int> rows;
    for (const QModelIndex& index : selection->selectedIndexes())
        if (index.column() == 0)
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// Fixture that takes the main window from a playing movie into full screen and opens the strip
// there. The accessors ask the frame anew on every call, so they stay right after Restart() has
// replaced the window. A failed ASSERT in a helper ends that helper, not the calling test.
class BrowserStripTest : public MainWinTest {
protected:
    void StartPlaying(const std::function<void(TProgramSettings&)>& configure = {})
    {
        Start({}, configure);
        // The control may not exist yet right after the start, so it is tested before it is asked
        // whether it plays.
        ASSERT_TRUE(PumpUntil([&] { return f().PlayerControl() && f().PlayerControl()->IsPlaying(); }, 10000));
    }
    void Restart(const std::function<void(TProgramSettings&)>& configure = {})
    {
        // The exit confirmation is switched off before close(), and the old window is destroyed
        // before StartPlaying() creates the next one.
        win->Settings().ConfirmOnESCExit = false;
        win->close();
        win.reset();
        StartPlaying(configure);
    }
    TMainFrame& f() { return Frame(); }
    TFullScreenWindow* Window() { return f().FullScreenWindow(); }
    TBrowserStrip* Strip() { return f().BrowserStrip(); }
    QListView* List() { return Strip()->List(); }
    template <typename T>
    T* S(const char* name)
    {
        // The search starts at the strip, so a widget elsewhere in the main window is not taken
        // for the strip's own.
        return FindWidget<T>(Strip(), name);
    }
    void EnterFullScreen()
    {
        // This is a toggle: called while already in full screen it would leave it, and the next
        // line would fail. The window is then activated because several tests check the keyboard
        // focus.
        f().ToggleFullScreen();
        ASSERT_TRUE(f().IsFullScreen());
        Window()->activateWindow();
    }
    // The pointer at the top edge of the movie opens the strip.
    void OpenStrip()
    {
        // y = 1 lies inside the opening zone, which reaches down to y = 2.
        MoveMouse(f().PlayerControl(), QPoint(100, 1));
        ASSERT_TRUE(Window()->StripShown());
    }
    void ClickRow(int row, Qt::KeyboardModifiers mods = {})
    {
        // visualRect() answers in viewport coordinates, so the click must go to the viewport and
        // not to the list. A row without a place in the layout gives an invalid rectangle and
        // stops here.
        const QRect cell = List()->visualRect(List()->model()->index(row, 0));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, mods, cell.center());
    }
};

TEST_F(BrowserStripTest, TheStripListShowsTheMainListsItemsAndTheLocation)
{
    StartPlaying();
    EnterFullScreen();
    QAbstractItemView* main = f().Listing().ActiveView();
    EXPECT_EQ(List()->model(), main->model()); // the same rows, not a copy
    EXPECT_EQ(List()->model()->rowCount(), 3);
    EXPECT_FALSE(Window()->StripShown()); // closed until the pointer reaches the top
    // In full screen the strip's list counts as the active one even while the strip is closed.
    EXPECT_EQ(f().ActiveListView(), List());
    EXPECT_EQ(S<QComboBox>("HistroyList")->currentText(), f().CurrentFolder());
    EXPECT_EQ(S<QComboBox>("HistroyList")->count(), f().Layout().LocationBox()->count());
    // Every button of the row is there, with its caption as its hint.
    const std::pair<const char*, const char*> buttons[] = {{"BntFolderPrev", "Back"},
                                                           {"BntFolderNext", "Forward"},
                                                           {"ParentButton", "Up"},
                                                           {"BntClearHistory", "Clear History List"},
                                                           {"BntFavorite", "Favorites"},
                                                           {"NewFolderButton", "New Folder"},
                                                           {"BntCopyTo", "Copy to Folder..."},
                                                           {"BntMoveTo", "Move to Folder..."},
                                                           {"BntDelete", "Delete"},
                                                           {"BntRefreshFolder", "Refresh"},
                                                           {"BntImageExit2", "Close"},
                                                           {"BntExitApp", "Terminate the Application    Alt-X"}};
    for (const auto& [name, hint] : buttons) {
        SCOPED_TRACE(name);
        EXPECT_EQ(S<QToolButton>(name)->toolTip(), QString::fromLatin1(hint));
    }
    // The text is read as a property, so the test need not know the panel's class. It has to equal
    // what the frame reports for its counts.
    EXPECT_EQ(S<QWidget>("ShellPanelStatusBar")->property("text").toString(), f().CountsText());
}

TEST_F(BrowserStripTest, ThePointerAtTheTopOpensTheStripAtItsSizeAndMovingDownClosesIt)
{
    StartPlaying();
    QWidget* bar = f().Player().TransportBar();
    // Pairs each thumbnail size index with the strip height expected for it.
    const struct {
        int sizeIndex;
        int height;
    } cases[] = {{2, 225}, {0, 160}, {1, 193}, {3, 250}, {4, 280}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizeIndex);
        f().ApplyThumbnailSize(c.sizeIndex);
        EnterFullScreen();
        // One pixel decides: y = 3 leaves the strip closed, y = 2 opens it.
        MoveMouse(f().PlayerControl(), QPoint(100, 3));
        EXPECT_FALSE(Window()->StripShown());
        MoveMouse(f().PlayerControl(), QPoint(100, 2));
        ASSERT_TRUE(Window()->StripShown());
        // The strip covers the window's full width from the top left corner; just its height
        // depends on the thumbnail size.
        EXPECT_EQ(Strip()->geometry(), QRect(0, 0, Window()->width(), c.height));
        EXPECT_TRUE(Strip()->Arranged());
        EXPECT_EQ(List()->viewMode(), QListView::IconMode);
        // The bar sits right under the strip, and the keys go to the strip's list.
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->y(), c.height);
        EXPECT_EQ(Window()->focusWidget(), List());
        // The pointer leaving the strip over the movie closes both; the movie has the keys again.
        MoveMouse(f().PlayerControl(), QPoint(100, c.height + 40));
        // The pointer went 40 pixels below the strip's edge, to y = 265 for the 225 pixel strip.
        EXPECT_FALSE(Window()->StripShown());
        EXPECT_FALSE(bar->isVisible());
        EXPECT_NE(Window()->focusWidget(), List());
        // Each round must end outside full screen, since EnterFullScreen() toggles and the next
        // size is applied before entering.
        f().ToggleFullScreen();
        ASSERT_FALSE(f().IsFullScreen());
    }
}

TEST_F(BrowserStripTest, TheStripRefusesToHideThePointerWhileItIsOpen)
{
    StartPlaying([](TProgramSettings& s) { s.AutoHideMouseCursorInFullScreen = true; });
    EnterFullScreen();
    OpenStrip();
    // Three idle ticks pass with the pointer at rest and automatic hiding switched on, yet the
    // open strip must keep the pointer visible.
    QTest::qWait(3 * TFullScreenWindow::kIdleTickMs);
    EXPECT_FALSE(Window()->CursorHidden());
    EXPECT_TRUE(Window()->StripShown());
}

TEST_F(BrowserStripTest, SelectionAndFocusCarryBetweenTheListsAndAFocusedMoviePlays)
{
    StartPlaying();
    QAbstractItemView* main = f().Listing().ActiveView();
    // Chosen in the main list: the strip shows the same.
    f().SelectFileItem(1, true, true);
    // Playing starts with a delay after the selection, so the test waits for the file to change
    // before it enters full screen.
    ASSERT_TRUE(PumpUntil([&] { return f().CurrentFile() == Movie(1); }, 5000));
    EnterFullScreen();
    // The current row and the selected rows are separate states in Qt, and both have to carry
    // over.
    EXPECT_EQ(List()->currentIndex().row(), 1);
    EXPECT_EQ(SelectedRows(List()->selectionModel()), QList<int>{1});

    // Chosen in the strip: the focused movie plays, and the main list has it on leaving.
    OpenStrip();
    ClickRow(2);
    EXPECT_TRUE(PumpUntil([&] { return f().CurrentFile() == Movie(2); }, 5000));
    // Ctrl adds row 0 to the already selected row 2 and makes it the current one. The movie
    // follows the current row, so row 0 plays although two are selected.
    ClickRow(0, Qt::ControlModifier);
    EXPECT_TRUE(PumpUntil([&] { return f().CurrentFile() == Movie(0); }, 5000));
    EXPECT_TRUE(f().IsFullScreen());
    EXPECT_TRUE(S<QToolButton>("BntCopyTo")->isEnabled());
    EXPECT_TRUE(S<QToolButton>("BntDelete")->isEnabled());
    EXPECT_EQ(S<QWidget>("SelectedNumberPanel")->property("text").toString(), QStringLiteral("2 Selected"));
    f().ToggleFullScreen();
    ASSERT_FALSE(f().IsFullScreen());
    // The main list shows both rows chosen in the strip, with the last one clicked as its current
    // row.
    EXPECT_EQ(SelectedRows(main->selectionModel()), (QList<int>{0, 2}));
    EXPECT_EQ(main->currentIndex().row(), 0);

    // Nothing selected: the file buttons of the strip have nothing to act on.
    main->selectionModel()->clearSelection();
    // The selection was cleared outside full screen, so the strip has to bring its buttons up to
    // date on entering.
    EnterFullScreen();
    for (const char* name : {"BntCopyTo", "BntMoveTo", "BntDelete"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(S<QToolButton>(name)->isEnabled());
    }
}

TEST_F(BrowserStripTest, FoldersOpenFromTheStripAndItsButtonsWalkTheHistory)
{
    // The folder is compared as text with CurrentFolder(), so links are resolved first and the
    // closing slash is put back, which canonicalFilePath() leaves off.
    const QString movies = QFileInfo(Dir(QStringLiteral("movies"))).canonicalFilePath() + u'/';
    // The subfolder is made before the start so that the first listing has it. It takes row 0,
    // ahead of the three movies, which makes four rows.
    ASSERT_TRUE(QDir().mkpath(movies + QStringLiteral("sub")));
    WriteFramesMovie(movies + QStringLiteral("sub/s.swf"), 20);
    StartPlaying();
    ASSERT_EQ(f().CurrentFolder(), movies);
    ASSERT_EQ(f().ListModel()->Item(0)->ItemName, QStringLiteral("sub"));
    EnterFullScreen();
    OpenStrip();
    QComboBox* location = S<QComboBox>("HistroyList");
    QToolButton* back = S<QToolButton>("BntFolderPrev");
    QToolButton* forward = S<QToolButton>("BntFolderNext");

    // Enter on a folder in the strip opens it and stays in full screen.
    List()->setCurrentIndex(List()->model()->index(0, 0));
    QTest::keyClick(List(), Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return f().CurrentFolder() == movies + QStringLiteral("sub/"); }, 5000));
    EXPECT_TRUE(f().IsFullScreen());
    // The subfolder holds nothing but s.swf, hence one row.
    EXPECT_EQ(List()->model()->rowCount(), 1);
    EXPECT_EQ(location->currentText(), f().CurrentFolder());
    EXPECT_TRUE(back->isEnabled());
    // Opening a folder adds to the history, so there is a way back but nothing ahead yet.
    EXPECT_FALSE(forward->isEnabled());

    // The steps build on one another, starting in "sub/": back leads to the movies folder with 4
    // rows, forward returns to "sub/" with 1, and up goes to the movies folder again. An empty
    // folder text means the movies folder itself.
    const struct {
        const char* button;
        const char* folder;
        int rows;
    } steps[] = {{"BntFolderPrev", "", 4}, {"BntFolderNext", "sub/", 1}, {"ParentButton", "", 4}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        const QString expected = movies + QLatin1String(step.folder);
        QToolButton* button = S<QToolButton>(step.button);
        // A disabled button would swallow the click, and the wait below would then merely time
        // out.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return f().CurrentFolder() == expected; }, 5000));
        EXPECT_EQ(List()->model()->rowCount(), step.rows);
        EXPECT_EQ(location->currentText(), expected);
        // Both buttons have to agree with the frame's history after every step, whichever way the
        // folder was reached.
        EXPECT_EQ(back->isEnabled(), f().CanGoBack());
        EXPECT_EQ(forward->isEnabled(), f().CanGoForward());
    }
    EXPECT_TRUE(f().IsFullScreen());
}

TEST_F(BrowserStripTest, TheStripListTakesTheSettingsAndFileManagerKeys)
{
    StartPlaying();
    EnterFullScreen();
    OpenStrip();
    // Requests recorded during the start are dropped, so the address found below must come from
    // the W key.
    urls->urls.clear();
    QTest::keyClick(List(), Qt::Key_W);
    EXPECT_TRUE(urls->urls.contains(QUrl::fromLocalFile(Dir(QStringLiteral("movies/")))));
    // F12 has to bring up a modal window from the strip's list too, without ending full screen.
    EXPECT_TRUE(RunExpectingModal([&] { QTest::keyClick(List(), Qt::Key_F12); }));
    EXPECT_TRUE(f().IsFullScreen());
}

TEST_F(BrowserStripTest, TheWaysOutOfTheStrip)
{
    // The outcome depends on the main window as well as on the way out. The close button leads
    // back to the browser even if the main window was hidden; a middle click does so just while it
    // is shown and otherwise ends the program. The terminate button ends it although the main
    // window is shown.
    const struct {
        const char* how;
        bool mainHidden;
        bool ends;
        const char* closeHint;
    } cases[] = {
        {"close", false, false, "Close"},    {"close", true, false, "Switch to Browser View"},
        {"middle", false, false, "Close"},   {"middle", true, true, "Switch to Browser View"},
        {"terminate", false, true, "Close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.mainHidden ? " hidden" : " shown"));
        // A case may have closed the main window, so every later one starts with a new window;
        // just the first finds none to replace.
        if (win)
            Restart();
        else
            StartPlaying();
        // Hiding comes before entering, and the close button's hint then reads "Switch to Browser
        // View" in place of "Close".
        if (c.mainHidden)
            win->hide();
        EnterFullScreen();
        OpenStrip();
        EXPECT_EQ(S<QToolButton>("BntImageExit2")->toolTip(), QString::fromLatin1(c.closeHint));
        const std::string how = c.how;
        if (how == "close")
            QTest::mouseClick(S<QToolButton>("BntImageExit2"), Qt::LeftButton);
        else if (how == "terminate")
            QTest::mouseClick(S<QToolButton>("BntExitApp"), Qt::LeftButton);
        else
            QTest::mouseClick(List()->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
        // Leaving may finish after the click has been handled, so the state is waited for.
        ASSERT_TRUE(PumpUntil([&] { return !f().IsFullScreen(); }, 3000));
        // The full-screen window outlives the full screen and is merely hidden, which is why it
        // can still be asked here.
        EXPECT_FALSE(Window()->isVisible());
        if (c.ends) {
            EXPECT_FALSE(win->isVisible());
        } else {
            EXPECT_TRUE(win->isVisible());
            EXPECT_TRUE(f().IsBrowserView());
        }
    }
}

TEST_F(BrowserStripTest, TheFirstFullScreenTellsAboutTheEdgesOnceAndOnlyOverAShownMainWindow)
{
    // Despite its name, false means that the notice has not been shown yet; showing it sets the
    // value to true.
    StartPlaying([](TProgramSettings& s) { s.FirstTimeInFullScreen = false; });
    // Entering while the main window is hidden says nothing and keeps the notice for later.
    win->hide();
    // The result is false because no modal window may appear on this entry, and the setting has to
    // stay false as well.
    EXPECT_FALSE(RunExpectingModal([&] { f().ToggleFullScreen(); }));
    EXPECT_FALSE(win->Settings().FirstTimeInFullScreen);
    // Leaving full screen brings the hidden main window back, and the rounds below need it shown.
    f().ToggleFullScreen();
    ASSERT_TRUE(PumpUntil([&] { return win->isVisible() && !f().IsFullScreen(); }, 2000));

    QStringList seen;
    QTimer closer;
    closer.setInterval(20);
    // An open message box waits for an answer, so a timer looks for it every 20 ms, notes its text
    // and accepts it. Without this the test would hang in the box.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen << box->text();
            box->accept();
        }
    });
    closer.start();
    for (int entry = 0; entry < 2; ++entry) {
        f().ToggleFullScreen();
        ASSERT_TRUE(f().IsFullScreen());
        // The wait leaves the timer some fifteen chances to meet a box before full screen ends.
        // The second round gets the same time, which makes its missing notice meaningful.
        QTest::qWait(300);
        f().ToggleFullScreen();
        ASSERT_FALSE(f().IsFullScreen());
    }
    // Two entries must give one notice in total.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("This is the first time that you are viewing in Full Screen.\n")));
    EXPECT_TRUE(seen[0].contains(QStringLiteral("   - Thumbnail Browser (top)\n   - Control Bar (bottom)")));
    EXPECT_TRUE(win->Settings().FirstTimeInFullScreen);
}

TEST_F(BrowserStripTest, TheFolderTreeVisitsThePanelUnderTheStripAndComesHome)
{
    StartPlaying();
    // The tree is looked up before entering, while it still belongs to the main window. The same
    // widget moves to the panel and back, so the pointer serves for the whole test.
    QWidget* tree = FindWidget<QWidget>(win.get(), "DirTree");
    EnterFullScreen();
    OpenStrip();
    QWidget* panel = Window()->TreePanel();
    QToolButton* roll = S<QToolButton>("ChkFolderTree");
    EXPECT_EQ(roll->toolTip(), QStringLiteral("Click to show / hide  Folder Tree"));
    EXPECT_FALSE(panel->isVisible());
    // The bar starts at the roll button's width plus 3, which is also the panel's width checked
    // below.
    EXPECT_EQ(f().Player().TransportBar()->x(), roll->width() + 3); // the bar leaves the panel's room

    QTest::mouseClick(roll, Qt::LeftButton);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(tree->parentWidget(), panel);
    EXPECT_TRUE(tree->isVisible());
    const int top = Strip()->height();
    // The panel runs from the strip's lower edge to 50 pixels above the window's bottom, but is at
    // most 450 high. With a 225 pixel strip, a window 768 high leaves 493 and gives 450, and one
    // 600 high gives 325.
    EXPECT_EQ(panel->geometry(), QRect(0, top, roll->width() + 3, std::min(Window()->height() - top - 50, 450)));

    // Closing the strip takes the panel along; opening it brings it back while the roll is open.
    MoveMouse(f().PlayerControl(), QPoint(Window()->width() - 20, Window()->height() / 2));
    // The roll button is still down here: the panel hides along with the strip and not because it
    // was rolled up.
    EXPECT_FALSE(panel->isVisible());
    OpenStrip();
    EXPECT_TRUE(panel->isVisible());
    QTest::mouseClick(roll, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    QTest::mouseClick(roll, Qt::LeftButton);
    ASSERT_TRUE(panel->isVisible());

    // Leaving puts the tree back in the browser and rolls the button up.
    f().ToggleFullScreen();
    ASSERT_FALSE(f().IsFullScreen());
    EXPECT_EQ(tree->window(), win.get());
    EXPECT_TRUE(tree->isVisible());
    EXPECT_FALSE(roll->isChecked());
    // The tree must return to its old place inside the left panel, two levels below it, and not
    // just somewhere in the main window.
    EXPECT_EQ(FindWidget<QWidget>(win.get(), "LeftPanel"), tree->parentWidget()->parentWidget());
}

TEST_F(BrowserStripTest, TheThumbnailGaugeAndTheListNoticesFollowTheListOnTheScreen)
{
    StartPlaying();
    // Gauge and notice exist once and change their parent with the list on the screen, so the two
    // pointers hold before, during and after full screen.
    QWidget* gauge = f().Layout().ThumbGauge();
    QWidget* empty = FindWidget<QWidget>(win.get(), "EmptyNotice");
    // The folder is left empty on purpose, since the notice appears when the listing has no items.
    ASSERT_TRUE(QDir(Dir()).mkpath(QStringLiteral("movies/nothing here")));
    EnterFullScreen();
    EXPECT_TRUE(Strip()->isAncestorOf(gauge));
    EXPECT_EQ(empty->parentWidget(), List());
    // A folder without movies, opened in full screen, says so over the strip's list.
    OpenStrip();
    f().NavigateToLocation(Dir(QStringLiteral("movies/nothing here")));
    ASSERT_TRUE(PumpUntil([&] { return f().Listing().Model()->Count() == 0 && empty->isVisible(); }, 5000));
    // The notice is placed relative to the list, while the list's geometry is relative to its
    // parent. Adding the list's position brings both into the same coordinates.
    EXPECT_TRUE(List()->geometry().contains(empty->geometry().center() + List()->pos()));

    f().ToggleFullScreen();
    ASSERT_FALSE(f().IsFullScreen());
    // After leaving, neither widget may stay behind in the hidden strip.
    EXPECT_FALSE(Strip()->isAncestorOf(gauge));
    EXPECT_EQ(gauge->window(), win.get());
    EXPECT_TRUE(gauge->isVisible());
    // Back over the main list, still telling about the empty folder.
    EXPECT_EQ(empty->window(), win.get());
    EXPECT_TRUE(empty->isVisible());
}

TEST_F(BrowserStripTest, TheStripsLocationBoxCompletesFolderNamesLikeTheMainOne)
{
    StartPlaying();
    EnterFullScreen();
    const QCompleter* strip = S<QComboBox>("HistroyList")->completer();
    const QCompleter* main = f().Layout().LocationBox()->completer();
    ASSERT_TRUE(strip && main);
    // Each box has a completer of its own, but both draw on one model.
    EXPECT_NE(strip, main);
    EXPECT_EQ(strip->model(), main->model()); // the same folders, read once
    EXPECT_EQ(strip->completionMode(), QCompleter::PopupCompletion);
}

// E and Alt+1..9 in full screen: the strip's selection while its list has the focus, the movie on
// the screen otherwise.
TEST_F(BrowserStripTest, ExternalProgramKeysTakeTheStripsSelectionOnlyWhileItsListHasTheFocus)
{
    StartPlaying();
    QTemporaryDir outDir;
    const QString out = outDir.filePath(QStringLiteral("argv.out"));
    // The variable tells the recorder program where to write its arguments. Its former value is
    // kept and set again at the end, because the environment is shared with the tests that follow.
    const QByteArray saved = qgetenv("LK_ARGV_OUT");
    qputenv("LK_ARGV_OUT", QFile::encodeName(out));
    // E runs the first entry and Alt+2 the second. The word "second" in the latter's parameters
    // arrives as an extra argument and so proves which entry ran.
    win->ExPrograms() = {
        TExProgram{QStringLiteral("Recorder"), QStringLiteral(LK_ARGV_RECORDER), -1, QStringLiteral("(filename)")},
        TExProgram{QStringLiteral("Recorder 2"), QStringLiteral(LK_ARGV_RECORDER), -1,
                   QStringLiteral("second (filename)")}};
    EnterFullScreen();
    const QString playing = f().CurrentFile();
    ASSERT_FALSE(playing.isEmpty());
    const struct {
        const char* what;
        bool stripFocused;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QStringList prefix;
    } cases[] = {
        {"E on the movie", false, Qt::Key_E, Qt::NoModifier, {}},
        {"Alt+2 on the movie", false, Qt::Key_2, Qt::AltModifier, {QStringLiteral("second")}},
        {"E in the strip", true, Qt::Key_E, Qt::NoModifier, {}},
        {"Alt+2 in the strip", true, Qt::Key_2, Qt::AltModifier, {QStringLiteral("second")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file's appearance is the sign that the program has run, so the one from the previous
        // case has to go first.
        QFile::remove(out);
        // Another movie than the playing one is selected (without playing it).
        const int row = f().Listing().Model()->IndexOfPath(playing) == 0 ? 1 : 0;
        // The row differs from the playing one: row 1 if the movie playing is row 0, otherwise row
        // 0. The expected path thus tells the selection from the movie. select() leaves the
        // current index alone.
        f().Listing().Selection()->select(List()->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QWidget* target = f().PlayerControl();
        QString expected = playing;
        if (c.stripFocused) {
            OpenStrip();
            expected = f().ListModel()->Item(row)->FullPath();
            target = List();
            List()->setFocus();
            ASSERT_TRUE(List()->hasFocus());
        } else {
            // Moving to the middle of the window takes the pointer off the top edge, and the movie
            // then gets the focus explicitly.
            MoveMouse(f().PlayerControl(), QPoint(Window()->width() / 2, Window()->height() / 2));
            f().PlayerControl()->setFocus();
        }
        QTest::keyClick(target, c.key, c.mods);
        QElapsedTimer clock;
        clock.start();
        // The recorder is a separate process, so its output is polled for up to ten seconds while
        // events go on being handled.
        while (!QFileInfo::exists(out) && clock.elapsed() < 10000)
            QTest::qWait(20);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Every argument ends with a zero character, so splitting leaves an empty piece at the end
        // that is removed. "second", zero, path, zero splits into "second", the path and an empty
        // text.
        QStringList argv = QString::fromUtf8(file.readAll()).split(QChar(0));
        argv.removeLast();
        EXPECT_EQ(argv, c.prefix + QStringList{expected});
    }
    qputenv("LK_ARGV_OUT", saved);
}

TEST_F(BrowserStripTest, ItemTipsInBothListsFollowTheFloatingHintSetting)
{
    // The setting is applied at the start, so the second value needs a new main window.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "hint box on" : "hint box off");
        if (win)
            Restart([&](TProgramSettings& s) { s.ShowFloatingHintBox = shown; });
        else
            StartPlaying([&](TProgramSettings& s) { s.ShowFloatingHintBox = shown; });
        // The hint is a top-level window of its own class, so it is searched for among the
        // application's windows and counts while visible.
        auto hintShown = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TXPHintWindow*>(w) && w->isVisible())
                    return true;
            return false;
        };
        // Sends the tool tip request directly to the viewport, which spares the test the delay of
        // a resting pointer.
        auto askTip = [&](QAbstractItemView* view) {
            const QRect cell = view->visualRect(view->model()->index(0, 0));
            QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(view->viewport(), &help);
        };
        askTip(f().Listing().ActiveView());
        EXPECT_EQ(hintShown(), shown);
        // Qt's own tool tip must stay away with either setting: switching the hint box off may not
        // bring up the standard tip instead.
        EXPECT_FALSE(QToolTip::isVisible());
        QTest::keyClick(f().Listing().ActiveView(), Qt::Key_Shift); // any key takes the tip away
        EXPECT_FALSE(hintShown());

        EnterFullScreen();
        OpenStrip();
        askTip(List());
        EXPECT_EQ(hintShown(), shown);
        EXPECT_FALSE(QToolTip::isVisible());
        f().ToggleFullScreen();
    }
}

// Started with a placement rectangle by another program, the full screen keeps its edges clear
// once the pointer has gone elsewhere.
TEST_F(BrowserStripTest, APlacedWindowClosesTheStripWhenThePointerLeavesTheFullScreen)
{
    // Here the program is started with a placement and a folder on the command line, so
    // StartPlaying() does not fit and its wait is repeated below.
    Start({QStringLiteral("-LK=0,0,400,300"), Dir(QStringLiteral("movies/"))});
    ASSERT_TRUE(PumpUntil([&] { return f().PlayerControl() && f().PlayerControl()->IsPlaying(); }, 10000));
    EnterFullScreen();
    EXPECT_FALSE(win->isVisible());
    // OpenStrip() sends just an event, whereas this test depends on where the real pointer is. It
    // is put inside the window first, so that the idle ticks find it there.
    QCursor::setPos(Window()->geometry().center());
    OpenStrip();
    QTest::qWait(2500); // idle ticks with the pointer inside leave it open
    EXPECT_TRUE(Window()->StripShown());
    // The target lies 200 pixels beyond the window's lower right corner, and no move event is sent
    // to the movie. The strip has to notice by itself that the pointer is gone.
    QCursor::setPos(Window()->geometry().bottomRight() + QPoint(200, 200));
    EXPECT_TRUE(PumpUntil([&] { return !Window()->StripShown(); }, 3000));
    EXPECT_FALSE(f().Player().TransportBar()->isVisible());
}

TEST_F(BrowserStripTest, ClearingTheHistoryGivesBothLocationBoxesTheirDropDownRowsBack)
{
    StartPlaying();
    EnterFullScreen();
    QComboBox* mainBox = f().Layout().LocationBox();
    QComboBox* stripBox = S<QComboBox>("HistroyList");
    // A screen up to 600 pixels high gives both boxes 28 rows; on a higher one, such as 768, the
    // main box has 30 and the strip's 40.
    const bool small = win->screen()->geometry().height() <= 600;
    EXPECT_EQ(mainBox->maxVisibleItems(), small ? 28 : 30);
    EXPECT_EQ(stripBox->maxVisibleItems(), small ? 28 : 40);
    // Both limits are set to 3 first, so the values checked after clearing must have been set anew
    // and cannot be left over.
    mainBox->setMaxVisibleItems(3);
    stripBox->setMaxVisibleItems(3);
    f().ClearHistory(false);
    EXPECT_EQ(mainBox->count(), 0);
    EXPECT_EQ(stripBox->count(), 0);
    EXPECT_EQ(mainBox->maxVisibleItems(), small ? 28 : 30);
    EXPECT_EQ(stripBox->maxVisibleItems(), small ? 28 : 40);
}
