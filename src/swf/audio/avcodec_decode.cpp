// Nellymoser and Speex through libavcodec. Both are rare in movies; a build without the library
// plays them silent.

#include "swf/audio/decode.h"

#ifdef LK_HAVE_AVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}
#include <mutex>
#endif

#include <algorithm>
#include <cmath>

namespace swf::audio {

#ifdef LK_HAVE_AVCODEC

bool haveAvcodecDecoders() { return true; }

namespace {

int16_t toS16(float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

void appendFrame(const AVFrame* f, int channels, PcmSound& out, size_t maxFrames)
{
    const int fch = f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : 1;
    const size_t n = std::min(size_t(std::max(f->nb_samples, 0)), maxFrames - out.frames());
    const auto fmt = AVSampleFormat(f->format);
    auto sample = [&](size_t i, int c) -> int16_t {
        int cc = std::min(c, fch - 1);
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
            size_t n = std::min(chunk, len - pos);
            if (av_new_packet(pkt, int(n)) < 0)
                break;
            std::copy(data + pos, data + pos + n, pkt->data);
            pos += n;
            int r = avcodec_send_packet(ctx, pkt);
            av_packet_unref(pkt);
            drain();
            if (r < 0 && r != AVERROR(EAGAIN))
                break;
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

bool decodeWithAvcodec(const SoundFormat&, const uint8_t*, size_t, PcmSound&, size_t) { return false; }

#endif

} // namespace swf::audio
