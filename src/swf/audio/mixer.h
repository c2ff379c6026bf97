#pragma once
// The mixer of one player: every playing event sound and stream, resampled to 44.1 kHz stereo,
// shaped by its envelope and its Sound object's transform, scaled by the player's volume and the
// process-wide sound switch. Commands come from the player's thread, mixing from the output's
// thread: every call locks one mutex and does little under it.

#include "swf/audio/pcm.h"
#include "swf/model/sounddefs.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace swf::audio {

// Volume and routing as a Sound object sets them, in fractions (AVM1's percents / 100).
struct SoundTransform {
    double volume = 1;
    double ll = 1, lr = 0; // left input to the left and right outputs
    double rl = 0, rr = 1; // right input to the left and right outputs

    bool operator==(const SoundTransform&) const = default;
    // The transform `outer` applied after this one.
    SoundTransform then(const SoundTransform& outer) const;
};

struct PlayRequest {
    std::shared_ptr<const PcmSound> sound;
    uint32_t soundKey = 0;  // the dictionary id: sync-stop and no-multiple act on it
    uint64_t group = 0;     // the clip whose Sound transform applies (0: none but the global one)
    uint64_t cookie = 0;    // handed back when the channel ends by itself
    uint32_t inPoint44 = 0; // in samples at 44.1 kHz
    std::optional<uint32_t> outPoint44;
    int loops = 1; // plays this many times (at least once)
    std::vector<SoundEnvelopePoint> envelope;
    double startMs = 0;  // starts this far into the sound (first play only)
    bool stream = false; // a timeline's stream: stopAll/stopSound of event sounds leave it alone
};

class Mixer {
public:
    using ChannelId = uint64_t;
    static constexpr size_t kMaxChannels = 128;

    // Starts a channel; 0 when there is nothing to play or every channel is taken. A no-multiple
    // request for a sound already playing is the caller's to check (isSoundPlaying).
    ChannelId play(PlayRequest request);
    void stop(ChannelId id);
    void stopSound(uint32_t soundKey); // every event channel of that sound
    void stopGroup(uint64_t group);    // every event channel of a clip
    void stopAll(bool streamsToo = true);
    bool isActive(ChannelId id) const;
    bool isSoundPlaying(uint32_t soundKey) const;
    size_t activeCount() const;

    // Position in milliseconds from the sound's start (within the current loop); -1 when gone.
    double positionMs(ChannelId id) const;
    // Sample frame of the channel's sound it plays next; -1 when gone.
    double sourceFrame(ChannelId id) const;
    void seekFrame(ChannelId id, double sourceFrame);

    void setGroupTransform(uint64_t group, const SoundTransform& t); // group 0: every channel
    SoundTransform groupTransform(uint64_t group) const;

    void setVolume(double volume); // the player's level, 0..1
    double volume() const;

    // Mixes `frames` stereo frames into `out` (interleaved, 2 * frames values) and moves every
    // channel on. With the sound switch off the buffer is zero-filled but time still passes.
    void mix(int16_t* out, size_t frames);

    struct Finished {
        ChannelId id;
        uint64_t cookie;
    };
    // Channels that ended by themselves since the last call, oldest first.
    std::vector<Finished> takeFinished();

private:
    struct Channel {
        PlayRequest req;
        double pos = 0;   // next source frame
        double step = 1;  // source frames per output frame
        double start = 0; // source frame each loop starts at
        double end = 0;   // source frame each loop ends before
        int loopsLeft = 1;
        uint64_t elapsed44 = 0;
        size_t envIndex = 0;
    };
    bool render(Channel& ch, float* acc, size_t frames, const SoundTransform& t);

    mutable std::mutex mutex_;
    std::map<ChannelId, Channel> channels_; // in start order
    std::map<uint64_t, SoundTransform> transforms_;
    std::vector<Finished> finished_;
    std::vector<float> acc_;
    ChannelId nextId_ = 1;
    double volume_ = 1;
};

// The process-wide sound switch: off makes every mixer write silence. On at start.
void setSoundSwitch(bool on);
bool soundSwitch();

} // namespace swf::audio
