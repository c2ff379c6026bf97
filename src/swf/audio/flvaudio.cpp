#include "swf/audio/flvaudio.h"

#include "swf/audio/decode.h"
#include "swf/format/flvtags.h"
#include "swf/model/sounddefs.h"

#include <optional>

namespace swf::audio {

namespace {
constexpr uint8_t kAac = 10; // FLV's sound format for AAC
}

std::shared_ptr<const PcmSound> decodeFlvAudio(const QByteArray& file)
{
    const std::vector<FlvTag> tags = readFlvTags(file);
    std::optional<SoundFormat> format;
    QByteArray mp3; // MP3 frames run on from tag to tag: decoded as one stream
    QByteArray aacConfig;
    std::vector<AacPacket> aac;
    auto out = std::make_shared<PcmSound>();
    for (const FlvTag& t : tags) {
        if (t.type != FlvTag::Audio || t.size < 2)
            continue;
        const SoundFormat f = readSoundFormatByte(uchar(file[t.body]));
        if (!format) {
            format = f;
            out->rate = f.rate;
            out->channels = f.channels();
        }
        if (f.codec != format->codec)
            continue; // a track that changes codec keeps its first
        const auto* data = reinterpret_cast<const uint8_t*>(file.constData() + t.body + 1);
        const size_t len = size_t(t.size - 1);
        if (f.codec == kAac) {
            // A packet type first: the decoder configuration, or a raw frame.
            if (data[0] == 0 && aacConfig.isEmpty())
                aacConfig = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(len - 1));
            else if (data[0] == 1 && len > 1)
                aac.push_back({data + 1, len - 1});
        } else if (f.codec == uint8_t(SoundCodec::Mp3))
            mp3.append(reinterpret_cast<const char*>(data), qsizetype(len));
        else if (!decodeInto(*format, data, len, *out))
            return nullptr; // a codec this build cannot decode
    }
    if (!format)
        return nullptr;
    if (format->codec == kAac
        && !decodeAac(reinterpret_cast<const uint8_t*>(aacConfig.constData()), size_t(aacConfig.size()), aac, *out,
                      kMaxDecodedFrames))
        return nullptr;
    if (!mp3.isEmpty()
        && !decodeMp3(reinterpret_cast<const uint8_t*>(mp3.constData()), size_t(mp3.size()), *out, kMaxDecodedFrames))
        return nullptr;
    return out->samples.empty() ? nullptr : out;
}

} // namespace swf::audio
