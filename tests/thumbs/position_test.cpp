/*
 * Checks the arithmetic behind the player's controls without any widgets: from a click or wheel
 * turn to a slider value, from the playing state to what the controls show, and from a volume
 * percentage to the mixer's scale and back. Most checks are tables of plain inputs and results,
 * chosen around limits and rounding. The last test calls the real system volume functions with no
 * sound server to reach.
 */
#include "player/position.h"
#include "player/systemvolume.h"

#include <gtest/gtest.h>

using namespace transport;

TEST(SeekSlider, ClickFormulaWithMargins)
{
    // The usable width is the width less 10 pixels at each end. For x = 209 and width 220 that is
    // 100 * 199 / 200 = 99.5, cut to 99. A width of 20 leaves nothing to divide by and gives 0.
    struct Case {
        int maximum, x, width, expected;
    } cases[] = {
        {100, 10, 220, 0},    // left margin edge
        {100, 0, 220, 0},     // inside the margin: clamped
        {100, 110, 220, 50},  // middle
        {100, 209, 220, 99},  // floor, not round
        {100, 210, 220, 100}, // right margin edge
        {100, 400, 220, 100}, // beyond: clamped
        {7, 60, 120, 3},      // floor(7 * 50 / 100) = 3
        {100, 50, 20, 0},     // no room for the margins
        {0, 100, 220, 0},     // no movie
    };
    for (const Case& c : cases)
        EXPECT_EQ(sliderValueAtClick(c.maximum, c.x, c.width), c.expected) << c.maximum << " " << c.x << " " << c.width;
}

TEST(SeekSlider, WheelStepsAndEnds)
{
    // The results fit a fiftieth of the frame count, rounded down but at least 1: 120 gives 2, and
    // 30 would give 0 without the minimum.
    EXPECT_EQ(seekWheelStep(120), 2);
    EXPECT_EQ(seekWheelStep(30), 1);
    EXPECT_EQ(seekWheelStep(1), 1);
    EXPECT_EQ(seekWheelStep(1000), 20);

    // A movie of one frame: the thumb goes to 1, which is not a frame to seek.
    const int v = seekWheelValue(0, 1, true);
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(isSeekableFrame(v, 1));
    EXPECT_TRUE(isSeekableFrame(0, 1));

    // The slider may reach the frame count itself, one past the last seekable frame; at the low
    // end it stops at 0.
    EXPECT_EQ(seekWheelValue(118, 120, true), 120);
    EXPECT_EQ(seekWheelValue(60, 120, true), 62);
    EXPECT_EQ(seekWheelValue(60, 120, false), 58);
    EXPECT_EQ(seekWheelValue(1, 120, false), 0);
    EXPECT_FALSE(isSeekableFrame(-1, 10));
    EXPECT_FALSE(isSeekableFrame(0, 0));
}

TEST(SeekSlider, PositionViewStates)
{
    const TPositionView playing = positionView(true, 5, 120, true);
    EXPECT_FALSE(playing.playEnabled);
    EXPECT_TRUE(playing.pauseEnabled);
    EXPECT_TRUE(playing.stopEnabled);
    EXPECT_TRUE(playing.sliderEnabled);
    EXPECT_EQ(playing.sliderMaximum, 120);
    EXPECT_EQ(playing.sliderValue, 5);
    EXPECT_EQ(playing.label, QStringLiteral("5 / 120"));

    const TPositionView paused = positionView(true, 0, 1, false);
    EXPECT_TRUE(paused.playEnabled);
    EXPECT_FALSE(paused.pauseEnabled);
    EXPECT_EQ(paused.label, QStringLiteral("0 / 1"));

    // No movie, and a movie without frames, must look the same, whatever frame number or playing
    // state is passed along.
    for (const TPositionView& none : {positionView(false, 3, 10, true), positionView(true, -1, 0, false)}) {
        EXPECT_FALSE(none.playEnabled || none.pauseEnabled || none.stopEnabled || none.sliderEnabled);
        EXPECT_EQ(none.sliderValue, 0);
        EXPECT_EQ(none.label, QStringLiteral("0 / 0"));
    }
}

TEST(VolumeSlider, WheelGoesByTens)
{
    // Turning the wheel down raises the volume. A value between tens goes to the next ten in that
    // direction, 85 to 90, while one already on a ten moves a full step.
    struct Case {
        int from;
        bool down;
        int expected;
    } cases[] = {
        {85, true, 90},  {90, true, 100},  {100, true, 100}, {0, true, 10},   {5, true, 10},
        {99, true, 100}, {100, false, 90}, {95, false, 90},  {85, false, 80}, {80, false, 70},
        {10, false, 0},  {5, false, 0},    {0, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(volumeWheelValue(c.from, c.down), c.expected) << c.from << (c.down ? " down" : " up");
}

TEST(SystemVolume, MixerScaleRounding)
{
    EXPECT_EQ(volumeToMixerLevel(50), 32768u); // 32767.5 rounds to even
    EXPECT_EQ(volumeToMixerLevel(0), 0u);
    EXPECT_EQ(volumeToMixerLevel(100), 65535u);
    EXPECT_EQ(volumeToMixerLevel(150), 65535u);
    EXPECT_EQ(volumeToMixerLevel(1), 655u); // 655.35
    EXPECT_EQ(mixerLevelToVolume(65535), 100);
    EXPECT_EQ(mixerLevelToVolume(0), 0);
    EXPECT_EQ(mixerLevelToVolume(32768), 50);
    // One percent is about 655 mixer levels, so rounding to a whole level never shifts the
    // percentage read back.
    for (int v = 0; v <= 100; ++v)
        EXPECT_EQ(mixerLevelToVolume(volumeToMixerLevel(v)), v);
}

TEST(SystemVolume, NoServerReadsZeroAndSetsNothing)
{
    // Under the tests' private runtime folder there is no sound server to reach.
    qputenv("PULSE_SERVER", "unix:/nonexistent/lumenkite-test-socket");
    EXPECT_EQ(GetSystemVolume(), 0);
    SetSystemVolume(40);
    EXPECT_EQ(GetSystemVolume(), 0);
    // The tests share one process, so the setting must not reach later ones.
    qunsetenv("PULSE_SERVER");
}
