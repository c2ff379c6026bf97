/*
 * Turns compressed video packets into Qt images and works out which packets must be decoded to
 * show a given frame. VideoPlayback picks a starting frame, fetches each payload through its
 * source callback and hands it to VideoDecoder, which feeds libavcodec and converts the result to
 * premultiplied ARGB. Frames can build on earlier ones, so packets go in by rising index and the
 * decoder is reset before a jump. A failed decode comes back as a null image, and playback then
 * keeps the picture it had.
 */
#include "swf/video/videodecoder.h"

#ifdef LK_HAVE_AVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}
#endif

#include <algorithm>
#include <cstring>
#include <vector>

namespace swf {
namespace {

// Pictures larger than this are refused: a movie's header cannot make us hold huge frames.
constexpr int kMaxVideoSide = 4096;

#ifdef LK_HAVE_AVCODEC
// None maps to an id that has no decoder, so open() stops early and isOpen() stays false.
AVCodecID codecIdOf(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::SorensonH263:
        return AV_CODEC_ID_FLV1;
    case VideoCodec::ScreenVideo:
        return AV_CODEC_ID_FLASHSV;
    case VideoCodec::ScreenVideo2:
        return AV_CODEC_ID_FLASHSV2;
    case VideoCodec::Vp6:
        return AV_CODEC_ID_VP6F;
    case VideoCodec::Vp6Alpha:
        return AV_CODEC_ID_VP6A;
    case VideoCodec::Avc:
        return AV_CODEC_ID_H264;
    case VideoCodec::None:
        break;
    }
    return AV_CODEC_ID_NONE;
}

inline uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// BT.601 studio-range YUV to RGB in 16.16 fixed point.
inline QRgb yuvToRgb(int y, int u, int v, int a)
{
    // 76309 is about 1.164 in 16.16, which stretches luma 16..235 to 0..255: y = 235 with neutral
    // chroma gives (219 * 76309 + 32768) >> 16 = 255. Adding 32768 rounds to nearest.
    int c = (y - 16) * 76309;
    int d = u - 128, e = v - 128;
    int r = (c + 104597 * e + 32768) >> 16;
    int g = (c - 25675 * d - 53279 * e + 32768) >> 16;
    int b = (c + 132201 * d + 32768) >> 16;
    // The colour planes of an alpha video are already multiplied by its alpha plane: a channel
    // is only capped at the alpha, which keeps the pixel valid where the two planes' lossy
    // coding disagree.
    return qRgba(std::min(int(clampByte(r)), a), std::min(int(clampByte(g)), a), std::min(int(clampByte(b)), a), a);
}

QImage fromYuv(const AVFrame* f, bool withAlpha)
{
    const int w = f->width, h = f->height;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        const uint8_t* yl = f->data[0] + ptrdiff_t(y) * f->linesize[0];
        // Chroma planes have half the resolution both ways, so rows 0 and 1 share chroma row 0, as
        // columns do through x / 2. Rows are stepped by linesize because it can be larger than the
        // width.
        const uint8_t* ul = f->data[1] + ptrdiff_t(y / 2) * f->linesize[1];
        const uint8_t* vl = f->data[2] + ptrdiff_t(y / 2) * f->linesize[2];
        const uint8_t* al = withAlpha ? f->data[3] + ptrdiff_t(y) * f->linesize[3] : nullptr;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = yuvToRgb(yl[x], ul[x / 2], vl[x / 2], al ? al[x] : 255);
    }
    return img;
}

QImage fromBgr24(const AVFrame* f)
{
    QImage img(f->width, f->height, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    for (int y = 0; y < f->height; ++y) {
        const uint8_t* s = f->data[0] + ptrdiff_t(y) * f->linesize[0];
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The source stores blue first. qRgb sets alpha to 255, so the pixel needs no
        // premultiplying.
        for (int x = 0; x < f->width; ++x)
            out[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
    }
    return img;
}

QImage toImage(const AVFrame* f)
{
    // Checked before an image is allocated, on the size the decoder reports, which can differ from
    // the size given at opening.
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxVideoSide || f->height > kMaxVideoSide)
        return {};
    switch (f->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        return fromYuv(f, false);
    case AV_PIX_FMT_YUVA420P:
        return fromYuv(f, true);
    case AV_PIX_FMT_BGR24:
        return fromBgr24(f);
    default:
        return {};
    }
}

#endif

} // namespace

