/*
 * Looks up decoded audio by the address of its source object, and decodes it on a miss. Both
 * lookups take the same path: check under the lock, decode without it, lock again and check once
 * more, then reserve room and store. The entry table, the byte count and the use clock are shared
 * by sounds and streams, so either kind can push out the other. A failed decode is remembered, but
 * a lack of room is not.
 */
#include "swf/audio/soundcache.h"

#include <algorithm>

namespace swf::audio {

size_t SoundCache::usedBytes() const
{
    std::lock_guard lock(mutex_);
    return used_;
}

// The caller must hold mutex_ and add the bytes to used_ itself afterwards. With a budget of 100,
// 90 used and 30 wanted, idle entries go until used_ is at most 70. A request larger than the
// budget drops every idle entry and still fails.
bool SoundCache::reserveLocked(size_t bytes)
{
    while (used_ + bytes > budget_) {
        auto victim = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // A count of one means only the cache holds it.
            if (it->second.holder.use_count() > 1)
                continue; // a channel is playing it
            if (victim == entries_.end() || it->second.lastUse < victim->second.lastUse)
                victim = it;
        }
        if (victim == entries_.end())
            return false;
        used_ -= victim->second.bytes;
        entries_.erase(victim);
    }
    return true;
}

std::shared_ptr<const PcmSound> SoundCache::sound(const SoundDef& def)
{
    // The entry does not keep the definition alive, so its address must not be reused for another
    // one during the cache's life.
    const void* key = &def;
    {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end()) {
            it->second.lastUse = ++clock_;
            return std::static_pointer_cast<const PcmSound>(it->second.holder);
        }
        if (undecodable_.count(key))
            return nullptr;
    }
    // Decoding runs unlocked: other sounds may be used meanwhile. The per-sound bound keeps a
    // single decode within the budget.
    size_t maxFrames = std::min(kMaxDecodedFrames, budget_ / (sizeof(int16_t) * size_t(def.format.channels())));
    std::shared_ptr<const PcmSound> pcm = decodeSound(def, maxFrames);
    std::lock_guard lock(mutex_);
    // The first result stored wins, which also keeps its bytes from being counted twice.
    if (auto it = entries_.find(key); it != entries_.end()) // decoded by another thread meanwhile
        return std::static_pointer_cast<const PcmSound>(it->second.holder);
    if (!pcm) {
        undecodable_[key] = true;
        return nullptr;
    }
    if (!reserveLocked(pcm->bytes()))
        return nullptr; // no room while other sounds play; a later start may find some
    used_ += pcm->bytes();
    entries_[key] = Entry{pcm, pcm->bytes(), ++clock_};
    return pcm;
}

std::shared_ptr<const DecodedStream> SoundCache::stream(const Timeline& timeline)
{
    const void* key = &timeline;
    {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end()) {
            it->second.lastUse = ++clock_;
            return std::static_pointer_cast<const DecodedStream>(it->second.holder);
        }
        if (undecodable_.count(key))
            return nullptr;
    }
    // The channel count is not known before decoding, so the bound assumes stereo: two 16-bit
    // samples, 4 bytes a frame.
    std::shared_ptr<const DecodedStream> s = decodeStream(timeline, std::min(kMaxDecodedFrames, budget_ / 4));
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(key); it != entries_.end())
        return std::static_pointer_cast<const DecodedStream>(it->second.holder);
    // The block table counts too, at 8 bytes per timeline frame.
    const size_t bytes = s ? s->pcm.bytes() + s->blockStart.size() * sizeof(int64_t) : 0;
    if (!s) {
        undecodable_[key] = true;
        return nullptr;
    }
    if (!reserveLocked(bytes))
        return nullptr;
    used_ += bytes;
    entries_[key] = Entry{s, bytes, ++clock_};
    return s;
}

} // namespace swf::audio
