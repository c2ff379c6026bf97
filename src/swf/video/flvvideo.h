#pragma once
// The video of an FLV file as a NetStream plays it: the file's tags read once, the picture for a
// stream time decoded on demand (forward from the last picture, or from the nearest key frame).

#include "swf/video/videodecoder.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <vector>

namespace swf {

class FlvVideo {
public:
    // Reads the tags of an FLV file; a file that is not FLV has no tags and no picture.
    explicit FlvVideo(QByteArray file);
    ~FlvVideo();
    FlvVideo(const FlvVideo&) = delete;
    FlvVideo& operator=(const FlvVideo&) = delete;

    bool isFlv() const { return isFlv_; }
    // The time of the last tag of any kind, milliseconds.
    double durationMs() const { return durationMs_; }
    // The body of the first script data tag (onMetaData and its values, AMF0), or empty.
    const QByteArray& metadata() const { return metadata_; }
    bool hasVideo() const { return !frames_.empty(); }
    // Pictures a second over the stream's length (0 with fewer than two).
    double frameRate() const;
    VideoCodec codec() const { return codec_; }

    // The picture shown at `ms`: the last frame whose time has come. Null before the first frame,
    // or when the codec cannot be decoded here.
    const QImage& pictureAt(double ms);
    // How many frames were decoded in all (tests check that seeking starts at a key frame).
    int decodeCount() const { return playback_ ? playback_->decodeCount() : 0; }

private:
    struct Frame {
        double ms;
        bool key;
        qsizetype offset, size; // the codec's payload inside the file
    };

    QByteArray file_;
    bool isFlv_ = false;
    double durationMs_ = 0;
    QByteArray metadata_;
    VideoCodec codec_ = VideoCodec::None;
    QByteArray avcConfig_; // H.264 decoder configuration, from its sequence header tag
    std::vector<Frame> frames_;
    QByteArray payload_; // of the frame the decoder asked for last
    std::unique_ptr<VideoPlayback> playback_;
    QImage none_;
};

} // namespace swf