bool isVideoKeyFrame(VideoCodec codec, const QByteArray& data)
{
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    const qsizetype n = data.size();
    switch (codec) {
    case VideoCodec::Vp6:
        return n >= 1 && !(p[0] & 0x80);
    // The VP6 frame starts after three leading bytes here, so its key frame bit sits in byte 3
    // instead of byte 0.
    case VideoCodec::Vp6Alpha:
        return n >= 4 && !(p[3] & 0x80);
    case VideoCodec::SorensonH263: {
        // 17-bit start code, 5-bit version, 8-bit temporal reference, 3-bit size code (with 8 or
        // 16 bits per side for custom sizes), then the picture type: 0 is intra.
        if (n < 9)
            return false;
        // A 16-bit custom size puts the picture type at bits 65..66, past one 64-bit word.
        int pos = 17 + 5 + 8;
        // Reads bits from the highest of each byte down, moving pos along. With a size code of 2
        // or more the picture type is at bits 33..34, in byte 4; after 32 bits of custom size it
        // is at 65..66, in byte 8, hence the nine bytes required above.
        auto take = [&](int count) {
            int v = 0;
            for (int i = 0; i < count; ++i, ++pos)
                v = (v << 1) | ((p[pos >> 3] >> (7 - (pos & 7))) & 1);
            return v;
        };
        int size = take(3);
        if (size == 0)
            pos += 16;
        else if (size == 1)
            pos += 32;
        return take(2) == 0;
    }
    case VideoCodec::ScreenVideo:
    case VideoCodec::ScreenVideo2:
    case VideoCodec::Avc: // FLV tags say it themselves
    case VideoCodec::None:
        break;
    }
    return false; // only the stream's first frame is known to stand alone
}

