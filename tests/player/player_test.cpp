// The player panel through the real frame: opening the focused movie, transport, captions.
#include "frametestenv.h"

#include "player/flashplayercontrol.h"

#include "../swf/swfbuilder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

// MakeMovies gives these tests a common listing: a folder in row 0 and the movies in rows 1 to 3,
// so a movie's row number is also its place in the "n / 3" text.
class PlayerTest : public FrameTest {
protected:
    // One folder and three movies: a.swf, b.swf, c.swf.
    void MakeMovies(bool repeat = true)
    {
        // mkpath succeeds when the folder is already there, which matters because
        // NextAndPreviousWrapOnlyWithRepeat calls this helper six times in the same directory.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder")));
        for (int i = 0; i < 3; ++i)
            CopyCorpusMovie(i, Dir(QString(QChar(u'a' + i)) + QStringLiteral(".swf")));
        MakeFrame([repeat](TProgramSettings& s) { s.RepeatMode = repeat; });
        // Opening the folder also starts its first movie, so callers find a.swf in row 1 already
        // playing.
        frame->OpenFolderNow(dir.path());
    }
    QString Movie(char c) const { return Dir(QString(QChar(c)) + QStringLiteral(".swf")); }
};

TEST_F(PlayerTest, ListingPlaysTheFirstMovieWithCaptions)
{
    MakeMovies();
    EXPECT_EQ(frame->CurrentFile(), Movie('a'));
    EXPECT_EQ(frame->CurrentIndex(), 1);
    ASSERT_NE(frame->PlayerControl(), nullptr);
    EXPECT_EQ(frame->PlayerControl()->Movie(), Movie('a'));
    EXPECT_TRUE(frame->PlayerControl()->IsPlaying());
    EXPECT_EQ(frame->NowPlayingText(), QStringLiteral("a.swf [ 1 / 3 ]"));
    EXPECT_EQ(frame->WindowCaption(), QStringLiteral("a.swf  -  Lumenkite Flash Player 2.2"));
    // Only the start of the text is compared, because a playing movie may add to it. With no movie
    // open, the same words are the whole text, as MissingAndBrokenMoviesLeaveThePanelUsable
    // checks.
    EXPECT_TRUE(frame->PlayerStatusText().startsWith(QStringLiteral("0 x 0 (0.00MP) N/A   ")));

    frame->NextFile(true);
    EXPECT_EQ(frame->CurrentFile(), Movie('b'));
    EXPECT_EQ(frame->NowPlayingText(), QStringLiteral("b.swf [ 2 / 3 ]"));
}

TEST_F(PlayerTest, NextAndPreviousWrapOnlyWithRepeat)
{
    struct Case {
        bool repeat;
        int startRow; // 1..3 are the movies
        bool next;
        char expected;
    } cases[] = {
        {true, 3, true, 'a'},  {false, 3, true, 'c'},  {true, 2, true, 'c'},
        {true, 1, false, 'c'}, {false, 1, false, 'a'}, {false, 2, false, 'a'},
    };
    for (const Case& c : cases) {
        MakeMovies(c.repeat);
        frame->SelectFileItem(c.startRow, true, false);
        // The expected letter only makes sense from this row, so a failed selection ends the test
        // here instead of showing up as a wrong button result.
        ASSERT_EQ(frame->CurrentIndex(), c.startRow);
        if (c.next)
            W<QToolButton>("NextButton")->click();
        else
            W<QToolButton>("PreviousButton")->click();
        EXPECT_EQ(frame->CurrentFile(), Movie(c.expected))
            << "repeat " << c.repeat << " row " << c.startRow << (c.next ? " next" : " previous");
        frame->SaveFrameState();
        // The frame is destroyed so that the next round's MakeMovies builds one with that case's
        // repeat value.
        frame.reset();
    }
}

TEST_F(PlayerTest, AMovieThatStopsRespondingIsClosedWithAMessageAndTheProgramGoesOn)
{
    // Each frame's script jumps to itself until the engine's step limit ends it.
    swftest::MovieBuilder looping;
    // The length 5 is given explicitly because the bytes contain a zero; taken as a plain C
    // string, the array would end after two bytes.
    for (int i = 0; i < 4; ++i)
        looping.add(swftest::doAction(QByteArray("\x99\x02\x00\xfb\xff", 5))).add(swftest::showFrame());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder")));
    const QString stuck = Dir(QStringLiteral("stuck.swf"));
    QFile file(stuck);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(looping.build());
    // Closing writes out the buffered bytes, so the frame later reads a complete movie.
    file.close();
    CopyCorpusMovie(0, Dir(QStringLiteral("fine.swf")));
    MakeFrame();

    frame->OpenMovie(stuck, 0, 0, true);
    ASSERT_NE(frame->PlayerControl(), nullptr);
    frame->PlayerControl()->SetStallLimits(100, 2); // the same rule, sooner
    // qWaitFor keeps the event loop running while it polls, which lets timers and queued calls
    // arrive. It returns as soon as the message appears; the 60 seconds are only an upper bound.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return frame->PlayerStatusText().contains(QStringLiteral("stopped responding")); }, 60000));
    // Closing the stuck movie leaves the control in place with frame number -1, and the panel
    // still names the file.
    EXPECT_EQ(frame->PlayerControl()->FrameNum(), -1);
    EXPECT_EQ(frame->CurrentFile(), stuck);

    frame->OpenMovie(Dir(QStringLiteral("fine.swf")), 0, 0, true);
    EXPECT_TRUE(frame->PlayerControl()->IsPlaying());
    EXPECT_FALSE(frame->PlayerStatusText().contains(QStringLiteral("stopped responding")));
}

