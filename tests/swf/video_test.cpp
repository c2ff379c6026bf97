// Embedded video: the stream definitions read from corpus movies, decoding through libavcodec,
// key-frame seeking.

#include "swf/model/dictionary.h"
#include "swf/model/moviedata.h"
#include "swf/movie.h"
#include "swf/video/videodecoder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace swf {
namespace {

// Null means the file is not there, which the caller turns into a skip instead of a failure.
std::shared_ptr<const Movie> corpusMovie(const char* relative)
{
    QString path = QStringLiteral(LK_CORPUS_DIR "/visual/") + QString::fromLatin1(relative);
    if (!QFile::exists(path))
        return nullptr;
    return Movie::loadFile(path);
}

// Probes ids 0 to 199 in ascending order, so the result is the stream with the lowest id, or null
// when none lies in that range.
std::shared_ptr<const VideoStreamDef> firstStream(const Movie& movie)
{
    for (int id = 0; id < 200; ++id)
        if (auto v = movie.data().dictionary.get<VideoStreamDef>(uint16_t(id)))
            return v;
    return nullptr;
}

struct CodecCase {
    const char* movie;
    VideoCodec codec;
    bool alpha;
};

// Opening one small VP6 decoder answers for the whole build; the tests skip on false.
bool haveDecoders() { return VideoDecoder(VideoCodec::Vp6, 16, 16).isOpen(); }

TEST(Video, DecodesEachCodecOfTheCorpus)
{
    if (!haveDecoders())
        GTEST_SKIP() << "built without libavcodec";
    const CodecCase cases[] = {
        {"video/colorconversion/h263/test.swf", VideoCodec::SorensonH263, false},
        {"video/colorconversion/vp6/test.swf", VideoCodec::Vp6, false},
        {"video/colorconversion/vp6a/test.swf", VideoCodec::Vp6Alpha, true},
    };
    for (const CodecCase& c : cases) {
        auto movie = corpusMovie(c.movie);
        if (!movie)
            GTEST_SKIP() << "corpus not found";
        auto stream = firstStream(*movie);
        ASSERT_TRUE(stream) << c.movie;
        EXPECT_EQ(VideoCodec(stream->codec), c.codec) << c.movie;
        ASSERT_FALSE(stream->frames.empty());
        ASSERT_FALSE(stream->frames[0].isEmpty());
        EXPECT_TRUE(isVideoKeyFrame(c.codec, stream->frames[0])) << c.movie;
        // Playback pulls payloads through this callback. The frame count comes from the stream
        // definition, not from the stored frames, so an index past the stored ones answers null.
        // The pointers lead into stream->frames, which must outlive the playback.
        VideoPlayback playback(c.codec, stream->width, stream->height, stream->frameCount,
                               [&](int i) -> const QByteArray* {
                                   return i < int(stream->frames.size()) ? &stream->frames[size_t(i)] : nullptr;
                               });
        const QImage& img = playback.frameAt(0);
        ASSERT_FALSE(img.isNull()) << c.movie;
        EXPECT_GE(img.width(), stream->width - 16) << c.movie;
        bool anyTranslucent = false, anyColour = false, allPremultiplied = true;
        for (int y = 0; y < img.height(); y += 7)
            for (int x = 0; x < img.width(); x += 7) {
                // pixel() undoes premultiplication, so the stored values are read from the scan
                // line below. That cast relies on 32 bits a pixel.
                QRgb p = img.pixel(x, y);
                anyTranslucent |= qAlpha(p) < 250;
                QRgb raw = reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
                // A stored red of 120 with alpha 100 fails, since premultiplying cannot leave a
                // channel above the alpha.
                allPremultiplied &= std::max({qRed(raw), qGreen(raw), qBlue(raw)}) <= qAlpha(raw);
                anyColour |= std::abs(qRed(p) - qBlue(p)) > 60;
            }
        EXPECT_EQ(anyTranslucent, c.alpha) << c.movie;
        EXPECT_TRUE(anyColour) << c.movie << ": the test card's colour bars";
        EXPECT_TRUE(allPremultiplied) << c.movie << ": no channel may exceed the alpha";
    }
}

TEST(Video, SeekingDecodesFromThePreviousKeyFrameOnly)
{
    if (!haveDecoders())
        GTEST_SKIP() << "built without libavcodec";
    // A synthetic VP6 stream's key flags: frame 0 and 5 are key frames. The payloads are not
    // real pictures, so only the decode count is checked.
    std::vector<QByteArray> frames(8);
    // The top bit of the first byte is the flag: clear in 0x00 for a key frame, set in 0x80 for
    // the others.
    for (int i = 0; i < 8; ++i)
        frames[size_t(i)] = QByteArray(1, (i == 0 || i == 5) ? char(0x00) : char(0x80)) + QByteArray(16, 0);
    VideoPlayback playback(VideoCodec::Vp6, 64, 48, 8,
                           [&](int i) -> const QByteArray* { return i >= 0 && i < 8 ? &frames[size_t(i)] : nullptr; });
    // The count is a running total. A fresh playback asked for 6 starts at key frame 5, not at 0,
    // which makes two.
    playback.frameAt(6);
    EXPECT_EQ(playback.decodeCount(), 2) << "frames 5 and 6";
    playback.frameAt(7);
    EXPECT_EQ(playback.decodeCount(), 3) << "carries on from 6";
    // The nearest key frame at or before 2 is frame 0, so three more decodes take the total from 3
    // to 6.
    playback.frameAt(2);
    EXPECT_EQ(playback.decodeCount(), 6) << "back to 0, then 1 and 2";
    playback.frameAt(2);
    EXPECT_EQ(playback.decodeCount(), 6) << "the same frame is kept";
    playback.frameAt(99);
    EXPECT_EQ(playback.decodedFrame(), 2) << "a frame past the end keeps the picture";
}

TEST(Video, BrokenPayloadsGiveNoPicture)
{
    if (!haveDecoders())
        GTEST_SKIP() << "built without libavcodec";
    VideoDecoder decoder(VideoCodec::SorensonH263, 32, 32);
    ASSERT_TRUE(decoder.isOpen());
    // The explicit length keeps the zero bytes: without it the array would end at the first one
    // and be empty, the case the next check covers.
    EXPECT_TRUE(decoder.decode(QByteArray("\x00\x00\x84garbage", 10)).isNull());
    EXPECT_TRUE(decoder.decode(QByteArray()).isNull());
    // An alpha payload starts with a three-byte offset, so one byte is too short to reach a key
    // flag.
    EXPECT_FALSE(isVideoKeyFrame(VideoCodec::Vp6Alpha, QByteArray("\x00", 1)));
    VideoDecoder none(VideoCodec::None, 32, 32);
    EXPECT_FALSE(none.isOpen());
}

} // namespace
} // namespace swf
