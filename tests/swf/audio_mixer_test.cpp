// The mixer and the player's sound: resampling, loops, in/out points, envelopes, sync-stop and
// no-multiple, Sound transforms, the player volume and the process-wide switch, and offline output.

#include "soundbuilder.h"

#include "swf/audio/output.h"
#include "swf/audio/playeraudio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace swftest;
using namespace swf::audio;

namespace {

// A flat signal gives the same level at any frame, since resampling between equal samples changes
// nothing.
std::shared_ptr<const PcmSound> constant(int16_t value, size_t frames, int rate = kOutputRate, int channels = 1)
{
    auto p = std::make_shared<PcmSound>();
    p->rate = rate;
    p->channels = channels;
    p->samples.assign(frames * size_t(channels), value);
    return p;
}

// Frame i has its left sample at 2 * i and its right one at 2 * i + 1. Each call carries on where
// the last one stopped.
std::vector<int16_t> mixFrames(Mixer& m, size_t frames)
{
    std::vector<int16_t> out(frames * 2);
    m.mix(out.data(), frames);
    return out;
}

// Stereo frames up to the last non-silent one.
size_t audibleFrames(const std::vector<int16_t>& s)
{
    // Silence before the last audible frame counts too. Stopping at i >= 2 keeps the unsigned
    // index from wrapping on empty input.
    for (size_t i = s.size(); i >= 2; i -= 2)
        if (s[i - 2] != 0 || s[i - 1] != 0)
            return i / 2;
    return 0;
}

// The switch is shared by the whole process, so the destructor turns it back on however the test
// ends; later tests would otherwise mix silence.
struct SwitchGuard {
    ~SwitchGuard() { setSoundSwitch(true); }
};

} // namespace

TEST(Mixer, ResamplesToTheOutputRateAndPlaysMonoOnBothSides)
{
    for (int rate : {5512, 11025, 22050, 44100}) {
        Mixer m;
        PlayRequest r;
        // At 5512 Hz this is 551 frames, or 551 * 44100 / 5512 = 4408 output frames; the tolerance
        // of 10 below covers that rounding.
        r.sound = constant(1000, size_t(rate) / 10, rate); // 100 ms
        ASSERT_NE(m.play(r), 0u);
        auto out = mixFrames(m, 8820);
        EXPECT_NEAR(double(audibleFrames(out)), 4410, 10) << rate;
        EXPECT_EQ(out[200], 1000) << rate;
        EXPECT_EQ(out[201], 1000) << rate;
    }
}

TEST(Mixer, LoopCountsInAndOutPoints)
{
    struct Case {
        const char* name;
        int loops;
        uint32_t in;
        std::optional<uint32_t> out;
        size_t expectedFrames;
    };
    // Each pass plays from the in point up to the out point, or to the sound's end without one:
    // "in and out, twice" gives 2 * (300 - 100) = 400.
    const Case cases[] = {
        {"once", 1, 0, {}, 1000},
        {"zero loops play once", 0, 0, {}, 1000},
        {"three loops", 3, 0, {}, 3000},
        {"in point", 1, 400, {}, 600},
        {"out point", 1, 0, 250, 250},
        {"in and out, twice", 2, 100, 300, 400},
        {"out before in plays nothing", 1, 500, 200, 0},
    };
    for (const Case& c : cases) {
        Mixer m;
        PlayRequest r;
        r.sound = constant(500, 1000);
        r.loops = c.loops;
        r.inPoint44 = c.in;
        r.outPoint44 = c.out;
        r.cookie = 42;
        Mixer::ChannelId id = m.play(r);
        auto out = mixFrames(m, 5000);
        EXPECT_EQ(audibleFrames(out), c.expectedFrames) << c.name;
        // An id of 0 is accepted for a request with nothing to play. Otherwise 5000 mixed frames
        // outlast the longest case (3000), so the channel must have ended and reported its cookie
        // exactly once.
        if (id) {
            EXPECT_FALSE(m.isActive(id)) << c.name;
            auto done = m.takeFinished();
            ASSERT_EQ(done.size(), 1u) << c.name;
            EXPECT_EQ(done[0].cookie, 42u) << c.name;
        }
    }
}

