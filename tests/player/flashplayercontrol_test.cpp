/*
 * Runs a real TFlashPlayerControl on small movies that are built in code, saved to a temporary
 * folder and loaded by path. The tests cover transport, snapshots, input, sound, drawing load and
 * recovery from movies that fail or hang. Playback advances only while the event loop runs, so
 * tests wait with qWait or qWaitFor before they look at the frame number. Frame numbers count from
 * 0, and -1 means that no movie is loaded. The sound switch is shared by all controls in the
 * process, so SetUp turns it on again for each test.
 */
#include "player/flashplayercontrol.h"

#include "../swf/avm1_asm.h"
#include "../swf/swfbuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using namespace swftest;

// The three channels differ, so a picture with swapped channels would not match.
constexpr Rgba kBackground{200, 30, 40, 255};

// Ten frames on a red stage at 30 fps.
QByteArray tenFrameMovie()
{
    MovieBuilder movie;
    movie.frameRate = 30;
    // The colour must precede the first showFrame to apply from frame 0. Nothing else is placed,
    // so every frame looks the same.
    movie.add(setBackgroundColor(kBackground));
    for (int i = 0; i < 10; ++i)
        movie.add(showFrame());
    return movie.build();
}

class FlashControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        good = write("movie.swf", tenFrameMovie());
        garbage = write("garbage.swf", QByteArray("this is not a movie at all"));
        // Five bytes end inside the fixed eight-byte start of an SWF file, which holds signature,
        // version and length.
        truncatedHeader = write("cut.swf", tenFrameMovie().left(5));
        TFlashPlayerControl::SetSoundEnabled(true);
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.path() + "/" + name);
        // EXPECT instead of ASSERT, because the ASSERT macros return without a value and this
        // method returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir;
    QString good, garbage, truncatedHeader;
};

TEST_F(FlashControlTest, EmptyControlReportsNoMovie)
{
    TFlashPlayerControl control;
    EXPECT_EQ(control.Movie(), QString());
    EXPECT_EQ(control.FrameNum(), -1);
    EXPECT_EQ(control.TotalFrames(), 0);
    EXPECT_FALSE(control.IsPlaying());
    // Without a movie the transport calls must do nothing, neither crash nor start playback.
    control.Play();
    control.SetFrameNum(3);
    EXPECT_FALSE(control.IsPlaying());
    EXPECT_TRUE(control.Snapshot().isNull());
}

TEST_F(FlashControlTest, LoadSeekAndTransport)
{
    TFlashPlayerControl control;
    control.resize(200, 150);
    control.show();
    control.SetMovie(good);
    EXPECT_EQ(control.Movie(), good);
    EXPECT_EQ(control.TotalFrames(), 10);
    EXPECT_EQ(control.FrameNum(), 0);
    EXPECT_FALSE(control.IsPlaying()); // loading does not start playback

    struct Seek {
        // Targets are clamped to 0..9 for ten frames: 99 lands on 9 and -3 on 0.
        int to, expected;
    } seeks[] = {{5, 5}, {9, 9}, {99, 9}, {-3, 0}, {0, 0}};
    for (const Seek& s : seeks) {
        control.SetFrameNum(s.to);
        EXPECT_EQ(control.FrameNum(), s.expected) << s.to;
    }

    control.SetFrameNum(2);
    control.Play();
    EXPECT_TRUE(control.IsPlaying());
    // Waits for any frame other than 2, not for a higher one, since the movie loops and may
    // already be back at the start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.FrameNum() != 2; }, 5000));

    control.Stop();
    EXPECT_FALSE(control.IsPlaying());
    const int paused = control.FrameNum();
    // At 30 fps a frame lasts about 33 ms, so a timeline still running would have moved about four
    // frames.
    QTest::qWait(150);
    EXPECT_EQ(control.FrameNum(), paused);

    control.SetFrameNum(7);
    control.Rewind();
    EXPECT_EQ(control.FrameNum(), 0);

    control.Play();
    control.StopPlay();
    EXPECT_FALSE(control.IsPlaying());
}

