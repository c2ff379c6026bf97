#pragma once
// Decoded sound: interleaved signed 16-bit samples at the sound's own rate. The mixer resamples
// while it plays, so a 5.5 kHz mono sound stays eight times smaller than its 44.1 kHz stereo mix.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swf::audio {

// The mix and every output run at this rate, in stereo.
constexpr int kOutputRate = 44100;

struct PcmSound {
    int rate = kOutputRate;
    int channels = 1; // 1 or 2
    std::vector<int16_t> samples;

    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    size_t bytes() const { return samples.size() * sizeof(int16_t); }
    double durationMs() const { return rate > 0 ? frames() * 1000.0 / rate : 0; }
};

} // namespace swf::audio
