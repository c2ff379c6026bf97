/*
 * Turns play requests into channels and adds their resampled, shaped samples into one stereo
 * buffer each time mix runs. play converts 44.1 kHz points and milliseconds into source frames,
 * render advances a channel through them, and mix scales and clips the sum. A channel leaves the
 * map either through a stop call, which reports nothing, or by running out, which queues its id
 * and cookie for takeFinished. The public methods take the non-recursive mutex_ themselves, so
 * they must not call one another while holding it; render runs under mix's lock.
 */
#include "swf/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace swf::audio {
namespace {
// Atomic because it sits outside any mixer's mutex and may be set while another thread is mixing.
std::atomic<bool> gSoundSwitch{true};
}

void setSoundSwitch(bool on) { gSoundSwitch.store(on); }
bool soundSwitch() { return gSoundSwitch.load(); }

// Follows each input through both stages: left to left is the direct path (ll, then o.ll) plus the
// detour over the right side (lr, then o.rl). The order matters, since swapping the two transforms
// gives another result once they cross channels.
SoundTransform SoundTransform::then(const SoundTransform& o) const
{
    SoundTransform r;
    r.volume = volume * o.volume;
    r.ll = o.ll * ll + o.rl * lr;
    r.rl = o.ll * rl + o.rl * rr;
    r.lr = o.lr * ll + o.rr * lr;
    r.rr = o.lr * rl + o.rr * rr;
    return r;
}

Mixer::ChannelId Mixer::play(PlayRequest request)
{
    if (!request.sound || request.sound->frames() == 0 || request.sound->rate <= 0)
        return 0;
    Channel ch;
    const PcmSound& s = *request.sound;
    // Source frames per output frame, which also converts 44.1 kHz positions: at 22050 Hz it is
    // 0.5, so an in point of 44100 becomes source frame 22050.
    const double perOut = double(s.rate) / kOutputRate;
    ch.step = perOut;
    const double frames = double(s.frames());
    ch.start = std::min(frames, request.inPoint44 * perOut);
    ch.end = request.outPoint44 ? std::min(frames, *request.outPoint44 * perOut) : frames;
    // An empty range is refused here, so a stored channel has a loop of positive length.
    if (ch.end <= ch.start)
        return 0;
    ch.loopsLeft = std::clamp(request.loops, 1, 1 << 30);
    // Only the first pass starts at this offset; later loops return to ch.start. At 22050 Hz, 500
    // ms adds 11025 frames. An offset past the end is clamped to it, which uses up the first pass
    // at the next mix.
    ch.pos = std::clamp(ch.start + request.startMs * s.rate / 1000.0, ch.start, ch.end);
    ch.req = std::move(request);
    std::lock_guard lock(mutex_);
    if (channels_.size() >= kMaxChannels)
        return 0;
    // Ids count up from 1, which keeps 0 free for "not started" and makes the map's key order the
    // start order.
    ChannelId id = nextId_++;
    channels_.emplace(id, std::move(ch));
    return id;
}

void Mixer::stop(ChannelId id)
{
    std::lock_guard lock(mutex_);
    channels_.erase(id);
}

void Mixer::stopSound(uint32_t soundKey)
{
    std::lock_guard lock(mutex_);
    std::erase_if(channels_,
                  [&](const auto& kv) { return !kv.second.req.stream && kv.second.req.soundKey == soundKey; });
}

void Mixer::stopGroup(uint64_t group)
{
    std::lock_guard lock(mutex_);
    std::erase_if(channels_, [&](const auto& kv) { return !kv.second.req.stream && kv.second.req.group == group; });
}

void Mixer::stopAll(bool streamsToo)
{
    std::lock_guard lock(mutex_);
    std::erase_if(channels_, [&](const auto& kv) { return streamsToo || !kv.second.req.stream; });
}

bool Mixer::isActive(ChannelId id) const
{
    std::lock_guard lock(mutex_);
    return channels_.count(id) != 0;
}

bool Mixer::isSoundPlaying(uint32_t soundKey) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(channels_.begin(), channels_.end(),
                       [&](const auto& kv) { return !kv.second.req.stream && kv.second.req.soundKey == soundKey; });
}

size_t Mixer::activeCount() const
{
    std::lock_guard lock(mutex_);
    return channels_.size();
}

double Mixer::positionMs(ChannelId id) const
{
    std::lock_guard lock(mutex_);
    auto it = channels_.find(id);
    if (it == channels_.end())
        return -1;
    return it->second.pos * 1000.0 / it->second.req.sound->rate;
}

double Mixer::sourceFrame(ChannelId id) const
{
    std::lock_guard lock(mutex_);
    auto it = channels_.find(id);
    return it == channels_.end() ? -1 : it->second.pos;
}

// Moves the read position only: the loops left and the envelope's clock stay as they were.
void Mixer::seekFrame(ChannelId id, double frame)
{
    std::lock_guard lock(mutex_);
    if (auto it = channels_.find(id); it != channels_.end())
        it->second.pos = std::clamp(frame, it->second.start, it->second.end);
}

void Mixer::setGroupTransform(uint64_t group, const SoundTransform& t)
{
    std::lock_guard lock(mutex_);
    // The identity is stored as no entry, which matches what groupTransform returns for an unknown
    // group.
    if (t == SoundTransform())
        transforms_.erase(group);
    else
        transforms_[group] = t;
}

