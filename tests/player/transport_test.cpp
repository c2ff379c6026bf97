// The transport bar in the real frame: the position timer, seeking with the mouse and the wheel,
// the volume wheel and the sound switch.
#include "wiretestenv.h"

#include "player/flashplayercontrol.h"
#include "player/position.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

void Wheel(QWidget* widget, bool down)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

class TransportTest : public WireTest {
protected:
    // One movie of `frames` frames, listed and playing.
    void OpenMovie(int frames)
    {
        WriteFramesMovie(Dir(QStringLiteral("movie.swf")), frames);
        MakeFrame();
        frame->OpenFolderNow(dir.path());
        ASSERT_NE(frame->PlayerControl(), nullptr);
        ASSERT_EQ(frame->PlayerControl()->TotalFrames(), frames);
        frame->StopBackgroundWork();
    }
    TFlashPlayerControl* Fpc() { return frame->PlayerControl(); }
    QSlider* Seek() { return W<QSlider>("SeekSlider"); }
};

TEST_F(TransportTest, PositionTimerFollowsThePlayingMovie)
{
    OpenMovie(600);
    ASSERT_TRUE(Fpc()->IsPlaying());
    // Frames advance at 12 per second; the timer shows them every half second.
    ASSERT_TRUE(PumpUntil([&] { return Seek()->value() >= 3; }, 5000));
    Fpc()->Stop();
    QTest::qWait(700);
    const int frameNum = Fpc()->FrameNum();
    EXPECT_EQ(Seek()->maximum(), 600);
    EXPECT_EQ(Seek()->value(), frameNum);
    EXPECT_EQ(W<QLabel>("PositionLabel")->text(), transport::frameCounterText(frameNum, 600));
    EXPECT_TRUE(Seek()->isEnabled());
    EXPECT_TRUE(W<QToolButton>("PlayButton")->isEnabled());
    EXPECT_FALSE(W<QToolButton>("PauseButton")->isEnabled());
}

TEST_F(TransportTest, WheelOverTheSeekSliderStepsByTheFrameCount)
{
    struct Case {
        int frames;
        int start;
        bool down;
        int slider; // slider value after one notch
        int frame;  // movie frame after it
    } cases[] = {
        {120, 10, true, 12, 12},                            // 120 frames: two per notch
        {120, 10, false, 8, 8},     {30, 10, true, 11, 11}, // fewer than 100 frames: one per notch
        {120, 1, false, 0, 0},                              // not below the start
        {120, 119, true, 120, 119},                         // the slider's end is not a frame
        {1, 0, true, 1, 0},                                 // a movie of one frame seeks nothing
    };
    for (const Case& c : cases) {
        OpenMovie(c.frames);
        Fpc()->Stop();
        Fpc()->SetFrameNum(c.start);
        frame->Player().UpdatePosition();
        ASSERT_EQ(Seek()->value(), c.start);
        Wheel(Seek(), c.down);
        EXPECT_EQ(Seek()->value(), c.slider) << c.frames << " frames from " << c.start;
        EXPECT_EQ(Fpc()->FrameNum(), c.frame) << c.frames << " frames from " << c.start;
        if (c.slider != c.frame || c.frames == 1)
            continue;
        EXPECT_TRUE(Fpc()->IsPlaying()) << "a wheel seek plays on";
        EXPECT_EQ(W<QLabel>("PositionLabel")->text(), transport::frameCounterText(c.frame, c.frames));
    }
}

TEST_F(TransportTest, HoldingTheSeekSliderKeepsTheTimerOff)
{
    OpenMovie(600);
    QSlider* slider = Seek();
    const int x = slider->width() / 2;
    const int expected = transport::sliderValueAtClick(600, x, slider->width());
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
    EXPECT_EQ(Fpc()->FrameNum(), expected);
    EXPECT_EQ(W<QLabel>("PositionLabel")->text(), transport::frameCounterText(expected, 600));
    // The movie plays on, but the slider stays where the mouse put it.
    QTest::qWait(1200);
    EXPECT_EQ(slider->value(), expected);
    EXPECT_EQ(W<QLabel>("PositionLabel")->text(), transport::frameCounterText(expected, 600));
    Fpc()->Stop();
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
    EXPECT_TRUE(Fpc()->IsPlaying()) << "releasing the slider plays the movie";
    Fpc()->Stop();
    QTest::qWait(700);
    EXPECT_EQ(slider->value(), Fpc()->FrameNum()) << "the timer takes over again";
}

TEST_F(TransportTest, VolumeWheelAndSoundSwitch)
{
    OpenMovie(10);
    QSlider* volume = W<QSlider>("VolumeSlider");
    struct {
        int start;
        bool down;
        int expected;
    } cases[] = {
        {85, true, 90}, {90, true, 100}, {100, true, 100}, {100, false, 90}, {5, false, 0},
    };
    for (const auto& c : cases) {
        volume->blockSignals(true);
        volume->setValue(c.start);
        volume->blockSignals(false);
        Wheel(volume, c.down);
        EXPECT_EQ(volume->value(), c.expected) << c.start;
    }

    // Unticking the box silences the playing movie without pausing it, and the choice is kept.
    W<QCheckBox>("AudioCheck")->click();
    QTest::qWait(20); // the switch reaches each control through its event queue
    EXPECT_FALSE(TFlashPlayerControl::SoundEnabled());
    EXPECT_TRUE(Fpc()->IsMuted());
    EXPECT_TRUE(Fpc()->IsPlaying());
    EXPECT_FALSE(W<QLabel>("SpeakerOn")->isVisibleTo(W<QWidget>("ImageControlPanel")));
    EXPECT_TRUE(W<QLabel>("SpeakerOff")->isVisibleTo(W<QWidget>("ImageControlPanel")));
    frame->SaveFrameState();
    EXPECT_FALSE(frame->Settings().SpeakerEnabled);
    frame.reset();
    MakeFrame([](TProgramSettings& s) { s.SpeakerEnabled = true; });
    EXPECT_TRUE(TFlashPlayerControl::SoundEnabled());
}

// The control of a movie left behind goes with the frame even when no event loop runs again (the
// application quitting right after a change of movie): its drawing thread must not outlive the
// application.
TEST_F(TransportTest, ReplacedControlGoesWithTheFrameWithoutAnEventLoop)
{
    WriteFramesMovie(Dir(QStringLiteral("a.swf")), 30);
    WriteFramesMovie(Dir(QStringLiteral("b.swf")), 40);
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    frame->StopBackgroundWork();
    QPointer<TFlashPlayerControl> first = Fpc();
    ASSERT_FALSE(first.isNull());
    const QString other = Dir(first->TotalFrames() == 30 ? QStringLiteral("b.swf") : QStringLiteral("a.swf"));
    ASSERT_TRUE(frame->SelectAndPlayFile(other, true));
    ASSERT_NE(Fpc(), first.data());
    ASSERT_FALSE(first.isNull()) << "the old control goes later, not at once";
    EXPECT_FALSE(first->isVisible());
    frame.reset();
    EXPECT_TRUE(first.isNull());
}

} // namespace
