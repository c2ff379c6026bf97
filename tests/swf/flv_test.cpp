// FLV files as NetStreams play them: video tags read once, the picture for a time decoded from
// the nearest key frame, the sound decoded whole, damaged files read as far as they go.

#include "flv_fixtures.h"

#include "swf/audio/decode.h"
#include "swf/audio/flvaudio.h"
#include "swf/video/flvvideo.h"

#include <gtest/gtest.h>

#include <QFile>

namespace swf {
namespace {

bool haveScreenVideo() { return VideoDecoder(VideoCodec::ScreenVideo, 16, 16).isOpen(); }

QRgb centre(const QImage& img) { return img.pixel(img.width() / 2, img.height() / 2); }

// Key frames red at 0 ms and green at 200 ms, inter frames at 100 and 300 ms, and a script tag.
QByteArray fourFrames()
{
    const QColor red(255, 0, 0), green(0, 255, 0);
    return flvtest::header() + flvtest::tag(18, 0, QByteArray("\x02\x00\x0AonMetaData", 13))
           + flvtest::screenTag(0, 16, &red) + flvtest::screenTag(100, 16, nullptr)
           + flvtest::screenTag(200, 16, &green) + flvtest::screenTag(300, 16, nullptr)
           + flvtest::tag(8, 450, QByteArray(9, '\0')); // sound runs on past the last picture
}

TEST(FlvVideo, ShowsTheLastFrameWhoseTimeHasCome)
{
    if (!haveScreenVideo())
        GTEST_SKIP() << "built without libavcodec";
    FlvVideo video(fourFrames());
    ASSERT_TRUE(video.isFlv());
    EXPECT_TRUE(video.hasVideo());
    EXPECT_EQ(video.codec(), VideoCodec::ScreenVideo);
    EXPECT_EQ(video.durationMs(), 450);
    EXPECT_TRUE(video.metadata().startsWith("\x02\x00\x0AonMetaData"));

    EXPECT_TRUE(video.pictureAt(-1).isNull());
    const struct {
        double ms;
        QRgb colour;
        int decodes; // in all, so far
    } steps[] = {
        {0, qRgb(255, 0, 0), 1},   {150, qRgb(255, 0, 0), 2}, // the inter frame keeps red
        {250, qRgb(0, 255, 0), 3}, {999, qRgb(0, 255, 0), 4},
        {120, qRgb(255, 0, 0), 6}, // back: from the key frame at 0 again
        {220, qRgb(0, 255, 0), 7}, // forward past a key frame: from that key frame
        {220, qRgb(0, 255, 0), 7}, // the same picture is kept
    };
    for (const auto& s : steps) {
        const QImage& picture = video.pictureAt(s.ms);
        ASSERT_EQ(picture.size(), QSize(16, 16)) << s.ms;
        EXPECT_EQ(centre(picture), s.colour) << s.ms;
        EXPECT_EQ(video.decodeCount(), s.decodes) << s.ms;
    }
}

TEST(FlvVideo, DamagedFilesReadAsFarAsTheyGo)
{
    const QByteArray whole = fourFrames();
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        FlvVideo video(whole.left(cut));
        EXPECT_LE(video.durationMs(), 450);
        video.pictureAt(1000); // decodes what there is, without failing
    }
    EXPECT_FALSE(FlvVideo(QByteArray("GIF89a......")).isFlv());
    // A header offset that points into nowhere, and one that points backwards.
    QByteArray far = whole;
    far[8] = char(0x7F);
    EXPECT_FALSE(FlvVideo(far).hasVideo());
    QByteArray back = whole;
    back[8] = char(0);
    FlvVideo(back).pictureAt(0);
}

// H.264 streams start with a decoder configuration; it is not a picture. Frames of another codec
// than the first one are not the stream's.
TEST(FlvVideo, ConfigurationTagsAndForeignCodecsAreNotFrames)
{
    const QByteArray avcConfig = QByteArray("\x17\x00\x00\x00\x00", 5) + QByteArray("\x01\x42\x00\x1E\xFF\xE0\x00", 7);
    const QByteArray avcFrame = QByteArray("\x17\x01\x00\x00\x00", 5) + QByteArray("\x00\x00\x00\x02\x65\x88", 6);
    const QColor blue(0, 0, 255);
    FlvVideo video(flvtest::header() + flvtest::tag(9, 0, avcConfig) + flvtest::tag(9, 0, avcFrame)
                   + flvtest::screenTag(40, 16, &blue));
    EXPECT_EQ(video.codec(), VideoCodec::Avc);
    EXPECT_TRUE(video.hasVideo());
    // Not a real picture: whatever the decoder makes of it, nothing fails and the screen video
    // frame is never shown as this stream's.
    const QImage& picture = video.pictureAt(100);
    if (!picture.isNull()) {
        EXPECT_NE(centre(picture), qRgb(0, 0, 255));
    }
    EXPECT_LE(video.decodeCount(), 1);
}

// The sound track: the first audio tag's format holds for the track, tags in another codec are
// left out, and a file without sound has none.
TEST(FlvAudio, DecodesTheTrackInItsFirstFormat)
{
    const QByteArray pcmMono16 = QByteArray(1, char(0x3E)) + QByteArray(200, char(0x10));  // 100 frames at 44.1 kHz
    const QByteArray pcmStereo8 = QByteArray(1, char(0x3B)) + QByteArray(200, char(0x80)); // 44.1 kHz, 8-bit stereo
    const QColor red(255, 0, 0);
    const QByteArray both = flvtest::header() + flvtest::tag(8, 0, pcmMono16) + flvtest::tag(8, 10, pcmStereo8)
                            + flvtest::tag(8, 15, QByteArray(1, char(0x1E)) + QByteArray(64, char(0x55))) // ADPCM
                            + flvtest::tag(8, 20, pcmMono16) + flvtest::screenTag(0, 16, &red);
    const auto sound = audio::decodeFlvAudio(both);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->rate, 44100);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_EQ(sound->frames(), 300u) << "the PCM tags, the stereo one read as the track's mono; no ADPCM";
    EXPECT_FALSE(audio::decodeFlvAudio(flvtest::header() + flvtest::screenTag(0, 16, &red)));
    EXPECT_FALSE(audio::decodeFlvAudio(QByteArray("not an flv file")));
}

// A real FLV file's MP3 track, and AAC tracks whose packets are damaged: decoded as far as they go.
TEST(FlvAudio, DecodesMp3TracksAndSurvivesDamagedAac)
{
    QFile real(QStringLiteral(LK_CORPUS_DIR "/avm1/netstream_play_flv/test_video.flv"));
    if (audio::haveMp3Decoder() && real.open(QIODevice::ReadOnly)) {
        const auto sound = audio::decodeFlvAudio(real.readAll());
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->rate, 44100);
        EXPECT_EQ(sound->channels, 1);
        EXPECT_GT(sound->durationMs(), 500);
    }
    // AAC: a configuration (AAC LC, 44.1 kHz, stereo), then packets of noise.
    QByteArray file = flvtest::header() + flvtest::tag(8, 0, QByteArray("\xAF\x00\x12\x10", 4));
    for (int i = 0; i < 20; ++i)
        file += flvtest::tag(8, uint32_t(i * 23), QByteArray("\xAF\x01", 2) + QByteArray(100 + i, char(0x5A + i)));
    (void)audio::decodeFlvAudio(file);
    (void)audio::decodeFlvAudio(file.left(file.size() / 2));
}

} // namespace
} // namespace swf