SoundTransform Mixer::groupTransform(uint64_t group) const
{
    std::lock_guard lock(mutex_);
    auto it = transforms_.find(group);
    return it == transforms_.end() ? SoundTransform() : it->second;
}

void Mixer::setVolume(double volume)
{
    std::lock_guard lock(mutex_);
    volume_ = std::clamp(volume, 0.0, 1.0);
}

double Mixer::volume() const
{
    std::lock_guard lock(mutex_);
    return volume_;
}

std::vector<Mixer::Finished> Mixer::takeFinished()
{
    std::lock_guard lock(mutex_);
    std::vector<Finished> out;
    out.swap(finished_);
    return out;
}

// Adds up to `frames` frames to `acc` and returns false when the last loop has run out, possibly
// midway with the earlier frames already added. A sound that ends exactly with the buffer still
// returns true and is reported by a later mix.
bool Mixer::render(Channel& ch, float* acc, size_t frames, const SoundTransform& t)
{
    const PcmSound& s = *ch.req.sound;
    const int16_t* d = s.samples.data();
    const size_t nc = size_t(s.channels);
    // Interpolation stops at this frame, so it reads neither past the samples nor beyond the out
    // point. An end of 10.5 gives 10, and ch.end never exceeds the frame count.
    const size_t last = size_t(std::ceil(ch.end)) - 1; // last frame of a loop
    const auto& env = ch.req.envelope;
    const float gll = float(t.volume * t.ll), grl = float(t.volume * t.rl);
    const float glr = float(t.volume * t.lr), grr = float(t.volume * t.rr);
    for (size_t i = 0; i < frames; ++i) {
        if (ch.pos >= ch.end) {
            if (ch.loopsLeft <= 1)
                return false;
            --ch.loopsLeft;
            // Carries the overshoot into the next loop to keep the timing exact: at 48000 Hz with
            // a loop from 0 to 10, the position reaches about 10.88 and continues at 0.88.
            ch.pos = ch.start + std::fmod(ch.pos - ch.end, std::max(ch.end - ch.start, 1e-9));
        }
        const size_t i0 = size_t(ch.pos);
        const size_t i1 = std::min(i0 + 1, last);
        const float frac = float(ch.pos - double(i0));
        float l = d[i0 * nc] + (d[i1 * nc] - d[i0 * nc]) * frac;
        float r = nc == 2 ? d[i0 * nc + 1] + (d[i1 * nc + 1] - d[i0 * nc + 1]) * frac : l;
        if (!env.empty()) {
            // Envelope points sit on the sound's own 44.1 kHz time line, across all loops.
            const uint64_t at = ch.req.inPoint44 + ch.elapsed44;
            // The index only moves forward, because elapsed44 never goes back, and is kept in the
            // channel between mixes. It ends on the first point later than `at`; the levels before
            // the first point and after the last one are held.
            while (ch.envIndex < env.size() && env[ch.envIndex].pos44 <= at)
                ++ch.envIndex;
            float el, er;
            if (ch.envIndex == 0) {
                el = env[0].left;
                er = env[0].right;
            } else if (ch.envIndex >= env.size()) {
                el = env.back().left;
                er = env.back().right;
            } else {
                const auto& a = env[ch.envIndex - 1];
                const auto& b = env[ch.envIndex];
                // With points at 0 (level 0) and 44100 (level 32768), time 11025 gives k = 0.25
                // and level 8192, a gain of 0.25.
                const float k = b.pos44 > a.pos44 ? float(at - a.pos44) / float(b.pos44 - a.pos44) : 1.0f;
                el = a.left + (float(b.left) - a.left) * k;
                er = a.right + (float(b.right) - a.right) * k;
            }
            l *= el / 32768.0f;
            r *= er / 32768.0f;
        }
        acc[2 * i] += l * gll + r * grl;
        acc[2 * i + 1] += l * glr + r * grr;
        ch.pos += ch.step;
        ++ch.elapsed44;
    }
    return true;
}

void Mixer::mix(int16_t* out, size_t frames)
{
    std::lock_guard lock(mutex_);
    acc_.assign(frames * 2, 0.0f);
    // Key 0 holds the global transform, so a channel of group 0 gets it once and the others get it
    // after their own.
    const SoundTransform global = transforms_.count(0) ? transforms_[0] : SoundTransform();
    for (auto it = channels_.begin(); it != channels_.end();) {
        SoundTransform t = global;
        if (it->second.req.group != 0)
            if (auto g = transforms_.find(it->second.req.group); g != transforms_.end())
                t = g->second.then(global);
        if (render(it->second, acc_.data(), frames, t)) {
            ++it;
        } else {
            finished_.push_back({it->first, it->second.req.cookie});
            // Caps the list at 512 entries: the 513th drops the oldest 128 and leaves 385.
            if (finished_.size() > 4 * kMaxChannels) // nobody collects them
                finished_.erase(finished_.begin(), finished_.begin() + std::ptrdiff_t(kMaxChannels));
            it = channels_.erase(it);
        }
    }
    const float gain = soundSwitch() ? float(volume_) : 0.0f;
    if (!out)
        return;
    // Channels are summed in float and clipped only here, so loud ones can cancel each other or be
    // turned down by the volume before anything is cut off.
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = int16_t(std::clamp(acc_[i] * gain, -32768.0f, 32767.0f));
}

} // namespace swf::audio
