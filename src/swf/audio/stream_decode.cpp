/*
 * Turns the sound tags spread over a timeline's frames into one run of samples plus a table of
 * where each frame's block begins. The stream head, searched for first, gives the codec, rate and
 * channels. MP3 blocks are joined and decoded together, with positions taken from their declared
 * counts; blocks of other codecs are decoded one by one, with positions taken from the samples
 * produced so far.
 */
#include "swf/audio/stream_decode.h"

#include "swf/format/tagcodes.h"

#include <algorithm>

namespace swf::audio {

std::optional<StreamHead> findStreamHead(const Timeline& timeline)
{
    for (const Frame& f : timeline.frames) {
        for (const QByteArray& t : f.soundTags) {
            // Each stored tag begins with its code byte, so it must not be empty, and the payload
            // starts one byte in.
            int code = uint8_t(t[0]);
            if (code != tag::SoundStreamHead && code != tag::SoundStreamHead2)
                continue;
            BitReader r(reinterpret_cast<const uint8_t*>(t.constData()) + 1, size_t(t.size() - 1));
            // A head that cannot be read is passed over and the search goes on.
            if (auto h = readStreamHead(r))
                return h;
        }
    }
    return std::nullopt;
}

namespace {

// The frame's first stream block (the format allows one per frame), without its code byte.
const QByteArray* blockOf(const Frame& f)
{
    for (const QByteArray& t : f.soundTags)
        if (uint8_t(t[0]) == tag::SoundStreamBlock)
            return &t;
    return nullptr;
}

} // namespace

std::shared_ptr<DecodedStream> decodeStream(const Timeline& timeline, size_t maxFrames)
{
    auto head = findStreamHead(timeline);
    if (!head)
        return nullptr;
    auto s = std::make_shared<DecodedStream>();
    s->pcm.rate = head->stream.rate;
    s->pcm.channels = head->stream.channels();
    s->blockStart.assign(timeline.frames.size(), -1);
    const bool mp3 = head->stream.codec == uint8_t(SoundCodec::Mp3);
    bool any = false;
    if (mp3) {
        // MP3 frames run across block boundaries: decode the joined data once, and place each
        // block by the sample counts the blocks declare.
        QByteArray joined;
        int64_t declared = 0;
        for (size_t i = 0; i < timeline.frames.size(); ++i) {
            const QByteArray* b = blockOf(timeline.frames[i]);
            // The code byte and a four-byte header come before the MP3 data. Shorter blocks keep a
            // start of -1.
            if (!b || b->size() < 5)
                continue;
            const auto* d = reinterpret_cast<const uint8_t*>(b->constData()) + 1;
            uint16_t count = uint16_t(d[0] | (d[1] << 8));
            // Counts of 1152, 2304 and 1152 give starts of 0, 1152 and 3456.
            s->blockStart[i] = declared;
            declared += count;
            if (joined.size() + b->size() > qsizetype(64) << 20)
                break; // far beyond any real stream; the rest stays silent
            joined.append(b->constData() + 5, b->size() - 5);
            any = true;
        }
        if (!any)
            return nullptr;
        // The head's latency is cut from the front of the decoded sound, so that sample 0 matches
        // the first block's start. The decoder's limit is raised by the same amount to leave up to
        // maxFrames after the cut; a negative value cuts nothing.
        const size_t skip = size_t(std::max<int>(0, head->latencySeek));
        if (!decodeMp3(reinterpret_cast<const uint8_t*>(joined.constData()), size_t(joined.size()), s->pcm,
                       maxFrames + skip))
            return nullptr;
        // Frames become samples here: dropping 100 stereo frames erases 200 values. The minimum
        // covers a decode shorter than the latency.
        size_t drop = std::min(skip, s->pcm.frames()) * size_t(s->pcm.channels);
        s->pcm.samples.erase(s->pcm.samples.begin(), s->pcm.samples.begin() + std::ptrdiff_t(drop));
    } else {
        for (size_t i = 0; i < timeline.frames.size(); ++i) {
            const QByteArray* b = blockOf(timeline.frames[i]);
            if (!b)
                continue;
            s->blockStart[i] = int64_t(s->pcm.frames());
            // One block that fails to decode discards the whole stream.
            if (!decodeInto(head->stream, reinterpret_cast<const uint8_t*>(b->constData()) + 1, size_t(b->size() - 1),
                            s->pcm, maxFrames))
                return nullptr;
            any = true;
        }
        if (!any)
            return nullptr;
    }
    s->pcm.samples.shrink_to_fit();
    return s;
}

} // namespace swf::audio
