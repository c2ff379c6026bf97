/*
 * Keeps a short per-thread list of streams, each with a playback that holds its decoder and
 * current picture. A request finds the stream's entry by pointer or makes one, then asks its
 * playback for the frame. For a non-null stream the returned reference points into that playback,
 * so it lasts until the entry is dropped.
 */
#include "swf/runtime/videopictures.h"

#include "swf/video/videodecoder.h"

#include <algorithm>
#include <vector>

namespace swf {
namespace {

// Streams decoded at once per thread: each holds a decoder and one picture.
constexpr size_t kMaxStreams = 8;

struct Entry {
    std::shared_ptr<const VideoStreamDef> stream; // held so its address is not reused while cached
    std::unique_ptr<VideoPlayback> playback;
};

} // namespace

const QImage& videoPicture(const std::shared_ptr<const VideoStreamDef>& stream, int frame)
{
    static thread_local std::vector<Entry> entries;
    static const QImage kNone;
    if (!stream)
        return kNone;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.stream == stream; });
    if (it == entries.end()) {
        // The front entry is the one made earliest, not the one least recently used: a hit does
        // not reorder the list.
        if (entries.size() >= kMaxStreams)
            entries.erase(entries.begin());
        // The callback can hold a raw pointer because the entry's own reference keeps the
        // definition alive.
        const VideoStreamDef* def = stream.get();
        Entry e;
        e.stream = stream;
        e.playback = std::make_unique<VideoPlayback>(VideoCodec(def->codec), def->width, def->height,
                                                     int(def->frames.size()), [def](int i) -> const QByteArray* {
                                                         if (i < 0 || size_t(i) >= def->frames.size()
                                                             || def->frames[size_t(i)].isEmpty())
                                                             return nullptr;
                                                         return &def->frames[size_t(i)];
                                                     });
        entries.push_back(std::move(e));
        it = entries.end() - 1;
    }
    return it->playback->frameAt(frame);
}

} // namespace swf