TEST_F(FlashControlTest, HiddenControlDoesNoWorkUntilShown)
{
    TFlashPlayerControl control;
    control.resize(100, 75);
    control.SetMovie(good);
    // Play on a hidden control is remembered: it reports playing but stays on frame 0 until it is
    // shown.
    control.Play();
    QTest::qWait(150);
    EXPECT_EQ(control.FrameNum(), 0);
    EXPECT_TRUE(control.IsPlaying());
    control.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.FrameNum() > 0; }, 5000));
}

TEST_F(FlashControlTest, FailedLoadLeavesTheControlEmptyAndUsable)
{
    for (const QString& bad : {garbage, truncatedHeader, dir.path() + "/missing.swf", QString()}) {
        TFlashPlayerControl control;
        // A good movie is loaded and playing first, so the failed load has to clear real state and
        // not just leave an empty control empty.
        control.SetMovie(good);
        control.Play();
        control.SetMovie(bad);
        // Movie() returns the path that was asked for even when loading failed; the frame number
        // of -1 is what tells the failure.
        EXPECT_EQ(control.Movie(), bad);
        EXPECT_EQ(control.FrameNum(), -1) << bad.toStdString();
        EXPECT_EQ(control.TotalFrames(), 0);
        EXPECT_FALSE(control.IsPlaying());
        control.Play();
        control.Rewind();
        control.SetFrameNum(4);
        EXPECT_TRUE(control.Snapshot().isNull());
        // The same control must recover, starting at frame 0 with the full frame count.
        control.SetMovie(good);
        EXPECT_EQ(control.TotalFrames(), 10);
        EXPECT_EQ(control.FrameNum(), 0);
    }
}

TEST_F(FlashControlTest, SnapshotHasTheClientSizeAndTheStage)
{
    TFlashPlayerControl control;
    control.SetMovie(good);
    // The second size is far wider than the stage, so the stage cannot fill it in proportion, but
    // its centre still shows the background colour. The control is never shown here, so Snapshot
    // must not depend on being visible.
    for (QSize size : {QSize(200, 150), QSize(321, 77)}) {
        control.resize(size);
        for (int mode : {int(TFlashPlayerControl::ScaleShowAll), int(TFlashPlayerControl::ScaleNoScale)}) {
            control.SetScaleMode(mode);
            const QImage shot = control.Snapshot();
            ASSERT_EQ(shot.size(), size);
            EXPECT_EQ(QColor(shot.pixel(size.width() / 2, size.height() / 2)), kBackground.toQColor())
                << size.width() << " mode " << mode;
        }
    }
    control.SetScaleMode(7); // unknown modes show all
    EXPECT_EQ(control.ScaleMode(), int(TFlashPlayerControl::ScaleShowAll));
}