TEST(Mixer, EnvelopeShapesEachSide)
{
    Mixer m;
    PlayRequest r;
    r.sound = constant(10000, 4000);
    // Left fades in over 1000 samples; right is silent until 2000, then full.
    r.envelope = {{0, 0, 0}, {1000, 32768, 0}, {2000, 32768, 0}, {2001, 32768, 32768}};
    m.play(r);
    auto out = mixFrames(m, 4000);
    EXPECT_EQ(out[0], 0);
    // Levels run linearly between points, with 32768 as full: frame 500 is halfway to the point at
    // 1000, so 10000 * 0.5 = 5000.
    EXPECT_NEAR(out[2 * 500], 5000, 20);
    EXPECT_NEAR(out[2 * 1500], 10000, 2);
    // The points at 2000 and 2001 make the right side's rise a step. Without the one at 2000 it
    // would ramp up from 1000 and be audible here.
    EXPECT_EQ(out[2 * 1500 + 1], 0);
    EXPECT_NEAR(out[2 * 3000 + 1], 10000, 2);
}

TEST(Mixer, TransformsVolumeAndTheSoundSwitch)
{
    SwitchGuard guard;
    Mixer m;
    PlayRequest r;
    r.sound = constant(8000, 44100);
    r.group = 5;
    m.play(r);
    // Sound(clip).setPan(100): left silent, right full; the global Sound halves everything.
    SoundTransform pan;
    pan.ll = 0;
    m.setGroupTransform(5, pan);
    SoundTransform half;
    half.volume = 0.5;
    // Group 0 acts on top of the sound's own group, so the right side becomes 8000 * 0.5 = 4000.
    m.setGroupTransform(0, half);
    auto out = mixFrames(m, 100);
    EXPECT_EQ(out[20], 0);
    EXPECT_EQ(out[21], 4000);
    // The player's volume scales the mix.
    m.setVolume(0.25);
    out = mixFrames(m, 100);
    EXPECT_EQ(out[21], 1000);
    // The switch zero-fills without pausing: time goes on while muted.
    m.setVolume(1);
    setSoundSwitch(false);
    // Two mixes of 100 frames came before, so this one takes the sound to frame 44000 of 44100.
    out = mixFrames(m, 44000 - 200);
    EXPECT_EQ(audibleFrames(out), 0u);
    setSoundSwitch(true);
    out = mixFrames(m, 1000);
    EXPECT_EQ(audibleFrames(out), 100u) << "the sound's last 100 frames after 43900 muted ones";
}

TEST(Mixer, LoudSoundsClipInsteadOfWrapping)
{
    Mixer m;
    for (int i = 0; i < 3; ++i) {
        PlayRequest r;
        r.sound = constant(20000, 100);
        m.play(r);
    }
    // In 16 bits the sum of 60000 would wrap to 60000 - 65536 = -5536.
    auto out = mixFrames(m, 10);
    EXPECT_EQ(out[0], 32767);
}

TEST(Mixer, ChannelCountIsBounded)
{
    Mixer m;
    size_t started = 0;
    for (size_t i = 0; i < Mixer::kMaxChannels + 20; ++i) {
        PlayRequest r;
        r.sound = constant(1, 100000);
        // Nothing is mixed in this loop, so no channel ends and frees its place; play() returns 0
        // once the limit is reached.
        started += m.play(r) != 0;
    }
    EXPECT_EQ(started, Mixer::kMaxChannels);
}

namespace {

// Stores the samples as uncompressed 16-bit mono, so decoding gives back the exact levels.
swf::SoundLibrary libraryWith(uint16_t id, std::vector<int16_t> samples)
{
    auto def = std::make_shared<swf::SoundDef>();
    def->id = id;
    def->format = swf::readSoundFormatByte(soundFormatByte(3, 44100, true, false));
    def->data = pcm16(samples);
    def->sampleCount = uint32_t(samples.size());
    swf::SoundLibrary lib;
    lib.sounds[id] = def;
    return lib;
}

swf::StartSoundCommand command(uint16_t id, bool syncStop = false, bool noMultiple = false, uint16_t loops = 1)
{
    swf::StartSoundCommand c;
    c.soundId = id;
    c.info.syncStop = syncStop;
    c.info.noMultiple = noMultiple;
    c.info.loops = loops;
    return c;
}

} // namespace

