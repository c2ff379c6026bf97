#pragma once
// Decoded sounds and streams of one movie, decoded when first played and kept while they fit a
// memory budget. Entries no channel holds are dropped oldest-first to make room; a sound that does
// not fit even then stays silent. Safe to use from several threads.

#include "swf/audio/stream_decode.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace swf::audio {

class SoundCache {
public:
    // 256 MB of decoded samples per movie.
    static constexpr size_t kDefaultBudgetBytes = size_t(256) << 20;

    explicit SoundCache(size_t budgetBytes = kDefaultBudgetBytes) : budget_(budgetBytes) {}

    std::shared_ptr<const PcmSound> sound(const SoundDef& def);
    std::shared_ptr<const DecodedStream> stream(const Timeline& timeline);

    size_t usedBytes() const;
    size_t budgetBytes() const { return budget_; }

private:
    struct Entry {
        std::shared_ptr<const void> holder; // the decoded object (PcmSound or DecodedStream)
        size_t bytes = 0;
        uint64_t lastUse = 0;
    };
    // Makes room for `bytes` more; false when entries in use leave too little.
    bool reserveLocked(size_t bytes);

    mutable std::mutex mutex_;
    size_t budget_;
    size_t used_ = 0;
    uint64_t clock_ = 0;
    std::map<const void*, Entry> entries_;    // keyed by the definition or timeline decoded
    std::map<const void*, bool> undecodable_; // decoding failed once: do not try again
};

} // namespace swf::audio