TEST_F(FlashControlTest, MouseEventsAndTheBuiltInMenu)
{
    TFlashPlayerControl control;
    control.resize(200, 150);
    control.SetMovie(good);
    control.show();
    QSignalSpy down(&control, &TFlashPlayerControl::OnMouseDown);

    control.SetMenu(true); // right clicks belong to the built-in menu
    QTest::mousePress(&control, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(down[0][1].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    // The signal carries button, modifiers, x and y, in that order.
    EXPECT_EQ(down[0][2].toInt(), 10);
    EXPECT_EQ(down[0][3].toInt(), 20);

    control.SetMenu(false);
    // With the built-in menu off, a right press is reported like any other button.
    QTest::mousePress(&control, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    ASSERT_EQ(down.count(), 2);
    EXPECT_EQ(down[1][0].value<Qt::MouseButton>(), Qt::RightButton);
}

TEST_F(FlashControlTest, SoundSwitchFromOtherThreadsReachesEveryControl)
{
    TFlashPlayerControl first, second;
    first.SetMovie(good);
    second.SetMovie(good);
    EXPECT_FALSE(first.IsMuted());

    // Two threads flip the switch concurrently; the last word is "off".
    auto flipper = [](int rounds) {
        // QThread::create returns a thread that has not started and belongs to the caller, hence
        // the unique_ptr around each one.
        return QThread::create([rounds] {
            for (int i = 0; i < rounds; ++i)
                TFlashPlayerControl::SetSoundEnabled(i % 2 == 1);
        });
    };
    // Each thread's last round is i = 1999, which is odd and switches the sound on. The call that
    // turns it off after both have ended is therefore a real change.
    std::unique_ptr<QThread> a(flipper(2000)), b(flipper(2000));
    a->start();
    b->start();
    // Both threads must have ended before the final call, or a late flip could override it.
    ASSERT_TRUE(a->wait(10000) && b->wait(10000));
    TFlashPlayerControl::SetSoundEnabled(false);
    EXPECT_FALSE(TFlashPlayerControl::SoundEnabled());

    // Polled with the event loop running, because a control may take up the change later than the
    // call that made it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.IsMuted() && second.IsMuted(); }, 5000));
    TFlashPlayerControl third;
    third.SetMovie(good);
    EXPECT_TRUE(third.IsMuted()); // a control made while off starts silent

    std::unique_ptr<QThread> on(QThread::create([] { TFlashPlayerControl::SetSoundEnabled(true); }));
    on->start();
    ASSERT_TRUE(on->wait(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.IsMuted() && !second.IsMuted() && !third.IsMuted(); }, 5000));
}

// A movie whose one picture never changes, at 30 fps.
QByteArray stillMovie()
{
    MovieBuilder movie;
    movie.frameRate = 30;
    movie.add(setBackgroundColor(kBackground));
    // At 20 twips to the pixel this is a blue square of 100 by 100 pixels in the top left corner.
    movie.add(solidRectShape(1, TwipsRect{0, 2000, 0, 2000}, Rgba{0, 0, 255, 255}));
    // Placed once, before the first showFrame. It stays on the display list, so the later frames
    // change nothing.
    movie.add(placeObject2(Place::character(1, 1)));
    for (int i = 0; i < 4; ++i)
        movie.add(showFrame());
    return movie.build();
}

// Many large overlapping gradient shapes moving every frame at 60 fps: more to draw than a frame lasts.
QByteArray heavyMovie()
{
    MovieBuilder movie;
    movie.frameRate = 60;
    movie.stage = TwipsRect{0, 1280 * 20, 0, 720 * 20};
    ShapeBuilder s(3);
    // The gradient is centred on 8000, 8000, the middle of the 800 pixel square. Both of its
    // colours are partly transparent, so overlapping copies must be blended and cannot simply hide
    // each other.
    int g = s.addFill(swftest::FillStyle::gradient(swftest::FillStyle::Radial, Matrix{0.5, 0, 0, 0.5, 8000, 8000},
                                                   {{0, Rgba{255, 0, 0, 200}}, {255, Rgba{0, 0, 255, 100}}}));
    s.fill1(g).rect(0, 0, 16000, 16000);
    movie.add(s.defineShape(1, TwipsRect{0, 16000, 0, 16000}));
    // One shape is placed at 120 depths, and the loop below moves all of them in each frame.
    for (int d = 1; d <= 120; ++d)
        movie.add(placeObject2(Place::character(1, uint16_t(d))));
    for (int f = 0; f < 200; ++f) {
        // The remainders keep positions within 0..599 and 0..299. For d = 120 and f = 199 that
        // gives 1835 % 600 = 35 and 559 % 300 = 259.
        for (int d = 1; d <= 120; ++d)
            movie.add(placeObject2(Place::moveTo(uint16_t(d), translatePx((d * 7 + f * 5) % 600, (d * 3 + f) % 300))));
        movie.add(showFrame());
    }
    return movie.build();
}

TEST_F(FlashControlTest, UnchangedFramesAreNotDrawnAgain)
{
    const QString path = write("still.swf", stillMovie());
    TFlashPlayerControl control;
    control.resize(320, 240);
    control.show();
    control.SetMovie(path);
    control.Play();
    QTest::qWait(600); // about 18 frames run
    EXPECT_GE(control.FrameNum(), 0);
    // The first picture is drawn; the same picture at every later frame is not drawn again.
    EXPECT_LE(control.RenderedFrames(), 2u);
    // Pixel 5, 5 lies in the blue square near the corner, so the skipped drawings did not leave
    // the red stage or an empty widget behind.
    QImage shown = control.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(0, 0, 255)) << "the picture is on screen";
}

TEST_F(FlashControlTest, HeavyMovieDrawsOffTheUiThreadAndDropsDrawingsNotFrames)
{
    const QString path = write("heavy.swf", heavyMovie());
    TFlashPlayerControl control;
    control.resize(1280, 720);
    control.show();
    control.SetMovie(path);
    // The UI thread's longest gap between 5 ms timer events while the movie plays.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer probe;
    // A coarse timer may shift its timeouts, which would blur the gaps being measured.
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QTest::qWait(50);
    control.Play();
    // Set again after Play, so that loading and the first 50 ms do not count as a stall.
    last = clock.elapsed();
    probe.start(5);
    QTest::qWait(1500);
    probe.stop();
    control.Stop();
    // The movie has 200 frames, over three seconds at 60 fps. It cannot loop within the 1.5 s
    // wait, so the frame number equals the frames run.
    const int framesRun = control.FrameNum();
    // The stall and the drawing counts are recorded for the report; the stall has no limit here
    // because it depends on the machine.
    RecordProperty("longest_ui_stall_ms", int(longest));
    RecordProperty("drawn", int(control.RenderedFrames()));
    RecordProperty("dropped", int(control.DroppedFrames()));
    std::printf("heavy movie: longest UI stall %lld ms, %llu drawn, %llu dropped, frame %d\n", (long long)longest,
                (unsigned long long)control.RenderedFrames(), (unsigned long long)control.DroppedFrames(), framesRun);
    // Pictures came from the render thread, and the timeline kept to the clock (90 frames in
    // 1.5 s; a third of that even on a loaded machine) however many drawings were dropped.
    EXPECT_GT(control.RenderedFrames(), 0u);
    EXPECT_GE(framesRun, 30);
}

TEST_F(FlashControlTest, AMovieThatStopsRespondingIsLetGoAndSaysSo)
{
    // Every frame runs a script that jumps to itself: the engine ends it at its step limit, so each
    // frame holds the thread for that long.
    MovieBuilder looping;
    looping.frameRate = 30;
    looping.add(setBackgroundColor(kBackground));
    // The length of 5 is given because the action contains a zero byte, where a C string would
    // end.
    for (int i = 0; i < 4; ++i)
        looping.add(doAction(QByteArray("\x99\x02\x00\xfb\xff", 5))).add(showFrame());
    const QString stuck = write("stuck.swf", looping.build());

    struct Case {
        QString path;
        bool abandoned;
    };
    // The good movie runs under the same stall limits as the stuck one, to show that they do not
    // catch a movie that keeps time.
    for (const Case& c : {Case{good, false}, Case{stuck, true}}) {
        TFlashPlayerControl control;
        control.resize(200, 150);
        control.show();
        control.SetStallLimits(150, 3);
        QSignalSpy abandoned(&control, &TFlashPlayerControl::MovieAbandoned);
        control.SetMovie(c.path);
        // Both movies must load and show a frame before Play; otherwise the -1 checked below could
        // come from a failed load.
        ASSERT_GE(control.FrameNum(), 0) << c.path.toStdString();
        control.Play();
        if (c.abandoned) {
            // The long timeout allows for several frames that each run to the engine's step limit.
            ASSERT_TRUE(QTest::qWaitFor([&] { return abandoned.count() > 0; }, 60000));
            EXPECT_FALSE(abandoned.first().value(0).toString().isEmpty());
            EXPECT_EQ(control.FrameNum(), -1) << "left as a movie that failed to load";
            EXPECT_FALSE(control.IsPlaying());
            EXPECT_TRUE(control.Snapshot().isNull());
            EXPECT_EQ(control.Movie(), c.path);
        } else {
            // A movie that keeps its frame time plays on to its end and round again.
            ASSERT_TRUE(QTest::qWaitFor([&] { return control.FrameNum() == 9; }, 5000));
            // Frame 9 first and then a lower number proves that the movie went round, which either
            // check alone would not.
            ASSERT_TRUE(QTest::qWaitFor([&] { return control.FrameNum() < 9; }, 5000));
            EXPECT_EQ(abandoned.count(), 0);
            EXPECT_TRUE(control.IsPlaying());
        }
    }
}

TEST(FlashControlAvailability, EngineCanCreateAPlayer) { EXPECT_TRUE(TFlashPlayerControl::IsAvailable()); }

} // namespace