#ifdef LK_HAVE_AVCODEC
// Owns the three libav objects through raw pointers, which are null while closed. It has no
// destructor, so close() must run before it goes away.
struct VideoDecoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<uint8_t> buffer;
    VideoCodec codec;
    int width, height;
    QByteArray config;

    void open()
    {
        close();
        const AVCodec* c = avcodec_find_decoder(codecIdOf(codec));
        if (!c)
            return;
        ctx = avcodec_alloc_context3(c);
        if (!ctx)
            return;
        ctx->width = width;
        ctx->height = height;
        // Frame threading would hold pictures back for several packets, while decode() looks for a
        // packet's picture in the same call.
        ctx->thread_count = 1;
        if (!config.isEmpty() && config.size() < (1 << 20)) {
            // Must come from libav's allocator, because freeing the context frees extradata too.
            // The zeroed padding is there for parsers that read past the end.
            ctx->extradata = static_cast<uint8_t*>(av_mallocz(size_t(config.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
            if (ctx->extradata) {
                std::memcpy(ctx->extradata, config.constData(), size_t(config.size()));
                ctx->extradata_size = int(config.size());
            }
        }
        if (avcodec_open2(ctx, c, nullptr) < 0) {
            avcodec_free_context(&ctx);
            return;
        }
        frame = av_frame_alloc();
        packet = av_packet_alloc();
    }
    void close()
    {
        if (packet)
            av_packet_free(&packet);
        if (frame)
            av_frame_free(&frame);
        if (ctx)
            avcodec_free_context(&ctx);
    }
};

VideoDecoder::VideoDecoder(VideoCodec codec, int width, int height, const QByteArray& config)
    : d(std::make_unique<Impl>())
{
    av_log_set_level(AV_LOG_QUIET); // a damaged stream is reported by the null picture
    d->codec = codec;
    d->config = config;
    d->width = std::clamp(width, 0, kMaxVideoSide);
    d->height = std::clamp(height, 0, kMaxVideoSide);
    d->open();
}

VideoDecoder::~VideoDecoder() { d->close(); }

bool VideoDecoder::isOpen() const { return d->ctx && d->frame && d->packet; }

void VideoDecoder::reset()
{
    if (d->ctx)
        avcodec_flush_buffers(d->ctx);
}

QImage VideoDecoder::decode(const QByteArray& data)
{
    // An empty packet would tell libavcodec that the stream has ended, and it would refuse later
    // packets until flushed.
    if (!isOpen() || data.isEmpty())
        return {};
    // The decoder reads a little past the end: give it zeroed padding.
    d->buffer.assign(size_t(data.size()) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(d->buffer.data(), data.constData(), size_t(data.size()));
    // The packet borrows the buffer's memory, so the buffer must stay unchanged while the packet
    // is being sent.
    d->packet->data = d->buffer.data();
    d->packet->size = int(data.size());
    if (avcodec_send_packet(d->ctx, d->packet) < 0)
        return {};
    QImage out;
    // Takes out every picture that is ready, so the next packet is not refused for pending output.
    // If several come, the last one is returned.
    while (avcodec_receive_frame(d->ctx, d->frame) == 0) {
        out = toImage(d->frame);
        av_frame_unref(d->frame);
    }
    return out;
}

#else
// Built without libavcodec: no stream decodes and video shows nothing.
struct VideoDecoder::Impl {};

VideoDecoder::VideoDecoder(VideoCodec, int, int, const QByteArray&) : d(std::make_unique<Impl>()) {}

VideoDecoder::~VideoDecoder() = default;

// Makes VideoPlayback mark its decoder as failed at the first valid request and stop trying.
bool VideoDecoder::isOpen() const { return false; }

void VideoDecoder::reset() {}

QImage VideoDecoder::decode(const QByteArray&) { return {}; }

#endif

VideoPlayback::VideoPlayback(VideoCodec codec, int width, int height, int frameCount, FrameSource frames,
                             KeyFrames keyFrames, QByteArray config, int maxDecodes)
    : codec_(codec), width_(width), height_(height), frameCount_(frameCount), frames_(std::move(frames)),
      keyFrames_(std::move(keyFrames)), config_(std::move(config)), maxDecodes_(std::max(1, maxDecodes))
{}

// Walks back from the frame to the nearest key frame. Frame 0 is the answer without being tested,
// since nothing precedes it. With a keyFrames_ callback no payload is fetched; otherwise each
// candidate's header is inspected.
int VideoPlayback::keyFrameAtOrBefore(int frame) const
{
    for (int i = frame; i > 0; --i) {
        if (keyFrames_) {
            if (keyFrames_(i))
                return i;
            continue;
        }
        const QByteArray* data = frames_(i);
        if (data && isVideoKeyFrame(codec_, *data))
            return i;
    }
    return 0;
}

const QImage& VideoPlayback::frameAt(int frame)
{
    // An index out of range returns the picture already held, as does asking again for the current
    // frame.
    if (frame < 0 || frame >= frameCount_ || frame == current_ || decoderFailed_)
        return picture_;
    if (!decoder_) {
        decoder_ = std::make_unique<VideoDecoder>(codec_, width_, height_, config_);
        if (!decoder_->isOpen()) {
            decoderFailed_ = true;
            return picture_;
        }
    }
    int start;
    // Going on is right only if no key frame lies between: from frame 10 to 15 with the last key
    // at 0, decoding resumes at 11; with a key at 12 it restarts there and skips 11.
    if (current_ >= 0 && frame > current_ && keyFrameAtOrBefore(frame) <= current_) {
        start = current_ + 1; // carry on from the picture we have
    } else {
        start = keyFrameAtOrBefore(frame);
        decoder_->reset();
    }
    // maxDecodes_ is at least 1, so each pass moves on. With a limit of 600, a jump to frame 1000
    // from key frame 0 stops at 599, and asking again continues from 600.
    const int end = std::min(frame, start + maxDecodes_ - 1);
    for (int i = start; i <= end; ++i) {
        // Use the payload before asking for another: a source may refill one shared buffer, as
        // FlvVideo's does.
        const QByteArray* data = frames_(i);
        if (!data)
            continue; // a frame the stream lacks keeps the picture before it
        QImage img = decoder_->decode(*data);
        ++decodes_;
        if (!img.isNull())
            picture_ = std::move(img);
    }
    // Records how far decoding got, not the frame asked for, so a capped seek can resume. Frames
    // that were missing or failed count as passed.
    current_ = end;
    return picture_;
}

} // namespace swf
