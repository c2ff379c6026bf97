/*
 * Picks the decoder for a sound's codec and turns a whole sound definition into PCM. decodeInto
 * only dispatches and appends, so it also serves callers that feed a sound piece by piece.
 * decodeSound sets rate and channels first, decodes, then trims the result: ADPCM at the end, MP3
 * at the front.
 */
#include "swf/audio/decode.h"

#include <algorithm>

namespace swf::audio {

bool decodeInto(const SoundFormat& format, const uint8_t* data, size_t len, PcmSound& out, size_t maxFrames)
{
    switch (SoundCodec(format.codec)) {
    case SoundCodec::PcmNative:
    case SoundCodec::PcmLittle:
        decodePcm(format, data, len, out, maxFrames);
        return true;
    case SoundCodec::Adpcm:
        decodeAdpcm(format, data, len, out, maxFrames);
        return true;
    case SoundCodec::Mp3:
        return decodeMp3(data, len, out, maxFrames);
    case SoundCodec::Nellymoser16k:
    case SoundCodec::Nellymoser8k:
    case SoundCodec::Nellymoser:
    case SoundCodec::Speex:
        return decodeWithAvcodec(format, data, len, out, maxFrames);
    }
    return false;
}

std::shared_ptr<PcmSound> decodeSound(const SoundDef& def, size_t maxFrames)
{
    auto pcm = std::make_shared<PcmSound>();
    pcm->rate = def.format.rate;
    pcm->channels = def.format.channels();
    const auto* data = reinterpret_cast<const uint8_t*>(def.data.constData());
    size_t len = size_t(def.data.size());
    size_t skip = 0;
    if (def.format.codec == uint8_t(SoundCodec::Mp3)) {
        // The body starts with the number of samples the decoder's delay adds in front.
        if (len < 2)
            return pcm;
        // A little-endian signed count: bytes 0x71 0x04 give 1137. A negative one counts as zero.
        skip = size_t(std::max(0, int(int16_t(uint16_t(data[0] | (data[1] << 8))))));
        data += 2;
        len -= 2;
    }
    // The limit grows by `skip` so that up to `maxFrames` remain after the drop.
    if (!decodeInto(def.format, data, len, *pcm, maxFrames + skip))
        return nullptr;
    // The last ADPCM byte's padding bits can read as extra codes: the declared count says where
    // the sound really ends.
    if (def.format.codec == uint8_t(SoundCodec::Adpcm) && def.sampleCount > 0 && def.sampleCount < pcm->frames())
        pcm->samples.resize(size_t(def.sampleCount) * size_t(pcm->channels));
    if (skip > 0) {
        // A sound shorter than `skip` ends up empty. Samples are interleaved, so 1137 stereo
        // frames are 2274 entries.
        size_t drop = std::min(skip, pcm->frames()) * size_t(pcm->channels);
        pcm->samples.erase(pcm->samples.begin(), pcm->samples.begin() + std::ptrdiff_t(drop));
    }
    pcm->samples.shrink_to_fit();
    return pcm;
}

} // namespace swf::audio