// Covers two ways to an empty panel: listing a directory that has no movies, and asking for the
// next file when the list offers none.
TEST_F(PlayerTest, NoMoviesMeansNextClearsThePanel)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("only")));
    MakeFrame();
    // This movie lies outside the test directory, so the listing opened below does not contain it.
    frame->OpenMovie(QStringLiteral(LK_CORPUS_DIR "/visual/blend_modes/overlay_onto_stage/test.swf"), 0, 0, true);
    ASSERT_FALSE(frame->CurrentFile().isEmpty());
    frame->OpenFolderNow(dir.path()); // a listing without movies clears the player
    EXPECT_TRUE(frame->CurrentFile().isEmpty());
    // The listing has just cleared the player, so a movie is opened again to give NextFile
    // something to clear.
    frame->OpenMovie(QStringLiteral(LK_CORPUS_DIR "/visual/blend_modes/overlay_onto_stage/test.swf"), 0, 0, true);
    frame->NextFile(true);
    EXPECT_TRUE(frame->CurrentFile().isEmpty());
    EXPECT_EQ(frame->WindowCaption(), QStringLiteral("Lumenkite Flash Player 2.2"));
}

TEST_F(PlayerTest, ReselectingDoesNotRestartButForceDoes)
{
    MakeMovies();
    // The pointer is kept only for comparison: the same address means that the movie was not
    // restarted. The later inequality is reliable because a replaced control is deleted later, not
    // at once, so the new control cannot take over its address.
    TFlashPlayerControl* first = frame->PlayerControl();
    frame->OpenMovie(Movie('a'), 0, 0, false);
    EXPECT_EQ(frame->PlayerControl(), first);
    frame->SelectFileItem(1, true, false);
    EXPECT_EQ(frame->PlayerControl(), first);
    frame->OpenMovie(Movie('a'), 0, 0, true);
    EXPECT_NE(frame->PlayerControl(), first); // a fresh control per opening
    EXPECT_EQ(frame->PlayerControl()->Movie(), Movie('a'));

    // A name that differs only in case is another file.
    CopyCorpusMovie(3, Dir(QStringLiteral("A.swf")));
    // Force is off here, so a comparison that ignored case would take A.swf for the movie already
    // open and leave the old control in place.
    frame->OpenMovie(Dir(QStringLiteral("A.swf")), 0, 0, false);
    EXPECT_EQ(frame->CurrentFile(), Dir(QStringLiteral("A.swf")));
    EXPECT_EQ(frame->PlayerControl()->Movie(), Dir(QStringLiteral("A.swf")));
}

// The two failures end differently. A missing file leaves no current file at all, while a file
// that exists but cannot be played stays current with both transport buttons disabled and a 0 / 0
// position.
TEST_F(PlayerTest, MissingAndBrokenMoviesLeaveThePanelUsable)
{
    MakeMovies();
    frame->OpenMovie(Dir(QStringLiteral("nothere.swf")), 0, 0, false);
    EXPECT_TRUE(frame->CurrentFile().isEmpty());
    EXPECT_TRUE(frame->ShownFile().isEmpty());
    EXPECT_EQ(frame->PlayerStatusText(), QStringLiteral("0 x 0 (0.00MP) N/A   "));
    EXPECT_EQ(frame->WindowCaption(), QStringLiteral("Lumenkite Flash Player 2.2"));

    WriteFixtureFile(Dir(QStringLiteral("broken.swf")), 40);
    frame->OpenMovie(Dir(QStringLiteral("broken.swf")), 0, 0, false);
    EXPECT_EQ(frame->CurrentFile(), Dir(QStringLiteral("broken.swf")));
    EXPECT_FALSE(W<QToolButton>("PlayButton")->isEnabled());
    EXPECT_FALSE(W<QToolButton>("PauseButton")->isEnabled());
    EXPECT_EQ(W<QLabel>("PositionLabel")->text(), QStringLiteral("0 / 0"));
    // Both calls run with no playable movie. Nothing is compared after them; they only have to
    // return and leave the panel able to open b.swf.
    frame->Play();
    frame->StopMovie();
    // Still usable: the next movie plays.
    frame->OpenMovie(Movie('b'), 0, 0, false);
    EXPECT_TRUE(frame->PlayerControl()->IsPlaying());
}

