// Uncompressed sound: 8-bit samples are unsigned, 16-bit ones signed little-endian. Files written
// with "native" order come from little-endian machines in practice, so both codes read the same.

#include "swf/audio/decode.h"

#include <algorithm>

namespace swf::audio {

void decodePcm(const SoundFormat& format, const uint8_t* data, size_t len, PcmSound& out, size_t maxFrames)
{
    const size_t channels = size_t(format.channels());
    const size_t bytesPerFrame = channels * (format.sixteenBit ? 2 : 1);
    size_t have = out.frames();
    if (have >= maxFrames)
        return;
    size_t frames = std::min(len / bytesPerFrame, maxFrames - have);
    out.samples.reserve(out.samples.size() + frames * channels);
    const size_t n = frames * channels;
    if (format.sixteenBit) {
        for (size_t i = 0; i < n; ++i)
            out.samples.push_back(int16_t(uint16_t(data[2 * i] | (data[2 * i + 1] << 8))));
    } else {
        for (size_t i = 0; i < n; ++i)
            out.samples.push_back(int16_t((int(data[i]) - 128) << 8));
    }
}

} // namespace swf::audio