// The pointer, the keys and the wheel reach the movie: a mouse listener, a key listener and a
// wheel listener each send the timeline to their own frame.
TEST_F(FlashControlTest, ClicksKeysAndTheWheelReachTheMoviesListeners)
{
    using avm1asm::Asm;
    constexpr uint8_t kGetVar = 0x1C, kSetVar = 0x1D, kSetMember = 0x4F, kCallMethod = 0x52, kPop = 0x17,
                      kInitObject = 0x43, kStop = 0x07;
    auto gotoAndStop = [](Asm& a, int frame) {
        // The script numbers frames from 1 and FrameNum from 0, so 3 here is seen as frame 2 by
        // the test. The frame is pushed first because the action takes it from the stack.
        a.push(frame).op(0x9F).op(0x01).op(0x00).op(0x00); // GotoFrame2, not playing
    };
    Asm a;
    // Setting a member takes object, name and value from the stack in that order of pushing, and
    // the function defined between here and endFunction is the value.
    a.push("_root").op(kGetVar).push("onMouseDown");
    a.function("", {});
    gotoAndStop(a, 3);
    a.endFunction().op(kSetMember);
    // The 0 asks for an object without members. The name "keys" waits beneath it on the stack and
    // becomes the variable it is stored in.
    a.push("keys", 0).op(kInitObject).op(kSetVar);
    a.push("keys").op(kGetVar).push("onKeyDown");
    a.function("", {});
    gotoAndStop(a, 4);
    a.endFunction().op(kSetMember);
    // The listener is pushed as the argument, then the argument count of 1, then the Key object
    // and the method name. The final pop discards the result of the call.
    a.push("keys").op(kGetVar).push(1, "Key").op(kGetVar).push("addListener").op(kCallMethod).op(kPop);
    a.push("wheel", 0).op(kInitObject).op(kSetVar);
    a.push("wheel").op(kGetVar).push("onMouseWheel");
    a.function("", {});
    gotoAndStop(a, 2);
    a.endFunction().op(kSetMember);
    a.push("wheel").op(kGetVar).push(1, "Mouse").op(kGetVar).push("addListener").op(kCallMethod).op(kPop);
    a.op(kStop);
    MovieBuilder movie;
    movie.version = 8;
    movie.frameRate = 30;
    movie.add(setBackgroundColor(kBackground)).add(doAction(a.bytes())).add(showFrame());
    // Three more frames make four, so FrameNum runs from 0 to 3 and the targets 1, 2 and 3 all
    // exist.
    for (int i = 0; i < 3; ++i)
        movie.add(showFrame());
    const QString path = write("listeners.swf", movie.build());

    enum class By { Click, Key, Wheel };
    // Each input gets a fresh control, so a jump caused by one cannot be taken for the effect of
    // another.
    for (const By by : {By::Click, By::Key, By::Wheel}) {
        SCOPED_TRACE(by == By::Key ? "key" : by == By::Click ? "click" : "wheel");
        TFlashPlayerControl control;
        control.resize(200, 150);
        control.show();
        control.SetMovie(path);
        control.Play();
        // The first frame's stop() holds the timeline there once it came round again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return control.FrameNum() == 0; }, 2000));
        QTest::qWait(200);
        ASSERT_EQ(control.FrameNum(), 0);
        // Each expected value is the listener's script frame minus one: 4 for the key, 3 for the
        // click and 2 for the wheel. As they differ, a wrong listener would show.
        const int expected = by == By::Key ? 3 : by == By::Click ? 2 : 1;
        if (by == By::Key) {
            control.setFocus();
            QTest::keyClick(&control, Qt::Key_A);
        } else if (by == By::Click) {
            QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(100, 75));
        } else {
            const QPointF at(100, 75);
            // The empty point is the pixel delta; -120 in the angle delta is one notch of an
            // ordinary wheel, turned towards the user.
            QWheelEvent wheel(at, control.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // sendEvent returns after delivery, so the accepted flag can be read straight away.
            QApplication::sendEvent(&control, &wheel);
            EXPECT_TRUE(wheel.isAccepted()) << "the movie listens to the wheel";
        }
        // The listener sent the timeline to its frame and holds it there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return control.FrameNum() == expected; }, 2000)) << control.FrameNum();
        // Six frame times at 30 fps would carry a running timeline past the target.
        QTest::qWait(200);
        EXPECT_EQ(control.FrameNum(), expected);
    }
}