TEST_F(PlayerTest, TransportButtonsFollowThePlayer)
{
    MakeMovies();
    TFlashPlayerControl* fpc = frame->PlayerControl();
    ASSERT_TRUE(fpc->IsPlaying());
    EXPECT_FALSE(W<QToolButton>("PlayButton")->isEnabled());
    EXPECT_TRUE(W<QToolButton>("PauseButton")->isEnabled());
    // click() does nothing on a disabled button, so the enabled state checked above is also what
    // makes this step work.
    W<QToolButton>("PauseButton")->click();
    EXPECT_FALSE(fpc->IsPlaying());
    EXPECT_TRUE(W<QToolButton>("PlayButton")->isEnabled());
    EXPECT_FALSE(W<QToolButton>("PauseButton")->isEnabled());
    W<QToolButton>("PlayButton")->click();
    EXPECT_TRUE(fpc->IsPlaying());
}

TEST_F(PlayerTest, ChangedFileIsReloaded)
{
    MakeMovies();
    EXPECT_FALSE(frame->ReloadIfChanged()); // the listed date is the file's own
    TFlashPlayerControl* before = frame->PlayerControl();
    // Setting the date an hour back makes a clear difference at once, without waiting for the file
    // clock to move on.
    SetModified(Movie('a'), QDateTime::currentDateTime().addSecs(-3600));
    EXPECT_TRUE(frame->ReloadIfChanged());
    EXPECT_NE(frame->PlayerControl(), before);
    // The reload has taken over the new date, so a second call finds nothing changed.
    EXPECT_FALSE(frame->ReloadIfChanged());
}

TEST_F(PlayerTest, ResortKeepsThePlayingMovieSelected)
{
    MakeMovies();
    frame->NextFile(true); // b.swf, row 2
    frame->SortList(5);    // name descending: folder, c, b, a
    EXPECT_EQ(ListedNames(), (QStringList{"folder", "c.swf", "b.swf", "a.swf"}));
    EXPECT_EQ(frame->CurrentFile(), Movie('b'));
    // b.swf is the middle movie and has row 2 in both orders, so the index alone would not show a
    // wrong selection; the path checks around it do.
    EXPECT_EQ(frame->CurrentIndex(), 2);
    EXPECT_EQ(frame->FocusedItemPath(), Movie('b'));
    EXPECT_EQ(frame->Settings().LastSortOrder, 5);
    EXPECT_EQ(W<QComboBox>("SortCombo")->currentIndex(), 5);
    // The step follows the new order: after row 2 comes row 3, a.swf, where ascending names would
    // have given c.swf.
    frame->NextFile(false);
    EXPECT_EQ(frame->CurrentFile(), Movie('a'));

    // A frame order holds only until the next listing.
    frame->SortList(3);
    frame->OpenFolderNow(dir.path());
    // The fallback is order 0, not the order 5 that was chosen before the frame order.
    EXPECT_EQ(frame->Settings().LastSortOrder, 0);
    EXPECT_EQ(W<QComboBox>("SortCombo")->currentText(), QStringLiteral("Filename"));
}

TEST_F(PlayerTest, ColumnClicksSortAndToggle)
{
    MakeMovies();
    QFile::resize(Movie('a'), 5000);
    // The folder is listed again so that the list takes in the new size of a.swf.
    frame->OpenFolderNow(dir.path());
    frame->StopBackgroundWork(); // sorting is refused with a message while thumbnails are made
    // The clicks form one sequence, each starting from the order the one before it left. A first
    // click on a column sorts ascending and another on the same column reverses it, adding 5 to
    // the order: 1 becomes 6 for column 3, and 0 becomes 5 for column 0.
    struct {
        int column;
        int order;
        QStringList names;
    } clicks[] = {
        {3, 1, {"folder", "b.swf", "c.swf", "a.swf"}}, {3, 6, {"folder", "a.swf", "c.swf", "b.swf"}},
        {3, 1, {"folder", "b.swf", "c.swf", "a.swf"}}, {0, 0, {"folder", "a.swf", "b.swf", "c.swf"}},
        {0, 5, {"folder", "c.swf", "b.swf", "a.swf"}},
    };
    // b and c are the two smallest corpus movies; a was made the largest.
    const qint64 sizeB = QFileInfo(Movie('b')).size();
    const qint64 sizeC = QFileInfo(Movie('c')).size();
    // The expected name lists hold only while b.swf is smaller than c.swf, so the test stops here
    // if the corpus no longer gives that.
    ASSERT_LT(sizeB, sizeC);
    for (const auto& c : clicks) {
        frame->Listing().ColumnClick(c.column);
        EXPECT_EQ(frame->Settings().LastSortOrder, c.order);
        EXPECT_EQ(ListedNames(), c.names) << c.order;
    }
}

} // namespace
