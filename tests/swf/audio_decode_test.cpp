// Sound decoding: PCM layouts, ADPCM arithmetic and packets, MP3 with its seek samples, the bounds
// a hostile header meets, and the per-movie cache.

#include "soundbuilder.h"

#include "swf/audio/decode.h"
#include "swf/audio/soundcache.h"
#include "swf/model/moviedata.h"
#include "swf/movie.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace swftest;
using swf::audio::PcmSound;

namespace {

swf::SoundDef soundDef(int codec, int rate, bool sixteen, bool stereo, const QByteArray& data)
{
    swf::SoundDef d;
    d.id = 1;
    d.format = swf::readSoundFormatByte(soundFormatByte(codec, rate, sixteen, stereo));
    d.data = data;
    return d;
}

std::shared_ptr<const swf::Movie> loadMovie(const QByteArray& bytes)
{
    QString error;
    auto m = swf::Movie::loadBytes(bytes, &error);
    EXPECT_TRUE(m) << error.toStdString();
    return m;
}

} // namespace

TEST(SoundDecode, UncompressedLayouts)
{
    struct Case {
        const char* name;
        int codec;
        bool sixteen, stereo;
        QByteArray data;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {"8-bit unsigned mono", 3, false, false, QByteArray("\x00\x80\xff\x40", 4), {-32768, 0, 32512, -16384}},
        {"16-bit little-endian mono", 3, true, false, QByteArray("\x01\x00\xff\x7f\x00\x80", 6), {1, 32767, -32768}},
        {"16-bit native order reads as little-endian", 0, true, false, QByteArray("\x34\x12", 2), {0x1234}},
        {"16-bit stereo interleaved", 3, true, true, QByteArray("\x01\x00\x02\x00\x03\x00\x04\x00", 8), {1, 2, 3, 4}},
        {"8-bit stereo", 0, false, true, QByteArray("\x80\x81", 2), {0, 256}},
        {"odd trailing byte dropped", 3, true, false, QByteArray("\x05\x00\x07", 3), {5}},
    };
    for (const Case& c : cases) {
        auto pcm = swf::audio::decodeSound(soundDef(c.codec, 22050, c.sixteen, c.stereo, c.data));
        ASSERT_TRUE(pcm) << c.name;
        EXPECT_EQ(pcm->samples, c.expected) << c.name;
        EXPECT_EQ(pcm->rate, 22050) << c.name;
        EXPECT_EQ(pcm->channels, c.stereo ? 2 : 1) << c.name;
    }
}

TEST(SoundDecode, RatesFromTheHeaderAndFixedRateCodecs)
{
    const std::pair<int, int> rates[] = {{5512, 5512}, {11025, 11025}, {22050, 22050}, {44100, 44100}};
    for (auto [coded, expected] : rates)
        EXPECT_EQ(swf::readSoundFormatByte(soundFormatByte(3, coded, true, false)).rate, expected);
    EXPECT_EQ(swf::readSoundFormatByte(soundFormatByte(4, 5512, true, false)).rate, 16000);  // Nellymoser 16 kHz
    EXPECT_EQ(swf::readSoundFormatByte(soundFormatByte(5, 44100, true, false)).rate, 8000);  // Nellymoser 8 kHz
    EXPECT_EQ(swf::readSoundFormatByte(soundFormatByte(11, 5512, true, false)).rate, 16000); // Speex
}

// Hand-worked 4-bit codes: the step table, the rounding half-step, the sign bit and the index moves.
TEST(SoundDecode, AdpcmArithmeticByHand)
{
    Writer w;
    w.ub(2, 2);     // 4-bit codes
    w.sb(1000, 16); // first sample
    w.ub(0, 6);     // step index 0 (step 7)
    w.ub(0x7, 4);   // +7 +3 +1 +0 = 11 -> 1011, index 0+8 = 8 (step 16)
    w.ub(0xF, 4);   // -(16+8+4+2) = -30 -> 981, index 16 (step 34)
    w.ub(0x0, 4);   // +(34>>3)=4 -> 985, index 15 (step 31)
    w.ub(0x4, 4);   // +31 +3 (31>>3) = 34 -> 1019, index 17
    auto pcm = swf::audio::decodeSound(soundDef(1, 11025, true, false, w.bytes()));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->samples, (std::vector<int16_t>{1000, 1011, 981, 985, 1019}));
}

