#include "swf/video/flvvideo.h"

#include "swf/format/flvtags.h"

#include <algorithm>

namespace swf {
namespace {

// A seek decodes at most this many frames from its key frame: streams whose key frames lie
// further apart show the frame this many frames on, and go on from there.
constexpr int kMaxDecodesPerStep = 600;

bool knownCodec(int id) { return id >= 2 && id <= 7; }

} // namespace

FlvVideo::FlvVideo(QByteArray file) : file_(std::move(file))
{
    const QByteArray& b = file_;
    isFlv_ = isFlvFile(b);
    for (const FlvTag& t : readFlvTags(b)) {
        durationMs_ = std::max(durationMs_, t.ms);
        if (t.type == FlvTag::Script && metadata_.isEmpty()) {
            metadata_ = b.mid(t.body, t.size);
        } else if (t.type == FlvTag::Video && t.size >= 1) {
            const int frameType = uchar(b[t.body]) >> 4;
            const int codecId = uchar(b[t.body]) & 0x0F;
            if (codec_ == VideoCodec::None && knownCodec(codecId))
                codec_ = VideoCodec(codecId);
            // Frames of another codec than the stream's first, and commands (type 5), carry no
            // picture of this stream.
            if (codecId != int(codec_) || frameType == 5)
                continue;
            qsizetype skip = 1;
            if (codec_ == VideoCodec::Vp6 || codec_ == VideoCodec::Vp6Alpha)
                skip = 2; // the crop adjustment byte
            bool picture = true;
            if (codec_ == VideoCodec::Avc) {
                // A packet type, a composition time offset, then a configuration or NAL units.
                skip = 5;
                const int packetType = t.size >= 2 ? uchar(b[t.body + 1]) : 2;
                if (packetType == 0 && avcConfig_.isEmpty())
                    avcConfig_ = b.mid(t.body + skip, t.size - skip);
                picture = packetType == 1;
            }
            if (picture && t.size > skip)
                frames_.push_back({t.ms, frameType == 1, t.body + skip, t.size - skip});
        }
    }
    // Tags are meant to come in time order; a file that breaks that plays in stored order.
    for (size_t i = 1; i < frames_.size(); ++i)
        frames_[i].ms = std::max(frames_[i].ms, frames_[i - 1].ms);
}

FlvVideo::~FlvVideo() = default;

double FlvVideo::frameRate() const
{
    if (frames_.size() < 2)
        return 0;
    const double span = frames_.back().ms - frames_.front().ms;
    return span > 0 ? double(frames_.size() - 1) * 1000 / span : 0;
}

const QImage& FlvVideo::pictureAt(double ms)
{
    // The last frame whose time has come.
    const auto after =
        std::upper_bound(frames_.begin(), frames_.end(), ms, [](double t, const Frame& f) { return t < f.ms; });
    const int target = int(after - frames_.begin()) - 1;
    if (target < 0)
        return none_;
    if (!playback_) {
        auto frame = [this](int i) -> const QByteArray* {
            if (i < 0 || size_t(i) >= frames_.size())
                return nullptr;
            payload_ = file_.mid(frames_[size_t(i)].offset, frames_[size_t(i)].size);
            return &payload_;
        };
        auto key = [this](int i) { return i >= 0 && size_t(i) < frames_.size() && frames_[size_t(i)].key; };
        playback_ = std::make_unique<VideoPlayback>(codec_, 0, 0, int(frames_.size()), frame, key, avcConfig_,
                                                    kMaxDecodesPerStep);
    }
    return playback_->frameAt(target);
}

} // namespace swf
