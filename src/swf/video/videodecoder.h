#pragma once
// Embedded video (DefineVideoStream / VideoFrame): Sorenson H.263, Screen Video 1 and 2, VP6 and
// VP6 with alpha, decoded through libavcodec into premultiplied ARGB pictures; H.264 as FLV files
// carry it.

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>

namespace swf {

// Codec ids as stored in DefineVideoStream and FLV video tags (H.264 only in FLV).
enum class VideoCodec : uint8_t {
    None = 0,
    SorensonH263 = 2,
    ScreenVideo = 3,
    Vp6 = 4,
    Vp6Alpha = 5,
    ScreenVideo2 = 6,
    Avc = 7,
};

// True when `data` (one VideoFrame's payload) can be decoded without any frame before it.
bool isVideoKeyFrame(VideoCodec codec, const QByteArray& data);

// One decoding session: frames must be fed in order from a key frame on.
class VideoDecoder {
public:
    // `config`: what the codec needs before its first frame (H.264's decoder configuration).
    VideoDecoder(VideoCodec codec, int width, int height, const QByteArray& config = {});
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool isOpen() const;
    // Decodes one frame; a null image when it is broken or the codec has no picture for it.
    QImage decode(const QByteArray& data);
    // Forgets the reference frames (before decoding from a key frame again).
    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// What a placed video shows for a frame number: decodes forward from the last picture when it
// can, else from the nearest key frame at or before the frame asked for. Holds one picture, so
// memory stays at one decoder and one image whatever the stream's length.
class VideoPlayback {
public:
    // `frameData(i)` gives the payload of frame i, or nullptr when the stream has no such frame.
    using FrameSource = std::function<const QByteArray*(int)>;
    // Whether frame i stands alone; without one, the payload says it (isVideoKeyFrame).
    using KeyFrames = std::function<bool(int)>;

    // `config`: see VideoDecoder. A step decodes at most `maxDecodes` frames: a stream whose key
    // frames lie further apart shows the frame that many frames on from its key frame.
    VideoPlayback(VideoCodec codec, int width, int height, int frameCount, FrameSource frames, KeyFrames keyFrames = {},
                  QByteArray config = {}, int maxDecodes = 1 << 30);

    // The picture for `frame` (0-based); the last good picture when that frame does not decode.
    const QImage& frameAt(int frame);
    int decodedFrame() const { return current_; }
    // How many frames were decoded in all (tests check that seeking stays near the key frame).
    int decodeCount() const { return decodes_; }

private:
    int keyFrameAtOrBefore(int frame) const;

    VideoCodec codec_;
    int width_, height_, frameCount_;
    FrameSource frames_;
    KeyFrames keyFrames_;
    QByteArray config_;
    int maxDecodes_;
    bool decoderFailed_ = false;
    std::unique_ptr<VideoDecoder> decoder_;
    QImage picture_;
    int current_ = -1;
    int decodes_ = 0;
};

} // namespace swf
