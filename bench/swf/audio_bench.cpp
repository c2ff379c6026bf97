// Sound timings (run by hand): the mixer's cost per second of audio with eight MP3 channels, and
// MP3 decoding. build/bin/audio_bench
//
// Figures are CPU time for one second of 44.1 kHz stereo output; the real-time budget is 1 s.

#include "swf/audio/decode.h"
#include "swf/audio/mixer.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

std::shared_ptr<const swf::audio::PcmSound> sineMp3()
{
    static std::shared_ptr<const swf::audio::PcmSound> pcm = [] {
        QFile f(QStringLiteral(LK_TEST_DATA_DIR "/sine440.mp3"));
        auto p = std::make_shared<swf::audio::PcmSound>();
        if (f.open(QIODevice::ReadOnly)) {
            QByteArray b = f.readAll();
            swf::audio::decodeMp3(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()), *p,
                                  swf::audio::kMaxDecodedFrames);
        }
        return p;
    }();
    return pcm;
}

void BM_MixOneSecondOfEightMp3Channels(benchmark::State& state)
{
    auto pcm = sineMp3();
    if (pcm->frames() == 0) {
        state.SkipWithError("no MP3 decoder or sample");
        return;
    }
    swf::audio::Mixer mixer;
    for (int i = 0; i < 8; ++i) {
        swf::audio::PlayRequest r;
        r.sound = pcm;
        r.loops = 1 << 20;
        r.group = uint64_t(i % 3);
        if (i % 2) // half of them shaped by an envelope
            r.envelope = {{0, 0, 32768}, {44100, 32768, 0}, {88200, 16384, 16384}};
        mixer.play(r);
    }
    swf::audio::SoundTransform pan;
    pan.ll = 0.5;
    mixer.setGroupTransform(1, pan);
    std::vector<int16_t> out(1024 * 2);
    for (auto _ : state) {
        // One second in the chunk size a sound server asks for.
        for (int n = 0; n < swf::audio::kOutputRate; n += 1024)
            mixer.mix(out.data(), std::min(1024, swf::audio::kOutputRate - n));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixOneSecondOfEightMp3Channels)->Unit(benchmark::kMillisecond);

void BM_DecodeOneSecondOfMp3(benchmark::State& state)
{
    QFile f(QStringLiteral(LK_TEST_DATA_DIR "/sine440.mp3"));
    if (!f.open(QIODevice::ReadOnly) || !swf::audio::haveMp3Decoder()) {
        state.SkipWithError("no MP3 decoder or sample");
        return;
    }
    QByteArray b = f.readAll();
    for (auto _ : state) {
        swf::audio::PcmSound p;
        swf::audio::decodeMp3(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()), p,
                              swf::audio::kMaxDecodedFrames);
        benchmark::DoNotOptimize(p.samples.data());
    }
}
BENCHMARK(BM_DecodeOneSecondOfMp3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
