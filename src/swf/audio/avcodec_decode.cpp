// Nellymoser and Speex (rare in movies) and AAC (in FLV files) through libavcodec; a build without
// the library plays them silent.

#include "swf/audio/decode.h"

#ifdef LK_HAVE_AVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}
#include <mutex>
#endif

#include <algorithm>
#include <cmath>

namespace swf::audio {

#ifdef LK_HAVE_AVCODEC

bool haveAvcodecDecoders() { return true; }

namespace {

// Clamping comes first because a decoder may overshoot full scale and the cast would not hold the
// result. The scale is symmetric: 1.0 gives 32767, -1.0 gives -32767, 0.5 gives 16384.
int16_t toS16(float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

// Appends one decoded frame as interleaved 16-bit samples, `channels` per sample frame. `out` must
// not already hold more than `maxFrames`, since the room left is an unsigned subtraction.
void appendFrame(const AVFrame* f, int channels, PcmSound& out, size_t maxFrames)
{
    const int fch = f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : 1;
    const size_t n = std::min(size_t(std::max(f->nb_samples, 0)), maxFrames - out.frames());
    const auto fmt = AVSampleFormat(f->format);
    auto sample = [&](size_t i, int c) -> int16_t {
        // A mono frame written to a stereo sound repeats its one channel on both sides; decoded
        // channels beyond `channels` are dropped.
        int cc = std::min(c, fch - 1);
        // Packed formats keep all channels in data[0], so sample i of channel cc sits at i * fch +
        // cc; planar ones have one array per channel. Any other format becomes silence of the same
        // length.
        switch (fmt) {
        case AV_SAMPLE_FMT_S16:
            return reinterpret_cast<const int16_t*>(f->data[0])[i * fch + cc];
        case AV_SAMPLE_FMT_S16P:
            return reinterpret_cast<const int16_t*>(f->data[cc])[i];
        case AV_SAMPLE_FMT_FLT:
            return toS16(reinterpret_cast<const float*>(f->data[0])[i * fch + cc]);
        case AV_SAMPLE_FMT_FLTP:
            return toS16(reinterpret_cast<const float*>(f->data[cc])[i]);
        default:
            return 0;
        }
    };
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            out.samples.push_back(sample(i, c));
}

} // namespace

bool decodeWithAvcodec(const SoundFormat& format, const uint8_t* data, size_t len, PcmSound& out, size_t maxFrames)
{
    // The libavcodec log level is global to the process, so setting it once is enough.
    static std::once_flag quietOnce;
    std::call_once(quietOnce, [] { av_log_set_level(AV_LOG_QUIET); });
    const bool speex = format.codec == uint8_t(SoundCodec::Speex);
    const AVCodec* codec = avcodec_find_decoder(speex ? AV_CODEC_ID_SPEEX : AV_CODEC_ID_NELLYMOSER);
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return false;
    const int channels = speex ? 1 : format.channels();
    ctx->sample_rate = format.rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = pkt && frame && avcodec_open2(ctx, codec, nullptr) >= 0;
    if (ok) {
        // Set only after the codec has opened, so a failure leaves the caller's rate and channels
        // alone.
        out.channels = channels;
        out.rate = format.rate;
        // Nellymoser codes 64-byte blocks; Speex packets are self-delimiting, so a chunk of either
        // is one packet.
        const size_t chunk = speex ? len : 64 * 32;
        size_t pos = 0;
        auto drain = [&] {
            while (avcodec_receive_frame(ctx, frame) >= 0) {
                appendFrame(frame, channels, out, maxFrames);
                av_frame_unref(frame);
            }
        };
        while (pos < len && out.frames() < maxFrames) {
            // The last chunk may be short: a Nellymoser body of 5000 bytes goes in as 2048, 2048
            // and 904.
            size_t n = std::min(chunk, len - pos);
            if (av_new_packet(pkt, int(n)) < 0)
                break;
            std::copy(data + pos, data + pos + n, pkt->data);
            pos += n;
            int r = avcodec_send_packet(ctx, pkt);
            av_packet_unref(pkt);
            // Draining before the error check keeps the frames that earlier packets produced.
            drain();
            if (r < 0 && r != AVERROR(EAGAIN))
                break;
        }
        // A null packet tells the decoder that the input has ended, so it hands out the frames it
        // still holds back.
        avcodec_send_packet(ctx, nullptr);
        drain();
    }
    // These calls accept null pointers, so a failed allocation above takes the same way out.
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    // False means that the decoder could not be set up; a body that breaks off midway still
    // returns true with what was decoded.
    return ok;
}

bool decodeAac(const uint8_t* config, size_t configLen, const std::vector<AacPacket>& packets, PcmSound& out,
               size_t maxFrames)
{
    static std::once_flag quietOnce;
    std::call_once(quietOnce, [] { av_log_set_level(AV_LOG_QUIET); });
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec || configLen > 4096)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return false;
    if (configLen > 0) {
        // The context owns this buffer and frees it, so it must come from libavutil's allocator.
        // The zeroed padding is there because the library's bit readers may read past the end.
        ctx->extradata = static_cast<uint8_t*>(av_mallocz(configLen + AV_INPUT_BUFFER_PADDING_SIZE));
        if (ctx->extradata) {
            std::copy(config, config + configLen, ctx->extradata);
            ctx->extradata_size = int(configLen);
        }
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const bool ok = pkt && frame && avcodec_open2(ctx, codec, nullptr) >= 0;
    if (ok) {
        bool shaped = false; // rate and channels taken from the first frame
        auto drain = [&] {
            while (avcodec_receive_frame(ctx, frame) >= 0) {
                // The first frame fixes the sound's shape, replacing what the caller set. It must
                // happen before the append, which interleaves by out.channels; later frames are
                // fitted to the same count.
                if (!shaped) {
                    out.rate = frame->sample_rate > 0 ? frame->sample_rate : kOutputRate;
                    out.channels = std::clamp(frame->ch_layout.nb_channels, 1, 2);
                    shaped = true;
                }
                appendFrame(frame, out.channels, out, maxFrames);
                av_frame_unref(frame);
            }
        };
        for (const AacPacket& p : packets) {
            if (out.frames() >= maxFrames)
                break;
            // A packet is cut at 1 MiB, and the copy below uses the packet's own size so that both
            // agree.
            if (av_new_packet(pkt, int(std::min<size_t>(p.len, 1 << 20))) < 0)
                break;
            std::copy(p.data, p.data + pkt->size, pkt->data);
            avcodec_send_packet(ctx, pkt); // a damaged packet is skipped
            av_packet_unref(pkt);
            drain();
        }
        avcodec_send_packet(ctx, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return ok;
}

#else

bool haveAvcodecDecoders() { return false; }

// Without the library both decoders report false and leave the sound untouched, which decodeSound
// and decodeFlvAudio turn into a null result.
bool decodeWithAvcodec(const SoundFormat&, const uint8_t*, size_t, PcmSound&, size_t) { return false; }

bool decodeAac(const uint8_t*, size_t, const std::vector<AacPacket>&, PcmSound&, size_t) { return false; }

#endif

} // namespace swf::audio
