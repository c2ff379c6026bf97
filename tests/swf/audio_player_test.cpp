// Sound through the player: a root timeline's stream in step with its frames (also after a seek
// and a stop), event sounds at their frame, and the player's volume on the mix.

#include "soundbuilder.h"

#include "swf/audio/output.h"
#include "swf/movie.h"

#include <gtest/gtest.h>

using namespace swftest;

namespace {

constexpr int kRate = 44100;
constexpr int kFps = 10;
constexpr int kPerFrame = kRate / kFps;

// Frame k's stream block holds the constant 100 * (k + 1): where the mix stands tells which block
// plays. Frame 2 also starts event sound 5 (a constant 7).
std::shared_ptr<const swf::Movie> streamMovie(int frames)
{
    MovieBuilder b;
    b.frameRate = kFps;
    b.add(defineSound(5, 3, kRate, true, false, kPerFrame, pcm16(std::vector<int16_t>(kPerFrame, 7))));
    b.add(soundStreamHead(3, kRate, true, false, kPerFrame));
    for (int k = 0; k < frames; ++k) {
        b.add(soundStreamBlock(pcm16(std::vector<int16_t>(kPerFrame, int16_t(100 * (k + 1))))));
        if (k == 2)
            b.add(startSound(5));
        b.add(showFrame());
    }
    QString error;
    auto m = swf::Movie::loadBytes(b.build(), &error);
    EXPECT_TRUE(m) << error.toStdString();
    return m;
}

struct Rig {
    explicit Rig(std::shared_ptr<const swf::Movie> movie) : player(std::move(movie)) { player.setAudioOutput(offline); }
    // Shows the current frame for one frame's time, then moves on.
    void playFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (i > 0 || started)
                player.advance();
            started = true;
            player.advanceAudio(1000.0 / kFps);
        }
    }
    // The left sample in the middle of the i-th frame's time of the mix.
    int midOf(int i) const { return offline->samples()[size_t(i * kPerFrame + kPerFrame / 2) * 2]; }

    std::shared_ptr<swf::audio::OfflineOutput> offline = std::make_shared<swf::audio::OfflineOutput>();
    swf::Player player;
    bool started = false;
};

} // namespace

TEST(PlayerSound, StreamPlaysInStepWithTheTimelineAndEventSoundsAtTheirFrame)
{
    Rig rig(streamMovie(8));
    rig.player.play();
    rig.playFrames(6);
    ASSERT_EQ(rig.offline->frames(), size_t(6 * kPerFrame));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rig.midOf(i), 100 * (i + 1) + (i == 2 ? 7 : 0)) << "frame " << i;
    // Block boundaries fall on frame boundaries, to the sample.
    EXPECT_EQ(rig.offline->samples()[size_t(kPerFrame - 1) * 2], 100);
    EXPECT_EQ(rig.offline->samples()[size_t(kPerFrame) * 2], 200);
}

TEST(PlayerSound, SeekStartsTheStreamAtTheNewFramesBlock)
{
    Rig rig(streamMovie(20));
    rig.player.play();
    rig.playFrames(3);
    rig.player.gotoFrame(12);
    rig.player.advanceAudio(1000.0 / kFps);
    rig.player.advance();
    rig.player.advanceAudio(1000.0 / kFps);
    EXPECT_EQ(rig.midOf(2), 300 + 7);
    EXPECT_EQ(rig.midOf(3), 1300) << "frame 12's block right after the seek";
    EXPECT_EQ(rig.midOf(4), 1400);
    // Backwards too, and to a frame the player passes through checkpoints for.
    rig.player.gotoFrame(1);
    rig.player.advanceAudio(1000.0 / kFps);
    EXPECT_EQ(rig.midOf(5), 200);
}

TEST(PlayerSound, StoppedTimelineSilencesItsStreamButNotEventSounds)
{
    Rig rig(streamMovie(8));
    rig.player.play();
    rig.playFrames(3); // frame 2 started the event sound
    rig.player.stop();
    rig.player.advanceAudio(1000.0 / kFps);
    EXPECT_EQ(rig.midOf(3), 0) << "the event sound ended with frame 2's time; the stream stopped";
    // Playing again picks the stream up at the next frame's block.
    rig.player.play();
    rig.player.advance();
    rig.player.advanceAudio(1000.0 / kFps);
    EXPECT_EQ(rig.midOf(4), 400);
}

TEST(PlayerSound, VolumeAndMuteActOnTheMix)
{
    Rig rig(streamMovie(4));
    rig.player.setVolume(0.5);
    rig.player.play();
    rig.playFrames(2);
    EXPECT_EQ(rig.midOf(0), 50);
    EXPECT_EQ(rig.midOf(1), 100);
    rig.player.setVolume(0);
    rig.player.advance();
    rig.player.advanceAudio(1000.0 / kFps);
    EXPECT_EQ(rig.midOf(2), 0);
    EXPECT_EQ(rig.player.volume(), 0);
}

TEST(PlayerSound, TickPacesSoundByTheClockWhilePausedToo)
{
    Rig rig(streamMovie(4));
    rig.player.play();
    EXPECT_EQ(rig.player.tick(1000.0 / kFps), 1);
    rig.player.stop();
    rig.player.tick(250);
    EXPECT_EQ(rig.offline->frames(), size_t(kRate * 35 / 100));
}

TEST(PlayerSound, SpriteStreamsFollowTheSpriteAndStopWhenItLeaves)
{
    MovieBuilder b;
    b.frameRate = kFps;
    std::vector<QByteArray> spriteTags;
    spriteTags.push_back(soundStreamHead(3, kRate, true, false, kPerFrame));
    for (int k = 0; k < 8; ++k) {
        spriteTags.push_back(soundStreamBlock(pcm16(std::vector<int16_t>(kPerFrame, int16_t(10 * (k + 1))))));
        spriteTags.push_back(showFrame());
    }
    b.add(defineSprite(10, spriteTags));
    b.add(placeObject2(Place::character(10, 1)));
    b.add(showFrame());
    b.add(showFrame());
    b.add(showFrame());
    b.add(removeObject2(1)); // the sprite leaves on root frame 3
    b.add(showFrame());
    b.add(showFrame());
    QString error;
    auto movie = swf::Movie::loadBytes(b.build(), &error);
    ASSERT_TRUE(movie) << error.toStdString();
    Rig rig(movie);
    rig.player.play();
    rig.playFrames(5);
    EXPECT_EQ(rig.midOf(0), 10);
    EXPECT_EQ(rig.midOf(1), 20);
    EXPECT_EQ(rig.midOf(2), 30);
    EXPECT_EQ(rig.midOf(3), 0) << "removed with its sprite";
    EXPECT_EQ(rig.midOf(4), 0);
}
