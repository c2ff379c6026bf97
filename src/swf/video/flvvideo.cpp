#include "swf/video/flvvideo.h"

#include <algorithm>

namespace swf {
namespace {

constexpr int kVideoTag = 9, kScriptTag = 18;
// A seek decodes at most this many frames from its key frame: streams whose key frames lie
// further apart show the frame this many frames on, and go on from there.
constexpr int kMaxDecodesPerStep = 600;

uint32_t be(const QByteArray& b, qsizetype at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}

bool knownCodec(int id) { return id >= 2 && id <= 7; }

} // namespace

FlvVideo::FlvVideo(QByteArray file) : file_(std::move(file))
{
    const QByteArray& b = file_;
    if (b.size() < 9 || !b.startsWith("FLV"))
        return;
    isFlv_ = true;
    qsizetype at = qsizetype(be(b, 5, 4)) + 4; // past the header and the first previous-tag size
    while (at >= 9 && at + 11 <= b.size()) {
        const int type = uchar(b[at]) & 0x1F;
        const qsizetype size = be(b, at + 1, 3);
        const double ms = double(be(b, at + 4, 3) | (uint32_t(uchar(b[at + 7])) << 24));
        const qsizetype body = at + 11;
        if (body + size > b.size())
            break;
        durationMs_ = std::max(durationMs_, ms);
        if (type == kScriptTag && metadata_.isEmpty()) {
            metadata_ = b.mid(body, size);
        } else if (type == kVideoTag && size >= 1) {
            const int frameType = uchar(b[body]) >> 4;
            const int codecId = uchar(b[body]) & 0x0F;
            if (codec_ == VideoCodec::None && knownCodec(codecId))
                codec_ = VideoCodec(codecId);
            // Frames of another codec than the stream's first, and commands (type 5), carry no
            // picture of this stream.
            if (codecId == int(codec_) && frameType != 5) {
                qsizetype skip = 1;
                if (codec_ == VideoCodec::Vp6 || codec_ == VideoCodec::Vp6Alpha)
                    skip = 2; // the crop adjustment byte
                bool picture = true;
                if (codec_ == VideoCodec::Avc) {
                    // A packet type, a composition time offset, then a configuration or NAL units.
                    skip = 5;
                    const int packetType = size >= 2 ? uchar(b[body + 1]) : 2;
                    if (packetType == 0 && avcConfig_.isEmpty())
                        avcConfig_ = b.mid(body + skip, size - skip);
                    picture = packetType == 1;
                }
                if (picture && size > skip)
                    frames_.push_back({ms, frameType == 1, body + skip, size - skip});
            }
        }
        at = body + size + 4;
    }
    // Tags are meant to come in time order; a file that breaks that plays in stored order.
    for (size_t i = 1; i < frames_.size(); ++i)
        frames_[i].ms = std::max(frames_[i].ms, frames_[i - 1].ms);
}

FlvVideo::~FlvVideo() = default;

bool FlvVideo::openDecoder()
{
    if (decoder_)
        return true;
    if (decoderFailed_)
        return false;
    decoder_ = std::make_unique<VideoDecoder>(codec_, 0, 0, avcConfig_);
    if (!decoder_->isOpen()) {
        decoder_.reset();
        decoderFailed_ = true;
        return false;
    }
    return true;
}

const QImage& FlvVideo::pictureAt(double ms)
{
    // The last frame whose time has come.
    const auto after =
        std::upper_bound(frames_.begin(), frames_.end(), ms, [](double t, const Frame& f) { return t < f.ms; });
    const int target = int(after - frames_.begin()) - 1;
    if (target < 0 || target == current_ || !openDecoder()) {
        if (target < 0)
            picture_ = QImage();
        return picture_;
    }
    int key = target;
    while (key > 0 && !frames_[size_t(key)].key)
        --key;
    int start;
    if (current_ >= 0 && target > current_ && key <= current_) {
        start = current_ + 1; // carry on from the picture we have
    } else {
        start = key;
        decoder_->reset();
    }
    const int end = std::min(target, start + kMaxDecodesPerStep - 1);
    for (int i = start; i <= end; ++i) {
        QImage img = decoder_->decode(payload(frames_[size_t(i)]));
        ++decodes_;
        if (!img.isNull())
            picture_ = std::move(img);
    }
    current_ = end;
    return picture_;
}

} // namespace swf
