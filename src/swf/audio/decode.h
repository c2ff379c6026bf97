#pragma once
// Sound decoders for every codec a movie may hold. Each one stops at `maxFrames` sample frames
// whatever a header declares, so hostile data costs bounded memory.

#include "swf/audio/pcm.h"
#include "swf/model/sounddefs.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace swf::audio {

// Sample frames one decoded sound or stream may hold: ten minutes at 44.1 kHz.
constexpr size_t kMaxDecodedFrames = size_t(kOutputRate) * 600;

// Appends the decoded samples of `data` (coded as `format` says) to `out`, whose rate and channel
// count the caller has set from the format (MP3 corrects them from its frames). Returns false when
// the codec is unknown or unavailable in this build; a damaged body decodes as far as it goes.
bool decodeInto(const SoundFormat& format, const uint8_t* data, size_t len, PcmSound& out,
                size_t maxFrames = kMaxDecodedFrames);

// A DefineSound body fully decoded; for MP3 the leading seek samples are dropped. Null when the
// codec cannot be decoded here.
std::shared_ptr<PcmSound> decodeSound(const SoundDef& def, size_t maxFrames = kMaxDecodedFrames);

// Individual codecs (exposed for tests).
void decodePcm(const SoundFormat& format, const uint8_t* data, size_t len, PcmSound& out, size_t maxFrames);
void decodeAdpcm(const SoundFormat& format, const uint8_t* data, size_t len, PcmSound& out, size_t maxFrames);
bool decodeMp3(const uint8_t* data, size_t len, PcmSound& out, size_t maxFrames);
bool decodeWithAvcodec(const SoundFormat& format, const uint8_t* data, size_t len, PcmSound& out, size_t maxFrames);
// AAC as FLV files carry it: the decoder configuration (AudioSpecificConfig), then raw packets.
// The sound takes the rate and channels (at most two) the stream decodes to.
struct AacPacket {
    const uint8_t* data;
    size_t len;
};
bool decodeAac(const uint8_t* config, size_t configLen, const std::vector<AacPacket>& packets, PcmSound& out,
               size_t maxFrames);

// Whether this build can decode MP3, and Nellymoser/Speex.
bool haveMp3Decoder();
bool haveAvcodecDecoders();

} // namespace swf::audio
