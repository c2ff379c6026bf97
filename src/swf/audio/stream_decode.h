#pragma once
// A timeline's stream sound decoded as one piece, with the sample where each frame's block starts:
// the runtime plays it from any frame's block, so seeking lands in the right place.

#include "swf/audio/decode.h"
#include "swf/model/timeline.h"

#include <memory>
#include <vector>

namespace swf::audio {

struct DecodedStream {
    PcmSound pcm;
    // Per timeline frame: the sample frame its block starts at, or -1 when the frame has no block.
    std::vector<int64_t> blockStart;

    int64_t startOf(int frame) const
    {
        return frame >= 0 && size_t(frame) < blockStart.size() ? blockStart[size_t(frame)] : -1;
    }
    // Sample frames one timeline frame lasts at `frameRate`.
    double framesPerTimelineFrame(double frameRate) const { return frameRate > 0 ? pcm.rate / frameRate : 0; }
};

// The stream head a timeline declares (its first SoundStreamHead/SoundStreamHead2), if any.
std::optional<StreamHead> findStreamHead(const Timeline& timeline);

// Null when the timeline has no stream head or no block, or its codec cannot be decoded here.
std::shared_ptr<DecodedStream> decodeStream(const Timeline& timeline, size_t maxFrames = kMaxDecodedFrames);

} // namespace swf::audio
