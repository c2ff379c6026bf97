#include "swf/audio/flvaudio.h"

#include "swf/audio/decode.h"
#include "swf/format/flvtags.h"
#include "swf/model/sounddefs.h"

#include <optional>

namespace swf::audio {

std::shared_ptr<const PcmSound> decodeFlvAudio(const QByteArray& file)
{
    const std::vector<FlvTag> tags = readFlvTags(file);
    std::optional<SoundFormat> format;
    QByteArray mp3; // MP3 frames run on from tag to tag: decoded as one stream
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
        if (f.codec == uint8_t(SoundCodec::Mp3))
            mp3.append(reinterpret_cast<const char*>(data), qsizetype(len));
        else if (!decodeInto(*format, data, len, *out))
            return nullptr; // a codec this build cannot decode
    }
    if (!format)
        return nullptr;
    if (!mp3.isEmpty()
        && !decodeMp3(reinterpret_cast<const uint8_t*>(mp3.constData()), size_t(mp3.size()), *out, kMaxDecodedFrames))
        return nullptr;
    return out->samples.empty() ? nullptr : out;
}

} // namespace swf::audio