TEST(SoundDecode, AdpcmRoundTripAllCodeSizesMonoAndStereo)
{
    for (int bits = 2; bits <= 5; ++bits) {
        for (int channels = 1; channels <= 2; ++channels) {
            // Three packets and a part: packet boundaries restart the predictor.
            const size_t frames = 4096 * 3 + 700;
            auto original = sine(frames, 300, 22050, 8000, channels);
            QByteArray data = encodeAdpcm(original, channels, bits);
            swf::SoundDef def = soundDef(1, 22050, true, channels == 2, data);
            def.sampleCount = uint32_t(frames);
            auto pcm = swf::audio::decodeSound(def);
            ASSERT_TRUE(pcm);
            ASSERT_EQ(pcm->frames(), frames) << bits << " bits, " << channels << " ch";
            double err = 0;
            for (size_t i = 0; i < original.size(); ++i)
                err += std::abs(double(pcm->samples[i]) - original[i]);
            err /= double(original.size());
            // Coarser codes follow the signal more loosely, but every size tracks it.
            EXPECT_LT(err, bits == 2 ? 1500 : bits == 3 ? 600 : 250) << bits << " bits, " << channels << " ch";
            EXPECT_EQ(pcm->samples[4096 * size_t(channels)], original[4096 * size_t(channels)]) << "packet start";
        }
    }
}

namespace {

// A 440 Hz mono MP3 at 44.1 kHz: made with the lame encoder when installed, else the checked-in
// copy of the same.
QByteArray sineMp3(std::vector<int16_t>* original)
{
    *original = sine(44100, 440, 44100, 10000);
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (!lame.isEmpty()) {
        QTemporaryDir dir;
        QFile raw(dir.filePath(QStringLiteral("in.raw")));
        if (raw.open(QIODevice::WriteOnly)) {
            raw.write(pcm16(*original));
            raw.close();
            QProcess p;
            p.start(lame, {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "m",
                           "-b", "64", "--nores", raw.fileName(), dir.filePath(QStringLiteral("out.mp3"))});
            if (p.waitForFinished(30000) && p.exitCode() == 0) {
                QFile mp3(dir.filePath(QStringLiteral("out.mp3")));
                if (mp3.open(QIODevice::ReadOnly))
                    return mp3.readAll();
            }
        }
    }
    QFile f(QStringLiteral(LK_TEST_DATA_DIR "/sine440.mp3"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lag (in samples, within +-maxLag) at which `b` best matches `a`.
int bestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int maxLag, size_t from, size_t count)
{
    double best = -1e300;
    int bestLag = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i) {
            long j = long(i) + lag;
            if (j >= 0 && size_t(j) < b.size())
                sum += double(a[i]) * b[size_t(j)];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

} // namespace

TEST(SoundDecode, Mp3WithSeekSamplesLinesUpWithTheSource)
{
    if (!swf::audio::haveMp3Decoder())
        GTEST_SKIP() << "built without an MP3 decoder";
    std::vector<int16_t> original;
    QByteArray mp3 = sineMp3(&original);
    ASSERT_FALSE(mp3.isEmpty());
    // The encoder's and decoder's delay together: what an authoring tool writes as seek samples.
    const int16_t seek = 576 + 529;
    Writer w;
    w.s16(seek);
    w.raw(mp3);
    auto pcm = swf::audio::decodeSound(soundDef(2, 44100, true, false, w.bytes()));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->rate, 44100);
    EXPECT_EQ(pcm->channels, 1);
    ASSERT_GE(pcm->frames(), original.size() - 1152);
    EXPECT_LE(pcm->frames(), original.size() + 2 * 1152);
    EXPECT_NEAR(bestLag(original, pcm->samples, 200, 4000, 8000), 0, 2);
    // Level kept: the decoded peak is near the source's.
    int16_t peak = 0;
    for (size_t i = 4000; i < 12000; ++i)
        peak = std::max<int16_t>(peak, int16_t(std::abs(pcm->samples[i])));
    EXPECT_NEAR(peak, 10000, 800);

    // Without seek samples the same data comes out later by exactly that delay.
    Writer w0;
    w0.s16(0);
    w0.raw(mp3);
    auto late = swf::audio::decodeSound(soundDef(2, 44100, true, false, w0.bytes()));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->frames(), pcm->frames() + size_t(seek));
}

TEST(SoundDecode, DamagedMp3DecodesWhatItCanAndEnds)
{
    if (!swf::audio::haveMp3Decoder())
        GTEST_SKIP() << "built without an MP3 decoder";
    std::vector<int16_t> original;
    QByteArray mp3 = sineMp3(&original);
    ASSERT_GT(mp3.size(), 2000);
    QByteArray damaged = mp3;
    for (int i = 1000; i < 1400; ++i)
        damaged[i] = char(i * 37);
    Writer w;
    w.s16(0);
    w.raw(damaged);
    auto pcm = swf::audio::decodeSound(soundDef(2, 44100, true, false, w.bytes()));
    ASSERT_TRUE(pcm);
    EXPECT_GT(pcm->frames(), 10000u);
    // Garbage only: no samples, no crash.
    auto none = swf::audio::decodeSound(soundDef(2, 44100, true, false, QByteArray(5000, '\x55')));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->frames(), 0u);
}