TEST(PlayerAudio, SyncStopAndNoMultiple)
{
    // No time elapses in this test, so the one-second sound cannot run out and only the commands
    // change the count.
    auto lib = libraryWith(3, std::vector<int16_t>(44100, 1000));
    PlayerAudio audio(lib, 10);
    audio.startSound(command(3), 0);
    audio.startSound(command(3), 0);
    EXPECT_EQ(audio.mixer().activeCount(), 2u);
    audio.startSound(command(3, false, true), 0);
    EXPECT_EQ(audio.mixer().activeCount(), 2u) << "no-multiple while it plays";
    audio.startSound(command(3, true), 0);
    EXPECT_EQ(audio.mixer().activeCount(), 0u) << "sync-stop ends every instance";
    audio.startSound(command(3, false, true), 0);
    EXPECT_EQ(audio.mixer().activeCount(), 1u) << "no-multiple starts when none plays";
}

TEST(PlayerAudio, OfflineOutputFollowsThePlayerClockExactly)
{
    auto lib = libraryWith(3, std::vector<int16_t>(4410, 1000)); // 100 ms
    PlayerAudio audio(lib, 12);
    auto offline = std::make_shared<OfflineOutput>();
    audio.setOutput(offline);
    audio.startSound(command(3, false, false, 2), 0);
    // One step is 44100 / 12 = 3675 frames, but 1000.0 / 12 ms has no exact binary value, so
    // rounding must not lose a frame over the twelve steps.
    for (int i = 0; i < 12; ++i)
        audio.elapse(1000.0 / 12);
    EXPECT_EQ(offline->frames(), 44100u) << "twelve frames at 12 fps are one second, to the sample";
    EXPECT_EQ(audibleFrames(offline->samples()), 8820u);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mix.wav"));
    ASSERT_TRUE(offline->writeWav(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray wav = f.readAll();
    EXPECT_EQ(wav.size(), 44 + 44100 * 4);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    EXPECT_EQ(wav.mid(44, 2), QByteArray("\xe8\x03", 2)); // 1000, little-endian
}

TEST(PlayerAudio, SoundObjectsStartStopAndReportCompletion)
{
    auto lib = libraryWith(3, std::vector<int16_t>(4410, 1000));
    PlayerAudio audio(lib, 10);
    auto pcm = audio.decoded(*audio.soundById(3));
    ASSERT_TRUE(pcm);
    EXPECT_NEAR(pcm->durationMs(), 100, 0.01);
    // The third argument is the start offset in seconds, 77 the group that stopObjectSounds() goes
    // by, and 1001 the cookie that takeCompleted() hands back.
    auto a = audio.startObjectSound(pcm, 3, 0.05, 1, 77, 1001); // from 50 ms
    auto b = audio.startObjectSound(pcm, 3, 0, 1, 78, 1002);
    EXPECT_NEAR(audio.positionMs(a), 50, 0.01);
    audio.stopObjectSounds(78);
    EXPECT_FALSE(audio.mixer().isActive(b));
    // Sound a has 50 ms left, so 60 ms finish it even with no output attached. Sound b was stopped
    // by request, and its cookie 1002 is not reported.
    audio.elapse(60);
    EXPECT_EQ(audio.takeCompleted(), std::vector<uint64_t>{1001});
    EXPECT_TRUE(audio.takeCompleted().empty());
}

TEST(PlayerAudio, LoadedMp3FileOrNothing)
{
    // Garbage must give null with or without a decoder, so this comes before the check.
    EXPECT_FALSE(PlayerAudio::decodeMp3File(QByteArray(3000, '\x11')));
    if (!haveMp3Decoder())
        return;
    QFile f(QStringLiteral(LK_TEST_DATA_DIR "/sine440.mp3"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto pcm = PlayerAudio::decodeMp3File(f.readAll());
    ASSERT_TRUE(pcm);
    EXPECT_NEAR(pcm->durationMs(), 1000, 60);
}
