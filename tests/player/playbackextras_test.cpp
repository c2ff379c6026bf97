// Beyond play and pause: stepping frame by frame, speed, looping, saving the frame shown as a PNG
// and the movie's facts, through the real frame and the real main window.
#include "mainwintestenv.h"

#include "../swf/swfbuilder.h"

#include "dialogs/moviefactsdialog.h"
#include "frame/fullscreenwindow.h"
#include "player/flashplayercontrol.h"

#include "swf/movie.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <map>

namespace {

// A red square that moves 10 pixels right on each of `frames` frames over a grey stage, 12 fps.
void WriteMovingSquare(const QString& path, int frames)
{
    using namespace swftest;
    MovieBuilder b;
    b.frameRate = 12;
    b.add(setBackgroundColor(Rgba{128, 128, 128, 255}));
    // 400 twips make a square of 20 pixels.
    b.add(solidRectShape(1, TwipsRect{0, 400, 0, 400}, Rgba{255, 0, 0, 255}));
    b.add(placeObject2(Place::character(1, 1)));
    for (int f = 0; f < frames; ++f) {
        // Frame 0 keeps the square at the origin, and later frames place it absolutely: frame 5 at
        // 50, 20 and frame 6 at 60, 20. Neighbouring frames therefore always differ while the
        // square is on the stage.
        if (f > 0)
            b.add(placeObject2(Place::moveTo(1, translatePx(f * 10, 20))));
        b.add(showFrame());
    }
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(b.build());
}

class PlaybackTest : public WireTest {
protected:
    // The movie is written before the folder is opened so that it can be found there. A failed
    // ASSERT here ends only Open, and the calling test goes on.
    void Open(int frames)
    {
        WriteMovingSquare(Dir(QStringLiteral("square.swf")), frames);
        MakeFrame();
        frame->OpenFolderNow(dir.path());
        ASSERT_NE(frame->PlayerControl(), nullptr);
        ASSERT_EQ(frame->PlayerControl()->TotalFrames(), frames);
        frame->StopBackgroundWork();
    }
    // Asked of the frame at each use instead of being stored, because the control can be destroyed
    // during a test.
    TFlashPlayerControl* Fpc() { return frame->PlayerControl(); }
    TPlayerPanel& Panel() { return frame->Player(); }
    QString Status() { return Panel().PlayerStatusText(); }
};

TEST_F(PlaybackTest, SteppingPausesAndBackAndForthGivesTheSamePicture)
{
    Open(20);
    ASSERT_TRUE(Fpc()->IsPlaying());
    Panel().Pause();
    Fpc()->SetFrameNum(5);
    // Kept as the reference: one step forward must differ from it, and the step back must match it
    // pixel for pixel.
    const QImage five = Fpc()->StageSnapshot();

    Panel().StepFrame(1);
    EXPECT_EQ(Fpc()->FrameNum(), 6);
    EXPECT_NE(Fpc()->StageSnapshot(), five) << "the square moved";
    Panel().StepFrame(-1);
    EXPECT_EQ(Fpc()->FrameNum(), 5);
    EXPECT_EQ(Fpc()->StageSnapshot(), five);

    // Stepping while playing pauses first; the ends hold.
    Panel().Play();
    Panel().StepFrame(1);
    EXPECT_FALSE(Fpc()->IsPlaying());
    // Stepping does not wrap round. With 20 frames, -1 from frame 0 stays at 0 and +1 from frame
    // 19 stays at 19.
    Fpc()->SetFrameNum(0);
    Panel().StepFrame(-1);
    EXPECT_EQ(Fpc()->FrameNum(), 0);
    Fpc()->SetFrameNum(19);
    Panel().StepFrame(1);
    EXPECT_EQ(Fpc()->FrameNum(), 19);
    EXPECT_EQ(W<QSlider>("SeekSlider")->value(), 19) << "the transport bar follows";
}

TEST_F(PlaybackTest, SpeedChangesHowFastFramesComeAndIsShownAndSilent)
{
    // 600 frames last 50 seconds at 12 fps. Even at four times the speed, one second covers about
    // 48 of them, so the movie cannot loop and spoil the count.
    Open(600);
    auto framesIn = [&](double speed) {
        Panel().SetSpeed(speed);
        // Paused and set back to 0 after the speed change, so the frame number after one second is
        // the number of frames run at that speed.
        Panel().Pause();
        Fpc()->SetFrameNum(0);
        Panel().Play();
        QTest::qWait(1000);
        return Fpc()->FrameNum();
    };
    // 12 fps: a quarter speed shows about 3 frames a second, four times about 48.
    const int slow = framesIn(0.25);
    const int fast = framesIn(4.0);
    // The limits are wide to allow for a loaded machine: 6 is twice the 3 frames expected, and 20
    // is less than half of 48.
    EXPECT_LE(slow, 6);
    EXPECT_GE(fast, 20);
    EXPECT_TRUE(Fpc()->IsMuted()) << "no sound away from 1x";
    EXPECT_TRUE(Status().contains(QStringLiteral("4x"))) << Status().toStdString();

    Panel().SetSpeed(100); // kept within the range offered
    EXPECT_EQ(Panel().Speed(), 4.0);
    Panel().SetSpeed(1.0);
    // Back at normal speed the sound returns, and the status text shows no speed at all.
    EXPECT_FALSE(Fpc()->IsMuted());
    EXPECT_FALSE(Status().contains(QStringLiteral("4x")) || Status().contains(QStringLiteral("1x")))
        << Status().toStdString();

    // A new movie starts at its own speed.
    Panel().SetSpeed(2.0);
    frame->OpenMovie(Dir(QStringLiteral("square.swf")), 0, 0, true);
    EXPECT_EQ(Panel().Speed(), 1.0);
}

TEST_F(PlaybackTest, WithoutLoopingTheMovieEndsOnItsLastFrameAndPlayStartsItAgain)
{
    Open(6);
    // From the transport bar's own popup.
    QAction* loop = Panel().TransportPopupMenu()->findChild<QAction*>(QStringLiteral("Loop2"));
    ASSERT_NE(loop, nullptr);
    // Emitted by hand so that the menu's handlers run as if it were opening, without showing a
    // popup that would wait for input.
    emit Panel().TransportPopupMenu()->aboutToShow();
    ASSERT_TRUE(loop->isChecked());
    loop->trigger();
    EXPECT_FALSE(Panel().Looping());
    EXPECT_TRUE(Status().contains(QStringLiteral("Loop off"))) << Status().toStdString();
    Panel().Pause();
    Fpc()->SetFrameNum(0);
    Panel().Play();
    // Nobody calls Pause here; the control itself has to stop playing when it reaches the last of
    // the six frames.
    ASSERT_TRUE(PumpUntil([&] { return !Fpc()->IsPlaying(); }, 5000));
    EXPECT_EQ(Fpc()->FrameNum(), 5);
    // 300 ms is more than three frames at 12 fps, enough for a wrongly continued movie to leave
    // frame 5.
    QTest::qWait(300);
    EXPECT_EQ(Fpc()->FrameNum(), 5) << "it stays at the end";

    // On the last frame with looping off there is nothing left to run, so Play goes back to the
    // start.
    Panel().Play();
    EXPECT_TRUE(Fpc()->IsPlaying());
    EXPECT_LT(Fpc()->FrameNum(), 5) << "played again from the start";

    Panel().SetLooping(true);
    EXPECT_FALSE(Status().contains(QStringLiteral("Loop off")));
    // Frame 5 must be seen before a lower number counts as starting over.
    ASSERT_TRUE(PumpUntil([&] { return Fpc()->FrameNum() == 5; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return Fpc()->FrameNum() < 5; }, 5000)) << "looping starts over";
    EXPECT_TRUE(Fpc()->IsPlaying());
}

TEST_F(PlaybackTest, SavedFrameIsTheEnginesPictureOfThatFrame)
{
    Open(20);
    Panel().Pause();
    Fpc()->SetFrameNum(7);
    const QString atStage = Dir(QStringLiteral("stage.png"));
    const QString atView = Dir(QStringLiteral("view.png"));
    QString error;
    // With true the picture has the movie's own stage size, and with false the size of the control
    // on screen; the size checks below confirm both.
    ASSERT_TRUE(Panel().SaveFrame(atStage, true, &error)) << error.toStdString();
    ASSERT_TRUE(Panel().SaveFrame(atView, false, &error)) << error.toStdString();

    // The same frame drawn by a player of its own, as the command-line renderer draws it.
    swf::Player reference(swf::Movie::loadFile(Dir(QStringLiteral("square.swf"))));
    reference.gotoFrame(7);
    // QImage treats different pixel formats as unequal, so both pictures are converted to the same
    // one before comparing.
    const QImage expected = reference.snapshot().convertToFormat(QImage::Format_ARGB32);
    const QImage saved(atStage);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(200, 150));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_ARGB32), expected);
    EXPECT_EQ(QImage(atView).size(), Fpc()->size());

    // A folder that does not exist: a clear failure and no file.
    const QString nowhere = Dir(QStringLiteral("missing/frame.png"));
    // SaveFrame must fill in the error text and must not create the missing folder.
    EXPECT_FALSE(Panel().SaveFrame(nowhere, true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(PlaybackTest, FactsOfAMovieAndTheirWindowFromThePopupMenu)
{
    Open(20);
    std::map<QString, QString> facts;
    for (const TMovieFact& fact : MovieFacts(*Fpc()->LoadedMovie(), QFileInfo(Dir("square.swf")).size()))
        facts[fact.first] = fact.second;
    // The duration is 20 frames / 12 fps = 1.67 s, shown as 0:01.7. The background 128, 128, 128
    // is 80 in hex for each channel. The square counts as one shape however often it is moved.
    const std::pair<const char*, const char*> expected[] = {
        {"SWF version", "10"},
        {"Compression", "none (FWS)"},
        {"Stage size", "200 x 150"},
        {"Frame rate", "12 fps"},
        {"Frames", "20"},
        {"Duration", "0:01.7"},
        {"Shapes", "1"},
        {"Bitmaps", "0"},
        {"Background", "#808080"},
        {"Complete", "yes"},
        {"ActionScript", "none"},
    };
    for (auto [caption, value] : expected)
        EXPECT_EQ(facts[QLatin1String(caption)], QLatin1String(value)) << caption;
    EXPECT_TRUE(facts[QStringLiteral("File size")].contains(QString::number(QFileInfo(Dir("square.swf")).size())));

    // The popup's item opens the window over the frame.
    QAction* item = frame->findChild<QAction*>(QStringLiteral("MovieInformation1"));
    ASSERT_NE(item, nullptr);
    emit Panel().PopupMenu()->aboutToShow();
    ASSERT_TRUE(item->isEnabled());
    bool shown = false;
    // Set before the trigger because the dialog runs its own event loop and item->trigger()
    // returns only once it is closed. If no such dialog is active, shown stays false.
    QTimer::singleShot(50, [&] {
        if (auto* dialog = qobject_cast<TMovieFactsDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->Table()->rowCount() > 10 && dialog->FactsText().contains(QStringLiteral("Frames: 20"));
            dialog->reject();
        }
    });
    item->trigger();
    EXPECT_TRUE(shown);

    // Without a movie the items are off.
    frame->ClearCurrentMovie();
    // With the control gone, the next aboutToShow has to find no movie and disable the item.
    Panel().DestroyControl();
    emit Panel().PopupMenu()->aboutToShow();
    EXPECT_FALSE(item->isEnabled());
}

TEST(MovieFactsTable, ACutShortFileAndALyingHeaderAreTold)
{
    using namespace swftest;
    MovieBuilder b;
    // The header says 50 but only two frames follow, and the missing end tag makes the file count
    // as cut short.
    b.frameCount = 50; // the header claims more frames than the file holds
    b.appendEnd = false;
    b.add(showFrame()).add(showFrame());
    const QByteArray bytes = b.build(Container::Cws);
    auto movie = swf::Movie::loadBytes(bytes);
    ASSERT_TRUE(movie);
    std::map<QString, QString> facts;
    // A size of -1 means unknown, and the facts then have no file size row.
    for (const TMovieFact& fact : MovieFacts(*movie, -1))
        facts[fact.first] = fact.second;
    // count() is used because operator[] would insert the missing key.
    EXPECT_EQ(facts.count(QStringLiteral("File size")), 0u);
    EXPECT_EQ(facts[QStringLiteral("Compression")], QStringLiteral("zlib (CWS)"));
    EXPECT_EQ(facts[QStringLiteral("Frames")], QStringLiteral("2 (the header says 50)"));
    EXPECT_TRUE(facts[QStringLiteral("Complete")].startsWith(QStringLiteral("no")));
}

} // namespace

// The keys that step, in the browser view and in full screen, go to the player control.
class PlaybackKeysTest : public MainWinTest {};

TEST_F(PlaybackKeysTest, CommaAndPeriodStepTheMovieInEachView)
{
    Start();
    TMainFrame& f = Frame();
    ASSERT_TRUE(PumpUntil([&] { return f.PlayerControl() != nullptr; }, 10000));
    // The browser view comes first and full screen is switched on in the second round, so the call
    // after the loop brings the window back.
    for (bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "browser view");
        if (fullScreen)
            f.ToggleFullScreen();
        // Fetched after the switch, so that the keys go to the control of the view being tested.
        TFlashPlayerControl* control = f.PlayerControl();
        control->window()->activateWindow();
        // Keyboard focus takes effect only in an active window, so the test waits for that before
        // it calls setFocus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(control->window(), 2000));
        control->setFocus();
        // From frame 10 the period key steps to 11 and the two commas back to 9. The movie must
        // have at least 12 frames.
        control->SetFrameNum(10);
        QTest::keyClick(control, Qt::Key_Period);
        EXPECT_FALSE(control->IsPlaying());
        EXPECT_EQ(control->FrameNum(), 11);
        QTest::keyClick(control, Qt::Key_Comma);
        QTest::keyClick(control, Qt::Key_Comma);
        EXPECT_EQ(control->FrameNum(), 9);
        // The save and facts items of the player's popup work in full screen too.
        emit f.Player().PopupMenu()->aboutToShow();
        for (const char* name : {"SaveFrameAtMovieSize1", "SaveFrameAtShownSize1", "MovieInformation1"}) {
            QAction* item = f.Player().PopupMenu()->findChild<QAction*>(QLatin1String(name));
            if (!item) // submenu items belong to their submenu
                item = f.findChild<QAction*>(QLatin1String(name));
            ASSERT_NE(item, nullptr) << name;
            EXPECT_TRUE(item->isEnabled()) << name;
            // Triggering each item must open a modal window, and item->trigger() would not return
            // while that window is open.
            EXPECT_TRUE(RunExpectingModal([item] { item->trigger(); })) << name;
        }
    }
    f.ToggleFullScreen();
}