TEST(SoundDecode, NellymoserDecodesBlocks)
{
    if (!swf::audio::haveAvcodecDecoders())
        GTEST_SKIP() << "built without libavcodec";
    // Arbitrary block bytes still decode to 256 samples per 64-byte block.
    QByteArray blocks(64 * 4, '\0');
    for (int i = 0; i < blocks.size(); ++i)
        blocks[i] = char(i * 13 + 7);
    auto pcm = swf::audio::decodeSound(soundDef(6, 22050, true, false, blocks));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->rate, 22050);
    EXPECT_EQ(pcm->frames(), 256u * 4);
}

TEST(SoundDecode, HostileHeadersCostBoundedMemory)
{
    // A header claiming four billion samples over six bytes of data.
    auto liar = swf::audio::decodeSound(soundDef(3, 44100, true, true, QByteArray(6, '\x01')));
    ASSERT_TRUE(liar);
    EXPECT_EQ(liar->frames(), 1u);
    // 2-bit ADPCM expands eightfold: the frame bound stops it.
    QByteArray adpcm(1 << 20, '\x5a');
    adpcm[0] = 0; // 2-bit codes
    PcmSound out;
    swf::audio::decodeAdpcm(swf::readSoundFormatByte(soundFormatByte(1, 44100, true, false)),
                            reinterpret_cast<const uint8_t*>(adpcm.constData()), size_t(adpcm.size()), out, 100000);
    EXPECT_EQ(out.frames(), 100000u);
    // Unknown codecs decode to nothing.
    EXPECT_FALSE(swf::audio::decodeSound(soundDef(9, 44100, true, false, QByteArray(100, '\x01'))));
}

TEST(SoundCache, DecodesOnceAndKeepsWithinItsBudget)
{
    swf::SoundDef small = soundDef(3, 44100, true, false, pcm16(sine(1000, 100, 44100)));
    swf::SoundDef big = soundDef(3, 44100, true, false, pcm16(sine(40000, 100, 44100)));
    big.id = 2;
    swf::audio::SoundCache cache(50000); // bytes
    auto a = cache.sound(small);
    ASSERT_TRUE(a);
    EXPECT_EQ(cache.sound(small), a) << "decoded once";
    EXPECT_EQ(cache.usedBytes(), 2000u);
    // 80000 bytes never fit; the refusal does not disturb what is there.
    EXPECT_FALSE(cache.sound(big));
    EXPECT_EQ(cache.usedBytes(), 2000u);
    // An entry nobody plays gives way to a newer one; one in use does not.
    swf::SoundDef mid = soundDef(3, 44100, true, false, pcm16(sine(24000, 100, 44100)));
    auto m = cache.sound(mid);
    ASSERT_TRUE(m);
    swf::SoundDef mid2 = soundDef(3, 44100, true, false, pcm16(sine(12000, 100, 44100)));
    EXPECT_FALSE(cache.sound(mid2)) << "both holders still in use";
    m.reset();
    EXPECT_TRUE(cache.sound(mid2));
    EXPECT_LE(cache.usedBytes(), cache.budgetBytes());
}

TEST(SoundParse, MovieKeepsSoundsButtonSoundsExportsAndStreamTags)
{
    MovieBuilder b;
    b.add(defineSound(7, 3, 44100, true, false, 2, pcm16({100, -100})));
    b.add(exportAssets({{7, "beep"}}));
    {
        Writer w;
        w.u16(9); // button id
        w.u16(0); // no sound for over-up to idle
        w.u16(7); // idle to over-up
        SoundInfoSpec info;
        info.noMultiple = true;
        info.loops = 3;
        writeSoundInfo(w, info);
        w.u16(0);
        w.u16(0);
        b.add(makeTag(soundtag::DefineButtonSound, w.bytes()));
    }
    b.add(soundStreamHead(3, 11025, true, false, 460));
    b.add(soundStreamBlock(pcm16(std::vector<int16_t>(460, 5))));
    SoundInfoSpec stop;
    stop.syncStop = true;
    b.add(startSound(7, stop));
    b.add(showFrame());
    auto movie = loadMovie(b.build());
    ASSERT_TRUE(movie);
    const swf::SoundLibrary& lib = movie->data().sounds;
    ASSERT_TRUE(lib.sound(7));
    EXPECT_EQ(lib.sound(7)->sampleCount, 2u);
    EXPECT_EQ(lib.exported(QStringLiteral("BEEP")), lib.sound(7));
    const swf::ButtonSoundsDef* bs = lib.buttonSoundsOf(9);
    ASSERT_TRUE(bs);
    EXPECT_FALSE(bs->sounds[0]);
    ASSERT_TRUE(bs->sounds[1]);
    EXPECT_EQ(bs->sounds[1]->soundId, 7);
    EXPECT_TRUE(bs->sounds[1]->info.noMultiple);
    EXPECT_EQ(bs->sounds[1]->info.loops, 3);
    ASSERT_EQ(movie->data().root.frames.size(), 1u);
    EXPECT_EQ(movie->data().root.frames[0].soundTags.size(), 3u);
}
